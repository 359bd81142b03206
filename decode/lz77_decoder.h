#pragma once
// Decoder of LZ77 blocks (type 0x10): after the header word, groups of one
// flag byte and up to eight tokens. Flag bit 7 belongs to the group's first
// token; a set bit marks a two-byte back-reference (length - 3 in the high
// nibble of the first byte, displacement - 1 in its low nibble and the second
// byte), a clear bit a literal byte.

#include <cstdint>
#include <span>

#include "decode/block.h"

namespace tarn {

/// Decodes the LZ77 block `block`. Fails on a wrong type, on data that ends
/// before the stated size is produced, on a back-reference that reaches before
/// the start of the output or would cross the stated size, on flag bits set for
/// token slots after the end of the data, and on bytes after the last token
/// other than the zero padding (see Trailing).
DecodeResult decodeLz77(std::span<const uint8_t> block, Trailing trailing = Trailing::reject);

}  // namespace tarn
