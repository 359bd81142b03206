// Turning pictures into indices and 15-bit palettes.

#include "graphics/indexed_image.h"

#include <gtest/gtest.h>

#include "image/palette.h"

namespace tarn {
namespace {

// Checks how pictures become 8-bit indices plus a palette of 15-bit colours, and which inputs are
// refused with a reason. Two builders make small pictures in memory, one from pixels and one from
// indices with a palette; the tests pass them to indexPicture or indexPictures and compare
// indices, palette entries or the reason text. Index 0 is the transparent one throughout:
// true-colour input is numbered from 1, while indexed input keeps its numbering unless an option
// moves an entry to 0.
Picture trueColor(uint32_t width, uint32_t height, std::vector<Rgba> pixels) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.kind = PictureKind::trueColor;
  picture.pixels = std::move(pixels);
  return picture;
}

Picture indexed(uint32_t width, uint32_t height, std::vector<uint8_t> indices,
                std::vector<Rgba> palette) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.kind = PictureKind::indexed;
  picture.indices = std::move(indices);
  picture.palette = std::move(palette);
  return picture;
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
// The colour under alpha 0 is deliberately not black: 9, 9, 9 becomes 0x0421 in 15 bits, so a
// palette that keeps it differs from one that puts 0 there.
constexpr Rgba kClear{9, 9, 9, 0};

TEST(Color15, ConvertsAsTheCompatiblePaletteDoes) {
  for (int v = 0; v < 256; ++v) {
    const uint8_t c = static_cast<uint8_t>(v);
    // The two functions take their channels in opposite orders: paletteColor has red last.
    EXPECT_EQ(color15(c, 0, 0), paletteColor(0, 0, c)) << v;
    EXPECT_EQ(color15(0, c, 0), paletteColor(0, c, 0)) << v;
    EXPECT_EQ(color15(0, 0, c), paletteColor(c, 0, 0)) << v;
  }
  // Red fills the low five bits and green the next five: 0xFF gives 31, 0x80 gives 16 << 5 =
  // 0x200, together 0x021F.
  EXPECT_EQ(color15(0xFF, 0x80, 0x00), 0x021F);
  EXPECT_EQ(color15(0xFF, 0xFF, 0xFF), 0x7FFF);
}

TEST(IndexPicture, TrueColourNumbersColoursByFirstAppearanceFromOne) {
  // Rows top down, each from the left; alpha 0 takes index 0 whatever its
  // colour; two 8-bit colours that agree in 15 bits share an index.
  const Rgba nearRed{250, 3, 5, 255};
  const IndexedResult result =
      indexPicture(trueColor(3, 2, {kGreen, kClear, kRed, nearRed, kBlue, kGreen}), IndexOptions{});
  ASSERT_TRUE(result.ok) << result.reason;
  const IndexedImage& image = result.images.front();
  EXPECT_EQ(image.indices, (std::vector<uint8_t>{1, 0, 2, 2, 3, 1}));
  // Entry 0 is black, used by no pixel.
  EXPECT_EQ(image.palette,
            (std::vector<uint16_t>{0, color15(kGreen), color15(kRed), color15(kBlue)}));
  EXPECT_EQ(image.maxIndex(), 3);
}

TEST(IndexPicture, BlackIsAColourLikeAnyOther) {
  const IndexedResult result =
      indexPicture(trueColor(2, 1, {Rgba{0, 0, 0, 255}, kRed}), IndexOptions{});
  ASSERT_TRUE(result.ok);
  // Opaque black has the same 15-bit value as the unused entry 0, yet must get an index of its
  // own, or it would turn transparent.
  EXPECT_EQ(result.images[0].indices, (std::vector<uint8_t>{1, 2}));
}

TEST(IndexPicture, TransparentColourTakesIndexZeroComparedInFifteenBits) {
  IndexOptions options;
  options.transparentColor = 0xFA0305;  // 15-bit red, as is 255, 0, 0
  const IndexedResult result = indexPicture(trueColor(3, 1, {kGreen, kRed, kBlue}), options);
  ASSERT_TRUE(result.ok) << result.reason;
  // The matched red uses up no number, so blue follows green directly as 2.
  EXPECT_EQ(result.images[0].indices, (std::vector<uint8_t>{1, 0, 2}));
  EXPECT_EQ(result.images[0].palette[0], color15(kRed));
}

TEST(IndexPicture, TooManyColoursSaysHowManyAndHowManyFit) {
  // Steps of 8 in red and green each change the 15-bit value, so up to 1024 pixels all differ:
  // pixel 33 is red 8, green 8.
  auto distinctColours = [](uint32_t count) {
    std::vector<Rgba> pixels;
    for (uint32_t i = 0; i < count; ++i) {
      pixels.push_back(
          Rgba{static_cast<uint8_t>(i % 32 * 8), static_cast<uint8_t>(i / 32 * 8), 0, 255});
    }
    return trueColor(count, 1, pixels);
  };
  const IndexedResult result = indexPicture(distinctColours(300), IndexOptions{});
  ASSERT_FALSE(result.ok);
  // The count in the message is the full 300, so counting has to go on after the 255 available
  // indices are used up.
  EXPECT_EQ(result.reason,
            "the picture has 300 colours after conversion to 15 bits; 255 fit beside the "
            "transparent index 0");
  EXPECT_TRUE(indexPicture(distinctColours(255), IndexOptions{}).ok);
  EXPECT_FALSE(indexPicture(distinctColours(256), IndexOptions{}).ok);
}

TEST(IndexPicture, IndexedPicturesKeepIndicesAndOrder) {
  const Picture picture = indexed(4, 1, {0, 3, 2, 3}, {kRed, kGreen, kClear, kBlue});
  const IndexedResult result = indexPicture(picture, IndexOptions{});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.images[0].indices, picture.indices);
  // The transparent entry 2 stays where it stands; its colour is kept.
  EXPECT_EQ(result.images[0].palette, (std::vector<uint16_t>{color15(kRed), color15(kGreen),
                                                             color15(kClear), color15(kBlue)}));
}

TEST(IndexPicture, TransparentIndexOrColourSwapsWithZero) {
  // Entries 0 and 3 trade places, so pixels 0 and 3 must trade values too; 1 and 2 stay, turning
  // 0, 3, 2, 1 into 3, 0, 2, 1.
  const Picture picture = indexed(4, 1, {0, 3, 2, 1}, {kRed, kGreen, kBlue, kClear});
  const std::vector<uint16_t> swapped{color15(kClear), color15(kGreen), color15(kBlue),
                                      color15(kRed)};
  IndexOptions byIndex;
  byIndex.transparentIndex = 3;
  IndexedResult result = indexPicture(picture, byIndex);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.images[0].indices, (std::vector<uint8_t>{3, 0, 2, 1}));
  EXPECT_EQ(result.images[0].palette, swapped);

  IndexOptions byColor;
  // The RGB of entry 3, which is found although its alpha is 0.
  byColor.transparentColor = 0x090909;
  result = indexPicture(picture, byColor);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.images[0].indices, (std::vector<uint8_t>{3, 0, 2, 1}));
}

TEST(IndexPicture, Refusals) {
  const Picture palette = indexed(1, 1, {0}, {kRed, kGreen});
  const Picture colors = trueColor(1, 1, {kRed});
  IndexOptions past;
  past.transparentIndex = 2;
  IndexOptions both;
  // Zero counts as set for both options. Black is not in this palette either, so the conflict must
  // be reported ahead of the missing colour.
  both.transparentIndex = 0;
  both.transparentColor = 0;
  IndexOptions missing;
  missing.transparentColor = 0x0000FF;
  IndexOptions indexOnColor;
  indexOnColor.transparentIndex = 1;
  struct Case {
    // A reference, so the pictures have to outlive the table; both are locals of this test.
    const Picture& picture;
    IndexOptions options;
    const char* reasonPart;
  };
  const Case cases[] = {
      {palette, past, "not below the palette's 2 entries"},
      {palette, both, "exclude each other"},
      {palette, missing, "no palette entry has the transparent colour 0000FF"},
      {colors, indexOnColor, "needs an indexed picture"},
  };
  for (const Case& c : cases) {
    const IndexedResult result = indexPicture(c.picture, c.options);
    EXPECT_FALSE(result.ok) << c.reasonPart;
    EXPECT_NE(result.reason.find(c.reasonPart), std::string::npos) << result.reason;
  }
}

TEST(IndexPictures, SharedPalettesKeepIndicesOtherwiseColoursAreNumberedAcrossPictures) {
  const Picture a = indexed(2, 1, {1, 2}, {kClear, kRed, kGreen});
  const Picture sameColours = indexed(2, 1, {2, 0}, {kClear, kRed, kGreen});
  const std::vector<Picture> kept{a, sameColours};
  IndexedResult result = indexPictures(kept, IndexOptions{});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.images[1].indices, (std::vector<uint8_t>{2, 0}));

  const Picture otherColours = indexed(2, 1, {1, 0}, {kClear, kBlue});
  // The palettes differ, so numbering runs on through the pictures: red 1 and green 2 from the
  // first, blue 3 from the second, and the third reuses 1 for red.
  const std::vector<Picture> merged{a, otherColours, trueColor(1, 1, {kRed})};
  result = indexPictures(merged, IndexOptions{});
  ASSERT_TRUE(result.ok);
  // Read as colours: the transparent entry gives index 0.
  EXPECT_EQ(result.images[0].indices, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(result.images[1].indices, (std::vector<uint8_t>{3, 0}));
  EXPECT_EQ(result.images[2].indices, (std::vector<uint8_t>{1}));
  EXPECT_EQ(result.images[2].palette, result.images[0].palette);
  // Entry 0 plus red, green and blue.
  EXPECT_EQ(result.images[0].palette.size(), 4u);
}

}  // namespace
}  // namespace tarn
