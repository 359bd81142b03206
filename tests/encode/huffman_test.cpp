#include "encode/huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>

#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;
using test::randomBytes;
using test::toHex;

struct Encoded {
  HuffmanResult result;
  Bytes block;  ///< the block, trimmed to its length; empty on failure
};

Encoded encode(const Bytes& in, int symbolBits) {
  Bytes out(huffmanBound(in.size()));
  const HuffmanResult result = encodeHuffman(in, symbolBits, out);
  out.resize(result.ok ? result.length : 0);
  return {result, out};
}

// A reader of Huffman blocks written from the block format alone: it walks
// the TreeTable entry by entry as the console's reader does, and checks the
// framing around the bit stream on the way.
struct Decoded {
  std::string error;  ///< empty when the block read cleanly
  Bytes data;         ///< the decoded bytes
  size_t longestCode = 0;
};

Decoded readHuffmanBlock(const Bytes& block) {
  Decoded d;
  if (block.size() < 8 || block.size() % 4 != 0) {
    d.error = "block length " + std::to_string(block.size());
    return d;
  }
  const uint8_t type = block[0];
  if (type != 0x24 && type != 0x28) {
    d.error = "type byte " + std::to_string(type);
    return d;
  }
  const int symbolBits = type & 0x0F;
  const size_t size = size_t{block[1]} | size_t{block[2]} << 8 | size_t{block[3]} << 16;
  const size_t tableLength = 2 * (size_t{block[4]} + 1);
  if (tableLength % 4 != 0 || tableLength > (size_t{2} << symbolBits) ||
      4 + tableLength > block.size()) {
    d.error = "table length " + std::to_string(tableLength);
    return d;
  }
  const uint8_t* table = block.data() + 4;
  const size_t dataStart = 4 + tableLength;
  const size_t streamBits = (block.size() - dataStart) * 8;
  size_t bitPos = 0;
  auto readBit = [&]() {
    const uint8_t* w = block.data() + dataStart + bitPos / 32 * 4;
    const uint32_t word =
        uint32_t{w[0]} | uint32_t{w[1]} << 8 | uint32_t{w[2]} << 16 | uint32_t{w[3]} << 24;
    const int bit = (word >> (31 - bitPos % 32)) & 1;
    ++bitPos;
    return bit;
  };

  const size_t symbols = symbolBits == 8 ? size : 2 * size;
  for (size_t i = 0; i < symbols; ++i) {
    size_t entry = 1;
    size_t length = 0;
    for (;;) {
      if (bitPos >= streamBits) {
        d.error = "stream ends inside symbol " + std::to_string(i);
        return d;
      }
      const int b = readBit();
      ++length;
      const size_t next = 2 * (entry / 2 + (table[entry] & 0x3F) + 1) + b;
      if (next >= tableLength || length > 255) {
        d.error = "walk leaves the table at symbol " + std::to_string(i);
        return d;
      }
      const bool leaf = (table[entry] & (b == 0 ? 0x80 : 0x40)) != 0;
      entry = next;
      if (leaf) break;
    }
    d.longestCode = std::max(d.longestCode, length);
    const uint8_t symbol = table[entry];
    if (symbolBits == 8) {
      d.data.push_back(symbol);
    } else if (i % 2 == 0) {
      d.data.push_back(symbol & 0x0F);
    } else {
      d.data.back() = static_cast<uint8_t>(d.data.back() | symbol << 4);
    }
  }
  // After the last code: zero bits to a byte, then zero bytes to a word, nothing more.
  const size_t usedBytes = (bitPos + 7) / 8;
  if (dataStart + (usedBytes + 3) / 4 * 4 != block.size()) {
    d.error = "block has " + std::to_string(block.size()) + " bytes for " + std::to_string(bitPos) +
              " stream bits";
    return d;
  }
  while (bitPos < streamBits) {
    if (readBit() != 0) {
      d.error = "non-zero padding bit";
      return d;
    }
  }
  return d;
}

void expectRoundTrip(const Bytes& in, int symbolBits) {
  const Encoded e = encode(in, symbolBits);
  ASSERT_TRUE(e.result.ok);
  const Decoded d = readHuffmanBlock(e.block);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.data, in);
}

Bytes repeated(uint8_t value, size_t n) {
  return Bytes(n, value);
}

// ---------------------------------------------------------------------------
// Exact blocks.

struct ExactCase {
  const char* name;
  int symbolBits;
  Bytes input;
  Bytes expected;
  size_t treeTableLength;
};

TEST(HuffmanEncoder, WritesExactBlocks) {
  const ExactCase cases[] = {
      {"worked example: three symbols, 4-bit", 4, hexBytes("11 23 31 12 11 11 32 21"),
       hexBytes("24 08 00 00  07 80 01 80 02 80 03 00 00 00 00 00 00 C0 00 0C  80 2C D0 34"), 16},
      // Balanced tree, every code the 4-bit value itself; offsets above 0.
      {"each 4-bit value once", 4, hexBytes("10 32 54 76 98 BA DC FE"),
       hexBytes("24 08 00 00"
                " 0F 00 00 01 01 02 02 03 C3 C4 C4 C5 C5 C6 C6 C7"
                " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"
                " 67 45 23 01 EF CD AB 89"),
       32},
      // A single present symbol gets the 1-bit code 0; its sibling is the
      // subtree of absent symbols, of which only the slot 1 chain is written.
      {"one symbol, 8-bit: nine 05", 8, repeated(0x05, 9),
       hexBytes("28 09 00 00  09 80 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 00 FE"
                "  00 00 00 00"),
       20},
      // Equal counts: symbol 0, the lower value, joins the absent subtree (code
      // 10), symbol 1 gets 0. Seven pairs, rounded up to eight.
      {"two equal counts, 4-bit: 10 10 10", 4, hexBytes("10 10 10"),
       hexBytes("24 03 00 00  07 80 01 80 00 00 00 00 00 00 00 C0 00 0D 00 00  00 00 00 92"), 16},
      // Size 1: the header keeps 1, the data is padded to a word.
      {"one byte, 4-bit: 21", 4, hexBytes("21"),
       hexBytes("24 01 00 00  07 80 02 80 01 00 00 00 00 00 00 C0 00 0D 00 00  00 00 00 80"), 16},
      // The root has count 0 but is written (slot 1); five pairs rounded to six.
      {"empty, 4-bit", 4, Bytes{}, hexBytes("24 00 00 00  05 00 00 00 00 00 00 C0 00 0F 00 00"),
       12},
      {"empty, 8-bit", 8, Bytes{},
       hexBytes("28 00 00 00  09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 00 FF 00 00"), 20},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Encoded e = encode(c.input, c.symbolBits);
    ASSERT_TRUE(e.result.ok);
    EXPECT_EQ(toHex(e.block), toHex(c.expected));
    EXPECT_EQ(e.result.treeTableLength, c.treeTableLength);
    const Decoded d = readHuffmanBlock(e.block);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.data, c.input);
  }
}

TEST(HuffmanEncoder, KeepsExactSizeOfInputsNotMultipleOfFour) {
  for (int symbolBits : {4, 8}) {
    for (size_t n : {1, 2, 3, 5, 6, 7, 9, 1023}) {
      SCOPED_TRACE(std::to_string(symbolBits) + "-bit, " + std::to_string(n) + " bytes");
      Bytes in = randomBytes(n, static_cast<uint32_t>(n));
      for (auto& b : in) b &= 0x3F;  // 64 values, so the 8-bit table always fits
      const Encoded e = encode(in, symbolBits);
      ASSERT_TRUE(e.result.ok);
      EXPECT_EQ(e.block[0], 0x20 | symbolBits);
      EXPECT_EQ(size_t{e.block[1]} | size_t{e.block[2]} << 8 | size_t{e.block[3]} << 16, n);
      EXPECT_EQ(e.block.size() % 4, 0u);
      const Decoded d = readHuffmanBlock(e.block);
      ASSERT_EQ(d.error, "");
      EXPECT_EQ(d.data, in);
    }
  }
}

// ---------------------------------------------------------------------------
// TreeTable limits.

// k distinct byte values, each three times, interleaved.
Bytes equallyOften(int k, int (*valueOf)(int)) {
  Bytes in;
  for (int round = 0; round < 3; ++round) {
    for (int v = 0; v < k; ++v) in.push_back(static_cast<uint8_t>(valueOf(v)));
  }
  return in;
}

// With k values equally often the tree is balanced; from 129 values on, the
// widest level needs more than 64 pairs ahead of an entry and its offset no
// longer fits. Which values they are does not matter.
TEST(HuffmanEncoder, TreeTableFitsUpTo128EqualCounts) {
  struct ValueSet {
    const char* name;
    int (*valueOf)(int);
  };
  const ValueSet sets[] = {
      {"lowest values", [](int v) { return v; }},
      {"highest values", [](int v) { return 255 - v; }},
      {"scattered values", [](int v) { return (v * 167) & 0xFF; }},
  };
  for (const ValueSet& set : sets) {
    for (int k = 1; k <= 256; ++k) {
      SCOPED_TRACE(std::string(set.name) + ", k = " + std::to_string(k));
      const Bytes in = equallyOften(k, set.valueOf);
      const Encoded e = encode(in, 8);
      ASSERT_EQ(e.result.ok, k <= 128);
      if (e.result.ok) {
        const Decoded d = readHuffmanBlock(e.block);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.data, in);
      }
    }
  }
}

TEST(HuffmanEncoder, FailsOnAllByteValuesEquallyOften) {
  Bytes in;
  for (int round = 0; round < 100; ++round) {
    for (int v = 0; v < 256; ++v) in.push_back(static_cast<uint8_t>(v));
  }
  EXPECT_FALSE(encode(in, 8).result.ok);
  // The same data as 4-bit symbols: 16 values equally often, a table of 16 pairs.
  const Encoded e = encode(in, 4);
  ASSERT_TRUE(e.result.ok);
  EXPECT_EQ(e.result.treeTableLength, 32u);
}

// Every value present with counts that double every 32 values: a table of
// n = 256 pairs (size byte FF) that fits.
TEST(HuffmanEncoder, FillsTheWholeTableWhenEveryValueOccurs) {
  Bytes in;
  for (int v = 0; v < 256; ++v) in.insert(in.end(), size_t{1} << (v / 32), static_cast<uint8_t>(v));
  std::shuffle(in.begin(), in.end(), std::mt19937(7));
  const Encoded e = encode(in, 8);
  ASSERT_TRUE(e.result.ok);
  EXPECT_EQ(e.result.treeTableLength, 512u);
  EXPECT_EQ(e.block[4], 0xFF);
  const Decoded d = readHuffmanBlock(e.block);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.data, in);
}

// ---------------------------------------------------------------------------
// Long codes.

// Counts 1, 1, 2, 3, 5, ... over 30 values make the deepest possible tree for
// their total: a chain in which the two rarest values sit 29 and 30 levels
// down (the absent values' subtree adds one level to the rarest). Codes of
// more than 25 bits do not fit a 32-bit accumulator next to 7 pending bits.
// Fibonacci counts give the longest codes: `values` values make a code of
// `values` bits. 30 bits go to the writer in one step, 34 (the longest that a
// 24-bit input size allows) in two.
TEST(HuffmanEncoder, WritesLongCodesExactly) {
  for (const int values : {30, 34}) {
    SCOPED_TRACE(values);
    Bytes in;
    uint32_t count = 1, next = 1;
    for (int v = 0; v < values; ++v) {
      in.insert(in.end(), count, static_cast<uint8_t>(v * 7 + 3));
      const uint32_t sum = count + next;
      count = next;
      next = sum;
    }
    ASSERT_EQ(in.size(), next - 1);  // F(values + 2) - 1
    std::shuffle(in.begin(), in.end(), std::mt19937(11));
    const Encoded e = encode(in, 8);
    ASSERT_TRUE(e.result.ok);
    const Decoded d = readHuffmanBlock(e.block);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.longestCode, static_cast<size_t>(values));
    EXPECT_TRUE(d.data == in);  // megabytes: no byte dump on failure
  }
}

// The longest 4-bit codes: 15 bits, from Fibonacci counts over all 16 values.
TEST(HuffmanEncoder, WritesLongest4BitCodes) {
  Bytes nibbles;
  uint32_t count = 1, next = 1;
  for (int v = 0; v < 16; ++v) {
    nibbles.insert(nibbles.end(), count, static_cast<uint8_t>(v));
    const uint32_t sum = count + next;
    count = next;
    next = sum;
  }
  nibbles.push_back(15);  // an even number of nibbles; the commonest value keeps the chain
  std::shuffle(nibbles.begin(), nibbles.end(), std::mt19937(5));
  Bytes in;
  for (size_t i = 0; i < nibbles.size(); i += 2) {
    in.push_back(static_cast<uint8_t>(nibbles[i] | nibbles[i + 1] << 4));
  }
  const Encoded e = encode(in, 4);
  ASSERT_TRUE(e.result.ok);
  const Decoded d = readHuffmanBlock(e.block);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.longestCode, 15u);
  EXPECT_EQ(d.data, in);
}

// ---------------------------------------------------------------------------
// Round trips, independence of runs, bound.

// Mostly small values, a long tail of rare ones: byte = number of trailing
// zero bits of a random word, spread over a few values per length.
Bytes skewedBytes(size_t n, uint32_t seed) {
  std::mt19937 engine(seed);
  Bytes bytes(n);
  for (auto& b : bytes) {
    const uint32_t r = engine();
    const int zeros = r == 0 ? 32 : std::countr_zero(r);
    b = static_cast<uint8_t>(zeros * 4 + (engine() & 3));
  }
  return bytes;
}

TEST(HuffmanEncoder, RoundTripsRandomAndSkewedData) {
  for (size_t n : {size_t{1}, size_t{100}, size_t{4096}, size_t{100003}}) {
    SCOPED_TRACE(std::to_string(n) + " bytes");
    expectRoundTrip(randomBytes(n, 1), 4);
    expectRoundTrip(skewedBytes(n, 2), 4);
    expectRoundTrip(skewedBytes(n, 3), 8);
    Bytes narrow = randomBytes(n, 4);
    for (auto& b : narrow) b = static_cast<uint8_t>(b % 100);
    expectRoundTrip(narrow, 8);
  }
  expectRoundTrip(test::bytesOf("the quick brown fox jumps over the lazy dog"), 8);
}

// The stage run twice: the second run encodes the first block as plain bytes.
// Mostly one value, so that the first block is itself skewed enough for an
// 8-bit table (a block of well-compressed data looks random).
TEST(HuffmanEncoder, EncodesItsOwnOutput) {
  Bytes in = repeated(0x41, 4000);
  const Bytes tail = skewedBytes(300, 9);
  in.insert(in.begin() + 1234, tail.begin(), tail.end());
  for (int symbolBits : {4, 8}) {
    SCOPED_TRACE(std::to_string(symbolBits) + "-bit");
    const Encoded first = encode(in, symbolBits);
    ASSERT_TRUE(first.result.ok);
    const Encoded second = encode(first.block, symbolBits);
    ASSERT_TRUE(second.result.ok);
    const Decoded outer = readHuffmanBlock(second.block);
    ASSERT_EQ(outer.error, "");
    ASSERT_EQ(outer.data, first.block);
    const Decoded inner = readHuffmanBlock(outer.data);
    ASSERT_EQ(inner.error, "");
    EXPECT_EQ(inner.data, in);
  }
}

// No run leaves anything behind for the next: a run after others, a failing
// one among them, gives the same block as the first.
TEST(HuffmanEncoder, RunsDoNotDependOnEarlierRuns) {
  const Bytes a = skewedBytes(3000, 21);
  const Encoded before = encode(a, 8);
  ASSERT_TRUE(before.result.ok);
  EXPECT_FALSE(encode(equallyOften(256, [](int v) { return v; }), 8).result.ok);
  ASSERT_TRUE(encode(randomBytes(777, 22), 4).result.ok);
  ASSERT_TRUE(encode(Bytes{}, 8).result.ok);
  const Encoded after = encode(a, 8);
  ASSERT_TRUE(after.result.ok);
  EXPECT_EQ(toHex(after.block), toHex(before.block));
  EXPECT_EQ(after.result.treeTableLength, before.result.treeTableLength);
}

// Random nibbles cost about 4 bits each, so the data part comes close to the
// input size; nothing may be written past the bound.
TEST(HuffmanEncoder, StaysWithinBound) {
  constexpr size_t kGuard = 64;
  for (int symbolBits : {4, 8}) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{17}, size_t{1000}, size_t{65537}}) {
      SCOPED_TRACE(std::to_string(symbolBits) + "-bit, " + std::to_string(n) + " bytes");
      Bytes in = randomBytes(n, static_cast<uint32_t>(n + 100));
      if (symbolBits == 8) {
        for (auto& b : in) b &= 0x7F;  // 128 values: the most that always fit the table
      }
      const size_t bound = huffmanBound(n);
      Bytes out(bound + kGuard, 0xA5);
      const HuffmanResult r = encodeHuffman(in, symbolBits, std::span(out).first(bound));
      ASSERT_TRUE(r.ok);
      EXPECT_LE(r.length, bound);
      EXPECT_TRUE(std::all_of(out.begin() + static_cast<ptrdiff_t>(bound), out.end(),
                              [](uint8_t b) { return b == 0xA5; }));
      out.resize(r.length);
      const Decoded d = readHuffmanBlock(out);
      ASSERT_EQ(d.error, "");
      EXPECT_EQ(d.data, in);
    }
  }
}

}  // namespace
}  // namespace tarn
