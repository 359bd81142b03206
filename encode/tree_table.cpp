#include "encode/tree_table.h"

namespace tarn {

namespace {

// Construction state of one table. `pairCount` is the pair being filled (and
// the number of pairs completed); `nextPair` the first pair not yet promised
// to the children of an internal entry.
struct TableBuilder {
  std::span<const HuffmanNode> nodes;
  uint32_t symbolValues = 0;
  TreeTable& table;
  uint32_t pairCount = 0;
  uint32_t nextPair = 1;

  bool isLeaf(int16_t index) const { return nodes[index].value < symbolValues; }
};

// Writes the entries of the nodes at depth `level` in the subtree of `index`,
// which occupies `slot` of its table pair, left (slot 0) before right.
//
// Every pass over one level writes its entries in the same left-to-right order
// in which the pass before handed out pairs to their parents, so the children
// of the entry that received pair q land exactly in pair q. `pairCount` moves
// on only after a slot 1 entry; a skipped slot 0 keeps its byte 0, so the
// pairs never shift. A node of count 0 in slot 0 is skipped together with all
// of its subtree: below a node of count 0 there are only absent symbols. What
// remains of the subtree of absent symbols is its chain of slot 1 nodes.
bool emitTreeLevel(TableBuilder& b, int16_t index, int slot, uint32_t level) {
  const HuffmanNode& node = b.nodes[index];
  if (node.count == 0 && slot == 0) return true;
  if (node.depth < level) {
    for (int s = 0; s < 2; ++s) {
      if (node.child[s] >= 0 && !emitTreeLevel(b, node.child[s], s, level)) return false;
    }
    return true;
  }
  uint8_t entry;
  if (b.isLeaf(index)) {
    entry = static_cast<uint8_t>(node.value);
  } else {
    const uint32_t offset = b.nextPair - b.pairCount - 1;
    if (offset > kTreeTableMaxOffset) return false;
    entry = static_cast<uint8_t>(offset);
    if (b.isLeaf(node.child[0])) entry |= kTreeTableSlot0Leaf;
    if (b.isLeaf(node.child[1])) entry |= kTreeTableSlot1Leaf;
    ++b.nextPair;
  }
  b.table.bytes[2 * b.pairCount + slot] = entry;
  if (slot == 1) ++b.pairCount;
  return true;
}

}  // namespace

// One pass per level, from the root down to the deepest leaf. The root goes
// in as a slot 1 entry, so it lands in byte 1 and is written even when its
// count is 0 (the empty input). Each written internal node takes one pair
// for its children, so P <= 1 + (n - 1) = n; n is even, so rounding P up to
// an even count keeps it within n and the table within its storage.
bool buildTreeTable(std::span<const HuffmanNode> nodes, uint32_t symbolValues, TreeTable& table) {
  table.bytes.fill(0);
  table.length = 0;
  const auto root = static_cast<int16_t>(2 * symbolValues - 2);
  TableBuilder builder{nodes, symbolValues, table};
  for (uint32_t level = 0; level <= nodes[root].subtreeHeight; ++level) {
    if (!emitTreeLevel(builder, root, 1, level)) return false;
  }
  if (builder.pairCount % 2 != 0) ++builder.pairCount;
  table.bytes[0] = static_cast<uint8_t>(builder.pairCount - 1);
  table.length = 2 * size_t{builder.pairCount};
  return true;
}

}  // namespace tarn
