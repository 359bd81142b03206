#pragma once
// Huffman stage (type 0x24 or 0x28): the input split into 4- or 8-bit symbols,
// a tree over all symbol values serialised as a TreeTable, then the bit stream
// stored as 32-bit little-endian words whose first bit is bit 31.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn {

/// Largest block the encoder writes for n input bytes: header, the largest
/// TreeTable (512 bytes) and the data rounded up to a multiple of 4.
size_t huffmanBound(size_t n);

struct HuffmanResult {
  bool ok = false;             ///< false: a TreeTable offset did not fit in 6 bits
  size_t length = 0;           ///< block length, a multiple of 4 (when ok)
  size_t treeTableLength = 0;  ///< T, the TreeTable's length in bytes (when ok)
};

/// Encodes `in` with `symbolBits` (4 or 8) bit symbols into `out`, which holds
/// at least huffmanBound(in.size()) bytes; `in` holds at most kMaxHeaderSize
/// bytes (the caller checks). With 4-bit symbols the low nibble of a byte comes
/// first. Every code is written exactly, however long. Fails only when the
/// TreeTable cannot be built (possible with 8-bit symbols only); `out` is then
/// unspecified. Uses fixed storage on the stack and no state between calls.
HuffmanResult encodeHuffman(std::span<const uint8_t> in, int symbolBits, std::span<uint8_t> out);

}  // namespace tarn
