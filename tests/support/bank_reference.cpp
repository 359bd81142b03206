#include "support/bank_reference.h"

#include <bit>
#include <map>
#include <stdexcept>

namespace tarn::test {

namespace {

// Puts set `i` into each existing block and into a new one (the partitions
// as restricted growth strings); a block over 15 colours ends the branch,
// since adding sets never shrinks it.
void partitions(const std::vector<uint64_t>& masks, size_t i, std::vector<uint64_t>& blocks,
                uint32_t& fewest) {
  if (i == masks.size()) {
    fewest = std::min(fewest, static_cast<uint32_t>(blocks.size()));
    return;
  }
  // By index: deeper calls push and pop blocks, which moves the vector.
  for (size_t b = 0; b < blocks.size(); ++b) {
    const uint64_t before = blocks[b];
    blocks[b] |= masks[i];
    if (std::popcount(blocks[b]) <= 15) partitions(masks, i + 1, blocks, fewest);
    blocks[b] = before;
  }
  blocks.push_back(masks[i]);
  if (std::popcount(masks[i]) <= 15) partitions(masks, i + 1, blocks, fewest);
  blocks.pop_back();
}

}  // namespace

uint32_t fewestBanksByPartition(const std::vector<std::vector<uint16_t>>& sets) {
  std::map<uint16_t, int> bitOf;
  std::vector<uint64_t> masks;
  for (const std::vector<uint16_t>& set : sets) {
    uint64_t mask = 0;
    for (const uint16_t colour : set) {
      const auto [it, added] = bitOf.try_emplace(colour, static_cast<int>(bitOf.size()));
      if (bitOf.size() > 64) throw std::invalid_argument("bank reference: more than 64 colours");
      mask |= uint64_t{1} << it->second;
    }
    if (std::popcount(mask) > 15) return 0;
    masks.push_back(mask);
  }
  if (masks.empty()) return 1;
  uint32_t fewest = static_cast<uint32_t>(masks.size()) + 1;
  std::vector<uint64_t> blocks;
  partitions(masks, 0, blocks, fewest);
  return fewest;
}

}  // namespace tarn::test
