#pragma once
// Where the pixels of Bmp2Tarn's data lie, read back with the converter's own
// geometry (image/geometry.h): the character, index bitmap and raw bitmap
// layouts.
//
// Pixel order within a stored byte: characters keep the leftmost pixel in the
// lowest bits at every depth (1 bpp bytes are reversed by the converter); the
// index bitmap keeps the file's order at 1 bpp (leftmost pixel in bit 7) and
// the lowest bits first for nibbles and 2-bit pixels. The raw bitmap holds
// little-endian 15-bit colours.

#include <cstdint>
#include <span>
#include <vector>

#include "image/geometry.h"

namespace tarn {

struct ImageShape {
  ImageLayout layout = ImageLayout::characters;
  uint32_t bitsPerPixel = 4;  ///< of the source image: 1, 4 or 8; 16 for the raw bitmap
  bool reduced = false;       ///< 4 bpp pixels reduced to 2 bits (Bmp2Tarn -2)
  bool halfRows = false;      ///< 8 bpp characters that keep the left 4 of every 8 pixels
  uint32_t width = 0;         ///< pixels
  uint32_t height = 0;        ///< pixels
};

/// Bits of one stored pixel: 2 when reduced, else bitsPerPixel.
uint32_t storedBits(const ImageShape& shape);

/// The depth divisor Bmp2Tarn converted with: 2 for reduced pixels and half rows.
uint32_t depthDivisor(const ImageShape& shape);

/// Bytes of one image row of every character column, or of one bitmap row:
/// the data of the whole image is height times this.
uint64_t bytesPerImageRow(const ImageShape& shape);

/// Data bytes of the whole image, without a raw header word.
uint64_t imageDataSize(const ImageShape& shape);

/// Characters of the image: character columns x bands (characters layout only).
uint64_t characterCount(const ImageShape& shape);

/// Bytes of each character in storage order (characters layout only).
std::vector<uint32_t> characterSizes(const ImageShape& shape);

/// The stored pixel values (0 to 2^storedBits - 1, or 15-bit colours for the
/// raw bitmap) at their place in a width x height image, row by row from the
/// top. Pixels the data does not store (right-hand columns the layout drops,
/// the cut halves of 8 bpp rows) are -1. `data` holds imageDataSize bytes.
std::vector<int32_t> placePixels(const ImageShape& shape, std::span<const uint8_t> data);

}  // namespace tarn
