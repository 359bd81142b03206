#pragma once
// Decoder of differential filter blocks (type 0x81 for 8-bit units, 0x82 for
// 16-bit little-endian units): running sums over the units, modulo 256 or
// 65536, give the filtered data back.

#include <cstdint>
#include <span>

#include "decode/block.h"

namespace tarn {

/// Decodes the differential filter block `block`. The block holds max(units,
/// 1) units (units = size for 8 bits, size / 2 for 16 bits); fewer is an
/// error, and so are bytes after them other than the zero padding (see
/// Trailing).
///
/// The output always has the stated size. With 16-bit units and an odd size the
/// last input byte is not in the block: a size of 1 yields the low byte of the
/// first unit (always written), a larger odd size yields the decoded units
/// followed by one 0 byte in place of the lost one.
DecodeResult decodeDiff(std::span<const uint8_t> block, Trailing trailing = Trailing::reject);

}  // namespace tarn
