// The one PNG encoder: RGBA and indexed pictures read back as written, and
// the inputs it refuses.

#include "graphics/png_encoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/read_picture.h"

namespace tarn {
namespace {

// Encodes tiny pictures in memory and decodes them again with readPicture(), so encoder and reader
// are checked as a pair and no stored PNG bytes are compared. Both round trips assert ok before
// they look at the result and print the reason if it is false. The last test feeds in bad input
// and expects an exact reason and an empty file.
TEST(PngEncoder, IndexedPicturesReadBackWithTheirPalette) {
  const std::vector<Rgba> palette = {{1, 2, 3, 255}, {250, 128, 7, 255}, {0, 0, 0, 255}};
  const std::vector<uint8_t> indices = {0, 1, 2, 2, 1, 0};
  const PngResult png = encodeIndexedPng(3, 2, indices, palette);
  ASSERT_TRUE(png.ok) << png.reason;
  const PictureResult read = readPicture(png.file);
  ASSERT_TRUE(read.ok) << read.reason;
  EXPECT_EQ(read.picture.kind, PictureKind::indexed);
  EXPECT_EQ(read.picture.width, 3u);
  EXPECT_EQ(read.picture.indices, indices);
  EXPECT_EQ(read.picture.palette, palette);
}

TEST(PngEncoder, RgbaPicturesReadBackPixelForPixel) {
  const std::vector<uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 0};
  const PngResult png = encodePng(1, 2, rgba);
  ASSERT_TRUE(png.ok) << png.reason;
  const PictureResult read = readPicture(png.file);
  ASSERT_TRUE(read.ok) << read.reason;
  ASSERT_EQ(read.picture.pixels.size(), 2u);
  EXPECT_EQ(read.picture.pixels[0], (Rgba{10, 20, 30, 255}));
  // Checks just the alpha, so the colour under a fully transparent pixel is left open.
  EXPECT_EQ(read.picture.pixels[1].alpha, 0);
}

TEST(PngEncoder, RefusesPixelsThatDoNotMatchTheSizeOrThePalette) {
  const std::vector<Rgba> two = {{}, {}};
  struct Case {
    std::string name;
    PngResult result;
    std::string reason;
  };
  // The rows sit right at the limits: 7 bytes where 2 x 1 x 4 = 8 are needed, and index 2 where
  // two entries allow 0 and 1. The 0x1 picture has the right amount of data, none, and must still
  // be refused.
  const std::vector<Case> cases = {
      {"short rgba", encodePng(2, 1, std::vector<uint8_t>(7)),
       "a picture of 2x1 pixels needs 8 bytes"},
      {"empty", encodeIndexedPng(0, 1, {}, two), "a picture of 0x1 pixels needs 0 bytes"},
      {"no palette", encodeIndexedPng(1, 1, std::vector<uint8_t>{0}, {}),
       "a palette of 0 entries (1 to 256 fit)"},
      {"index past the palette", encodeIndexedPng(2, 1, std::vector<uint8_t>{1, 2}, two),
       "index 2 past a palette of 2"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result.ok) << c.name;
    EXPECT_EQ(c.result.reason, c.reason) << c.name;
    EXPECT_TRUE(c.result.file.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tarn
