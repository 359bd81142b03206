// Tile reduction against the slow pairwise reference, and the names of the
// reductions.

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

// A cell that several orientations of one symmetric tile give takes the
// earliest in the rule's order: as is, horizontal, vertical, both.
TEST(ReduceTiles, ASymmetricTileTakesTheEarliestOrientation) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> ones;  // pixels x,y of value 1 in the tile
    uint8_t cellFlip;                       // the cell is the tile seen so
    uint8_t expected;
  };
  const Case cases[] = {
      // Equal to its horizontal mirror: vertical and both give the cell.
      {"mirror-symmetric, upside down", {{0, 0}, {7, 0}}, kFlipV, kFlipV},
      // Equal to its vertical mirror: horizontal and both give the cell.
      {"symmetric top to bottom, mirrored", {{0, 0}, {0, 7}}, kFlipH, kFlipH},
      // Equal to itself turned 180 degrees but to neither mirror: the
      // horizontal and the vertical mirror are one cell.
      {"turned, mirrored", {{0, 0}, {7, 7}}, kFlipH, kFlipH},
      {"turned, upside down", {{0, 0}, {7, 7}}, kFlipV, kFlipH},
  };
  for (const Case& c : cases) {
    Tile tile(64, 0);
    for (const auto& [x, y] : c.ones) tile[y * 8 + x] = 1;
    Tile seen(64);
    flipTile(tile.data(), c.cellFlip, seen.data());
    std::vector<uint8_t> cells = tile;
    cells.insert(cells.end(), seen.begin(), seen.end());
    cells.insert(cells.end(), tile.begin(), tile.end());
    const TileReduction reduced = reduceTiles(cells, Reduction::flips, false);
    EXPECT_EQ(reduced.tileCount(), 1u) << c.name;
    EXPECT_EQ(reduced.cellFlip, (std::vector<uint8_t>{0, c.expected, 0})) << c.name;
    // Without flips the oriented cell is a tile of its own.
    EXPECT_EQ(reduceTiles(cells, Reduction::tiles, false).cellTile,
              (std::vector<uint32_t>{0, 1, 0}))
        << c.name;
  }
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

TEST(Names, ParseEveryReductionName) {
  for (const ReductionName& entry : kReductionNames)
    EXPECT_EQ(parseReduction(entry.name), entry.reduction);
  EXPECT_FALSE(parseReduction("flip"));
}

}  // namespace
}  // namespace tarn
