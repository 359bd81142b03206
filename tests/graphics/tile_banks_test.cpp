// Banks of cut tiles: merged entries, the given palette's matching rules
// (first entry of a colour, entry 0 of every bank left out, nearest entry on
// a tie) and the fitted banks' palette.

#include "graphics/tile_banks.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

TEST(MergeEqualColors, PixelsTakeTheFirstEntryOfTheirColourButIndexZeroStays) {
  struct Case {
    std::string name;
    std::vector<uint16_t> palette;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> merged;
  };
  const std::vector<Case> cases = {
      {"equal entries", {0, 5, 7, 5, 7}, {0, 1, 2, 3, 4}, {0, 1, 2, 1, 2}},
      // Entry 2 has entry 0's colour: merging it would make it transparent.
      {"the colour of entry 0", {9, 4, 9}, {2, 1, 0}, {2, 1, 0}},
      {"nothing equal", {0, 1, 2}, {2, 1, 0}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    IndexedImage image;
    image.width = static_cast<uint32_t>(c.indices.size());
    image.height = 1;
    image.indices = c.indices;
    image.palette = c.palette;
    mergeEqualColors(image);
    EXPECT_EQ(image.indices, c.merged) << c.name;
    EXPECT_EQ(image.palette, c.palette) << c.name;
  }
}

// One 8x8 cell whose pixels are `first` then source index 1 elsewhere.
std::vector<uint8_t> cellOf(std::vector<uint8_t> first) {
  first.resize(64, 1);
  return first;
}

TEST(MatchGivenPalette, EntriesAreMatchedByTheRulesOfTheDepth) {
  // Source index 1 is colour 3, index 2 colour 8.
  const std::vector<uint16_t> source = {0, 3, 8};
  struct Case {
    std::string name;
    std::vector<uint16_t> given;
    uint32_t bpp;
    uint8_t bank;
    std::vector<uint8_t> firstPixels;  ///< the cell's first three pixels after matching
  };
  std::vector<uint16_t> twoBanks(20, 31);
  twoBanks[16] = 3;  // entry 0 of bank 1 holds colour 3 but matches nothing
  twoBanks[17] = 8;
  twoBanks[18] = 3;
  const std::vector<Case> cases = {
      {"8 bpp: the first entry from 1", {3, 8, 3, 8}, 8, 0, {0, 1, 2}},
      {"4 bpp: the first bank holding all", twoBanks, 4, 1, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> cell = cellOf({0, 2, 1});
    const std::vector<CellPlace> places(1);
    const CellBanks banks = matchGivenPalette(cell, 1, source, c.given, c.bpp, places, 1);
    ASSERT_TRUE(banks.ok) << c.name << ": " << banks.reason;
    EXPECT_EQ(banks.unitBank, std::vector<uint8_t>{c.bank}) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(cell.begin(), cell.begin() + 3), c.firstPixels) << c.name;
    EXPECT_EQ(banks.palette, c.given) << c.name;
  }
}

TEST(MatchGivenPalette, NearestEntryTiesGoToTheLowerEntry) {
  // Colour 2 (red 2) lies between red 1 (entry 2) and red 3 (entry 1).
  const std::vector<uint16_t> source = {0, 2};
  const std::vector<uint16_t> given = {2, 3, 1};
  std::vector<uint8_t> cell = cellOf({1});
  const std::vector<CellPlace> places = {{1, 16, 8}};
  const CellBanks banks = matchGivenPalette(cell, 1, source, given, 8, places, 2);
  EXPECT_FALSE(banks.ok);
  EXPECT_EQ(banks.reason,
            "image 2: the pixel at 16,8 has colour #100000, which the palette does not hold; the "
            "nearest is entry 1 (#180000)");
}

TEST(FitCellBanks, BanksListTheirColoursFromEntryOneAfterTheBackdrop) {
  // Two cells of disjoint colours that fit one bank; the backdrop is entry 0's colour.
  const std::vector<uint16_t> source = {7, 100, 200, 300};
  std::vector<uint8_t> cells = cellOf({2, 1});
  const std::vector<uint8_t> second = cellOf({3, 3});
  cells.insert(cells.end(), second.begin(), second.end());
  const std::vector<CellPlace> places(2);
  const CellBanks banks = fitCellBanks(cells, 1, source, places, 1, BankRule::fewest, 2);
  ASSERT_TRUE(banks.ok) << banks.reason;
  EXPECT_EQ(banks.unitBank, (std::vector<uint8_t>{0, 0}));
  ASSERT_EQ(banks.palette.size(), 16u);
  EXPECT_EQ(std::vector<uint16_t>(banks.palette.begin(), banks.palette.begin() + 5),
            (std::vector<uint16_t>{7, 200, 100, 300, 0}));
  EXPECT_EQ(banks.highest, 3u);
  // Cells now hold bank-local indices in the bank's order.
  EXPECT_EQ(cells[0], 1);
  EXPECT_EQ(cells[1], 2);
  EXPECT_EQ(cells[64], 3);
}

}  // namespace
}  // namespace tarn
