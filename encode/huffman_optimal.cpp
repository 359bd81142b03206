// Optimal Huffman codes and a TreeTable layout that fits.
//
// Lengths. Only the symbols that occur get codes, by the classic merge of the
// two smallest counts (two queues: the leaves sorted once by count and
// symbol, the merged nodes in order of creation, which never decrease). No
// code is spent on absent symbols, so no present symbol pays an extra bit for
// them, and the lengths are optimal for the counts; their length is not
// limited, since the bit writer takes codes of any length.
//
// Tree. From the lengths, level by level from the root: at each depth the
// open slots (two per internal node of the depth above, slot 0 first) take
// first the leaves of that length in order of symbol value, and the rest
// become internal nodes. So sibling pairs are mostly two leaves or two
// internal nodes, and few pairs mix them.
//
// Layout. The table is a sequence of pairs: pair 0 holds the size byte and
// the root's entry, and every internal node X owns one later pair, holding the
// entries of its two children. X's entry stands in the pair of its parent,
// say pair e, and must point to X's own pair within e + 1 to e + 64 (a 6-bit
// offset). So the pairs are placed one at a time, t = 1, 2, ...: each goes to
// one "pending" node, a node whose entry is written but whose own pair is
// not; the pending node from pair e has the deadline e + 64. Placing the
// pair of X at t makes X's internal children pending with deadline t + 64.
//
// Which pending node goes next. A set of pending deadlines can still be met
// only if, sorted, the j-th (from 0) is at least t + j (one pair per step),
// and new nodes, with the latest deadline of all, must fit behind them. A
// node may go next when this stays true for what is left, which allows the
// nodes up to the first one whose deadline leaves no slack, and only if its
// children do not overfill the window. Among those the node with the fewest
// internal nodes below it goes first (then the nearest deadline, then the
// older node): small subtrees finish quickly and release no long chains of
// new deadlines, while nodes with big subtrees wait as long as their slack
// allows, so their descendants' deadlines come later. Plain level order
// fails on a complete tree of 256 leaves (its last internal level has 128
// nodes with only 64 pairs of room); this order lays that tree out, and on
// every tree small enough for an exhaustive search over all orders (with a
// smaller offset limit, in the tests) it finds a layout exactly when one
// exists.

#include "encode/huffman_optimal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "encode/huffman_bit_writer.h"
#include "format/block_format.h"

namespace tarn {

namespace {

/// A node of the tree built from lengths. child[s] >= 0 is an internal
/// node's index, < 0 the leaf of symbol -1 - child[s].
struct TreeNode {
  int32_t child[2] = {0, 0};
  uint32_t internalBelow = 0;  ///< internal nodes in the subtree, this one included
};

bool isLeaf(int32_t child) {
  return child < 0;
}
uint32_t leafSymbol(int32_t child) {
  return static_cast<uint32_t>(-1 - child);
}

/// Builds the tree of `lengths` level by level (see the opening comment).
/// False when the lengths do not fill the code space exactly.
bool treeFromLengths(std::span<const uint32_t> lengths, std::vector<TreeNode>& nodes) {
  uint32_t longest = 0;
  uint32_t codes = 0;
  for (const uint32_t length : lengths) {
    if (length > kMaxHuffmanCodeBits) return false;
    longest = std::max(longest, length);
    codes += length != 0 ? 1 : 0;
  }
  if (codes < 2) return false;
  nodes.assign(1, TreeNode{});
  std::vector<uint32_t> level = {0};  // internal nodes at depth - 1
  uint32_t left = codes;              // codes not placed yet
  for (uint32_t depth = 1; depth <= longest; ++depth) {
    // The open slots of this depth; more than the codes left means a gap.
    const size_t slots = 2 * level.size();
    if (slots > left) return false;
    std::vector<uint32_t> next;
    size_t slot = 0;
    auto childAt = [&](size_t k) -> int32_t& { return nodes[level[k / 2]].child[k % 2]; };
    for (uint32_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != depth) continue;
      if (slot == slots) return false;
      childAt(slot++) = -1 - static_cast<int32_t>(symbol);
      --left;
    }
    for (; slot < slots; ++slot) {
      const auto index = static_cast<int32_t>(nodes.size());
      nodes.push_back(TreeNode{});
      childAt(slot) = index;
      next.push_back(static_cast<uint32_t>(index));
    }
    level = std::move(next);
  }
  if (!level.empty() || left != 0) return false;
  // Children come after their parents, so one backward pass sums the subtrees.
  for (size_t i = nodes.size(); i-- > 0;) {
    TreeNode& node = nodes[i];
    node.internalBelow = 1;
    for (const int32_t child : node.child) {
      if (!isLeaf(child)) node.internalBelow += nodes[static_cast<size_t>(child)].internalBelow;
    }
  }
  return true;
}

/// A node whose entry is written and whose own pair is not placed yet.
struct Pending {
  uint32_t node;
  uint32_t entryByte;  ///< byte of its entry in the table
  uint32_t deadline;   ///< the last pair it may own
};

uint8_t entryFlags(const TreeNode& node) {
  return static_cast<uint8_t>((isLeaf(node.child[0]) ? kTreeTableSlot0Leaf : 0) |
                              (isLeaf(node.child[1]) ? kTreeTableSlot1Leaf : 0));
}

/// Places the pairs (see the opening comment) into `table`. False when no
/// pending node can go next.
bool layOut(const std::vector<TreeNode>& nodes, uint32_t maxOffset, TreeTable& table) {
  table.bytes.fill(0);
  const uint32_t window = maxOffset + 1;
  // Kept in order of deadline: new nodes always have the latest one.
  std::vector<Pending> pending = {{0, 1, window}};
  const auto pairs = static_cast<uint32_t>(nodes.size()) + 1;
  for (uint32_t t = 1; t < pairs; ++t) {
    // The first node without slack bounds the choice; the set must be feasible.
    size_t allowed = pending.size();
    for (size_t j = 0; j < pending.size(); ++j) {
      if (pending[j].deadline < t + j) return false;
      if (pending[j].deadline == t + j) {
        allowed = j + 1;
        break;
      }
    }
    size_t pick = pending.size();
    for (size_t j = 0; j < allowed; ++j) {
      const TreeNode& node = nodes[pending[j].node];
      const size_t added = (isLeaf(node.child[0]) ? 0 : 1) + (isLeaf(node.child[1]) ? 0 : 1);
      if (pending.size() - 1 + added > window) continue;
      if (pick == pending.size() || node.internalBelow < nodes[pending[pick].node].internalBelow) {
        pick = j;
      }
    }
    if (pick == pending.size()) return false;
    const Pending chosen = pending[pick];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
    const TreeNode& node = nodes[chosen.node];
    const uint32_t entryPair = chosen.entryByte / 2;
    table.bytes[chosen.entryByte] = static_cast<uint8_t>(entryFlags(node) | (t - entryPair - 1));
    for (int s = 0; s < 2; ++s) {
      const uint32_t byte = 2 * t + static_cast<uint32_t>(s);
      const int32_t child = node.child[s];
      if (isLeaf(child)) {
        table.bytes[byte] = static_cast<uint8_t>(leafSymbol(child));
      } else {
        pending.push_back({static_cast<uint32_t>(child), byte, t + window});
      }
    }
  }
  const uint32_t evenPairs = pairs + pairs % 2;
  table.bytes[0] = static_cast<uint8_t>(evenPairs - 1);
  table.length = 2 * size_t{evenPairs};
  return true;
}

/// The codes of the leaves: the branches from the root down.
void assignCodes(const std::vector<TreeNode>& nodes, HuffmanCode& code) {
  for (auto& words : code.codes) words.fill(0);
  struct Step {
    uint32_t node;
    uint32_t depth;
    std::array<uint64_t, 4> bits;
  };
  std::vector<Step> stack = {{0, 0, {}}};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    for (uint32_t s = 0; s < 2; ++s) {
      std::array<uint64_t, 4> bits = step.bits;
      bits[step.depth / 64] |= uint64_t{s} << (63 - step.depth % 64);
      const int32_t child = nodes[step.node].child[s];
      if (isLeaf(child)) {
        code.codes[leafSymbol(child)] = bits;
      } else {
        stack.push_back({static_cast<uint32_t>(child), step.depth + 1, bits});
      }
    }
  }
}

/// The 32 bits of a code from bit `offset` (a multiple of 32) on, left-aligned.
uint64_t codeChunk(const std::array<uint64_t, 4>& words, uint32_t offset) {
  const uint64_t word = words[offset / 64];
  return offset % 64 == 0 ? word & 0xFFFFFFFF00000000u : word << 32;
}

}  // namespace

std::array<uint32_t, 256> optimalCodeLengths(std::span<const uint64_t> counts) {
  const auto n = static_cast<uint32_t>(counts.size());
  std::array<uint32_t, 256> lengths{};
  std::vector<uint32_t> leaves;
  for (uint32_t s = 0; s < n; ++s) {
    if (counts[s] != 0) leaves.push_back(s);
  }
  if (leaves.size() < 2) {
    // The root needs two children: the symbol that occurs (or 0) and the
    // lowest other value.
    const uint32_t first = leaves.empty() ? 0 : leaves[0];
    lengths[first] = 1;
    lengths[first == 0 ? 1 : 0] = 1;
    return lengths;
  }
  std::stable_sort(leaves.begin(), leaves.end(),
                   [&](uint32_t a, uint32_t b) { return counts[a] < counts[b]; });
  // Nodes 0 .. k - 1 are the leaves in sorted order, then the merged nodes.
  const size_t k = leaves.size();
  std::vector<uint64_t> weight(2 * k - 1);
  std::vector<uint32_t> parent(2 * k - 1, 0);
  for (size_t i = 0; i < k; ++i) weight[i] = counts[leaves[i]];
  size_t nextLeaf = 0;
  size_t nextMerged = k;
  auto takeSmallest = [&](size_t end) {
    if (nextLeaf < k && (nextMerged == end || weight[nextLeaf] <= weight[nextMerged])) {
      return nextLeaf++;
    }
    return nextMerged++;
  };
  for (size_t m = k; m < 2 * k - 1; ++m) {
    const size_t a = takeSmallest(m);
    const size_t b = takeSmallest(m);
    weight[m] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<uint32_t>(m);
  }
  // Parents come after their children: depths from the root down.
  std::vector<uint32_t> depth(2 * k - 1, 0);
  for (size_t i = 2 * k - 1; i-- > 0;) {
    if (i != 2 * k - 2) depth[i] = depth[parent[i]] + 1;
  }
  for (size_t i = 0; i < k; ++i) lengths[leaves[i]] = depth[i];
  return lengths;
}

HuffmanCodeError buildHuffmanCode(std::span<const uint32_t> lengths, HuffmanCode& code,
                                  uint32_t maxOffset) {
  std::vector<TreeNode> nodes;
  if (!treeFromLengths(lengths, nodes)) return HuffmanCodeError::notComplete;
  if (!layOut(nodes, std::min(maxOffset, kTreeTableMaxOffset), code.table)) {
    return HuffmanCodeError::noLayout;
  }
  code.lengths.fill(0);
  std::copy(lengths.begin(), lengths.end(), code.lengths.begin());
  assignCodes(nodes, code);
  return HuffmanCodeError::none;
}

size_t writeHuffmanBlock(std::span<const uint8_t> in, int symbolBits, const HuffmanCode& code,
                         std::span<uint8_t> out) {
  uint8_t* dst = out.data();
  putHeaderWord(dst, static_cast<uint32_t>(in.size()),
                static_cast<uint8_t>(kTypeHuffman | symbolBits));
  std::memcpy(dst + 4, code.table.bytes.data(), code.table.length);
  HuffmanBitWriter writer{dst, 4 + code.table.length};
  constexpr uint32_t kStep = HuffmanBitWriter::kMaxStepBits;
  auto putSymbol = [&](uint32_t symbol) {
    const uint32_t length = code.lengths[symbol];
    for (uint32_t offset = 0; offset < length; offset += kStep) {
      writer.put(codeChunk(code.codes[symbol], offset), std::min(kStep, length - offset));
    }
  };
  // The bits of each input byte in one step where they fit (with 4-bit
  // symbols both nibbles' codes joined, the low nibble first); count 0: the
  // byte goes symbol by symbol.
  struct ByteCode {
    uint64_t bits = 0;
    uint32_t count = 0;
  };
  std::array<ByteCode, 256> byteCodes{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const uint32_t first = symbolBits == 4 ? byte & 0x0F : byte;
    const uint32_t firstLength = code.lengths[first];
    if (symbolBits == 8) {
      if (firstLength <= kStep) byteCodes[byte] = {code.codes[first][0], firstLength};
      continue;
    }
    const uint32_t second = byte >> 4;
    const uint32_t count = firstLength + code.lengths[second];
    if (count <= kStep) {
      byteCodes[byte] = {code.codes[first][0] | code.codes[second][0] >> firstLength, count};
    }
  }
  for (const uint8_t byte : in) {
    const ByteCode& bits = byteCodes[byte];
    if (bits.count != 0) {
      writer.put(bits.bits, bits.count);
    } else if (symbolBits == 4) {
      putSymbol(byte & 0x0Fu);
      putSymbol(byte >> 4u);
    } else {
      putSymbol(byte);
    }
  }
  writer.flush();
  return writer.length;
}

HuffmanResult encodeHuffmanOptimal(std::span<const uint8_t> in, int symbolBits,
                                   std::span<uint8_t> out) {
  const size_t n = size_t{1} << symbolBits;
  std::array<uint64_t, 256> counts{};
  if (symbolBits == 4) {
    for (const uint8_t byte : in) {
      ++counts[byte & 0x0F];
      ++counts[byte >> 4];
    }
  } else {
    for (const uint8_t byte : in) ++counts[byte];
  }
  const std::array<uint32_t, 256> lengths =
      optimalCodeLengths(std::span<const uint64_t>(counts.data(), n));
  HuffmanCode code;
  if (buildHuffmanCode(std::span<const uint32_t>(lengths.data(), n), code) !=
      HuffmanCodeError::none) {
    return {};
  }
  const size_t length = writeHuffmanBlock(in, symbolBits, code, out);
  return {true, length, code.table.length};
}

}  // namespace tarn
