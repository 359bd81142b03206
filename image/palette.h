#pragma once
// The palette of 1, 4 and 8 bpp images: the BMP colour table converted to
// 15-bit colours and rotated by the pixel offset, written ahead of the image
// data in text or binary output.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frontend/files.h"
#include "image/bmp_header.h"

namespace tarn {

/// A 15-bit colour: red in bits 0-4, green in 5-9, blue in 10-14, each the
/// upper 5 bits of the 8-bit component; bit 15 clear.
uint16_t paletteColor(uint8_t blue, uint8_t green, uint8_t red);

struct Palette {
  std::array<uint16_t, 256> colors{};
  uint32_t entries = 0;  ///< paletteEntries: 2, 16 or 256
};

struct PaletteResult {
  bool ok = false;
  Palette palette;
  std::string reason;  ///< when !ok: one clause, no path, no line end
};

/// Loads the colour table of a 1, 4 or 8 bpp image. The table starts right
/// after the information header; entries are blue, green, red, reserved.
/// Only whole groups of 8 entries are read (so none at 1 bpp, whose palette
/// stays 0). When the colours-used field is above 0 and below the full count,
/// the entries from that index on are 0 rather than whatever follows the
/// table. File entry k lands at (k + pixelOffset) mod entries. Refused when
/// the file ends before the entries that are read.
PaletteResult loadPalette(std::span<const uint8_t> file, const BmpInfo& info, uint8_t pixelOffset);

/// "const u16 %s_Palette[%d] = {" with lines of 8 "0x%04x," items, or with
/// `word32` "const u32 %s_Palette[%d/2] = {" with lines of 4 "0x%08x," words
/// (entry 2m in the low half of word m); then "};" and two empty lines.
void writePaletteText(OutputFile& out, std::string_view baseSymbol, const Palette& palette,
                      bool word32);

/// The entries as little-endian halfwords, 2 x entries bytes.
void writePaletteBinary(OutputFile& out, const Palette& palette);

}  // namespace tarn
