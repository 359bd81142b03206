#pragma once
// The block format every stage writes and every decoder reads: a 32-bit
// header word (the block's decoded size in bits 8-31, its type in bits 0-7,
// stored least significant byte first), the encoded data, and zero bytes up
// to a multiple of 4. Header-only: the encoders, the decoders and the tools
// share these constants and nothing else.

#include <cstddef>
#include <cstdint>

namespace tarn {

/// Largest size a header word can hold: its size field is 24 bits wide.
inline constexpr uint32_t kMaxHeaderSize = 0xFFFFFF;

/// Type bytes of the block kinds.
inline constexpr uint8_t kTypeRaw = 0x00;
inline constexpr uint8_t kTypeLz77 = 0x10;
inline constexpr uint8_t kTypeHuffman = 0x20;  // | symbol bits (4 or 8)
inline constexpr uint8_t kTypeRunLength = 0x30;
inline constexpr uint8_t kTypeDiff = 0x80;  // | unit bytes (1 or 2)

/// Writes size << 8 | type little-endian into out[0..3]. `size` must not exceed
/// kMaxHeaderSize; the caller checks that before encoding.
inline void putHeaderWord(uint8_t* out, uint32_t size, uint8_t type) {
  out[0] = type;
  out[1] = static_cast<uint8_t>(size);
  out[2] = static_cast<uint8_t>(size >> 8);
  out[3] = static_cast<uint8_t>(size >> 16);
}

/// Reads the size field of the header word at in[0..3].
inline uint32_t headerSize(const uint8_t* in) {
  return uint32_t{in[1]} | uint32_t{in[2]} << 8 | uint32_t{in[3]} << 16;
}

/// Writes zero bytes from out[length] up to the next multiple of 4; returns the new length.
inline size_t padToWord(uint8_t* out, size_t length) {
  while (length % 4 != 0) out[length++] = 0;
  return length;
}

/// Rounds n up to a multiple of 4.
inline constexpr size_t roundUpToWord(size_t n) {
  return (n + 3) & ~size_t{3};
}

}  // namespace tarn
