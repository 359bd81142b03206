#pragma once
// What every fuzz target shares: a check that turns a broken property into a
// crash libFuzzer records, and a byte-string comparison that says where two
// strings first differ.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace tarn::fuzz {

/// Aborts with `what` when `condition` is false: the input is kept as a finding.
inline void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

/// Aborts when `got` differs from `want`, naming the first differing offset.
inline void checkSameBytes(std::span<const uint8_t> got, std::span<const uint8_t> want,
                           const char* what) {
  if (got.size() == want.size()) {
    size_t i = 0;
    while (i < got.size() && got[i] == want[i]) ++i;
    if (i == got.size()) return;
    std::fprintf(stderr, "fuzz property broken: %s: byte %zu is 0x%02x, not 0x%02x\n", what, i,
                 got[i], want[i]);
  } else {
    std::fprintf(stderr, "fuzz property broken: %s: %zu bytes, not %zu\n", what, got.size(),
                 want.size());
  }
  std::abort();
}

}  // namespace tarn::fuzz
