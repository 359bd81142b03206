#include "encode/lz77_optimal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decode/lz77_decoder.h"
#include "encode/lz77.h"
#include "encode/lz77_matcher.h"
#include "format/block_format.h"
#include "support/lz77_optimal_reference.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kGuard = 0xCC;
constexpr size_t kGuardBytes = 32;

// Encodes into exactly lz77Bound(n) bytes followed by guard bytes that must
// survive; returns the block cut to its length.
Bytes encodeOptimal(const Bytes& in, uint32_t minDistance, Lz77Matcher& matcher) {
  const size_t bound = lz77Bound(in.size());
  Bytes out(bound + kGuardBytes, kGuard);
  const size_t length =
      encodeLz77Optimal(in, minDistance, std::span<uint8_t>(out.data(), bound), matcher);
  EXPECT_LE(length, bound);
  EXPECT_EQ(length % 4, 0u);
  for (size_t i = bound; i < out.size(); ++i) {
    if (out[i] != kGuard) {
      ADD_FAILURE() << "encoder wrote past lz77Bound at offset " << i;
      break;
    }
  }
  out.resize(std::min(length, bound));
  return out;
}

size_t greedyLength(const Bytes& in, uint32_t minDistance) {
  Bytes out(lz77Bound(in.size()));
  return encodeLz77(in, minDistance, out);
}

// Inputs of one kind, by a seed.
using Maker = Bytes (*)(size_t n, std::mt19937& engine);

Bytes smallAlphabet(size_t n, std::mt19937& engine) {
  const uint32_t symbols = 2 + engine() % 3;
  Bytes in(n);
  for (uint8_t& b : in) b = static_cast<uint8_t>(engine() % symbols);
  return in;
}

Bytes copiesWithNoise(size_t n, std::mt19937& engine) {
  Bytes in;
  while (in.size() < n) {
    if (in.size() > 8 && engine() % 4 != 0) {
      const size_t from = in.size() - 1 - engine() % std::min<size_t>(in.size(), 300);
      const size_t length = 2 + engine() % 24;
      for (size_t i = 0; i < length && in.size() < n; ++i) in.push_back(in[from + i]);
    } else {
      in.push_back(static_cast<uint8_t>('a' + engine() % 6));
    }
  }
  return in;
}

Bytes runsAndLiterals(size_t n, std::mt19937& engine) {
  Bytes in;
  while (in.size() < n) {
    const uint8_t value = static_cast<uint8_t>(engine() % 3);
    const size_t length = engine() % 2 == 0 ? 1 + engine() % 3 : 10 + engine() % 60;
    for (size_t i = 0; i < length && in.size() < n; ++i) in.push_back(value);
  }
  return in;
}

// 4-bit tiles of 32 bytes: runs of one value in most rows, ended by another,
// tiles repeated with small changes; runs that end inside longer copies.
Bytes tiles(size_t n, std::mt19937& engine) {
  std::vector<Bytes> base(6, Bytes(32));
  for (Bytes& tile : base) {
    for (size_t i = 0; i < 32; ++i) {
      tile[i] = engine() % 4 == 0 ? static_cast<uint8_t>(engine() % 3 * 0x11 + 0x10) : 0x11;
    }
  }
  Bytes in;
  while (in.size() < n) {
    Bytes tile = base[engine() % base.size()];
    if (engine() % 3 == 0) tile[engine() % 32] = static_cast<uint8_t>(engine());
    for (size_t i = 0; i < 32 && in.size() < n; ++i) in.push_back(tile[i]);
  }
  return in;
}

struct Kind {
  const char* name;
  Maker make;
};

constexpr Kind kKinds[] = {
    {"small alphabet", smallAlphabet},
    {"copies with noise", copiesWithNoise},
    {"runs and literals", runsAndLiterals},
    {"tiles", tiles},
};

// --- Exactly optimal against the exhaustive search -----------------------------

TEST(Lz77Optimal, SizeIsTheExhaustiveOptimumAndDecodes) {
  Lz77Matcher matcher;
  for (const Kind& kind : kKinds) {
    std::mt19937 engine(7);
    for (int trial = 0; trial < 150; ++trial) {
      const size_t n = engine() % 400;
      const Bytes in = kind.make(n, engine);
      for (const uint32_t minDistance : {1u, 2u}) {
        SCOPED_TRACE(std::string(kind.name) + ", n = " + std::to_string(n) +
                     ", minDistance = " + std::to_string(minDistance));
        const Bytes block = encodeOptimal(in, minDistance, matcher);
        EXPECT_EQ(block.size(), test::lz77BlockLength(test::optimalLz77Bits(in, minDistance)));
        const DecodeResult decoded = decodeLz77(block);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.data, in);
      }
    }
  }
}

// Copies that begin within the first bytes of the input, where the search
// inside a known copy once read eight bytes before the input's start (seen
// by the address sanitizer in an unoptimised build, where the unused load is
// not removed): the size is still the optimum and the block decodes.
TEST(Lz77Optimal, CopiesAtTheStartAreOptimalAndDecode) {
  const std::vector<Bytes> inputs = {
      {0x59, 0x59, 0x59, 0x59, 0x59, 0xa7, 0xa6, 0xa6, 0x9d, 0xff, 0xff, 0xff, 0xff, 0xff,
       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xb9, 0xb9, 0xb9, 0xb9, 0xbd, 0xbd},
      {1,  2,  3,  1,  2,  3,  1,  2,  4,  5,  6,  7,  8,  9, 10,
       11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
      {7, 7, 7, 7,  1,  7,  7,  7,  7,  1,  2,  3,  4,  5,  6,
       7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
  };
  Lz77Matcher matcher;
  for (const Bytes& in : inputs) {
    for (const uint32_t minDistance : {1u, 2u}) {
      SCOPED_TRACE("n = " + std::to_string(in.size()) +
                   ", minDistance = " + std::to_string(minDistance));
      // A copy of the input in a buffer of its own size, so that any byte
      // read before or after it is outside the allocation.
      const Bytes exact(in.begin(), in.end());
      const Bytes block = encodeOptimal(exact, minDistance, matcher);
      EXPECT_EQ(block.size(), test::lz77BlockLength(test::optimalLz77Bits(in, minDistance)));
      const DecodeResult decoded = decodeLz77(block);
      ASSERT_TRUE(decoded.ok) << decoded.error;
      EXPECT_EQ(decoded.data, in);
    }
  }
}

// Inputs longer than the window, where the searches inside known copies skip
// positions: the reference still runs on several thousand bytes.
TEST(Lz77Optimal, OptimalBeyondTheWindow) {
  Lz77Matcher matcher;
  std::mt19937 engine(11);
  for (const Kind& kind : kKinds) {
    const Bytes in = kind.make(10000, engine);
    for (const uint32_t minDistance : {1u, 2u}) {
      SCOPED_TRACE(std::string(kind.name) + ", minDistance = " + std::to_string(minDistance));
      const Bytes block = encodeOptimal(in, minDistance, matcher);
      EXPECT_EQ(block.size(), test::lz77BlockLength(test::optimalLz77Bits(in, minDistance)));
      const DecodeResult decoded = decodeLz77(block);
      ASSERT_TRUE(decoded.ok) << decoded.error;
      EXPECT_EQ(decoded.data, in);
    }
  }
}

// --- Against the greedy parse ---------------------------------------------------

TEST(Lz77Optimal, NeverLongerThanGreedyAndDecodes) {
  Lz77Matcher matcher;
  std::mt19937 engine(3);
  for (const Kind& kind : kKinds) {
    for (const size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{17}, size_t{70000}}) {
      const Bytes in = kind.make(n, engine);
      for (const uint32_t minDistance : {1u, 2u, 3u, 9u, 300u, 4090u, 4096u, 5000u}) {
        SCOPED_TRACE(std::string(kind.name) + ", n = " + std::to_string(n) +
                     ", minDistance = " + std::to_string(minDistance));
        const Bytes block = encodeOptimal(in, minDistance, matcher);
        EXPECT_LE(block.size(), greedyLength(in, minDistance));
        const DecodeResult decoded = decodeLz77(block);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.data, in);
        const uint32_t nearest = test::nearestLz77Reference(block);
        if (nearest != 0) {
          EXPECT_GE(nearest, minDistance);
        }
      }
    }
  }
}

// Copies of many lengths overlap: greedy takes each longest copy at once and
// is left with literals that a shorter copy before them would have avoided.
TEST(Lz77Optimal, BeatsGreedyWhereALongMatchHidesACheaperPath) {
  std::mt19937 engine(5);
  Bytes in = copiesWithNoise(20000, engine);
  Lz77Matcher matcher;
  EXPECT_LT(encodeOptimal(in, 1, matcher).size(), greedyLength(in, 1));
}

// --- The variant that never copies the byte just written ------------------------

TEST(Lz77Optimal, MinimumDistanceTwoNeverCopiesTheLastByte) {
  // A long run: with distance 1 forbidden the copies come from 2 back.
  const Bytes in(1000, 0x41);
  Lz77Matcher matcher;
  const Bytes plain = encodeOptimal(in, 1, matcher);
  const Bytes vram = encodeOptimal(in, 2, matcher);
  EXPECT_EQ(test::nearestLz77Reference(plain), 1u);
  EXPECT_EQ(test::nearestLz77Reference(vram), 2u);
  EXPECT_EQ(decodeLz77(vram).data, in);
  EXPECT_EQ(vram.size(), test::lz77BlockLength(test::optimalLz77Bits(in, 2)));
}

// --- Determinism and reuse ------------------------------------------------------

TEST(Lz77Optimal, SameBytesWithAFreshOrAReusedMatcher) {
  std::mt19937 engine(9);
  const Bytes first = copiesWithNoise(30000, engine);
  const Bytes second = runsAndLiterals(30000, engine);
  Lz77Matcher reused;
  encodeOptimal(first, 1, reused);
  const Bytes again = encodeOptimal(second, 1, reused);
  Lz77Matcher fresh;
  EXPECT_EQ(again, encodeOptimal(second, 1, fresh));
  Bytes own(lz77Bound(second.size()));
  own.resize(encodeLz77Optimal(second, 1, own));
  EXPECT_EQ(again, own);
}

// Equal costs, decided by the tie rules: the longest back-reference, and a
// back-reference before a literal.
TEST(Lz77Optimal, TiesGoToTheLongestReferenceAndAReferenceBeforeALiteral) {
  struct Case {
    const char* name;
    Bytes in;
    Bytes expected;
  };
  const Case cases[] = {
      // 22 bytes "a" take a literal and two copies (43 bits) in many ways,
      // 18 + 3, 10 + 11, 3 + 18 and more: 18 and then 3, both at distance 1.
      {"longest first",
       Bytes(22, 0x61),
       {0x10, 0x16, 0x00, 0x00, 0x60, 0x61, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00}},
      // "aaab" then "aaaa": the last four bytes cost a copy of 3 and a
      // literal either way round (at 4 the copy is "aaa" at distance 4, at
      // 5 "aaa" at distance 1); the copy comes first.
      {"reference before literal",
       test::bytesOf("aaabaaaa"),
       {0x10, 0x08, 0x00, 0x00, 0x08, 0x61, 0x61, 0x61, 0x62, 0x00, 0x03, 0x61}},
  };
  for (const Case& c : cases) {
    Lz77Matcher matcher;
    EXPECT_EQ(encodeOptimal(c.in, 1, matcher), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tarn
