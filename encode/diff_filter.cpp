#include "encode/diff_filter.h"

#include <algorithm>

#include "format/block_format.h"

namespace tarn {

size_t diffFilterBound(size_t n) { return roundUpToWord(4 + std::max<size_t>(n, 2)); }

// Each difference is taken between two input units, never from an output
// unit, so a run of equal units becomes the first value followed by zeros.
// In 16-bit mode a last odd byte is not carried into the output. The first
// unit is always written; where the input is too short to fill it, its missing
// bytes are 0.
size_t encodeDiff(std::span<const uint8_t> in, int unitBits, std::span<uint8_t> out) {
  const size_t n = in.size();
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const size_t unitBytes = unitBits == 16 ? 2 : 1;
  putHeaderWord(dst, static_cast<uint32_t>(n), static_cast<uint8_t>(kTypeDiff | unitBytes));
  size_t length = 4;
  if (unitBytes == 1) {
    dst[length++] = n > 0 ? src[0] : 0;
    for (size_t i = 1; i < n; ++i) dst[length++] = static_cast<uint8_t>(src[i] - src[i - 1]);
  } else {
    const size_t units = n / 2;
    dst[length++] = n > 0 ? src[0] : 0;
    dst[length++] = n > 1 ? src[1] : 0;
    for (size_t i = 1; i < units; ++i) {
      const unsigned current = src[2 * i] | src[2 * i + 1] << 8;
      const unsigned previous = src[2 * i - 2] | src[2 * i - 1] << 8;
      const unsigned difference = (current - previous) & 0xFFFF;
      dst[length++] = static_cast<uint8_t>(difference);
      dst[length++] = static_cast<uint8_t>(difference >> 8);
    }
  }
  return padToWord(dst, length);
}

}  // namespace tarn
