/*
 * Finds the cheapest token cost of an input by working backwards from its end, converts bit counts
 * to block lengths, and walks a finished block for its nearest back-reference. The functions share
 * no state.
 */
#include "support/lz77_optimal_reference.h"

#include <algorithm>
#include <vector>

namespace tarn::test {

uint64_t optimalLz77Bits(std::span<const uint8_t> in, uint32_t minDistance) {
  const size_t n = in.size();
  const size_t firstDistance = std::max<uint32_t>(minDistance, 1);
  std::vector<uint64_t> cost(n + 1, 0);
  for (size_t p = n; p-- > 0;) {
    // cost[p] is the fewest bits for the input from p on. Going backwards makes each cost this
    // step reads final already.
    uint64_t best = 9 + cost[p + 1];
    for (size_t d = firstDistance; d <= p && d <= 4096; ++d) {
      for (size_t length = 3; length <= 18 && p + length <= n; ++length) {
        // The two ranges may overlap when d is less than length, as in a copy that repeats its own
        // output.
        if (!std::equal(in.begin() + static_cast<std::ptrdiff_t>(p - d),
                        in.begin() + static_cast<std::ptrdiff_t>(p - d + length),
                        in.begin() + static_cast<std::ptrdiff_t>(p))) {
          break;  // a longer copy at d starts with this one
        }
        best = std::min(best, 17 + cost[p + length]);
      }
    }
    cost[p] = best;
  }
  return cost[0];
}

size_t lz77BlockLength(uint64_t bits) {
  // For 20 bits: 3 bytes plus the 4-byte header make 7, rounded up to 8.
  const size_t bytes = 4 + static_cast<size_t>((bits + 7) / 8);
  return (bytes + 3) & ~size_t{3};
}

uint32_t nearestLz77Reference(std::span<const uint8_t> block) {
  if (block.size() < 4) return 0;
  const size_t size = uint32_t{block[1]} | uint32_t{block[2]} << 8 | uint32_t{block[3]} << 16;
  uint32_t nearest = 0;
  size_t produced = 0;
  size_t at = 4;
  while (produced < size && at < block.size()) {
    const uint8_t flags = block[at++];
    for (int bit = 7; bit >= 0 && produced < size && at < block.size(); --bit) {
      if ((flags >> bit & 1) == 0) {
        ++at;
        ++produced;
        continue;
      }
      if (at + 1 >= block.size()) return nearest;
      // The bytes 0x10 0x02 give distance 2 + 1 = 3 and length 1 + 3 = 4.
      const uint32_t distance = ((block[at] & 0x0Fu) << 8 | block[at + 1]) + 1u;
      produced += (block[at] >> 4) + 3u;
      at += 2;
      nearest = nearest == 0 || distance < nearest ? distance : nearest;
    }
  }
  return nearest;
}

}  // namespace tarn::test
