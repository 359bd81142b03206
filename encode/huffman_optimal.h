#pragma once
// Huffman blocks (type 0x24 or 0x28) with the cheapest codes: code lengths of
// an optimal prefix code over the symbols that occur, and a TreeTable laid out
// so that every offset fits its 6 bits. The block format is the Huffman
// stage's (encode/huffman.h); only the choice of tree and the order of the
// table's pairs differ, so every block decodes with the same decoder.
//
// Three steps, each usable alone (the tests feed counts and lengths directly
// to reach codes far longer than any input of 2^24 bytes produces):
//   optimalCodeLengths  counts -> lengths,
//   buildHuffmanCode    lengths -> tree, codes and TreeTable,
//   writeHuffmanBlock   input and code -> block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "encode/huffman.h"
#include "encode/tree_table.h"

namespace tarn {

/// Longest code a tree over 256 symbol values can give (a chain).
inline constexpr uint32_t kMaxHuffmanCodeBits = 255;

/// Code lengths of an optimal prefix code for `counts` (16 or 256 values):
/// lengths[s] = 0 for a symbol of count 0, which gets no code. When fewer than
/// two symbols occur, the one that does (or symbol 0) and the lowest other
/// symbol value get 1-bit codes, since the table's root always has two
/// children. Deterministic: merges take the smallest count first, a leaf
/// before an internal node and the lower symbol value on equal counts.
std::array<uint32_t, 256> optimalCodeLengths(std::span<const uint64_t> counts);

/// A prefix code laid out as a TreeTable. codes[s] holds the code of symbol s,
/// lengths[s] bits long, its first bit in bit 63 of word 0, then down through
/// words 1 to 3 (codes of up to 256 bits).
struct HuffmanCode {
  std::array<uint32_t, 256> lengths{};
  std::array<std::array<uint64_t, 4>, 256> codes{};
  TreeTable table;
};

/// Why buildHuffmanCode refused its lengths.
enum class HuffmanCodeError : uint8_t { none, notComplete, noLayout };

/// Builds the tree with these lengths (lengths.size() is 16 or 256; 0 = no
/// code, every other length at most 255, and the lengths must fill the code
/// space exactly: the sum of 2^-length is 1, with at least two codes) and lays
/// it out as a TreeTable with every offset at most `maxOffset` (63, the field's
/// limit; smaller values serve the tests). The table's pairs are placed one at
/// a time: each pair holds the children of a node whose entry is already
/// written, and the node chosen is, among those that can go next without
/// making some later offset too large, the one with the fewest internal nodes
/// below it (the nearest deadline on a tie). This order has found a layout
/// for every tree the tests try, whenever one exists. Returns noLayout when it
/// finds none.
HuffmanCodeError buildHuffmanCode(std::span<const uint32_t> lengths, HuffmanCode& code,
                                  uint32_t maxOffset = 63);

/// Writes the block of `in` under `code` into `out` (at least
/// huffmanBound(in.size()) bytes): header word, TreeTable, bit stream. Every
/// symbol of `in` must have a code. Every code is written exactly, whatever
/// its length. Returns the block length, a multiple of 4.
size_t writeHuffmanBlock(std::span<const uint8_t> in, int symbolBits, const HuffmanCode& code,
                         std::span<uint8_t> out);

/// Counts the symbols of `in`, takes optimalCodeLengths and writes the block.
/// Fails (ok false) only if no layout is found, which no input has shown.
HuffmanResult encodeHuffmanOptimal(std::span<const uint8_t> in, int symbolBits,
                                   std::span<uint8_t> out);

}  // namespace tarn
