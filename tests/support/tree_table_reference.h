#pragma once
// Exhaustive search for a TreeTable layout, the oracle of the optimal
// Huffman encoder's layout: whether any tree with given code lengths, in any
// order of its pairs, fits offsets of at most a given limit.

#include <cstdint>
#include <span>

namespace tarn::test {

/// True when some tree whose leaves have exactly these code lengths (0: no
/// leaf; the lengths must fill the code space) can be laid out as a
/// TreeTable whose offsets are all at most `maxOffset`. Tries every shape and
/// every order of pairs: keep it to about ten leaves.
bool treeTableLayoutExists(std::span<const uint32_t> lengths, uint32_t maxOffset);

}  // namespace tarn::test
