// The byte transforms of palette images and the 2-bit reduction.

#include "image/pixel_transform.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

struct TransformCase {
  const char* name;
  uint16_t bitsPerPixel;
  bool reverseBits;
  bool flip;
  uint8_t offset;
  uint8_t in;
  uint8_t out;
};

void PrintTo(const TransformCase& c, std::ostream* os) {
  *os << c.name;
}

class PixelTransformByte : public testing::TestWithParam<TransformCase> {};

TEST_P(PixelTransformByte, Byte) {
  const TransformCase& c = GetParam();
  const PixelTransform transform{c.bitsPerPixel, c.reverseBits, c.flip, c.offset};
  EXPECT_EQ(transformByte(c.in, transform), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelTransformByte,
    testing::Values(
        // 1 bpp: leftmost pixel (bit 7) to bit 0 for characters; any offset
        // complements once, flip and offset cancel out.
        TransformCase{"OneBitReversed", 1, true, false, 0, 0x80, 0x01},
        TransformCase{"OneBitReversedPattern", 1, true, false, 0, 0xC2, 0x43},
        TransformCase{"OneBitFlip", 1, true, true, 0, 0x80, 0xFE},
        TransformCase{"OneBitOffset", 1, true, false, 1, 0x80, 0xFE},
        TransformCase{"OneBitOffsetSizeIgnored", 1, true, false, 2, 0x80, 0xFE},
        TransformCase{"OneBitFlipAndOffset", 1, true, true, 7, 0x80, 0x01},
        TransformCase{"OneBitIndexBitmapKeepsOrder", 1, false, false, 0, 0x80, 0x80},
        TransformCase{"OneBitIndexBitmapOffset", 1, false, false, 5, 0x80, 0x7F},
        // 4 bpp: nibbles swap, then each nibble is offset mod 16 without carry.
        TransformCase{"FourBitSwap", 4, false, false, 0, 0x01, 0x10},
        TransformCase{"FourBitOffsetWraps", 4, false, false, 3, 0xF0, 0x32},
        TransformCase{"FourBitOffsetNoCarry", 4, false, false, 1, 0xFF, 0x00},
        TransformCase{"FourBitOffsetModSixteen", 4, false, false, 19, 0xF0, 0x32},
        TransformCase{"FourBitFlipBeforeOffset", 4, false, true, 1, 0x00, 0x00},
        TransformCase{"FourBitFlip", 4, false, true, 0, 0x01, 0xEF},
        // 8 bpp: unchanged order, offset mod 256.
        TransformCase{"EightBitOffsetWraps", 8, false, false, 10, 250, 4},
        TransformCase{"EightBitFlip", 8, false, true, 0, 0x0F, 0xF0},
        TransformCase{"EightBitFlipThenOffset", 8, false, true, 1, 0xFF, 0x01}),
    [](const testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

TEST(ReduceTo2Bit, MapsEveryValue) {
  const uint8_t expected[16] = {1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0, 0, 0};
  for (uint8_t v = 0; v < 16; ++v) EXPECT_EQ(reduceTo2Bit(v, 0), expected[v]) << int{v};
}

TEST(ReduceTo2Bit, TakesTheOffsetOutAgain) {
  for (int offset = 0; offset < 256; offset += 7) {
    for (uint8_t v = 0; v < 16; ++v) {
      const uint8_t shifted = static_cast<uint8_t>((v + offset) & 0x0F);
      EXPECT_EQ(reduceTo2Bit(shifted, static_cast<uint8_t>(offset)), reduceTo2Bit(v, 0));
    }
  }
}

TEST(PackTo2Bit, LeftmostPixelInTheLowBits) {
  // Transformed bytes hold the leftmost pixel in the low nibble: pixels 0, 1, 2, 3.
  EXPECT_EQ(packTo2Bit(0x10, 0x32, 0), 0x95);
  EXPECT_EQ(packTo2Bit(0x54, 0x76, 0), 0xAA);
  EXPECT_EQ(packTo2Bit(0xDC, 0xFE, 0), 0x03);
  // Pixel values 0, 13, 8, 3 give 1, 0, 3, 2.
  EXPECT_EQ(packTo2Bit(0xD0, 0x38, 0), 1 | 0 << 2 | 3 << 4 | 2 << 6);
}

}  // namespace
}  // namespace tarn
