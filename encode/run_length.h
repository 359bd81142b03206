#pragma once
// Run-length stage (type 0x30): runs of 3 to 130 equal bytes become a control
// byte 0x80 + (length - 3) and the value; other bytes go in literal blocks of 1
// to 128 bytes behind a control byte (length - 1).

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn {

/// Largest block the encoder writes for n input bytes, header and padding included.
size_t runLengthBound(size_t n);

/// Encodes `in` as one complete block (header word, blocks, zero padding) into
/// `out`, which holds at least runLengthBound(in.size()) bytes. Returns the
/// block length, a multiple of 4.
size_t encodeRunLength(std::span<const uint8_t> in, std::span<uint8_t> out);

}  // namespace tarn
