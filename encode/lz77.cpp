// LZ77 stage: greedy parse with the exact longest-match finder of
// encode/lz77_match_walk.h, which defines what each token must be.
//
// The parse is greedy: at every token position the matcher's longest match
// (nearest on a tie) is emitted at once and the position moves past it; with
// no match of 3 bytes or more the byte is a literal.
//
// Block layout: header word (type 0x10, input size), then groups of a flag byte
// and up to eight tokens, the first token in bit 7; a literal is the byte, a
// back-reference two bytes ((length - 3) << 4 | (d - 1) >> 8, (d - 1) & 0xFF);
// then zero padding to a multiple of 4. Positions are 32-bit: the input never
// exceeds the header's 24-bit size field.

#include "encode/lz77.h"

#include "encode/lz77_match_walk.h"
#include "encode/lz77_matcher.h"
#include "format/block_format.h"

namespace tarn {

size_t lz77Bound(size_t n) {
  return roundUpToWord(4 + n + (n + 7) / 8);
}

size_t encodeLz77(std::span<const uint8_t> in, uint32_t minDistance, std::span<uint8_t> out,
                  Lz77Matcher& matcher) {
  const uint32_t n = static_cast<uint32_t>(in.size());
  putHeaderWord(out.data(), n, kTypeLz77);
  matcher.start(in, minDistance);
  return lz77_detail::withSearch(matcher.state(), [&](auto search) {
    return lz77_detail::writeTokens(in.data(), n, out.data(), search);
  });
}

size_t encodeLz77(std::span<const uint8_t> in, uint32_t minDistance, std::span<uint8_t> out) {
  Lz77Matcher matcher;
  return encodeLz77(in, minDistance, out, matcher);
}

}  // namespace tarn
