#pragma once
// Exhaustive optimal LZ77 parse, the oracle of the optimal parser: the fewest
// bits any block of the format can take for an input, found without any of
// the parser's reasoning about longest matches.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn::test {

/// The fewest token bits (9 per literal, 17 per back-reference, flag bits
/// included) of any parse of `in` with displacements from max(minDistance, 1)
/// to 4096: a shortest path where every position may take a literal or any
/// back-reference of any length from 3 to 18 at any displacement whose copy
/// holds. Costs about n * 4096 * 18 byte tests: keep inputs to a few hundred
/// bytes, or a few thousand with a small alphabet of matches.
uint64_t optimalLz77Bits(std::span<const uint8_t> in, uint32_t minDistance);

/// Length of the block of `bits` token bits: header word, ceil(bits / 8)
/// bytes, padding to a multiple of 4.
size_t lz77BlockLength(uint64_t bits);

/// The smallest displacement of any back-reference in an LZ77 block (0: none),
/// walking its tokens up to the size its header word states or the block's end.
uint32_t nearestLz77Reference(std::span<const uint8_t> block);

}  // namespace tarn::test
