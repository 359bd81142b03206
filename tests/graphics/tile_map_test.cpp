// Tile reduction against the slow pairwise reference, map layouts and the
// geometry rules of the layouts.

#include "graphics/tile_map.h"

#include <gtest/gtest.h>

#include <random>

#include "support/tile_reference.h"

namespace tarn {
namespace {

using Tile = std::vector<uint8_t>;

Tile randomTile(std::mt19937& random, uint32_t colours) {
  Tile tile(64);
  for (uint8_t& v : tile) v = static_cast<uint8_t>(random() % colours);
  return tile;
}

// Cells drawn from a few base tiles, each placed mirrored at random; some
// base tiles are symmetric and some cells blank or changed in one pixel, so
// equal, flipped, self-symmetric and near-equal tiles are all common.
std::vector<uint8_t> randomCells(uint32_t seed, size_t count) {
  std::mt19937 random(seed);
  const uint32_t colours = 2 + random() % 3;
  std::vector<Tile> bases;
  const size_t baseCount = 1 + random() % 12;
  for (size_t b = 0; b < baseCount; ++b) {
    Tile tile = randomTile(random, colours);
    if (random() % 3 == 0) {  // symmetric left to right
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) tile[y * 8 + 7 - x] = tile[y * 8 + x];
      }
    }
    bases.push_back(tile);
  }
  std::vector<uint8_t> cells;
  Tile placed(64);
  for (size_t c = 0; c < count; ++c) {
    const uint32_t pick = random() % 16;
    if (pick == 0) {
      cells.insert(cells.end(), 64, 0);
      continue;
    }
    flipTile(bases[random() % bases.size()].data(), static_cast<uint8_t>(random() % 4),
             placed.data());
    if (pick == 1) placed[random() % 64] = static_cast<uint8_t>(random() % colours);
    cells.insert(cells.end(), placed.begin(), placed.end());
  }
  return cells;
}

// Every cell must come back from its tile and flip.
void expectCellsRebuilt(const std::vector<uint8_t>& cells, const TileReduction& reduced,
                        const std::string& what) {
  Tile rebuilt(64);
  for (size_t c = 0; c < cells.size() / 64; ++c) {
    ASSERT_LT(reduced.cellTile[c], reduced.tileCount()) << what;
    flipTile(reduced.tiles.data() + size_t{reduced.cellTile[c]} * 64, reduced.cellFlip[c],
             rebuilt.data());
    ASSERT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), cells.begin() + c * 64))
        << what << " cell " << c;
  }
}

TEST(ReduceTiles, MatchesThePairwiseReferenceOnRandomMaps) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    const std::vector<uint8_t> cells = randomCells(seed, 1 + seed % 97);
    for (const Reduction reduction : {Reduction::none, Reduction::tiles, Reduction::flips}) {
      for (const bool blank : {false, true}) {
        const std::string what = "seed " + std::to_string(seed) + " reduction " +
                                 std::to_string(static_cast<int>(reduction)) +
                                 (blank ? " blank" : "");
        const TileReduction fast = reduceTiles(cells, reduction, blank);
        const TileReduction slow = test::referenceReduceTiles(cells, reduction, blank);
        ASSERT_EQ(fast.tiles, slow.tiles) << what;
        ASSERT_EQ(fast.cellTile, slow.cellTile) << what;
        ASSERT_EQ(fast.cellFlip, slow.cellFlip) << what;
        ASSERT_EQ(fast.tileCount(), test::distinctTileCount(cells, reduction, blank)) << what;
        expectCellsRebuilt(cells, fast, what);
      }
    }
  }
}

TEST(ReduceTiles, ASymmetricTileTakesTheEarliestOrientation) {
  // A tile equal to its own horizontal mirror: a cell that is its vertical
  // mirror is also its double mirror; the rule names vertical first.
  Tile tile(64, 0);
  tile[0] = tile[7] = 1;  // top corners
  Tile upsideDown(64, 0);
  upsideDown[56] = upsideDown[63] = 1;
  std::vector<uint8_t> cells = tile;
  cells.insert(cells.end(), upsideDown.begin(), upsideDown.end());
  cells.insert(cells.end(), tile.begin(), tile.end());
  const TileReduction reduced = reduceTiles(cells, Reduction::flips, false);
  EXPECT_EQ(reduced.tileCount(), 1u);
  EXPECT_EQ(reduced.cellFlip, (std::vector<uint8_t>{0, kFlipV, 0}));
  // Without flips the mirrored cell is a tile of its own.
  EXPECT_EQ(reduceTiles(cells, Reduction::tiles, false).cellTile, (std::vector<uint32_t>{0, 1, 0}));
}

TEST(ReduceTiles, BlankTileIsTileZeroEvenWhenUnused) {
  std::vector<uint8_t> cells(64, 3);
  cells.insert(cells.end(), 64, 0);
  TileReduction reduced = reduceTiles(cells, Reduction::none, true);
  EXPECT_EQ(reduced.tileCount(), 2u);
  EXPECT_EQ(reduced.cellTile, (std::vector<uint32_t>{1, 0}));
  cells.resize(64);
  reduced = reduceTiles(cells, Reduction::flips, true);
  EXPECT_EQ(reduced.tileCount(), 2u);
  EXPECT_EQ(reduced.cellTile, (std::vector<uint32_t>{1}));
}

TEST(LayoutOrder, ScreenBlocksRowByRowEachRowByRow) {
  const std::vector<uint32_t> flat = layoutOrder(MapLayout::flat, 64, 32);
  EXPECT_EQ(flat[33], 33u);
  // 64 x 32 entries: two blocks side by side.
  const std::vector<uint32_t> wide = layoutOrder(MapLayout::screenblock, 64, 32);
  ASSERT_EQ(wide.size(), 2048u);
  EXPECT_EQ(wide[0], 0u);
  EXPECT_EQ(wide[31], 31u);
  EXPECT_EQ(wide[32], 64u);      // second row of the first block
  EXPECT_EQ(wide[1024], 32u);    // first entry of the second block
  EXPECT_EQ(wide[2047], 2047u);  // the last cell ends the last block
  // 64 x 64: four blocks, the third starting at row 32.
  const std::vector<uint32_t> square = layoutOrder(MapLayout::screenblock, 64, 64);
  EXPECT_EQ(square[2048], 32u * 64);
  EXPECT_EQ(square[3072], 32u * 64 + 32);
  std::vector<uint32_t> sorted = square;
  std::sort(sorted.begin(), sorted.end());
  for (uint32_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i);
}

TEST(CheckMapGeometry, SidesEachLayoutAllows) {
  struct Case {
    MapLayout layout;
    uint32_t width, height;
    bool allowed;
  };
  const Case cases[] = {
      {MapLayout::flat, 8, 1024, true},           {MapLayout::flat, 4096, 8, true},
      {MapLayout::screenblock, 256, 256, true},   {MapLayout::screenblock, 512, 256, true},
      {MapLayout::screenblock, 512, 512, true},   {MapLayout::screenblock, 240, 160, false},
      {MapLayout::screenblock, 1024, 256, false}, {MapLayout::affine, 128, 128, true},
      {MapLayout::affine, 1024, 1024, true},      {MapLayout::affine, 256, 512, false},
      {MapLayout::affine, 64, 64, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkMapGeometry(c.layout, c.width, c.height).empty(), c.allowed)
        << static_cast<int>(c.layout) << " " << c.width << "x" << c.height;
  }
  EXPECT_EQ(checkMapGeometry(MapLayout::screenblock, 240, 160),
            "a screenblock map needs sides of 256 or 512 pixels; this one is 240x160 (the flat "
            "layout takes any size)");
}

TEST(ScreenEntry, BitsOfTileFlipsAndBank) {
  EXPECT_EQ(screenEntry(0x3FF, 0, 0), 0x03FF);
  EXPECT_EQ(screenEntry(1, kFlipH, 0), 0x0401);
  EXPECT_EQ(screenEntry(1, kFlipV, 0), 0x0801);
  EXPECT_EQ(screenEntry(2, kFlipH | kFlipV, 15), 0xFC02);
}

TEST(Names, ParseEveryNameOfTheTables) {
  for (const ReductionName& entry : kReductionNames)
    EXPECT_EQ(parseReduction(entry.name), entry.reduction);
  for (const MapLayoutName& entry : kMapLayoutNames)
    EXPECT_EQ(parseMapLayout(entry.name), entry.layout);
  EXPECT_FALSE(parseReduction("flip"));
  EXPECT_FALSE(parseMapLayout(""));
}

}  // namespace
}  // namespace tarn
