/*
 * Runs encoder chains over generated data and checks the result by peeling the blocks off again
 * and comparing with the input. The stage records that come back with the bytes are held against
 * the blocks found while decoding, so sizes and types must agree as well as data. Further tests
 * pin how the parse and video memory options reach the LZ77 encoder, which inputs are refused, and
 * how the automatic choice ranks its candidates. Generators take fixed seeds, so a failure repeats
 * with the same bytes.
 */
#include "encode/pack_chain.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decode/block.h"
#include "encode/lz77.h"
#include "format/block_format.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;
using S = PackStage;

// Tiles of a few patterns, with noise and blank rows: every encoder gains
// something on it, none wins by everything.
Bytes tileData(size_t n, uint32_t seed) {
  std::mt19937 engine(seed);
  Bytes in(n);
  for (size_t i = 0; i < n; ++i) {
    // Four bytes make a row and eight rows a 32-byte tile; rows 0, 3 and 6 are blank. Byte 40 lies
    // in row 2 of tile 1, so it becomes 0x11 plus 0 to 2. The tile value repeats after five tiles,
    // 160 bytes, while the noise keeps those repeats from being exact.
    const size_t row = i / 4 % 8;
    in[i] = row % 3 == 0 ? 0 : static_cast<uint8_t>((i / 32 % 5) * 0x11 + engine() % 3);
  }
  return in;
}

// Decodes `bytes` back through `stages` blocks and compares with `in`.
void expectDecodesTo(const PackResult& result, const Bytes& in) {
  ASSERT_TRUE(result.ok) << result.reason;
  // An empty chain adds no header, so there is nothing to peel and the bytes must be the input
  // itself.
  if (result.stages.empty()) {
    EXPECT_EQ(result.bytes, in);
    return;
  }
  const PeelResult peeled = peelBlocks(result.bytes, result.stages.size());
  ASSERT_TRUE(peeled.ok) << peeled.error;
  // Guards the indexing below. An ASSERT in this helper leaves the helper alone; the calling test
  // carries on with its next case.
  ASSERT_EQ(peeled.chain.size(), result.stages.size());
  EXPECT_EQ(peeled.data, in);
  // The stage records match the blocks, outermost last.
  for (size_t i = 0; i < result.stages.size(); ++i) {
    // Peeling meets the last stage's block first, so the two lists run in opposite directions:
    // with two stages, stage 0 pairs with chain[1] and stage 1 with chain[0].
    const BlockInfo& block = peeled.chain[result.stages.size() - 1 - i];
    EXPECT_EQ(block.type, result.stages[i].type);
    EXPECT_EQ(block.statedSize, result.stages[i].inputSize);
    EXPECT_EQ(block.encodedSize, result.stages[i].outputSize);
  }
}

TEST(PackChain, NamesRoundTrip) {
  for (const S stage :
       {S::lz77, S::lz77Vram, S::runLength, S::huff4, S::huff8, S::diff8, S::diff16}) {
    // The lookup gives an optional, and an empty one equals no stage, so an unknown name fails
    // here too.
    EXPECT_EQ(packStageByName(packStageName(stage)), stage) << packStageName(stage);
  }
  // A prefix of a valid name is not enough: "lz" must not find lz77.
  EXPECT_FALSE(packStageByName("lz").has_value());
  EXPECT_FALSE(packStageByName("").has_value());
}

TEST(PackChain, EveryStageAndSomeChainsDecodeToTheInput) {
  // The length is even because some chains start with diff16, which refuses an odd number of
  // bytes.
  const Bytes in = tileData(5000, 1);
  const std::vector<std::vector<S>> chains = {{},
                                              {S::lz77},
                                              {S::lz77Vram},
                                              {S::runLength},
                                              {S::huff4},
                                              {S::huff8},
                                              {S::diff8},
                                              {S::diff16},
                                              {S::diff16, S::lz77},
                                              {S::diff8, S::runLength, S::huff4},
                                              {S::lz77, S::huff8},
                                              {S::lz77, S::lz77}};
  for (const Lz77Parse parse : {Lz77Parse::greedy, Lz77Parse::optimal}) {
    for (const bool vram : {false, true}) {
      for (const auto& chain : chains) {
        std::string name;
        for (const S stage : chain) name += std::string(packStageName(stage)) + ",";
        SCOPED_TRACE(name + (vram ? " vram" : ""));
        expectDecodesTo(runPackChain(in, chain, {parse, vram}), in);
      }
    }
  }
}

// Greedy parsing is the compatible tool's LZ77, -l 1 or, for video memory,
// -l 2; the vram flag changes an lz77 stage only where it runs first.
TEST(PackChain, GreedyParseAndVramMapToTheCompatibleSearch) {
  const Bytes in = tileData(3000, 2);
  // The encoder needs room for the worst case and returns the length it used, so the buffer is
  // sized by the bound and then cut.
  Bytes expected(lz77Bound(in.size()));
  expected.resize(encodeLz77(in, 1, expected));
  const PackResult plain = runPackChain(in, std::vector<S>{S::lz77}, {Lz77Parse::greedy, false});
  EXPECT_EQ(plain.bytes, expected);
  Bytes expectedVram(lz77Bound(in.size()));
  expectedVram.resize(encodeLz77(in, 2, expectedVram));
  const PackResult vram = runPackChain(in, std::vector<S>{S::lz77}, {Lz77Parse::greedy, true});
  EXPECT_EQ(vram.bytes, expectedVram);
  ASSERT_EQ(vram.stages.size(), 1u);
  EXPECT_EQ(vram.stages[0].stage, S::lz77Vram);

  // Here lz77 takes the diff8 block as its input, so it must stay plain lz77 although the vram
  // flag is set.
  const PackResult second =
      runPackChain(in, std::vector<S>{S::diff8, S::lz77}, {Lz77Parse::greedy, true});
  ASSERT_EQ(second.stages.size(), 2u);
  EXPECT_EQ(second.stages[1].stage, S::lz77);
}

TEST(PackChain, OptimalParseIsNoLargerThanGreedy) {
  const Bytes in = tileData(20000, 3);
  const std::vector<S> chain = {S::lz77};
  EXPECT_LE(runPackChain(in, chain, {Lz77Parse::optimal, false}).bytes.size(),
            runPackChain(in, chain, {Lz77Parse::greedy, false}).bytes.size());
}

TEST(PackChain, Refusals) {
  std::mt19937 engine(4);
  // The largest size a block header can state; `tooLarge` is one byte more. The content is noise
  // so that run-length coding cannot shrink it, which leaves the second stage of the last case
  // with an input over the limit.
  Bytes random(kMaxHeaderSize);
  for (uint8_t& b : random) b = static_cast<uint8_t>(engine());
  Bytes tooLarge(size_t{kMaxHeaderSize} + 1, 0);
  struct Case {
    const char* name;
    // A pointer, so that the table does not copy inputs of 16 MiB; the buffers must outlive it.
    const Bytes* in;
    std::vector<S> chain;
    const char* message;  ///< a part of the error; nullptr: must succeed
  };
  const Bytes odd(7, 1);
  // Limits apply to what reaches each stage, not to the original input. Seven bytes are refused by
  // diff16 directly but pass when diff8 runs first, since diff16 then sees the diff8 block, whose
  // length is even.
  const Case cases[] = {
      {"diff16 on odd length", &odd, {S::diff16}, "diff16 needs an even number of bytes"},
      {"odd length without diff16", &odd, {S::diff8, S::diff16}, nullptr},
      {"2^24 bytes into a stage", &tooLarge, {S::runLength}, "too large for a block"},
      {"2^24 bytes and no stage", &tooLarge, {}, nullptr},
      {"2^24 - 1 bytes into a stage", &random, {S::diff8}, nullptr},
      {"largest input, second stage too large",
       &random,
       {S::runLength, S::runLength},
       "rle: its input of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PackResult result = runPackChain(*c.in, c.chain, {});
    if (c.message == nullptr) {
      EXPECT_TRUE(result.ok) << result.reason;
    } else {
      EXPECT_FALSE(result.ok);
      EXPECT_NE(result.reason.find(c.message), std::string::npos) << result.reason;
    }
  }
}

// --- The automatic choice -------------------------------------------------------

std::string chainName(const std::vector<S>& chain) {
  std::string name = chain.empty() ? "none" : "";
  for (const S stage : chain) name += (name.empty() ? "" : ",") + std::string(packStageName(stage));
  return name;
}

TEST(PackChain, AutoTriesTheListedChainsInOrder) {
  std::vector<std::string> names;
  // An even length, so the diff16 chains are listed too. The order matters because it settles ties
  // between equal sizes.
  for (const auto& chain : autoPackChains(10)) names.push_back(chainName(chain));
  const std::vector<std::string> expected = {
      "none",   "lz77",        "rle",        "huff4",        "huff8",
      "diff8",  "diff8,lz77",  "diff8,rle",  "diff8,huff4",  "diff8,huff8",
      "diff16", "diff16,lz77", "diff16,rle", "diff16,huff4", "diff16,huff8"};
  EXPECT_EQ(names, expected);
  // Odd length: no diff16.
  EXPECT_EQ(autoPackChains(11).size(), 10u);
}

// The smallest block wins, the earlier chain on equal sizes, and what it
// returns decodes to the input.
TEST(PackChain, AutoKeepsTheSmallestBlockEarliestOnATie) {
  std::mt19937 engine(5);
  Bytes noise(3000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(engine());
  Bytes ramp(4000);
  // The product wraps at 256, and so does the difference: 255 is followed by 2, which is still a
  // step of 3.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 3);
  // "abab...": lz77 and huff8 both take 12 bytes, the least.
  const Bytes pairs = test::bytesOf("abababababababab");
  const Bytes inputs[] = {{}, Bytes(1, 9), tileData(6001, 6), noise, ramp, Bytes(5000, 0), pairs};
  for (const Bytes& in : inputs) {
    for (const bool vram : {false, true}) {
      SCOPED_TRACE("n = " + std::to_string(in.size()) + (vram ? ", vram" : ""));
      const AutoPackResult chosen = packSmallest(in, {Lz77Parse::optimal, vram});
      ASSERT_TRUE(chosen.result.ok) << chosen.result.reason;
      ASSERT_EQ(chosen.candidates.size(), autoPackChains(in.size()).size());
      // Recomputes the winner independently. Starting at candidate 0, the chain without stages, is
      // sound because that chain has no size limit to fail on. The strict comparison keeps the
      // earlier candidate when sizes are equal.
      size_t first = 0;
      for (size_t i = 0; i < chosen.candidates.size(); ++i) {
        const PackCandidate& c = chosen.candidates[i];
        EXPECT_EQ(c.chain, autoPackChains(in.size())[i]);
        if (c.ok && c.size < chosen.candidates[first].size) first = i;
      }
      EXPECT_EQ(chosen.chain, chosen.candidates[first].chain) << chainName(chosen.chain);
      EXPECT_EQ(chosen.result.bytes.size(), chosen.candidates[first].size);
      expectDecodesTo(chosen.result, in);
      // The chosen chain still lists lz77; the switch to the video memory variant shows in the
      // stage record alone.
      if (vram && !chosen.chain.empty() && chosen.chain[0] == S::lz77) {
        EXPECT_EQ(chosen.result.stages[0].stage, S::lz77Vram);
      }
    }
  }
  const AutoPackResult tie = packSmallest(pairs, {});
  // Positions 1 and 4 follow the listed order, and are checked before their sizes are compared.
  // For lz77 the size is 4 header bytes, 1 flag byte, 2 literals and one 2-byte reference of
  // length 14, 9 bytes in all, padded to 12.
  ASSERT_EQ(tie.candidates[1].chain, std::vector<S>{S::lz77});
  ASSERT_EQ(tie.candidates[4].chain, std::vector<S>{S::huff8});
  EXPECT_EQ(tie.candidates[1].size, tie.candidates[4].size);
  EXPECT_EQ(tie.chain, std::vector<S>{S::lz77});
  // Nothing gains on noise: no encoding, which comes first.
  EXPECT_TRUE(packSmallest(noise, {}).chain.empty());
  // A ramp of constant steps is one value after diff8: a run.
  const AutoPackResult rampChoice = packSmallest(ramp, {});
  ASSERT_FALSE(rampChoice.chain.empty());
  // Pins the first stage only; which encoder then packs the run best is left open.
  EXPECT_EQ(rampChoice.chain[0], S::diff8) << chainName(rampChoice.chain);
}

}  // namespace
}  // namespace tarn
