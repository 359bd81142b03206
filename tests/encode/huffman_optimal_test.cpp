#include "encode/huffman_optimal.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "decode/huffman_decoder.h"
#include "encode/huffman.h"
#include "support/tree_table_reference.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes encodeOptimal(const Bytes& in, int symbolBits, HuffmanResult* resultOut = nullptr) {
  Bytes out(huffmanBound(in.size()));
  const HuffmanResult result = encodeHuffmanOptimal(in, symbolBits, out);
  if (resultOut != nullptr) *resultOut = result;
  out.resize(result.ok ? result.length : 0);
  return out;
}

// Encodes, decodes with the project's decoder and compares.
void expectRoundTrip(const Bytes& in, int symbolBits) {
  HuffmanResult result;
  const Bytes block = encodeOptimal(in, symbolBits, &result);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(block.size() % 4, 0u);
  EXPECT_EQ(result.treeTableLength, 2 * (size_t{block[4]} + 1));
  const DecodeResult decoded = decodeHuffman(block);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.data, in);
}

// Total bits of an optimal prefix code, by the sum of all merged weights of a
// priority queue (independent of the encoder's two queues and tie rules).
uint64_t optimalBits(const std::vector<uint64_t>& counts) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
  for (const uint64_t c : counts) {
    if (c != 0) queue.push(c);
  }
  if (queue.size() < 2) return queue.empty() ? 0 : queue.top();  // one 1-bit code
  uint64_t bits = 0;
  while (queue.size() > 1) {
    const uint64_t a = queue.top();
    queue.pop();
    const uint64_t b = queue.top();
    queue.pop();
    bits += a + b;
    queue.push(a + b);
  }
  return bits;
}

uint64_t codeBits(const std::array<uint32_t, 256>& lengths, const std::vector<uint64_t>& counts) {
  uint64_t bits = 0;
  for (size_t s = 0; s < counts.size(); ++s) bits += counts[s] * lengths[s];
  return bits;
}

// --- Inputs the compatible encoder refuses or codes badly -----------------------

TEST(HuffmanOptimal, RandomBytesGetATableWhereTheCompatibleTreeFails) {
  std::mt19937 engine(1);
  Bytes in(1 << 16);
  for (uint8_t& b : in) b = static_cast<uint8_t>(engine());
  Bytes out(huffmanBound(in.size()));
  EXPECT_FALSE(encodeHuffman(in, 8, out).ok);
  expectRoundTrip(in, 8);
}

// Random bytes 00 and 01: one bit per symbol, where the compatible tree spends
// 1 and 2 bits (its rarer symbol shares a parent with the absent ones).
TEST(HuffmanOptimal, TwoSymbolsTakeOneBitEach) {
  std::mt19937 engine(2);
  Bytes in(4000);
  for (uint8_t& b : in) b = static_cast<uint8_t>(engine() % 2);
  HuffmanResult result;
  const Bytes block = encodeOptimal(in, 8, &result);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(block.size(), 4 + result.treeTableLength + 4000 / 8);
  Bytes compatible(huffmanBound(in.size()));
  EXPECT_LT(block.size(), encodeHuffman(in, 8, compatible).length);
  expectRoundTrip(in, 8);
}

// Every number of distinct symbols, each equally often, and with skewed
// counts: the code is optimal and the block decodes.
TEST(HuffmanOptimal, EverySymbolCountIsOptimalAndDecodes) {
  std::mt19937 engine(3);
  for (const int symbolBits : {4, 8}) {
    const uint32_t values = 1u << symbolBits;
    for (uint32_t k = 1; k <= values; ++k) {
      for (const bool skewed : {false, true}) {
        SCOPED_TRACE("bits " + std::to_string(symbolBits) + ", k = " + std::to_string(k) +
                     (skewed ? ", skewed" : ""));
        // k values spread over the range, each 3 times, or 1 + its rank times.
        std::vector<uint32_t> symbols(values);
        std::iota(symbols.begin(), symbols.end(), 0u);
        std::shuffle(symbols.begin(), symbols.end(), engine);
        Bytes in;
        std::vector<uint64_t> counts(values, 0);
        for (uint32_t i = 0; i < k; ++i) {
          const uint32_t times = skewed ? 1 + i : 3;
          for (uint32_t j = 0; j < times; ++j) {
            if (symbolBits == 8) {
              in.push_back(static_cast<uint8_t>(symbols[i]));
            } else {
              // Two equal nibbles per byte.
              in.push_back(static_cast<uint8_t>(symbols[i] * 0x11));
            }
            counts[symbols[i]] += symbolBits == 8 ? 1 : 2;
          }
        }
        std::shuffle(in.begin(), in.end(), engine);
        const std::array<uint32_t, 256> lengths = optimalCodeLengths(counts);
        if (k >= 2) {
          EXPECT_EQ(codeBits(lengths, counts), optimalBits(counts));
        }
        expectRoundTrip(in, symbolBits);
      }
    }
  }
}

TEST(HuffmanOptimal, EmptyAndSingleSymbolInputs) {
  expectRoundTrip({}, 4);
  expectRoundTrip({}, 8);
  expectRoundTrip(Bytes(9, 0x05), 8);
  expectRoundTrip(Bytes(9, 0x00), 8);
  expectRoundTrip(Bytes(5, 0xFF), 4);
  // One symbol: a 1-bit code, so 9 bytes take 9 bits of data.
  const Bytes block = encodeOptimal(Bytes(9, 0x05), 8);
  EXPECT_EQ(block.size(), 4u + 4u + 4u);  // header, two pairs, one word
}

// --- Long codes -----------------------------------------------------------------

// Counts that grow like the Fibonacci numbers give a chain: code lengths 1 to
// 90 here, far beyond what a 24-bit input size allows, written exactly.
TEST(HuffmanOptimal, FibonacciCountsGiveLongCodesWrittenExactly) {
  std::vector<uint64_t> counts(256, 0);
  uint64_t a = 1;
  uint64_t b = 1;
  for (uint32_t s = 0; s < 91; ++s) {
    counts[s] = a;
    const uint64_t c = a + b;
    a = b;
    b = c;
  }
  const std::array<uint32_t, 256> lengths = optimalCodeLengths(counts);
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 90u);
  EXPECT_EQ(codeBits(lengths, counts), optimalBits(counts));
  HuffmanCode code;
  ASSERT_EQ(buildHuffmanCode(lengths, code), HuffmanCodeError::none);
  // Every symbol of the code in a short input, rarest first and again.
  Bytes in;
  for (uint32_t s = 0; s < 91; ++s) in.push_back(static_cast<uint8_t>(s));
  for (uint32_t s = 91; s-- > 0;) in.push_back(static_cast<uint8_t>(s));
  Bytes out(huffmanBound(in.size()) + 2 * 91 * 90 / 8);
  out.resize(writeHuffmanBlock(in, 8, code, out));
  const DecodeResult decoded = decodeHuffman(out);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.data, in);
}

// The longest codes a tree of 256 leaves has: lengths 1, 2, ..., 255, 255,
// fed directly; each symbol once, its bits written exactly.
TEST(HuffmanOptimal, ChainOfAllSymbolsUpTo255Bits) {
  std::array<uint32_t, 256> lengths{};
  for (uint32_t s = 0; s < 255; ++s) lengths[s] = s + 1;
  lengths[255] = 255;
  HuffmanCode code;
  ASSERT_EQ(buildHuffmanCode(lengths, code), HuffmanCodeError::none);
  Bytes in(256);
  std::iota(in.begin(), in.end(), uint8_t{0});
  std::reverse(in.begin(), in.end());
  Bytes out(4 + 512 + 256 * 256 / 8 + 4);
  out.resize(writeHuffmanBlock(in, 8, code, out));
  const DecodeResult decoded = decodeHuffman(out);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.data, in);
}

TEST(HuffmanOptimal, LengthsThatDoNotFillTheCodeSpaceAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint32_t> lengths;
  };
  const Case cases[] = {
      {"one code", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a gap", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"too many", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"over 255 bits", std::vector<uint32_t>(16, 256)},
  };
  for (const Case& c : cases) {
    HuffmanCode code;
    EXPECT_EQ(buildHuffmanCode(c.lengths, code), HuffmanCodeError::notComplete) << c.name;
  }
}

// The order the pairs are placed in, on one small tree: the root's children
// L (a leaf and a node of two leaves: 2 internal nodes) and R (two nodes of
// two leaves each: 3 internal nodes). L goes before R for its smaller
// subtree; L's node before R, for the same reason; R's two nodes, equal in
// size, in the order of their deadlines, slot 0 first.
TEST(HuffmanOptimal, PairsArePlacedSmallestSubtreeFirstThenNearestDeadline) {
  const std::vector<uint32_t> lengths = {2, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  HuffmanCode code;
  ASSERT_EQ(buildHuffmanCode(lengths, code), HuffmanCodeError::none);
  constexpr uint8_t kLeaf0 = kTreeTableSlot0Leaf,
                    kLeaves = kTreeTableSlot0Leaf | kTreeTableSlot1Leaf;
  const Bytes expected = {
      7,           0x00,         // size byte; the root's pair is pair 1
      kLeaf0 | 0,  0x00 | 2,     // pair 1: L at pair 2, R at pair 4
      0,           kLeaves | 0,  // pair 2 (L): symbol 0, L's node at pair 3
      1,           2,            // pair 3
      kLeaves | 0, kLeaves | 1,  // pair 4 (R): its nodes at pairs 5 and 6
      3,           4,            // pair 5
      5,           6,            // pair 6
      0,           0,            // pair 7: the table is an even number of pairs
  };
  ASSERT_EQ(code.table.length, expected.size());
  EXPECT_EQ(Bytes(code.table.bytes.begin(), code.table.bytes.begin() + 16), expected);
}

// --- The layout finds a table whenever one exists -------------------------------

// Every complete code of up to 11 leaves (as a multiset of lengths), with
// offset limits of 0 to 3 that make layouts scarce: the encoder's order finds
// one exactly when the exhaustive search over all shapes and orders does.
TEST(HuffmanOptimal, LayoutExistsExactlyWhenTheExhaustiveSearchFindsOne) {
  // Multisets of lengths filling the code space: count[d] leaves at depth d.
  std::vector<std::vector<uint32_t>> codes;
  std::function<void(uint32_t, uint64_t, uint32_t, std::vector<uint32_t>&)> grow =
      [&](uint32_t depth, uint64_t open, uint32_t leaves, std::vector<uint32_t>& lengths) {
        // `open` slots at `depth`; place some leaves there, the rest go deeper.
        if (leaves + open > 11 || depth > 10) return;
        for (uint64_t here = open; here + 1 > 0; --here) {
          const uint64_t deeper = open - here;
          for (uint64_t i = 0; i < here; ++i) lengths.push_back(depth);
          if (deeper == 0) {
            codes.push_back(lengths);
          } else {
            grow(depth + 1, 2 * deeper, leaves + static_cast<uint32_t>(here), lengths);
          }
          lengths.resize(lengths.size() - here);
          if (here == 0) break;
        }
      };
  std::vector<uint32_t> start;
  grow(1, 2, 0, start);
  ASSERT_GT(codes.size(), 50u);
  size_t laidOut = 0;
  size_t refused = 0;
  for (const std::vector<uint32_t>& lengths : codes) {
    std::vector<uint32_t> bySymbol(16, 0);
    std::copy(lengths.begin(), lengths.end(), bySymbol.begin());
    for (uint32_t maxOffset = 0; maxOffset <= 3; ++maxOffset) {
      HuffmanCode code;
      const HuffmanCodeError error = buildHuffmanCode(bySymbol, code, maxOffset);
      const bool exists = test::treeTableLayoutExists(bySymbol, maxOffset);
      std::string text;
      for (const uint32_t length : lengths) text += std::to_string(length) + " ";
      EXPECT_EQ(error == HuffmanCodeError::none, exists)
          << "lengths " << text << "max offset " << maxOffset;
      (exists ? laidOut : refused) += 1;
      if (error != HuffmanCodeError::none) continue;
      // The table is valid: a block over every symbol decodes.
      Bytes in;
      for (uint32_t s = 0; s < lengths.size(); ++s) in.push_back(static_cast<uint8_t>(s * 0x11));
      Bytes out(huffmanBound(in.size()));
      out.resize(writeHuffmanBlock(in, 4, code, out));
      const DecodeResult decoded = decodeHuffman(out);
      EXPECT_TRUE(decoded.ok && decoded.data == in) << "lengths " << text;
    }
  }
  // Both outcomes occur, so the comparison means something.
  EXPECT_GT(laidOut, 0u);
  EXPECT_GT(refused, 0u);
}

// The hardest tree of 8-bit symbols for the offsets: all 256 leaves at depth 8.
TEST(HuffmanOptimal, CompleteTreeOf256Leaves) {
  const std::vector<uint32_t> lengths(256, 8);
  HuffmanCode code;
  ASSERT_EQ(buildHuffmanCode(lengths, code), HuffmanCodeError::none);
  EXPECT_EQ(code.table.length, 512u);
  Bytes in(256 * 3);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
  Bytes out(huffmanBound(in.size()));
  out.resize(writeHuffmanBlock(in, 8, code, out));
  EXPECT_EQ(out.size(), 4 + 512 + in.size());
  const DecodeResult decoded = decodeHuffman(out);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.data, in);
}

// Random shapes of many leaves: counts drawn from several spreads.
TEST(HuffmanOptimal, RandomCountsOfManySymbolsLayOut) {
  std::mt19937 engine(4);
  for (int trial = 0; trial < 300; ++trial) {
    const uint32_t spread = std::array<uint32_t, 4>{2, 10, 1000, 1000000}[trial % 4];
    std::vector<uint64_t> counts(256, 0);
    const uint32_t k = 2 + engine() % 255;
    for (uint32_t i = 0; i < k; ++i) counts[engine() % 256] = 1 + engine() % spread;
    const std::array<uint32_t, 256> lengths = optimalCodeLengths(counts);
    HuffmanCode code;
    EXPECT_EQ(buildHuffmanCode(lengths, code), HuffmanCodeError::none) << "trial " << trial;
  }
}

}  // namespace
}  // namespace tarn
