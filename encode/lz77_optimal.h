#pragma once
// Optimal parse of the LZ77 stage: the block of type 0x10 with the fewest
// bits. A literal costs 9 bits (its byte and its flag bit), a back-reference
// 17 (two bytes and a flag bit), whatever its length and distance, and the
// block takes ceil(bits / 8) bytes behind its header word before the padding,
// so the fewest bits give the shortest block. The block has the same header,
// groups and padding as the greedy encoder's and decodes with the same decoder.

#include <cstddef>
#include <cstdint>
#include <span>

#include "encode/lz77_matcher.h"

namespace tarn {

/// Encodes `in` into `out` (at least lz77Bound(in.size()) bytes) with the
/// shortest path over all positions: at every position the longest match the
/// window allows (Lz77Matcher::find) and every shorter length of at least 3 at
/// the same displacement, or a literal. `minDistance` is the smallest
/// displacement used: 1 for plain LZ77, 2 for data that is decoded into
/// memory written 16 bits at a time (no copy of the byte just written).
/// Ties between paths of equal cost go, at each position, to the longest
/// back-reference, and to a back-reference before a literal; the displacement
/// of a length is that of the longest match the parse's search found at the
/// position (a fixed walk over the chains: the nearest such match, or, inside
/// a known copy, that copy unless the walk meets a longer one). So the output
/// depends on the input alone. Never longer than encodeLz77's greedy block for the
/// same minDistance. `in.size()` must not exceed kMaxHeaderSize. Allocates
/// 3 bytes per input byte (may throw std::bad_alloc). Returns the block
/// length, a multiple of 4.
size_t encodeLz77Optimal(std::span<const uint8_t> in, uint32_t minDistance, std::span<uint8_t> out,
                         Lz77Matcher& matcher);

/// The same with a matcher of its own.
size_t encodeLz77Optimal(std::span<const uint8_t> in, uint32_t minDistance, std::span<uint8_t> out);

}  // namespace tarn
