#include "support/lz77_reference.h"

#include "format/block_format.h"

namespace tarn::test {

namespace {

constexpr size_t kWindow = 4096;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;

}  // namespace

// Written to follow the block format step by step, without any of the fast
// encoder's shortcuts, so that the two share no search code: one flag byte
// reserved per group of eight slots, and for every occupied slot a search over
// every displacement in reach in increasing order, where only a strictly longer
// match replaces the best one (so the nearest wins a tie).
size_t encodeLz77Reference(std::span<const uint8_t> in, uint32_t minDistance,
                           std::span<uint8_t> out) {
  const size_t n = in.size();
  const size_t firstDistance = minDistance == 0 ? 1 : minDistance;
  putHeaderWord(out.data(), static_cast<uint32_t>(n), kTypeLz77);
  size_t length = 4;
  size_t p = 0;
  while (p < n) {
    const size_t flagAt = length++;
    uint8_t flags = 0;
    for (int slot = 0; slot < 8; ++slot) {
      flags = static_cast<uint8_t>(flags << 1);
      if (p >= n) continue;
      size_t bestLength = 0;
      size_t bestDistance = 0;
      for (size_t d = firstDistance; d <= p && d <= kWindow; ++d) {
        if (in[p - d] != in[p]) continue;
        size_t matched = 0;
        while (matched < kMaxMatch && p + matched < n && in[p - d + matched] == in[p + matched]) {
          ++matched;
        }
        if (matched >= kMinMatch && matched > bestLength) {
          bestLength = matched;
          bestDistance = d;
        }
      }
      if (bestLength > 0) {
        flags |= 1;
        out[length++] =
            static_cast<uint8_t>((bestLength - kMinMatch) << 4 | (bestDistance - 1) >> 8);
        out[length++] = static_cast<uint8_t>((bestDistance - 1) & 0xFF);
        p += bestLength;
      } else {
        out[length++] = in[p];
        p += 1;
      }
    }
    out[flagAt] = flags;
  }
  return padToWord(out.data(), length);
}

}  // namespace tarn::test
