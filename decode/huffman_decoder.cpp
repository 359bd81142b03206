#include "decode/huffman_decoder.h"

#include <array>
#include <string>

#include "format/stages.h"

namespace tarn {

namespace {

constexpr std::string_view kKind = "Huffman";

// Every code is at least one bit long, so one byte of the stream yields at
// most eight symbols, that is eight output bytes with 8-bit symbols.
constexpr size_t kMaxExpansion = 8;

// The bit stream after the table: 32-bit little-endian words, each read from
// bit 31 down to bit 0. Only whole words inside the block are read.
struct BitReader {
  std::span<const uint8_t> words;  // from the first data word to the end of the block
  size_t wordsRead = 0;
  uint32_t word = 0;  // the unread bits of the current word, moved up to bit 31
  int bitsLeft = 0;

  bool next(unsigned& bit) {
    if (bitsLeft == 0) {
      const size_t at = wordsRead * 4;
      if (words.size() - at < 4) return false;
      word = loadWord(at);
      ++wordsRead;
      bitsLeft = 32;
    }
    bit = word >> 31;
    word <<= 1;
    --bitsLeft;
    return true;
  }

  // The next eight bits, the first in bit 7, without reading them; false when
  // fewer than eight are left in the block.
  bool peekByte(unsigned& byte) const {
    if (bitsLeft >= 8) {
      byte = word >> 24;
      return true;
    }
    const size_t at = wordsRead * 4;
    if (words.size() - at < 4) return false;
    byte = (word | loadWord(at) >> bitsLeft) >> 24;
    return true;
  }

  // Reads `count` <= 8 bits that peekByte has shown.
  void skip(int count) {
    if (count > bitsLeft) {
      count -= bitsLeft;
      word = loadWord(wordsRead * 4);
      ++wordsRead;
      bitsLeft = 32;
    }
    word <<= count;
    bitsLeft -= count;
  }

  uint32_t loadWord(size_t at) const {
    return uint32_t{words[at]} | uint32_t{words[at + 1]} << 8 | uint32_t{words[at + 2]} << 16 |
           uint32_t{words[at + 3]} << 24;
  }
};

// The symbols whose codes take at most eight bits, by the eight bits that
// start with the code: length 0 where the walk from the root takes more bits
// or leaves the table, and the decoder walks bit by bit instead.
struct ShortCode {
  uint8_t symbol = 0;
  uint8_t length = 0;
};

// One step of the walk: bit b from the entry at byte `current` of pair p with
// offset o leads to slot b of pair p + o + 1; the entry's flag for b (0x80 for
// 0, 0x40 for 1) says whether the byte reached is a leaf.
struct WalkStep {
  size_t reached;
  bool leaf;
};

WalkStep walkStep(std::span<const uint8_t> table, size_t current, unsigned bit) {
  const uint8_t entry = table[current];
  return {2 * (current / 2 + (entry & 0x3Fu) + 1) + bit, (entry & (bit == 0 ? 0x80u : 0x40u)) != 0};
}

std::array<ShortCode, 256> shortCodes(std::span<const uint8_t> table) {
  std::array<ShortCode, 256> codes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    size_t current = 1;
    for (unsigned step = 0; step < 8; ++step) {
      const WalkStep next = walkStep(table, current, byte >> (7 - step) & 1);
      if (next.reached >= table.size()) break;
      if (next.leaf) {
        codes[byte] = {table[next.reached], static_cast<uint8_t>(step + 1)};
        break;
      }
      current = next.reached;
    }
  }
  return codes;
}

}  // namespace

// The table is walked as a reader does: from the root entry at byte 1, each bit
// b leads from the current entry in pair p with offset o to slot b of pair
// p + o + 1; the current entry's flag for b (0x80 for 0, 0x40 for 1) says that
// the entry reached is a leaf holding the symbol. Every step moves to a later
// pair and is checked against T, so no walk leaves the table or loops; every
// symbol takes at least one bit of the finite stream.
DecodeResult decodeHuffman(std::span<const uint8_t> block, Trailing trailing) {
  DecodeResult result;
  BlockHeader header;
  if (!readBlockHeader(block, stageInfo(StageKind::huffman).typeBytes(), kKind, header, result))
    return result;
  const unsigned symbolBits = header.type & 0x0F;
  if (block.size() < 5) {
    failBlock(result, kKind, "block ends before the TreeTable");
    return result;
  }
  const size_t tableLength = 2 * (size_t{block[4]} + 1);
  if (4 + tableLength > block.size()) {
    failBlock(result, kKind,
              "TreeTable size byte " + hexByte(block[4]) + " gives " + std::to_string(tableLength) +
                  " bytes, more than the block of " + std::to_string(block.size()) + " holds");
    return result;
  }
  if (tableLength % 4 != 0) {
    failBlock(result, kKind,
              "TreeTable of " + std::to_string(tableLength) + " bytes has an odd number of pairs");
    return result;
  }
  const std::span<const uint8_t> table = block.subspan(4, tableLength);
  const size_t dataStart = 4 + tableLength;
  BitReader bits{block.subspan(dataStart)};

  std::vector<uint8_t>& out = result.data;
  out.reserve(outputReserve(header.size, block.size(), kMaxExpansion));
  const size_t symbols = size_t{header.size} * (8 / symbolBits);
  const std::array<ShortCode, 256> short8 = shortCodes(table);
  uint8_t lowNibble = 0;
  for (size_t decoded = 0; decoded < symbols; ++decoded) {
    uint8_t symbol = 0;
    unsigned next8 = 0;
    if (bits.peekByte(next8) && short8[next8].length != 0) {
      // The walk over these bits, done in advance.
      symbol = short8[next8].symbol;
      bits.skip(short8[next8].length);
    } else {
      size_t current = 1;
      for (;;) {
        unsigned bit = 0;
        if (!bits.next(bit)) {
          failBlock(result, kKind,
                    "bit stream ends after " + std::to_string(decoded) + " of " +
                        std::to_string(symbols) + " symbols");
          return result;
        }
        const WalkStep next = walkStep(table, current, bit);
        if (next.reached >= tableLength) {
          failBlock(result, kKind,
                    "TreeTable walk leaves the table: entry " + hexByte(table[current]) +
                        " at byte " + std::to_string(current) + " leads to byte " +
                        std::to_string(next.reached) + " of " + std::to_string(tableLength));
          return result;
        }
        if (next.leaf) {
          symbol = table[next.reached];
          break;
        }
        current = next.reached;
      }
    }
    if (symbolBits == 8) {
      out.push_back(symbol);
    } else if (symbol > 0x0F) {
      failBlock(result, kKind,
                "TreeTable leaf " + hexByte(symbol) + " is no 4-bit symbol (symbol " +
                    std::to_string(decoded) + ")");
      return result;
    } else if (decoded % 2 == 0) {
      lowNibble = symbol;  // the low nibble of a byte comes first in the stream
    } else {
      out.push_back(static_cast<uint8_t>(lowNibble | symbol << 4));
    }
  }
  if (bits.word != 0) {
    failBlock(result, kKind,
              "set bits after the last code in data word " + std::to_string(bits.wordsRead - 1));
    return result;
  }
  finishBlock(block, dataStart + 4 * bits.wordsRead, trailing, kKind, result);
  return result;
}

}  // namespace tarn
