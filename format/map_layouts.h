#pragma once
// The map layouts, one row each: everything the conversion, its checks, the
// header and the renderer need to know about a layout. A new layout is a new
// row here (and, if its cells are stored in a new order, its order
// function); nothing else tests which layout it is.
//
// A map entry holds the tile number in its low `tileBits` bits; where the
// layout has flip bits, horizontal and vertical flip follow in the next two
// bits, and where it has palette banks, the bank in the four bits above
// those. Entries are stored little-endian, `entryBytes` bytes each.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/name_lookup.h"

namespace tarn {

enum class MapLayout { flat, screenblock, affine };

/// Flip bits as stored in a map entry, shifted down to bit 0.
inline constexpr uint8_t kFlipH = 1;
inline constexpr uint8_t kFlipV = 2;

/// Entries of a screen block side (32 x 32 entries per block).
inline constexpr uint32_t kScreenBlockSide = 32;

/// Where cell (x, y) of a map of columns x rows cells is stored, counted in
/// entries from the map's start.
using StoredAt = size_t (*)(uint32_t columns, uint32_t rows, uint32_t x, uint32_t y);

/// Row by row, each row left to right.
constexpr size_t rowByRow(uint32_t columns, uint32_t /*rows*/, uint32_t x, uint32_t y) {
  return size_t{y} * columns + x;
}

/// Blocks of 32 x 32 cells row by row, each block row by row. Blocks at the
/// right and bottom edges of a map whose sides are not multiples of 32 are
/// as wide and high as the cells left, and stored without gaps, so that
/// every cell of any map lands inside it.
constexpr size_t inScreenBlocks(uint32_t columns, uint32_t rows, uint32_t x, uint32_t y) {
  const uint32_t side = kScreenBlockSide;
  const uint32_t blockX = x / side * side;
  const uint32_t blockY = y / side * side;
  const uint32_t blockWide = std::min(columns, blockX + side) - blockX;
  const uint32_t blockHigh = std::min(rows, blockY + side) - blockY;
  return size_t{blockY} * columns + size_t{blockX} * blockHigh + size_t{y - blockY} * blockWide +
         (x - blockX);
}

struct MapLayoutInfo {
  MapLayout layout;
  std::string_view name;  ///< in options, on the command line and in headers
  uint32_t entryBytes;    ///< bytes a map entry
  uint32_t tileBits;      ///< bits of the tile number; tiles number at most 1 << tileBits
  bool flips;             ///< entries have flip bits, so reduction may mirror tiles
  bool banks;             ///< entries name a palette bank
  uint32_t depth;         ///< the only tile depth allowed, bpp; 0: 4 or 8
  /// The sides allowed in pixels, each side one of these; none: any size.
  std::array<uint32_t, 4> sides;
  uint32_t sideCount;
  bool square;  ///< width and height must be equal
  /// The rule on the sides as the refusal states it, and what the refusal
  /// adds after the size.
  std::string_view geometryRule;
  std::string_view geometryHint;
  StoredAt storedAt;

  constexpr uint32_t maxTiles() const { return uint32_t{1} << tileBits; }
  constexpr std::span<const uint32_t> allowedSides() const { return {sides.data(), sideCount}; }
};

inline constexpr std::array<MapLayoutInfo, 3> kMapLayouts = {{
    {MapLayout::flat, "flat", 2, 10, true, true, 0, {}, 0, false, "", "", &rowByRow},
    {MapLayout::screenblock,
     "screenblock",
     2,
     10,
     true,
     true,
     0,
     {256, 512},
     2,
     false,
     "a screenblock map needs sides of 256 or 512 pixels",
     " (the flat layout takes any size)",
     &inScreenBlocks},
    {MapLayout::affine,
     "affine",
     1,
     8,
     false,
     false,
     8,
     {128, 256, 512, 1024},
     4,
     true,
     "an affine map needs a square of 128, 256, 512 or 1024 pixels",
     "",
     &rowByRow},
}};

/// The row of `layout`. Every MapLayout has one.
constexpr const MapLayoutInfo& mapLayoutInfo(MapLayout layout) {
  for (const MapLayoutInfo& row : kMapLayouts) {
    if (row.layout == layout) return row;
  }
  return kMapLayouts.front();
}

inline std::optional<MapLayout> parseMapLayout(std::string_view name) {
  return valueByName(kMapLayouts, name, &MapLayoutInfo::layout);
}

/// The layout's name, as options and headers spell it.
constexpr std::string_view mapLayoutName(MapLayout layout) {
  return mapLayoutInfo(layout).name;
}

/// The order in which a map of columns x rows cells is stored: element i is
/// the cell (y * columns + x) stored at position i.
inline std::vector<uint32_t> layoutOrder(MapLayout layout, uint32_t columns, uint32_t rows) {
  const StoredAt storedAt = mapLayoutInfo(layout).storedAt;
  std::vector<uint32_t> order(size_t{columns} * rows);
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < columns; ++x) order[storedAt(columns, rows, x, y)] = y * columns + x;
  }
  return order;
}

/// Empty text when a map of width x height pixels (multiples of 8) may use
/// `layout`, else the reason.
inline std::string checkMapGeometry(MapLayout layout, uint32_t width, uint32_t height) {
  const MapLayoutInfo& row = mapLayoutInfo(layout);
  const std::span<const uint32_t> sides = row.allowedSides();
  const auto allowed = [&](uint32_t side) {
    return sides.empty() || std::find(sides.begin(), sides.end(), side) != sides.end();
  };
  if (allowed(width) && allowed(height) && (!row.square || width == height)) return {};
  return std::string(row.geometryRule) + "; this one is " + std::to_string(width) + "x" +
         std::to_string(height) + std::string(row.geometryHint);
}

/// One map entry taken apart; flip and bank are 0 where the layout has none.
struct MapEntry {
  uint32_t tile = 0;
  uint8_t flip = 0;  ///< kFlipH | kFlipV
  uint32_t bank = 0;
  friend bool operator==(const MapEntry&, const MapEntry&) = default;
};

/// The entry's value; bits the layout does not have are dropped.
constexpr uint32_t encodeMapEntry(const MapLayoutInfo& row, const MapEntry& entry) {
  uint32_t value = entry.tile & (row.maxTiles() - 1);
  if (row.flips) value |= uint32_t{entry.flip & 3u} << row.tileBits;
  if (row.banks) value |= (entry.bank & 0xF) << (row.tileBits + 2);
  return value;
}

constexpr MapEntry decodeMapEntry(const MapLayoutInfo& row, uint32_t value) {
  MapEntry entry;
  entry.tile = value & (row.maxTiles() - 1);
  if (row.flips) entry.flip = static_cast<uint8_t>(value >> row.tileBits & 3);
  if (row.banks) entry.bank = value >> (row.tileBits + 2) & 0xF;
  return entry;
}

/// Appends the entry's bytes, little-endian.
inline void appendMapEntry(const MapLayoutInfo& row, const MapEntry& entry,
                           std::vector<uint8_t>& out) {
  const uint32_t value = encodeMapEntry(row, entry);
  for (uint32_t i = 0; i < row.entryBytes; ++i) out.push_back(static_cast<uint8_t>(value >> 8 * i));
}

/// The entry stored at entry position `at` of `bytes` (at least
/// (at + 1) * entryBytes bytes), little-endian.
inline MapEntry readMapEntry(const MapLayoutInfo& row, std::span<const uint8_t> bytes, size_t at) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < row.entryBytes; ++i)
    value |= uint32_t{bytes[at * row.entryBytes + i]} << 8 * i;
  return decodeMapEntry(row, value);
}

}  // namespace tarn
