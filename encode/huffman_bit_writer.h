#pragma once
// The bit stream of Huffman blocks, shared by the compatible encoder and the
// optimal one: codes appended left-aligned, stored as 32-bit little-endian
// words whose first bit is bit 31, the last word completed with zero bits.

#include <cstddef>
#include <cstdint>

namespace tarn {

/// Appends codes to `out` from `length` on (a multiple of 4), a word as soon
/// as 32 bits are pending. Each word is stored little-endian, its first bit in
/// bit 31, which is the block's final word order. Between calls fewer than 32
/// bits are pending, in the top bits of `accumulator`; all lower bits are 0.
struct HuffmanBitWriter {
  /// Longest run of bits put() takes in one step: fewer than 32 bits are
  /// pending, so 32 more still fit the 64-bit accumulator.
  static constexpr uint32_t kMaxStepBits = 32;

  uint8_t* out;
  size_t length;
  uint64_t accumulator = 0;
  uint32_t pending = 0;

  /// `bits` holds `count` <= kMaxStepBits bits from bit 63 down, the rest 0.
  void put(uint64_t bits, uint32_t count) {
    accumulator |= bits >> pending;
    pending += count;
    if (pending >= 32) {
      storeWord(static_cast<uint32_t>(accumulator >> 32));
      accumulator <<= 32;
      pending -= 32;
    }
  }

  /// The pending bits, completed with zero bits to a word.
  void flush() {
    if (pending > 0) storeWord(static_cast<uint32_t>(accumulator >> 32));
    accumulator = 0;
    pending = 0;
  }

  void storeWord(uint32_t word) {
    for (int i = 0; i < 4; ++i) out[length + i] = static_cast<uint8_t>(word >> (8 * i));
    length += 4;
  }
};

}  // namespace tarn
