#pragma once
// Slow references for tile reduction and palette banks, the oracles of the
// tests and the baseline of the benchmark. They follow the rules in the
// plainest way: every new cell is compared with every tile so far in each
// allowed orientation, and banks are assigned cell by cell.

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/palette_banks.h"
#include "graphics/tile_map.h"

namespace tarn::test {

/// Pairwise reduction: for each cell, the first tile equal to it as it is;
/// else the first equal mirrored horizontally; then vertically; then both.
TileReduction referenceReduceTiles(std::span<const uint8_t> cells, Reduction reduction,
                                   bool blankTile);

/// The number of distinct tiles under the allowed flips, counted through a
/// canonical form (the smallest of the tile's orientations), plus the blank
/// tile when one is reserved and no cell is blank.
uint32_t distinctTileCount(std::span<const uint8_t> cells, Reduction reduction, bool blankTile);

/// The greedy bank rule applied cell by cell (no grouping of equal sets).
BankAssignment referenceAssignBanks(std::span<const uint8_t> cells, uint32_t maxBanks);

}  // namespace tarn::test
