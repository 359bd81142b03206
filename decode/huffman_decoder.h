#pragma once
// Decoder of Huffman blocks (type 0x24 for 4-bit symbols, 0x28 for 8-bit
// symbols): after the header word a TreeTable of T = 2 x (byte 0 + 1) bytes,
// then the bit stream as 32-bit little-endian words whose first bit is bit 31.

#include <cstdint>
#include <span>

#include "decode/block.h"

namespace tarn {

/// Decodes the Huffman block `block` by walking its TreeTable bit by bit.
/// Fails on a wrong type, on a table size byte that makes the table longer
/// than the block or its length no multiple of 4, on a walk that leaves the
/// table, on a 4-bit symbol above 15, on a stream that ends before the stated
/// size is produced, on set bits after the last code, and on words after the
/// last one used (see Trailing).
DecodeResult decodeHuffman(std::span<const uint8_t> block, Trailing trailing = Trailing::reject);

}  // namespace tarn
