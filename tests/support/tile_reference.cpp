/*
 * Recomputes tile reduction and colour bank assignment by plain search, as a reference for
 * comparison. Cells are consecutive groups of 64 bytes, one byte per pixel, and a trailing partial
 * group is ignored. The tile count is found by a different method from the reduction, so the two
 * can check each other. Bank assignment places the most colourful cells first, then lists the
 * results in cell order.
 */
#include "support/tile_reference.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <set>

namespace tarn::test {

namespace {

using Tile = std::array<uint8_t, 64>;

Tile tileAt(std::span<const uint8_t> cells, size_t c) {
  Tile tile;
  std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(c * 64), 64, tile.begin());
  return tile;
}

// Mirrors written out independently of the library's flipTile.
Tile mirrored(const Tile& tile, uint8_t flip) {
  Tile out;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Each mirror is its own inverse, so it does not matter whether the tile or the cell is
      // flipped. With both flags set, output pixel (0, 0) comes from (7, 7).
      const int sx = (flip & kFlipH) ? 7 - x : x;
      const int sy = (flip & kFlipV) ? 7 - y : y;
      out[y * 8 + x] = tile[sy * 8 + sx];
    }
  }
  return out;
}

// The order is a preference: referenceReduceTiles takes the first flip that matches, so the
// unflipped form comes first.
std::vector<uint8_t> allowedFlips(Reduction reduction) {
  if (reduction == Reduction::flips) return {0, kFlipH, kFlipV, kFlipH | kFlipV};
  return {0};
}

}  // namespace

TileReduction referenceReduceTiles(std::span<const uint8_t> cells, Reduction reduction,
                                   bool blankTile) {
  TileReduction result;
  std::vector<Tile> tiles;
  const Tile blank{};
  if (blankTile) tiles.push_back(blank);
  const size_t count = cells.size() / 64;
  for (size_t c = 0; c < count; ++c) {
    const Tile cell = tileAt(cells, c);
    bool found = false;
    // Without reduction, equal cells still get separate tiles; only blank cells share tile 0, and
    // only when blankTile is set.
    if (reduction == Reduction::none) {
      if (blankTile && cell == blank) {
        result.cellTile.push_back(0);
        result.cellFlip.push_back(0);
        found = true;
      }
    } else {
      // Flips form the outer loop, so an unflipped match with a later tile beats a mirrored match
      // with an earlier one. Within a flip, the lowest tile index wins.
      for (const uint8_t flip : allowedFlips(reduction)) {
        for (size_t t = 0; t < tiles.size() && !found; ++t) {
          if (mirrored(tiles[t], flip) == cell) {
            result.cellTile.push_back(static_cast<uint32_t>(t));
            result.cellFlip.push_back(flip);
            found = true;
          }
        }
        if (found) break;
      }
    }
    if (!found) {
      // The index is taken before the push, so it is the position the new tile is about to get.
      result.cellTile.push_back(static_cast<uint32_t>(tiles.size()));
      result.cellFlip.push_back(0);
      tiles.push_back(cell);
    }
  }
  for (const Tile& tile : tiles) result.tiles.insert(result.tiles.end(), tile.begin(), tile.end());
  return result;
}

uint32_t distinctTileCount(std::span<const uint8_t> cells, Reduction reduction, bool blankTile) {
  const size_t count = cells.size() / 64;
  if (reduction == Reduction::none) {
    size_t blanks = 0;
    // Each blank cell adds 1. Ten cells with three blanks give 10 - 3 + 1 = 8 tiles, and the blank
    // tile counts even if no cell uses it.
    for (size_t c = 0; c < count; ++c) blanks += blankTile && tileAt(cells, c) == Tile{};
    return static_cast<uint32_t>(count - blanks + (blankTile ? 1 : 0));
  }
  std::set<Tile> canonical;
  if (blankTile) canonical.insert(Tile{});
  for (size_t c = 0; c < count; ++c) {
    const Tile cell = tileAt(cells, c);
    // Cells that are mirrors of each other have the same set of mirrored forms and so the same
    // smallest one. The set therefore holds one entry per distinct tile.
    Tile smallest = cell;
    for (const uint8_t flip : allowedFlips(reduction))
      smallest = std::min(smallest, mirrored(cell, flip));
    canonical.insert(smallest);
  }
  return static_cast<uint32_t>(canonical.size());
}

BankAssignment referenceAssignBanks(std::span<const uint8_t> cells, uint32_t maxBanks) {
  BankAssignment result;
  const size_t count = cells.size() / 64;
  std::vector<std::set<uint8_t>> colours(count);
  for (size_t c = 0; c < count; ++c) {
    for (size_t i = 0; i < 64; ++i) {
      // Value 0 takes no room in a bank, so a cell of zeros fits into any bank.
      if (cells[c * 64 + i] != 0) colours[c].insert(cells[c * 64 + i]);
    }
  }
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  // Larger colour sets are placed first. The stable sort keeps cell order among equals, which
  // makes the assignment and firstFailed deterministic.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return colours[a].size() > colours[b].size(); });
  std::vector<std::set<uint8_t>> banks;
  std::vector<size_t> bankOf(count);
  bool failed = false;
  for (const size_t c : order) {
    // The first cell in this order has the most colours, so if it passes, no later cell can fail
    // here.
    if (colours[c].size() > kBankColors) {
      result.cellTooColorful = true;
      result.firstFailed = static_cast<uint32_t>(c);
      return result;
    }
    size_t b = 0;
    for (; b < banks.size(); ++b) {
      std::set<uint8_t> joined = banks[b];
      joined.insert(colours[c].begin(), colours[c].end());
      // First fit: the cell takes the lowest bank whose union with its colours stays within the
      // limit, not the one with the greatest overlap.
      if (joined.size() <= kBankColors) break;
    }
    if (b == banks.size()) banks.emplace_back();
    banks[b].insert(colours[c].begin(), colours[c].end());
    bankOf[c] = b;
    // Placement goes on past maxBanks so that banksNeeded reports the full number, while
    // firstFailed keeps the first cell that went over.
    if (b >= maxBanks && !failed) {
      failed = true;
      result.firstFailed = static_cast<uint32_t>(c);
    }
  }
  result.banksNeeded = static_cast<uint32_t>(std::max<size_t>(banks.size(), 1));
  result.ok = !failed;
  if (failed) return result;
  result.bankColors.resize(result.banksNeeded);
  // The sets above are sorted by value, so the lists are rebuilt from the pixels: each bank's
  // colours appear in the order they are first met, cell by cell.
  for (size_t c = 0; c < count; ++c) {
    result.cellBank.push_back(static_cast<uint8_t>(bankOf[c]));
    std::vector<uint8_t>& list = result.bankColors[bankOf[c]];
    for (size_t i = 0; i < 64; ++i) {
      const uint8_t colour = cells[c * 64 + i];
      if (colour != 0 && std::find(list.begin(), list.end(), colour) == list.end()) {
        list.push_back(colour);
      }
    }
  }
  return result;
}

}  // namespace tarn::test
