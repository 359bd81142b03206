#pragma once
// The preview: an image's pixels written as an uncompressed 24-bit BMP file,
// which any image viewer opens.

#include <cstdint>
#include <span>
#include <vector>

#include "tools/tarnunpack/image_shape.h"

namespace tarn {

/// 8-bit component of a 5-bit one: the 5 bits repeated into the low 3, so
/// that 0 gives 0 and 31 gives 255.
inline uint8_t expandComponent(uint32_t five) {
  return static_cast<uint8_t>(five << 3 | five >> 2);
}

/// The colours the preview gives the stored pixel values of `shape`: the
/// palette's, or a grey ramp from black to white over the 2^storedBits values
/// when there is no palette to use. A palette is not used for 2-bit pixels
/// (they index no palette of the target), nor when all its colours are equal,
/// as in the 1 bpp palette, which Bmp2Tarn leaves black: such a preview would
/// show nothing. Values past the palette's end get black.
std::vector<uint16_t> previewColors(const ImageShape& shape, std::span<const uint16_t> palette);

/// The BMP file of the image: width x height pixels, rows stored from the
/// bottom up. Pixels the data does not store are black. `data` holds
/// imageDataSize(shape) bytes; `colors` comes from previewColors (unused for
/// the raw bitmap, whose pixels are colours).
std::vector<uint8_t> previewBmp(const ImageShape& shape, std::span<const uint8_t> data,
                                std::span<const uint16_t> colors);

}  // namespace tarn
