#pragma once
// tarn gfx: PNG and BMP images into tiles, sprites, bitmaps or backgrounds
// (a tile set with maps), with their palette, each section compressed as asked.

#include <CLI/CLI.hpp>

namespace tarn {

/// Adds the "gfx" subcommand and its options to `app`.
void addGfxCommand(CLI::App& app);

}  // namespace tarn
