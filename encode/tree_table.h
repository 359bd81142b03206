#pragma once
// The Huffman tree as the Huffman stage builds it, and its serialised form,
// the TreeTable. Internal to the encode library: only the Huffman stage and
// its tests use these declarations.
//
// TreeTable format: P pairs of one-byte entries, T = 2 * P bytes, P even.
//   byte 0          P - 1
//   byte 1          the root's entry
//   bytes 2p, 2p+1  slot 0 and slot 1 entry of the children of one internal node
// An internal entry holds flags and a 6-bit offset: bit 7 set when its slot 0
// child is a leaf, bit 6 set when its slot 1 child is a leaf, and in bits 0-5
// the offset o such that its children stand in pair p + o + 1 (p being the
// pair that holds the entry). A leaf entry is the symbol value itself. Bytes
// that no entry fills are 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn {

/// Nodes the tree of 8-bit symbols needs (2 * 256 - 1), rounded up.
inline constexpr size_t kHuffmanNodePoolSize = 512;

/// Largest TreeTable: one pair per symbol value of 8-bit symbols.
inline constexpr size_t kTreeTableCapacity = 512;

/// Flags of an internal entry (its slot 0 or slot 1 child is a leaf), and the
/// largest offset its 6-bit field holds.
inline constexpr uint8_t kTreeTableSlot0Leaf = 0x80;
inline constexpr uint8_t kTreeTableSlot1Leaf = 0x40;
inline constexpr uint32_t kTreeTableMaxOffset = 63;

/// One node of the Huffman tree. Nodes 0 to n - 1 are the leaves (n symbol
/// values), nodes n to 2n - 2 the internal nodes in order of creation; node
/// 2n - 2 is the root.
struct HuffmanNode {
  uint32_t value = 0;           ///< the node's own index; a leaf exactly when value < n
  uint32_t count = 0;           ///< leaf: occurrences; internal: sum of both children
  int16_t parent = 0;           ///< 0 while free, and for the root (node 0 is never a parent)
  int16_t child[2] = {-1, -1};  ///< slot 0 and slot 1 child; -1 in both slots of a leaf
  uint16_t depth = 0;           ///< branches from the root; a leaf's code length
  uint16_t subtreeHeight = 0;   ///< 0 for a leaf, else 1 + the larger height of the children
  uint64_t code = 0;            ///< first branch in bit 63, then down; only the first 64 kept
  uint8_t branch = 0;           ///< slot (0 or 1) the node occupies in its parent
};

/// A built TreeTable: bytes [0, length) are the table, the rest is 0.
struct TreeTable {
  std::array<uint8_t, kTreeTableCapacity> bytes{};
  size_t length = 0;  ///< T = 2 * P, a multiple of 4, at most 2n
};

/// Serialises the finished tree `nodes` (nodes 0 to 2n - 2, `depth`, `count`,
/// `child` and the root's `subtreeHeight` set) over n = `symbolValues` leaves
/// into `table`, clearing it first. Returns false when an internal entry's
/// offset exceeds 63; `table` is then unspecified. That can happen only with
/// 256 symbol values: 16 values give at most 16 pairs.
bool buildTreeTable(std::span<const HuffmanNode> nodes, uint32_t symbolValues, TreeTable& table);

}  // namespace tarn
