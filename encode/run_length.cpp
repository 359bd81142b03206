#include "encode/run_length.h"

#include <algorithm>
#include <cstring>

#include "format/block_format.h"

namespace tarn {

namespace {

constexpr size_t kMaxLiteral = 128;
constexpr size_t kMinRun = 3;
constexpr size_t kMaxRun = 130;

}  // namespace

size_t runLengthBound(size_t n) { return roundUpToWord(4 + n + (n + kMaxLiteral - 1) / kMaxLiteral); }

// One pass: each step scans at most 128 positions for the start of a run of
// three equal bytes, writes the bytes before it as a literal block, then
// extends the run up to 130 bytes. Positions are never scanned twice, because
// the next scan starts where the literal or the run ended. The last two bytes
// never start a run (fewer than three bytes remain from them).
size_t encodeRunLength(std::span<const uint8_t> in, std::span<uint8_t> out) {
  const size_t n = in.size();
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  putHeaderWord(dst, static_cast<uint32_t>(n), kTypeRunLength);
  size_t length = 4;
  size_t p = 0;
  while (p < n) {
    size_t literal = 0;
    bool runFollows = false;
    for (size_t i = 0; i < kMaxLiteral; ++i) {
      if (p + i + 2 >= n) {
        literal = std::min(n - p, kMaxLiteral);
        break;
      }
      if (src[p + i] == src[p + i + 1] && src[p + i] == src[p + i + 2]) {
        literal = i;
        runFollows = true;
        break;
      }
      literal = i + 1;
    }
    if (literal > 0) {
      dst[length++] = static_cast<uint8_t>(literal - 1);
      std::memcpy(dst + length, src + p, literal);
      length += literal;
      p += literal;
    }
    if (runFollows) {
      size_t run = kMinRun;
      while (run < kMaxRun && p + run < n && src[p + run] == src[p]) ++run;
      dst[length++] = static_cast<uint8_t>(0x80 | (run - kMinRun));
      dst[length++] = src[p];
      p += run;
    }
  }
  return padToWord(dst, length);
}

}  // namespace tarn
