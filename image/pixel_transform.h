#pragma once
// The byte transforms of palette images, shared by characters and the index
// bitmap. Applied to every source byte in this order: pixel order, flip,
// offset; then, at 4 bpp with the 2-bit reduction, two transformed bytes are
// packed into one.

#include <cstdint>

#include "image/conversion_options.h"

namespace tarn {

/// Which transform a conversion applies.
struct PixelTransform {
  uint16_t bitsPerPixel = 8;  ///< 1, 4 or 8
  bool reverseBits = false;   ///< 1 bpp: leftmost pixel to bit 0 (characters do this)
  bool flip = false;          ///< complement the byte
  uint8_t offset = 0;         ///< pixelOffset
};

/// The transform of characters (reverseBits set) or of the index bitmap.
PixelTransform pixelTransform(uint16_t bitsPerPixel, const ConversionOptions& options,
                              bool reverseBits);

/// Transforms one source byte:
/// 1. Pixel order. 1 bpp with reverseBits: bit 7 to bit 0, 6 to 1 and so on.
///    4 bpp: the nibbles swap, so the leftmost pixel lands in bits 0-3.
/// 2. Flip: XOR 0xFF.
/// 3. Offset. 1 bpp: a non-zero offset complements the byte once more (its
///    size plays no part). 4 bpp: each nibble n becomes (n + offset) mod 16,
///    without carry between nibbles. 8 bpp: (byte + offset) mod 256.
uint8_t transformByte(uint8_t byte, const PixelTransform& transform);

/// Maps a 4-bit pixel value to 2 bits after taking the offset out again:
/// v = (value - offset) mod 16, then 0-2 give 1, 3-7 give 2, 8-12 give 3 and
/// 13-15 give 0. The offset therefore has no effect on reduced pixels.
uint8_t reduceTo2Bit(uint8_t value, uint8_t offset);

/// Packs two transformed 4 bpp bytes (four pixels, leftmost in the low nibble
/// of `first`) into one byte of 2-bit pixels, leftmost in bits 0-1.
uint8_t packTo2Bit(uint8_t first, uint8_t second, uint8_t offset);

}  // namespace tarn
