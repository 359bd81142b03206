#pragma once
// PNG files written into memory through libpng: RGBA pictures (previews) and
// 8-bit indexed ones (palette swatches); 8 bits a sample, no interlacing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/picture.h"

namespace tarn {

struct PngResult {
  bool ok = false;
  std::string reason;         ///< libpng's message, when !ok
  std::vector<uint8_t> file;  ///< the whole PNG file
};

/// The PNG file of a width x height picture whose `rgba` holds 4 bytes a
/// pixel, rows from the top.
PngResult encodePng(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

/// The 8-bit indexed PNG file of a width x height picture of one index a
/// pixel, rows from the top, with `palette` (1 to 256 entries, alpha not
/// written) as its PLTE chunk. Refused when an index is past the palette.
PngResult encodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                           std::span<const Rgba> palette);

}  // namespace tarn
