#pragma once
// Exhaustive LZ77 encoder kept as the oracle for the production encoder and as
// the baseline of its benchmark.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn::test {

/// Encodes `in` into `out` (at least tarn::lz77Bound(in.size()) bytes) exactly
/// as encodeLz77 must, but with the plain search: at every token position each
/// displacement from max(minDistance, 1) up to min(4096, position) is tried in
/// order, with no index and no early stop. Returns the block length. Costs about
/// n * 4096 byte comparisons: keep its inputs to a few tens of KiB in tests.
size_t encodeLz77Reference(std::span<const uint8_t> in, uint32_t minDistance,
                           std::span<uint8_t> out);

}  // namespace tarn::test
