/*
 * Transforms palette pixel bytes one at a time and packs pairs of them into 2-bit pixels. The
 * packing expects bytes already through transformByte and needs the same offset, which it takes
 * out again; a flip stays in effect.
 */
#include "image/pixel_transform.h"

namespace tarn {

namespace {

uint8_t reverseBitOrder(uint8_t byte) {
  uint8_t reversed = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (byte & (1u << bit)) reversed |= static_cast<uint8_t>(0x80u >> bit);
  }
  return reversed;
}

}  // namespace

PixelTransform pixelTransform(uint16_t bitsPerPixel, const ConversionOptions& options,
                              bool reverseBits) {
  return PixelTransform{bitsPerPixel, reverseBits, options.flip, options.pixelOffset};
}

uint8_t transformByte(uint8_t byte, const PixelTransform& transform) {
  switch (transform.bitsPerPixel) {
    case 1:
      if (transform.reverseBits) byte = reverseBitOrder(byte);
      if (transform.flip) byte ^= 0xFF;
      // With flip also set, the two complements cancel.
      if (transform.offset != 0) byte ^= 0xFF;
      return byte;
    case 4: {
      byte = static_cast<uint8_t>(byte << 4 | byte >> 4);
      if (transform.flip) byte ^= 0xFF;
      // Masking drops the low nibble's carry: 0x1F with offset 1 swaps to 0xF1 and becomes 0x02.
      const uint8_t low = (byte + transform.offset) & 0x0F;
      const uint8_t high = ((byte >> 4) + transform.offset) & 0x0F;
      return static_cast<uint8_t>(high << 4 | low);
    }
    default:
      if (transform.flip) byte ^= 0xFF;
      return static_cast<uint8_t>(byte + transform.offset);
  }
}

uint8_t reduceTo2Bit(uint8_t value, uint8_t offset) {
  static constexpr uint8_t kLevels[16] = {1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0, 0, 0};
  // The mask also wraps a negative difference: value 1 with offset 3 gives -2, hence index 14 and
  // level 0.
  return kLevels[(value - offset) & 0x0F];
}

uint8_t packTo2Bit(uint8_t first, uint8_t second, uint8_t offset) {
  return static_cast<uint8_t>(
      reduceTo2Bit(first & 0x0F, offset) | reduceTo2Bit(first >> 4, offset) << 2 |
      reduceTo2Bit(second & 0x0F, offset) << 4 | reduceTo2Bit(second >> 4, offset) << 6);
}

}  // namespace tarn
