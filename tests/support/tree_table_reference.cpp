#include "support/tree_table_reference.h"

#include <algorithm>
#include <vector>

namespace tarn::test {

namespace {

// The shape is left open until a pair is placed: internal nodes of one depth
// are alike until their children are chosen, so the search state is the
// pending nodes (depth and last pair allowed) and, per depth, the leaves and
// internal nodes not yet given a parent.
struct Search {
  uint32_t window;
  uint32_t pairs;
  std::vector<uint32_t> leavesLeft;    // per depth
  std::vector<uint32_t> internalLeft;  // per depth

  struct Node {
    uint32_t depth;
    uint32_t deadline;
  };

  bool place(std::vector<Node>& pending, uint32_t t) {
    if (t == pairs) return pending.empty();
    for (const Node& node : pending) {
      if (node.deadline < t) return false;
    }
    for (size_t i = 0; i < pending.size(); ++i) {
      const Node node = pending[i];
      const uint32_t d = node.depth + 1;
      if (d >= leavesLeft.size()) continue;
      // The two children: 0, 1 or 2 of them internal.
      for (uint32_t internal = 0; internal <= 2; ++internal) {
        const uint32_t leaves = 2 - internal;
        if (leavesLeft[d] < leaves || internalLeft[d] < internal) continue;
        leavesLeft[d] -= leaves;
        internalLeft[d] -= internal;
        std::vector<Node> next = pending;
        next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
        for (uint32_t k = 0; k < internal; ++k) next.push_back({d, t + window});
        const bool found = place(next, t + 1);
        leavesLeft[d] += leaves;
        internalLeft[d] += internal;
        if (found) return true;
      }
    }
    return false;
  }
};

}  // namespace

bool treeTableLayoutExists(std::span<const uint32_t> lengths, uint32_t maxOffset) {
  const uint32_t longest = *std::max_element(lengths.begin(), lengths.end());
  Search search{maxOffset + 1, 1, std::vector<uint32_t>(longest + 1, 0),
                std::vector<uint32_t>(longest + 1, 0)};
  for (const uint32_t length : lengths) {
    if (length != 0) ++search.leavesLeft[length];
  }
  // Nodes per depth from the bottom: each internal node has two children.
  uint32_t below = 0;  // nodes at depth d + 1
  for (uint32_t d = longest; d-- > 0;) {
    const uint32_t nodes = below + search.leavesLeft[d + 1];
    if (nodes % 2 != 0) return false;
    search.internalLeft[d] = nodes / 2;
    below = search.internalLeft[d];
  }
  if (search.internalLeft[0] != 1) return false;
  for (uint32_t d = 1; d <= longest; ++d) search.pairs += search.internalLeft[d - 1];
  // The root is placed in pair 0; its own pair is due by pair `window`.
  std::vector<Search::Node> pending = {{0, search.window}};
  search.internalLeft[0] = 0;
  return search.place(pending, 1);
}

}  // namespace tarn::test
