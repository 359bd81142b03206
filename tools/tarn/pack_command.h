#pragma once
// tarn pack: one data file into one section, DATA, run through a chain of
// encoders chosen on the command line or automatically.

#include <CLI/CLI.hpp>

namespace tarn {

/// Adds the "pack" subcommand and its options to `app`.
void addPackCommand(CLI::App& app);

}  // namespace tarn
