#pragma once
// LZ77 stage (type 0x10): greedy parse into literals and back-references of 3
// to 18 bytes at displacements 1 to 4096, eight tokens to a flag byte.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn {

class Lz77Matcher;

/// Largest block the encoder writes for n input bytes: 4 + n + ceil(n / 8),
/// rounded up to a multiple of 4.
size_t lz77Bound(size_t n);

/// Encodes `in` into `out`, which holds at least lz77Bound(in.size()) bytes.
/// `minDistance` is the smallest displacement tried (the -l setting read as
/// unsigned; 0 is taken as 1; above 4096 every token is a literal). For every
/// position the token is the longest match within reach (capped at 18 and at
/// the bytes left, at least 3), the nearest one on a tie; the parse is greedy.
/// The tokens are those of the exhaustive search over every displacement.
/// `in.size()` must not exceed kMaxHeaderSize (the header's size field). The
/// search tables are `matcher`'s (encode/lz77_matcher.h); a caller that encodes
/// many inputs keeps one. Returns the block length, a multiple of 4.
size_t encodeLz77(std::span<const uint8_t> in, uint32_t minDistance, std::span<uint8_t> out,
                  Lz77Matcher& matcher);

/// The same with a matcher of its own, whose tables (about 512 KiB, of which
/// the greedy parse touches 352) are allocated for the call; may throw
/// std::bad_alloc.
size_t encodeLz77(std::span<const uint8_t> in, uint32_t minDistance, std::span<uint8_t> out);

}  // namespace tarn
