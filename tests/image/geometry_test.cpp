// The layout geometry: sizes worked out by hand from the layout rules, and
// the same sizes measured on what the image converter writes.

#include "image/geometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

enum class Screen { characters, indexBitmap, rawBitmap };

struct GeometryCase {
  const char* name;
  Screen screen;
  uint32_t bitsPerPixel;
  uint32_t width;
  uint32_t height;
  uint32_t depthDivisor;
  uint64_t bytesPerRow;  // of all character columns, or of one bitmap row
  uint64_t lastColumn;   // characters: bytes of a row of the rightmost column
};

// The expected figures follow from the rules alone: row units, steps of
// bitsPerPixel units, bitsPerPixel / divisor bytes per character row, pairs
// of reduced units, bitmap rows rounded down to groups of 8.
const GeometryCase kCases[] = {
    {"chars4_16x8", Screen::characters, 4, 16, 8, 1, 8, 4},
    {"chars4_16x8_reduced", Screen::characters, 4, 16, 8, 2, 4, 2},
    {"chars4_10x8_reduced_half_pair", Screen::characters, 4, 10, 8, 2, 3, 1},
    {"chars4_11x2_odd_width", Screen::characters, 4, 11, 2, 1, 5, 1},
    {"chars8_12x9_narrow_column", Screen::characters, 8, 12, 9, 1, 12, 4},
    {"chars8_12x8_half_rows", Screen::characters, 8, 12, 8, 2, 8, 4},
    {"chars8_4x8_one_narrow_column", Screen::characters, 8, 4, 8, 1, 4, 4},
    {"chars1_20x3", Screen::characters, 1, 20, 3, 1, 2, 1},
    {"chars1_16x8_divisor_empties_rows", Screen::characters, 1, 16, 8, 2, 0, 0},
    {"chars1_7x4_no_whole_byte", Screen::characters, 1, 7, 4, 1, 0, 0},
    {"index8_8x2", Screen::indexBitmap, 8, 8, 2, 1, 8, 0},
    {"index8_12x3_rest_dropped", Screen::indexBitmap, 8, 12, 3, 1, 8, 0},
    {"index4_20x2", Screen::indexBitmap, 4, 20, 2, 1, 8, 0},
    {"index4_20x2_reduced", Screen::indexBitmap, 4, 20, 2, 2, 4, 0},
    {"index4_10x2_reduced_too_narrow", Screen::indexBitmap, 4, 10, 2, 2, 0, 0},
    {"index1_64x2", Screen::indexBitmap, 1, 64, 2, 1, 8, 0},
    {"index1_63x2_too_narrow", Screen::indexBitmap, 1, 63, 2, 1, 0, 0},
    {"raw_8x1", Screen::rawBitmap, 24, 8, 1, 1, 16, 0},
    {"raw_12x2_rest_dropped", Screen::rawBitmap, 24, 12, 2, 1, 16, 0},
    {"raw_7x3_too_narrow", Screen::rawBitmap, 24, 7, 3, 1, 0, 0},
};

uint64_t dataSizeOf(const GeometryCase& c) {
  switch (c.screen) {
    case Screen::characters:
      return characterGeometry(c.bitsPerPixel, c.width, c.height, c.depthDivisor).dataSize();
    case Screen::indexBitmap:
      return indexBitmapGeometry(c.bitsPerPixel, c.width, c.height, c.depthDivisor).dataSize();
    case Screen::rawBitmap:
      return rawBitmapGeometry(c.width, c.height).dataSize();
  }
  return 0;
}

TEST(Geometry, SizesFollowTheLayoutRules) {
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dataSizeOf(c), c.bytesPerRow * c.height);
    if (c.screen == Screen::characters) {
      const CharacterGeometry g =
          characterGeometry(c.bitsPerPixel, c.width, c.height, c.depthDivisor);
      EXPECT_EQ(g.bytesPerImageRow(), c.bytesPerRow);
      if (g.columns > 0) {
        EXPECT_EQ(g.rowOf(g.columns - 1).bytes, c.lastColumn);
      }
      EXPECT_EQ(g.characterCount(), uint64_t{g.columns} * ((c.height + 7) / 8));
    }
  }
}

TEST(Geometry, CharacterBandsAndColumns) {
  const CharacterGeometry g = characterGeometry(8, 12, 9, 1);
  EXPECT_EQ(g.columns, 2u);
  EXPECT_EQ(g.bands, 2u);
  EXPECT_EQ(g.bandRows(0), 8u);
  EXPECT_EQ(g.bandRows(1), 1u);
  EXPECT_EQ(g.rowOf(0).endColumn, 8u);
  EXPECT_EQ(g.rowOf(1).endColumn, 12u);
  // A reduced pair that starts at the last unit reaches past the row.
  const CharacterGeometry reduced = characterGeometry(4, 10, 8, 2);
  EXPECT_EQ(reduced.rowOf(1).endColumn, 6u);
}

TEST(Geometry, IndexBitmapDeclaredRow) {
  // Unreduced: the whole row as the file holds it; reduced: the stored bytes.
  EXPECT_EQ(indexBitmapGeometry(8, 12, 1, 1).declaredRow, 12u);
  EXPECT_EQ(indexBitmapGeometry(1, 63, 1, 1).declaredRow, 7u);
  EXPECT_EQ(indexBitmapGeometry(4, 20, 1, 2).declaredRow, 4u);
}

#ifdef BMP2TARN_PATH
// The converter's binary output without palette is exactly the layout's data.
TEST(Geometry, MatchesTheConverterOutput) {
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::BmpFixture layout;
    layout.bitsPerPixel = static_cast<uint16_t>(c.bitsPerPixel);
    layout.width = static_cast<int32_t>(c.width);
    layout.height = static_cast<int32_t>(c.height);
    if (c.bitsPerPixel <= 8) layout.palette = test::greyPalette(size_t{1} << c.bitsPerPixel);
    test::writeFile(dir / "in.bmp", test::makeBmp(layout));
    std::vector<std::string> args = {"-bi", "-np"};
    if (c.screen == Screen::indexBitmap) args.push_back("-bm");
    if (c.depthDivisor == 2) args.push_back("-2");
    args.insert(args.end(), {"-O", (dir / "out.bin").string(), "in.bmp"});
    const test::RunResult run = test::runTool(BMP2TARN_PATH, args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::filesystem::file_size(dir / "out.bin"), dataSizeOf(c));
  }
}
#endif

}  // namespace
}  // namespace tarn
