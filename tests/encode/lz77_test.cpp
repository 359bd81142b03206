#include "encode/lz77.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encode/lz77_matcher.h"
#include "format/block_format.h"
#include "support/lz77_reference.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;
using test::toHex;

constexpr uint32_t kNegativeOne = 0xFFFFFFFF;  // -l -1 read as unsigned

// --- Helpers -------------------------------------------------------------------

// Bytes past the bound are filled with this and must survive every encode.
constexpr uint8_t kGuard = 0xCC;
constexpr size_t kGuardBytes = 32;

using Encoder = size_t (*)(std::span<const uint8_t>, uint32_t, std::span<uint8_t>);

// Encodes into a buffer of exactly lz77Bound(n) bytes followed by guard bytes,
// checks the guard and returns the block cut to its length.
Bytes encodeWith(Encoder encoder, const Bytes& in, uint32_t minDistance) {
  const size_t bound = lz77Bound(in.size());
  Bytes out(bound + kGuardBytes, kGuard);
  const size_t length = encoder(in, minDistance, std::span<uint8_t>(out.data(), bound));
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

Bytes encode(const Bytes& in, uint32_t minDistance) {
  return encodeWith(encodeLz77, in, minDistance);
}

Bytes encodeReference(const Bytes& in, uint32_t minDistance) {
  return encodeWith(test::encodeLz77Reference, in, minDistance);
}

struct Token {
  bool reference = false;
  uint32_t length = 1;  ///< 1 for a literal
  uint32_t distance = 0;
  uint8_t literal = 0;
  bool operator==(const Token&) const = default;
};

// Reads a block back into its tokens, written from the block format alone.
// Fails the test on a malformed block (wrong type, a source before the start,
// stray flag bits, non-zero padding) and on tokens that do not rebuild exactly
// the header's size.
std::vector<Token> parseTokens(const Bytes& block) {
  std::vector<Token> tokens;
  if (block.size() < 4 || block[0] != kTypeLz77) {
    ADD_FAILURE() << "not an LZ77 block: " << toHex(block);
    return tokens;
  }
  const size_t size = headerSize(block.data());
  size_t produced = 0;
  size_t at = 4;
  while (produced < size) {
    if (at >= block.size()) {
      ADD_FAILURE() << "block ends inside the data";
      return tokens;
    }
    const uint8_t flags = block[at++];
    for (int bit = 7; bit >= 0; --bit) {
      if (produced >= size) {
        if (flags & (1 << bit)) ADD_FAILURE() << "flag bit set for an empty slot";
        continue;
      }
      Token token;
      if (flags & (1 << bit)) {
        if (at + 2 > block.size()) {
          ADD_FAILURE() << "back-reference cut off";
          return tokens;
        }
        token.reference = true;
        token.length = (block[at] >> 4) + 3u;
        token.distance = ((block[at] & 0x0Fu) << 8 | block[at + 1]) + 1u;
        at += 2;
        if (token.distance > produced) ADD_FAILURE() << "source before the start";
      } else {
        if (at >= block.size()) {
          ADD_FAILURE() << "literal cut off";
          return tokens;
        }
        token.literal = block[at++];
      }
      produced += token.length;
      tokens.push_back(token);
    }
  }
  if (produced != size) ADD_FAILURE() << "tokens rebuild " << produced << " bytes, not " << size;
  if (block.size() != roundUpToWord(at)) ADD_FAILURE() << "padding is not 0-3 bytes";
  for (size_t i = at; i < block.size(); ++i) {
    if (block[i] != 0) ADD_FAILURE() << "non-zero padding byte at " << i;
  }
  return tokens;
}

// Rebuilds the input byte by byte, so overlapping sources repeat correctly.
Bytes rebuild(const std::vector<Token>& tokens) {
  Bytes data;
  for (const Token& token : tokens) {
    if (!token.reference) {
      data.push_back(token.literal);
      continue;
    }
    if (token.distance > data.size()) return data;
    for (uint32_t i = 0; i < token.length; ++i) data.push_back(data[data.size() - token.distance]);
  }
  return data;
}

// The fast encoder must give the reference's bytes; the block must also decode
// to the input. On a difference, reports the first differing token.
void expectSameAsReference(const Bytes& in, uint32_t minDistance) {
  SCOPED_TRACE("n = " + std::to_string(in.size()) +
               ", minDistance = " + std::to_string(minDistance));
  const Bytes fast = encode(in, minDistance);
  const Bytes reference = encodeReference(in, minDistance);
  if (fast != reference) {
    const std::vector<Token> a = parseTokens(fast);
    const std::vector<Token> b = parseTokens(reference);
    size_t i = 0;
    size_t position = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) position += a[i++].length;
    ADD_FAILURE() << "differs from the reference at token " << i << " (input position " << position
                  << "): fast "
                  << (i < a.size()
                          ? std::to_string(a[i].length) + "@" + std::to_string(a[i].distance)
                          : "end")
                  << ", reference "
                  << (i < b.size()
                          ? std::to_string(b[i].length) + "@" + std::to_string(b[i].distance)
                          : "end");
    return;
  }
  EXPECT_EQ(rebuild(parseTokens(fast)), in);
}

// --- Inputs --------------------------------------------------------------------

// Words joined by blanks and punctuation, in lines: English-like frequencies of
// short repeats, with few matches that reach 18 bytes.
Bytes textLike(size_t n, uint32_t seed) {
  static const char* const kWords[] = {
      "the",   "of",    "and",    "to",      "a",      "in",    "is",     "that",  "for",
      "it",    "as",    "was",    "with",    "be",     "by",    "on",     "not",   "he",
      "this",  "are",   "or",     "his",     "from",   "at",    "which",  "but",   "have",
      "an",    "had",   "they",   "you",     "were",   "their", "one",    "all",   "we",
      "can",   "her",   "has",    "there",   "been",   "if",    "more",   "when",  "will",
      "would", "who",   "so",     "no",      "tile",   "map",   "sprite", "bank",  "screen",
      "data",  "level", "colour", "palette", "player", "enemy", "window", "frame", "score"};
  std::mt19937 engine(seed);
  std::string text;
  while (text.size() < n) {
    const size_t words = 4 + engine() % 10;
    for (size_t w = 0; w < words; ++w) {
      if (w != 0) text += ' ';
      text += kWords[engine() % std::size(kWords)];
    }
    text += "  ,.;!?"[engine() % 7];
    text += engine() % 3 == 0 ? "\n" : " ";
  }
  text.resize(n);
  return Bytes(text.begin(), text.end());
}

// 32-byte 4-bit tiles: a few base tiles with many zero rows, mostly repeated
// whole, sometimes with one changed byte, sometimes blank.
Bytes tileLike(size_t n, uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<Bytes> tiles(12, Bytes(32));
  for (Bytes& tile : tiles) {
    for (size_t row = 0; row < 8; ++row) {
      const bool empty = engine() % 3 == 0;
      for (size_t i = 0; i < 4; ++i) {
        tile[row * 4 + i] = empty ? 0 : static_cast<uint8_t>((engine() % 4) * 0x11 + engine() % 2);
      }
    }
  }
  Bytes data;
  while (data.size() < n) {
    const uint32_t pick = engine() % 16;
    if (pick >= tiles.size()) {
      data.insert(data.end(), 32, 0);
      continue;
    }
    Bytes tile = tiles[pick];
    if (engine() % 4 == 0) tile[engine() % 32] ^= static_cast<uint8_t>(1 + engine() % 15);
    data.insert(data.end(), tile.begin(), tile.end());
  }
  data.resize(n);
  return data;
}

// Runs of random lengths (1 to maxRun) of a few values.
Bytes runs(size_t n, uint32_t maxRun, uint32_t seed) {
  std::mt19937 engine(seed);
  Bytes data;
  while (data.size() < n) data.insert(data.end(), 1 + engine() % maxRun, engine() % 4);
  data.resize(n);
  return data;
}

// A random block of `period` bytes repeated.
Bytes periodic(size_t n, size_t period, uint32_t seed) {
  const Bytes block = test::randomBytes(period, seed);
  Bytes data(n);
  for (size_t i = 0; i < n; ++i) data[i] = block[i % period];
  return data;
}

// Random bytes from a small alphabet: many short matches, few long ones.
Bytes smallAlphabet(size_t n, uint32_t letters, uint32_t seed) {
  std::mt19937 engine(seed);
  Bytes data(n);
  for (auto& b : data) b = static_cast<uint8_t>('a' + engine() % letters);
  return data;
}

// The same three bytes every four positions, followed by a random byte: every
// token position has hundreds of equal prefixes in reach, none matching long.
Bytes equalPrefixes(size_t n, uint32_t seed) {
  std::mt19937 engine(seed);
  Bytes data(n);
  for (size_t i = 0; i < n; ++i) data[i] = i % 4 == 3 ? static_cast<uint8_t>(engine()) : 'Q';
  return data;
}

// --- Byte-exact blocks -----------------------------------------------------------

struct ExactCase {
  const char* name;
  Bytes input;
  uint32_t minDistance;
  const char* expected;
};

Bytes repeated(size_t count, uint8_t value) {
  return Bytes(count, value);
}

const ExactCase kExactCases[] = {
    {"Empty", {}, 1, "10 00 00 00"},
    {"OneByte", hexBytes("5a"), 1, "10 01 00 00 00 5a 00 00"},
    {"ThreeEqualAreLiterals", hexBytes("41 41 41"), 1, "10 03 00 00 00 41 41 41"},
    {"FourEqual", hexBytes("41 41 41 41"), 1, "10 04 00 00 40 41 00 00"},
    {"TenDifferentTakeTwoGroups", hexBytes("41 42 43 44 45 46 47 48 49 4a"), 1,
     "10 0a 00 00 00 41 42 43 44 45 46 47 48 00 49 4a"},
    {"HundredEqual", repeated(100, 0x41), 1,
     "10 64 00 00 7e 41 f0 00 f0 00 f0 00 f0 00 f0 00 60 00 00 00"},
    {"OverlappingPeriodThree", hexBytes("41 42 43 41 42 43 41 42 43"), 1,
     "10 09 00 00 10 41 42 43 30 02 00 00"},
    {"TieTakesNearest", hexBytes("41 42 43 31 41 42 43 32 41 42 43 33"), 1,
     "10 0c 00 00 0a 41 42 43 31 00 03 32 00 03 33 00"},
    {"WorkedExample", hexBytes("41 42 43 41 41 41 41 41 42"), 1,
     "10 09 00 00 08 41 42 43 41 10 00 42"},
    {"WorkedExampleMinDistance2", hexBytes("41 42 43 41 41 41 41 41 42"), 2,
     "10 09 00 00 04 41 42 43 41 41 00 01 42 00 00 00"},
    {"MinDistance0ActsAs1", hexBytes("41 42 43 41 41 41 41 41 42"), 0,
     "10 09 00 00 08 41 42 43 41 10 00 42"},
    {"MinDistance3SkipsNearerRun", repeated(6, 0x41), 3, "10 06 00 00 10 41 41 41 00 02 00 00"},
    {"MatchCutAtInputEnd", hexBytes("41 42 43 44 41 42 43"), 1,
     "10 07 00 00 08 41 42 43 44 00 03 00"},
    {"TwoBytesLeftAreLiterals", hexBytes("41 42 43 41 42"), 1,
     "10 05 00 00 00 41 42 43 41 42 00 00"},
    {"MinDistance4097AllLiterals", repeated(4, 0x41), 4097, "10 04 00 00 00 41 41 41 41 00 00 00"},
    {"NegativeMinDistanceAllLiterals", repeated(9, 0x41), kNegativeOne,
     "10 09 00 00 00 41 41 41 41 41 41 41 41 00 41 00"},
};

class Lz77ExactTest : public testing::TestWithParam<ExactCase> {};

TEST_P(Lz77ExactTest, WritesTheExpectedBlock) {
  const ExactCase& c = GetParam();
  EXPECT_EQ(toHex(encode(c.input, c.minDistance)), toHex(hexBytes(c.expected)));
  EXPECT_EQ(toHex(encodeReference(c.input, c.minDistance)), toHex(hexBytes(c.expected)))
      << "the reference disagrees";
}

INSTANTIATE_TEST_SUITE_P(Blocks, Lz77ExactTest, testing::ValuesIn(kExactCases),
                         [](const testing::TestParamInfo<ExactCase>& info) {
                           return std::string(info.param.name);
                         });

// --- Which candidate wins, away from the end of the input ------------------------

// Searches with 24 bytes left take sources of five bytes or more from one
// index and shorter ones from another; these inputs put the winner where only
// the right order of those lookups finds it. Each case is a text whose last
// piece is searched, followed by 32 bytes that match nothing, and the token
// expected for that last piece.
struct ChoiceCase {
  const char* name;
  const char* text;
  size_t searchedAt;  ///< offset of the token in `text`
  Token expected;
};

const ChoiceCase kChoiceCases[] = {
    {"FartherFourBeatsNearerThree", "ABCD1ABCx2ABCD", 10, {true, 4, 10, 0}},
    {"FartherFiveBeatsNearerFour", "ABCDE1ABCDx2ABCDE", 12, {true, 5, 12, 0}},
    {"NearestOfEqualFours", "ABCD1ABCD2ABCD3", 10, {true, 4, 5, 0}},
    {"NearestOfEqualFives", "ABCDE1ABCDE2ABCDE3", 12, {true, 5, 6, 0}},
    {"LongestAmongFives", "ABCDEFG1ABCDE2ABCDEFG3", 14, {true, 7, 14, 0}},
    {"ThreeWhenNoFour", "ABC1ABD2ABC3", 8, {true, 3, 8, 0}},
    {"SourceAtPositionZero", "ABCDEFGHIJKL1ABCDEFGHIJKL", 13, {true, 12, 13, 0}},
};

class Lz77ChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Lz77ChoiceTest, TakesTheLongestNearestSource) {
  const ChoiceCase& c = GetParam();
  Bytes in(c.text, c.text + std::char_traits<char>::length(c.text));
  for (uint8_t filler = 0x80; filler < 0xA0; ++filler) in.push_back(filler);
  const std::vector<Token> tokens = parseTokens(encode(in, 1));
  size_t at = 0;
  auto token = tokens.begin();
  while (token != tokens.end() && at < c.searchedAt) at += (token++)->length;
  ASSERT_EQ(at, c.searchedAt) << "no token starts there";
  ASSERT_NE(token, tokens.end());
  EXPECT_EQ(*token, c.expected);
  expectSameAsReference(in, 1);
  expectSameAsReference(in, 2);
}

INSTANTIATE_TEST_SUITE_P(Sources, Lz77ChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
                           return std::string(info.param.name);
                         });
// --- Window edge -------------------------------------------------------------------

// "XXX", a gap of zeros, "XXX": the second copy starts `distance` bytes after
// the first. The zero run ends its tokens exactly at the second copy, whose
// only 3-byte match is the first copy.
Bytes copyAtDistance(size_t distance) {
  Bytes data(distance + 3, 0);
  for (size_t i = 0; i < 3; ++i) data[i] = data[distance + i] = 'X';
  return data;
}

TEST(Lz77WindowTest, CopyExactly4096BackIsReachable) {
  const Bytes in = copyAtDistance(4096);
  const Bytes block = encode(in, 1);
  const std::vector<Token> tokens = parseTokens(block);
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.back(), (Token{true, 3, 4096, 0}));
  // Displacement field 0xFFF: low nibble of the first byte F, second byte FF.
  const Bytes tail = hexBytes("0f ff");
  EXPECT_TRUE(std::search(block.begin(), block.end(), tail.begin(), tail.end()) != block.end());
  expectSameAsReference(in, 1);
  expectSameAsReference(in, 4096);
}

TEST(Lz77WindowTest, CopyAt4097IsOutOfReach) {
  const Bytes in = copyAtDistance(4097);
  const std::vector<Token> tokens = parseTokens(encode(in, 1));
  ASSERT_GE(tokens.size(), 3u);
  for (size_t i = tokens.size() - 3; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i], (Token{false, 1, 0, 'X'})) << "token " << i;
  }
  expectSameAsReference(in, 1);
  expectSameAsReference(in, 4096);
}

TEST(Lz77WindowTest, MinDistance4096UsesOnlyTheFarthestByte) {
  // A long run: with minDistance 4096 the first reference can start only at
  // position 4096, and then every token copies from exactly 4096 back.
  const Bytes in = repeated(3 * 4096 + 7, 0x55);
  const std::vector<Token> tokens = parseTokens(encode(in, 4096));
  for (size_t i = 0; i < 4096; ++i) ASSERT_FALSE(tokens[i].reference) << "token " << i;
  for (size_t i = 4096; i < tokens.size(); ++i) {
    ASSERT_TRUE(tokens[i].reference) << "token " << i;
    ASSERT_EQ(tokens[i].distance, 4096u) << "token " << i;
  }
  expectSameAsReference(in, 4096);
}

// --- Fast search against the exhaustive one -----------------------------------------

struct Corpus {
  const char* name;
  Bytes data;
};

std::vector<Corpus> corpora() {
  return {
      {"Random", test::randomBytes(12 * 1024, 1)},
      {"Text", textLike(32 * 1024, 2)},
      {"TileLike", tileLike(32 * 1024, 3)},
      {"Runs", runs(32 * 1024, 300, 4)},
      // Runs around four and five bytes: positions just inside and just
      // outside a run, where the chains' insertion shortcut starts and stops.
      {"ShortRuns", runs(32 * 1024, 7, 13)},
      {"LongRun", repeated(20 * 1024, 0)},
      {"Period17", periodic(16 * 1024, 17, 5)},
      {"Period18", periodic(16 * 1024, 18, 6)},
      {"Period19", periodic(16 * 1024, 19, 7)},
      {"Period4095", periodic(14 * 1024, 4095, 8)},
      {"Period4096", periodic(14 * 1024, 4096, 9)},
      {"Period4097", periodic(14 * 1024, 4097, 10)},
      {"SmallAlphabet", smallAlphabet(16 * 1024, 3, 11)},
      {"EqualPrefixes", equalPrefixes(16 * 1024, 12)},
  };
}

class Lz77CorpusTest : public testing::TestWithParam<Corpus> {};

TEST_P(Lz77CorpusTest, MatchesReferenceAtMinDistance1) {
  expectSameAsReference(GetParam().data, 1);
}

TEST_P(Lz77CorpusTest, MatchesReferenceAtOtherMinDistances) {
  // A shorter slice keeps the exhaustive search quick over all settings.
  const Bytes& data = GetParam().data;
  const Bytes slice(data.begin(), data.begin() + std::min<size_t>(data.size(), 9 * 1024 + 5));
  for (uint32_t minDistance :
       {0u, 2u, 3u, 17u, 18u, 19u, 1000u, 4000u, 4088u, 4089u, 4095u, 4096u, 4097u, kNegativeOne}) {
    expectSameAsReference(slice, minDistance);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Lz77CorpusTest, testing::ValuesIn(corpora()),
                         [](const testing::TestParamInfo<Corpus>& info) {
                           return std::string(info.param.name);
                         });

// The finder asked at every position, as the optimal parser asks it: the
// longest match within reach, nearest on a tie, exactly the exhaustive
// search's, also when one matcher serves several inputs in turn.
TEST_P(Lz77CorpusTest, FinderAtEveryPositionIsTheExhaustiveLongest) {
  const Bytes& data = GetParam().data;
  const Bytes in(data.begin(), data.begin() + std::min<size_t>(data.size(), 6 * 1024 + 3));
  Lz77Matcher matcher;
  for (const uint32_t minDistance : {1u, 2u, 9u, 4090u}) {
    matcher.start(in, minDistance);
    for (uint32_t p = 0; p < in.size(); ++p) {
      Lz77Match expected;
      for (uint32_t d = std::max(minDistance, 1u); d <= p && d <= 4096; ++d) {
        uint32_t length = 0;
        while (length < 18 && p + length < in.size() && in[p - d + length] == in[p + length]) {
          ++length;
        }
        if (length >= 3 && length > expected.length) expected = {length, d};
      }
      const Lz77Match found = matcher.find(p);
      if (found.length != expected.length || found.distance != expected.distance) {
        ADD_FAILURE() << "minDistance " << minDistance << ", position " << p << ": found "
                      << found.length << "@" << found.distance << ", exhaustive " << expected.length
                      << "@" << expected.distance;
        break;
      }
    }
  }
  // The last start() left a large minimum distance; a greedy block with the
  // same matcher afterwards equals one from a fresh matcher.
  Bytes kept(lz77Bound(in.size()));
  kept.resize(encodeLz77(in, 1, kept, matcher));
  EXPECT_EQ(kept, encode(in, 1));
}

TEST(Lz77SmallInputTest, EverySizeUpTo64MatchesReference) {
  // Short inputs of few letters: matches cut by the end of the input, partial
  // last groups and every padding length.
  for (size_t n = 0; n <= 64; ++n) {
    for (uint32_t seed = 0; seed < 4; ++seed) {
      const Bytes in = smallAlphabet(n, 2 + seed % 2, static_cast<uint32_t>(100 + n * 4 + seed));
      for (uint32_t minDistance : {0u, 1u, 2u, 5u, 17u, 4097u}) {
        expectSameAsReference(in, minDistance);
      }
    }
  }
}

TEST(Lz77SmallInputTest, RunsOfEveryLengthMatchReference) {
  // Lengths around the 18-byte cap and its multiples, where the last token is
  // cut by the input end.
  for (size_t n = 1; n <= 60; ++n) {
    expectSameAsReference(repeated(n, 0x41), 1);
    expectSameAsReference(repeated(n, 0x41), 2);
  }
}

// --- Bound ------------------------------------------------------------------------

TEST(Lz77BoundTest, HoldsOnIncompressibleData) {
  // encodeWith gives the encoder exactly lz77Bound(n) bytes and checks that
  // nothing is written past them.
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{63}, size_t{4096},
                   size_t{65537}}) {
    const Bytes in = test::randomBytes(n, static_cast<uint32_t>(n));
    EXPECT_EQ(rebuild(parseTokens(encode(in, 1))), in) << "n = " << n;
  }
}

TEST(Lz77BoundTest, AllLiteralsFillTheBoundExactly) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{5}, size_t{8}, size_t{13}, size_t{1000}}) {
    EXPECT_EQ(encode(repeated(n, 0x41), 4097).size(), lz77Bound(n)) << "n = " << n;
    EXPECT_EQ(lz77Bound(n), roundUpToWord(4 + n + (n + 7) / 8)) << "n = " << n;
  }
}

// --- Larger inputs (fast encoder alone) -----------------------------------------------

TEST(Lz77LargeInputTest, RoundTripsAMebibyteOfMixedData) {
  Bytes in = textLike(400 * 1024, 20);
  const Bytes tiles = tileLike(400 * 1024, 21);
  const Bytes noise = test::randomBytes(224 * 1024, 22);
  in.insert(in.end(), tiles.begin(), tiles.end());
  in.insert(in.end(), noise.begin(), noise.end());
  const Bytes block = encode(in, 1);
  EXPECT_EQ(headerSize(block.data()), in.size());
  EXPECT_EQ(rebuild(parseTokens(block)), in);
}

}  // namespace
}  // namespace tarn
