// Huffman stage.
//
// The tree spans all n = 2^symbolBits symbol values, absent ones included, so
// that the table always has the same shape of root and the reader needs no
// symbol count. It is built by n - 1 merges in a pool of 2n - 1 nodes: leaves
// 0 to n - 1, then every merge appends one internal node, the last one being
// the root. A merge takes the two free nodes (no parent yet) of smallest
// count, one after the other; among equal counts the lowest index wins, so a
// leaf before an internal node, and an older internal node before a newer one.
// Counts stay below 2^26 within the 24-bit input size. The child with the
// larger count goes in slot 0; on equal counts the first pick (the lower
// index) does.
//
// Counts of 0 are the smallest, so the absent symbols merge first, pairwise in
// index order, into one subtree of count 0. That subtree and the present node
// of smallest count then share a parent, the present node in slot 0, the
// subtree in slot 1.
//
// Codes are the branches from the root down, left-aligned in 64 bits (the
// first branch in bit 63), found by walking each node's parent links upward.
// The tree is a true Huffman tree over the counts, so the stream never takes
// more than symbolBits bits per symbol. A present symbol's code gets long
// only when the counts grow like the Fibonacci numbers (a code of d bits needs
// about F(d + 2) symbols), so inputs that fit the 24-bit size field of the
// header word have codes of at most 34 bits, and 4-bit symbols of at most 15
// (absent symbols get longer codes, but those are never written). Still, every
// code is written exactly whatever its length: in one step up to 32 bits (what
// the 64-bit accumulator takes on top of fewer than 32 pending bits), in two up
// to the 64 bits a code keeps, and beyond that bit by bit along its path.
//
// Each input byte is written in one step where its bits (with 4-bit symbols,
// both nibbles' codes) fit 32. The stream is stored in 32-bit little-endian
// words, the last one completed with zero bits, so that the stream's first bit
// is bit 31 of the first word after the table.

#include "encode/huffman.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "encode/huffman_bit_writer.h"
#include "encode/tree_table.h"
#include "format/block_format.h"

namespace tarn {

namespace {

using NodePool = std::array<HuffmanNode, kHuffmanNodePoolSize>;

constexpr uint32_t kMaxStepBits = HuffmanBitWriter::kMaxStepBits;

void prepareNodes(NodePool& nodes, uint32_t n) {
  for (uint32_t i = 0; i < 2 * n - 1; ++i) {
    nodes[i] = HuffmanNode{};
    nodes[i].value = i;
  }
}

void countSymbols(std::span<const uint8_t> in, int symbolBits, NodePool& nodes) {
  if (symbolBits == 4) {
    for (uint8_t byte : in) {
      ++nodes[byte & 0x0F].count;
      ++nodes[byte >> 4].count;
    }
  } else {
    for (uint8_t byte : in) ++nodes[byte].count;
  }
}

// Merges in the order of the rule above without scanning the pool: the free
// leaves are taken in order of (count, index), sorted once, and the internal
// nodes in order of creation, since a merge never makes a smaller count than
// the merge before it. So the free node of smallest count is at the front of
// one of the two queues; on equal counts the leaf has the lower index.
void buildTree(NodePool& nodes, uint32_t n) {
  std::array<int16_t, 256> leaves;
  for (uint32_t i = 0; i < n; ++i) leaves[i] = static_cast<int16_t>(i);
  std::stable_sort(leaves.begin(), leaves.begin() + n,
                   [&nodes](int16_t a, int16_t b) { return nodes[a].count < nodes[b].count; });
  uint32_t nextLeaf = 0;
  uint32_t nextInternal = n;
  auto pickSmallestFree = [&](uint32_t k) -> int16_t {
    if (nextLeaf < n &&
        (nextInternal == k || nodes[leaves[nextLeaf]].count <= nodes[nextInternal].count)) {
      return leaves[nextLeaf++];
    }
    return static_cast<int16_t>(nextInternal++);
  };
  for (uint32_t k = n; k < 2 * n - 1; ++k) {
    const auto parent = static_cast<int16_t>(k);
    int16_t first = pickSmallestFree(k);
    nodes[first].parent = parent;
    int16_t second = pickSmallestFree(k);
    nodes[second].parent = parent;
    if (nodes[second].count > nodes[first].count) std::swap(first, second);
    HuffmanNode& node = nodes[k];
    node.child[0] = first;
    node.child[1] = second;
    nodes[first].branch = 0;
    nodes[second].branch = 1;
    node.count = nodes[first].count + nodes[second].count;
    node.subtreeHeight = static_cast<uint16_t>(
        1 + std::max(nodes[first].subtreeHeight, nodes[second].subtreeHeight));
  }
}

// Walks upward from every node but the root: each step shifts the branch of
// the node reached in at the top, so the branch just below the root ends in
// bit 63. Beyond 64 steps the deepest branches fall off the bottom; such codes
// are written from the path instead (BitWriter::putSymbol).
void assignCodes(NodePool& nodes, uint32_t n) {
  for (uint32_t i = 0; i < 2 * n - 2; ++i) {
    uint64_t code = 0;
    uint16_t depth = 0;
    for (uint32_t j = i; nodes[j].parent != 0; j = static_cast<uint32_t>(nodes[j].parent)) {
      code = code >> 1 | uint64_t{nodes[j].branch} << 63;
      ++depth;
    }
    nodes[i].code = code;
    nodes[i].depth = depth;
  }
}

// The stream writer with the one step the compatible tree needs beyond it:
// codes longer than 64 bits, written from the path.
struct BitWriter : HuffmanBitWriter {
  void putSymbol(const NodePool& nodes, uint8_t symbol) {
    const HuffmanNode& leaf = nodes[symbol];
    if (leaf.depth <= kMaxStepBits) {
      put(leaf.code, leaf.depth);
      return;
    }
    if (leaf.depth <= 64) {
      // The code is whole in its 64 bits.
      put(leaf.code, kMaxStepBits);
      put(leaf.code << kMaxStepBits, leaf.depth - kMaxStepBits);
      return;
    }
    // The path upward gives the branches deepest first; write them root first.
    std::array<uint8_t, kHuffmanNodePoolSize> path;
    size_t steps = 0;
    for (uint32_t j = symbol; nodes[j].parent != 0; j = static_cast<uint32_t>(nodes[j].parent)) {
      path[steps++] = nodes[j].branch;
    }
    while (steps > 0) put(uint64_t{path[--steps]} << 63, 1);
  }
};

// The bits written for one input byte: its code, or with 4-bit symbols the
// codes of its low and high nibble joined. count 0: longer than one writer
// step, written symbol by symbol.
struct ByteCode {
  uint64_t bits = 0;
  uint32_t count = 0;
};

std::array<ByteCode, 256> byteCodes(const NodePool& nodes, int symbolBits) {
  std::array<ByteCode, 256> codes{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const HuffmanNode& first = nodes[symbolBits == 4 ? byte & 0x0F : byte];
    if (symbolBits == 8) {
      if (first.depth <= kMaxStepBits) codes[byte] = {first.code, first.depth};
      continue;
    }
    const HuffmanNode& second = nodes[byte >> 4];
    const uint32_t count = uint32_t{first.depth} + second.depth;
    if (count <= kMaxStepBits) codes[byte] = {first.code | second.code >> first.depth, count};
  }
  return codes;
}

}  // namespace

size_t huffmanBound(size_t n) {
  return 4 + kTreeTableCapacity + roundUpToWord(n);
}

HuffmanResult encodeHuffman(std::span<const uint8_t> in, int symbolBits, std::span<uint8_t> out) {
  const uint32_t n = uint32_t{1} << symbolBits;
  NodePool nodes;
  prepareNodes(nodes, n);
  countSymbols(in, symbolBits, nodes);
  buildTree(nodes, n);
  assignCodes(nodes, n);

  TreeTable table;
  if (!buildTreeTable(std::span<const HuffmanNode>(nodes.data(), 2 * n - 1), n, table)) return {};

  uint8_t* dst = out.data();
  putHeaderWord(dst, static_cast<uint32_t>(in.size()),
                static_cast<uint8_t>(kTypeHuffman | symbolBits));
  std::memcpy(dst + 4, table.bytes.data(), table.length);

  // Low nibble before high nibble with 4-bit symbols. The stream starts at a
  // multiple of 4, since the table's length is one.
  const std::array<ByteCode, 256> codes = byteCodes(nodes, symbolBits);
  BitWriter writer{{dst, 4 + table.length}};
  for (uint8_t byte : in) {
    const ByteCode& code = codes[byte];
    if (code.count != 0) {
      writer.put(code.bits, code.count);
    } else if (symbolBits == 4) {
      writer.putSymbol(nodes, static_cast<uint8_t>(byte & 0x0F));
      writer.putSymbol(nodes, static_cast<uint8_t>(byte >> 4));
    } else {
      writer.putSymbol(nodes, byte);
    }
  }
  writer.flush();
  const size_t length = writer.length;
  return {true, length, table.length};
}

}  // namespace tarn
