// Tiles, sprites, bitmaps and palette sections in bytes, on tiny images.

#include "graphics/tiles.h"

#include <gtest/gtest.h>

#include <numeric>

#include "graphics/conversion.h"

namespace tarn {
namespace {

// An image whose pixel (x, y) holds value(x, y).
template <typename Value>
IndexedImage makeImage(uint32_t width, uint32_t height, Value value) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) image.indices.push_back(static_cast<uint8_t>(value(x, y)));
  }
  image.palette.resize(256);
  return image;
}

TEST(PackTile, FourBitsPutTheLeftPixelInTheLowNibble) {
  std::vector<uint8_t> tile(64);
  std::iota(tile.begin(), tile.end(), 0);
  for (uint8_t& v : tile) v &= 0xF;
  std::vector<uint8_t> out;
  packTile(tile.data(), 4, out);
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[0], 0x10);
  EXPECT_EQ(out[1], 0x32);
  EXPECT_EQ(out[7], 0xFE);
  out.clear();
  packTile(tile.data(), 8, out);
  EXPECT_EQ(out, tile);
}

TEST(CutSprites, TilesRowByRowAndSpritesInObjectOrder) {
  // 32x16 pixels: 4x2 tiles; each pixel holds its tile's number (row by row).
  const IndexedImage image =
      makeImage(32, 16, [](uint32_t x, uint32_t y) { return y / 8 * 4 + x / 8; });
  auto order = [](const TileSet& set) {
    std::vector<uint8_t> firsts;
    for (size_t t = 0; t < set.tileCount; ++t) firsts.push_back(set.bytes[t * 64]);
    return firsts;
  };
  const TileSet plain = cutSprites(image.indices, image.width, image.height, 8, 1, 1);
  EXPECT_EQ(order(plain), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(plain.warning.empty());
  // 2x2-tile sprites: sprite 0 holds tiles 0 1 4 5, sprite 1 holds 2 3 6 7.
  const TileSet sprites = cutSprites(image.indices, image.width, image.height, 8, 2, 2);
  EXPECT_EQ(order(sprites), (std::vector<uint8_t>{0, 1, 4, 5, 2, 3, 6, 7}));
  // 1x2: columns of two tiles.
  EXPECT_EQ(order(cutSprites(image.indices, image.width, image.height, 8, 1, 2)),
            (std::vector<uint8_t>{0, 4, 1, 5, 2, 6, 3, 7}));
}

TEST(CutSprites, SidesArePaddedWithIndexZeroAndAWarning) {
  const IndexedImage image = makeImage(10, 3, [](uint32_t, uint32_t) { return 5; });
  const TileSet set = cutSprites(image.indices, image.width, image.height, 4, 1, 1);
  EXPECT_EQ(set.width, 16u);
  EXPECT_EQ(set.height, 8u);
  EXPECT_EQ(set.tileCount, 2u);
  EXPECT_EQ(set.warning, "the image is 10x3 pixels; padded with index 0 to 16x8");
  // Second tile: columns 8, 9 of rows 0-2 are 5, everything else 0.
  const uint8_t* second = set.bytes.data() + 32;
  EXPECT_EQ(second[0], 0x55);
  EXPECT_EQ(second[1], 0x00);
  EXPECT_EQ(second[8], 0x55);
  EXPECT_EQ(second[12], 0x00);  // row 3
  // Sprites pad to whole sprites: 16x8 pixels in 2x2-tile sprites is 16x16.
  const TileSet sprites = cutSprites(image.indices, image.width, image.height, 4, 2, 2);
  EXPECT_EQ(sprites.height, 16u);
  EXPECT_EQ(sprites.tileCount, 4u);
}

TEST(TileDepth, DefaultAndTooManyColours) {
  const IndexedImage small =
      makeImage(8, 8, [](uint32_t x, uint32_t) { return x + 8; });  // up to 15
  const IndexedImage large =
      makeImage(8, 8, [](uint32_t x, uint32_t) { return x + 9; });  // up to 16
  EXPECT_EQ(defaultTileDepth(small.maxIndex()), 4u);
  EXPECT_EQ(defaultTileDepth(large.maxIndex()), 8u);
  EXPECT_EQ(checkTileDepth(small.maxIndex(), 4), "");
  EXPECT_EQ(checkTileDepth(large.maxIndex(), 4),
            "the image has 17 colours (index 0 counted, up to index 16); 16 fit at 4 bpp");
  EXPECT_EQ(checkTileDepth(large.maxIndex(), 8), "");
}

TEST(Bitmaps, IndicesAndFifteenBitColours) {
  Picture picture;
  picture.width = 3;
  picture.height = 1;
  picture.kind = PictureKind::trueColor;
  picture.pixels = {{255, 0, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}};
  // Red 0x001F, blue 0x7C00, transparent 0; bit 15 always clear.
  EXPECT_EQ(colorBitmap(picture), (std::vector<uint8_t>{0x1F, 0x00, 0x00, 0x7C, 0x00, 0x00}));
  const IndexedImage image = makeImage(3, 2, [](uint32_t x, uint32_t y) { return x + 3 * y; });
  EXPECT_EQ(indexBitmap(image), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
}

TEST(PaletteBytes, LittleEndianAndPaddedWithZero) {
  const std::vector<uint16_t> palette{0x7FFF, 0x021F};
  EXPECT_EQ(paletteBytes(palette, 3), (std::vector<uint8_t>{0xFF, 0x7F, 0x1F, 0x02, 0, 0}));
  EXPECT_EQ(paletteBytes(palette, 1), (std::vector<uint8_t>{0xFF, 0x7F}));
}

}  // namespace
}  // namespace tarn
