#pragma once
// Differential filter stage (type 0x81 for 8-bit units, 0x82 for 16-bit
// units): every unit is replaced by its difference from the unit before it;
// the first unit is kept as it is.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn {

/// Largest block the filter writes for n input bytes, header and padding included.
size_t diffFilterBound(size_t n);

/// Filters `in` with units of `unitBits` (8 or 16) bits into `out`, which holds
/// at least diffFilterBound(in.size()) bytes. Returns the block length, a
/// multiple of 4. The first unit is always written; its bytes that lie past
/// the end of a too-short input are 0.
size_t encodeDiff(std::span<const uint8_t> in, int unitBits, std::span<uint8_t> out);

}  // namespace tarn
