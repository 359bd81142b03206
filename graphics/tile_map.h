#pragma once
// Backgrounds: an image cut into 8x8 cells, the cells reduced to a set of
// distinct tiles, and the map of screen entries that places them.
//
// Reduction works in one pass over the cells in the map's layout order, so
// tiles are numbered in order of first use. A cell takes the first tile
// already in the set that equals it as it is, then mirrored horizontally,
// then vertically, then both (only the orientations the reduction allows);
// else it becomes a new tile. Equal tiles are found by hashing: every tile
// in the set is entered into a hash table in each allowed orientation (an
// orientation already present is not entered again, so the earlier tile and
// the earlier orientation win), and a cell is looked up once. The cost is
// linear in the cells, not quadratic in the tiles.
//
// How the entries of each map layout hold tiles, flips and banks is in
// format/map_layouts.h.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/map_layouts.h"

namespace tarn {

enum class Reduction { none, tiles, flips };

/// The names the command line and the options file use.
struct ReductionName {
  Reduction reduction;
  std::string_view name;
};
inline constexpr std::array<ReductionName, 3> kReductionNames = {
    {{Reduction::none, "none"}, {Reduction::tiles, "tiles"}, {Reduction::flips, "flips"}}};

std::optional<Reduction> parseReduction(std::string_view name);

/// The outcome of reducing a sequence of cells (64 indices each).
struct TileReduction {
  std::vector<uint8_t> tiles;      ///< 64 indices a tile, in order of first use
  std::vector<uint32_t> cellTile;  ///< per cell: its tile
  std::vector<uint8_t> cellFlip;   ///< per cell: kFlipH | kFlipV as applied to the tile
  uint32_t tileCount() const { return static_cast<uint32_t>(tiles.size() / 64); }
};

/// Reduces `cells` (64 indices each, in storing order). With `blankTile`,
/// tile 0 is an all-zero tile entered first, so every all-zero cell uses it
/// (with Reduction::none too); it is written even when no cell uses it.
TileReduction reduceTiles(std::span<const uint8_t> cells, Reduction reduction, bool blankTile);

/// One 64-index tile mirrored as `flip` asks.
void flipTile(const uint8_t* in64, uint8_t flip, uint8_t* out64);

}  // namespace tarn
