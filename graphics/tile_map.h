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
// Screen entry (16 bits, little-endian): tile index in bits 0-9, horizontal
// flip bit 10, vertical flip bit 11, palette bank bits 12-15. Affine maps
// store one byte a cell: the tile index.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

enum class Reduction { none, tiles, flips };
enum class MapLayout { flat, screenblock, affine };

/// The names the command line and the options file use, one table each.
struct ReductionName {
  Reduction reduction;
  std::string_view name;
};
inline constexpr std::array<ReductionName, 3> kReductionNames = {
    {{Reduction::none, "none"}, {Reduction::tiles, "tiles"}, {Reduction::flips, "flips"}}};

struct MapLayoutName {
  MapLayout layout;
  std::string_view name;
};
inline constexpr std::array<MapLayoutName, 3> kMapLayoutNames = {
    {{MapLayout::flat, "flat"},
     {MapLayout::screenblock, "screenblock"},
     {MapLayout::affine, "affine"}}};

std::optional<Reduction> parseReduction(std::string_view name);
std::optional<MapLayout> parseMapLayout(std::string_view name);
/// The layout's name in kMapLayoutNames, as options and headers spell it.
std::string_view mapLayoutName(MapLayout layout);

/// Flip bits as stored in a screen entry, shifted down by 10.
inline constexpr uint8_t kFlipH = 1;
inline constexpr uint8_t kFlipV = 2;

/// Entries of a screen block side (32 x 32 entries per block).
inline constexpr uint32_t kScreenBlockSide = 32;

/// The order in which a map of columns x rows cells is stored: element i is
/// the cell (y * columns + x) stored at position i. flat and affine: row by
/// row. screenblock: 32 x 32 blocks row by row, each block row by row (the
/// sides are multiples of 32, checked by checkMapGeometry).
std::vector<uint32_t> layoutOrder(MapLayout layout, uint32_t columns, uint32_t rows);

/// Empty text when a map of width x height pixels (multiples of 8) may use
/// `layout`, else the reason. screenblock: each side 256 or 512 pixels.
/// affine: square, side 128, 256, 512 or 1024 pixels. flat: any size.
std::string checkMapGeometry(MapLayout layout, uint32_t width, uint32_t height);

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

/// A screen entry.
constexpr uint16_t screenEntry(uint32_t tile, uint8_t flip, uint32_t bank) {
  return static_cast<uint16_t>((tile & 0x3FF) | uint32_t{flip} << 10 | (bank & 0xF) << 12);
}

}  // namespace tarn
