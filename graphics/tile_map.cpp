// Tile reduction by hashing.
//
// The hash table is open-addressed (linear probing) with a power-of-two
// capacity kept at most half full. An entry holds a 64-bit hash of one
// oriented tile, the tile's number and the orientation; the pixels are not
// copied: on a hash match the cell is compared with the tile read through
// the orientation. Keys in the table are distinct, so a lookup finds at
// most one entry, the earliest tile and orientation giving those pixels.
// That is the rule's choice: no two tiles in the set are mirrors of each
// other (the later one would have matched the earlier), so at most one tile
// can match a cell in any orientation, and between the orientations of one
// symmetric tile the order of entering (as is, horizontal, vertical, both)
// is the rule's order.

#include "graphics/tile_map.h"

#include <algorithm>
#include <cstring>

namespace tarn {

namespace {

constexpr size_t kTileBytes = 64;

uint64_t hashTile(const uint8_t* tile) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < kTileBytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, tile + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  return h ^ (h >> 29);
}

// A tile as eight 64-bit rows: byte k of a row (little-endian) is pixel
// x = k, so mirroring a row left to right is a byte swap, and mirroring the
// tile top to bottom reverses the order of the rows.
struct Rows {
  uint64_t row[8];
};

inline Rows loadRows(const uint8_t* tile) {
  Rows rows;
  for (int y = 0; y < 8; ++y) {
    uint64_t word = 0;
    for (int x = 7; x >= 0; --x) word = word << 8 | tile[y * 8 + x];
    rows.row[y] = word;
  }
  return rows;
}

inline Rows orient(const Rows& in, uint8_t flip) {
  Rows out;
  for (int y = 0; y < 8; ++y) {
    const uint64_t row = in.row[flip & kFlipV ? 7 - y : y];
    out.row[y] = flip & kFlipH ? __builtin_bswap64(row) : row;
  }
  return out;
}

bool equalsOriented(const uint8_t* cell, const uint8_t* tile, uint8_t flip) {
  if (flip == 0) return std::memcmp(cell, tile, kTileBytes) == 0;
  const Rows want = loadRows(cell);
  const Rows got = orient(loadRows(tile), flip);
  uint64_t differ = 0;
  for (int y = 0; y < 8; ++y) differ |= want.row[y] ^ got.row[y];
  return differ == 0;
}

class TileTable {
 public:
  explicit TileTable(const std::vector<uint8_t>& tiles) : tiles_(tiles) { slots_.resize(1024); }

  // The entry equal to `cell`, or nullptr.
  struct Entry {
    uint64_t hash = 0;
    uint32_t tile = 0;
    uint8_t flip = 0;
    bool used = false;
  };
  const Entry* find(const uint8_t* cell, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Entry& entry = slots_[i];
      if (!entry.used) return nullptr;
      if (entry.hash == hash &&
          equalsOriented(cell, tiles_.data() + size_t{entry.tile} * kTileBytes, entry.flip)) {
        return &entry;
      }
    }
  }

  // Enters `oriented` (tile `tile` seen through `flip`) unless its pixels
  // are in the table already.
  void insert(const uint8_t* oriented, uint32_t tile, uint8_t flip) {
    const uint64_t hash = hashTile(oriented);
    if (find(oriented, hash) != nullptr) return;
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(Entry{hash, tile, flip, true});
    ++count_;
  }

 private:
  void place(const Entry& entry) {
    const size_t mask = slots_.size() - 1;
    size_t i = entry.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = entry;
  }
  void grow() {
    std::vector<Entry> old = std::move(slots_);
    slots_.assign(old.size() * 2, Entry{});
    for (const Entry& entry : old) {
      if (entry.used) place(entry);
    }
  }

  const std::vector<uint8_t>& tiles_;
  std::vector<Entry> slots_;
  size_t count_ = 0;
};

}  // namespace

std::optional<Reduction> parseReduction(std::string_view name) {
  return valueByName(kReductionNames, name, &ReductionName::reduction);
}

void flipTile(const uint8_t* in64, uint8_t flip, uint8_t* out64) {
  const Rows rows = orient(loadRows(in64), flip);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) out64[y * 8 + x] = static_cast<uint8_t>(rows.row[y] >> (8 * x));
  }
}

TileReduction reduceTiles(std::span<const uint8_t> cells, Reduction reduction, bool blankTile) {
  TileReduction result;
  const size_t count = cells.size() / kTileBytes;
  result.cellTile.resize(count);
  result.cellFlip.assign(count, 0);
  const uint8_t zero[kTileBytes] = {};
  if (blankTile) result.tiles.assign(kTileBytes, 0);

  // The orientations entered for each tile, in the rule's order.
  const uint8_t allFlips[4] = {0, kFlipH, kFlipV, kFlipH | kFlipV};
  const size_t flipCount = reduction == Reduction::flips ? 4 : 1;
  TileTable table(result.tiles);
  if (blankTile && reduction != Reduction::none) table.insert(zero, 0, 0);

  uint8_t oriented[kTileBytes];
  for (size_t c = 0; c < count; ++c) {
    const uint8_t* cell = cells.data() + c * kTileBytes;
    if (reduction == Reduction::none) {
      if (blankTile && std::memcmp(cell, zero, kTileBytes) == 0) {
        result.cellTile[c] = 0;
        continue;
      }
    } else if (const TileTable::Entry* entry = table.find(cell, hashTile(cell))) {
      result.cellTile[c] = entry->tile;
      result.cellFlip[c] = entry->flip;
      continue;
    }
    const uint32_t tile = result.tileCount();
    result.tiles.insert(result.tiles.end(), cell, cell + kTileBytes);
    result.cellTile[c] = tile;
    if (reduction == Reduction::none) continue;
    for (size_t f = 0; f < flipCount; ++f) {
      flipTile(cell, allFlips[f], oriented);
      table.insert(oriented, tile, allFlips[f]);
    }
  }
  return result;
}

}  // namespace tarn
