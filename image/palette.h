#pragma once
// The palette of 1, 4 and 8 bpp images: the colour table converted to 15-bit
// colours and rotated by the pixel offset, written ahead of the image data.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/image_model.h"
#include "output/array_writer.h"

namespace tarn {

/// A 15-bit colour: red in bits 0-4, green in 5-9, blue in 10-14, each the
/// upper 5 bits of the 8-bit component; bit 15 clear.
uint16_t paletteColor(uint8_t blue, uint8_t green, uint8_t red);

struct Palette {
  std::array<uint16_t, 256> colors{};
  uint32_t entries = 0;  ///< 2^depth: 2, 16 or 256
};

struct PaletteResult {
  bool ok = false;
  Palette palette;
  std::string reason;  ///< when !ok: one clause, no path, no line end
};

/// Loads the palette of an image of `depth` 1, 4 or 8 from its colour table.
/// Only whole groups of 8 entries are read (so none at 1 bpp, whose palette
/// stays 0); entries from the table's count on are 0 rather than whatever
/// follows the table. Table entry k lands at (k + pixelOffset) mod entries.
/// Refused when the table's bytes end before the entries that are read.
PaletteResult loadPalette(const ColorTable& table, uint16_t depth, uint8_t pixelOffset);

/// The palette array `name` (the output names give it, "%s_Palette"): in C
/// text "const u16 NAME[%d] = {" with lines of 8 "0x%04x," items, or with
/// `word32` "const u32 NAME[%d/2] = {" with lines of 4 "0x%08x," words (entry 2m in the low
/// half of word m); then "};" and two empty lines. In binary the entries as
/// little-endian halfwords, 2 x entries bytes (a 2-colour palette lists no
/// line in C text, but its 4 bytes stand in binary output).
void writePalette(ArrayWriter& out, std::string_view name, const Palette& palette, bool word32);

}  // namespace tarn
