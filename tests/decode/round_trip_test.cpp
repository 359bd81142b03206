// Every encoder's output decoded again by the block decoders: each data
// generator is run through each stage chain, the result peeled stage by stage,
// and the producer's data must come back.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "decode/block.h"
#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/lz77.h"
#include "encode/run_length.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;

enum class Stage { runLength, lz77, lz77Near2, lz77Literals, huffman4, huffman8, diff8, diff16 };

struct StageDef {
  Stage stage;
  const char* name;
  uint8_t type;
};

constexpr StageDef kStages[] = {
    {Stage::runLength, "r", 0x30},  {Stage::lz77, "l1", 0x10},
    {Stage::lz77Near2, "l2", 0x10}, {Stage::lz77Literals, "l5000", 0x10},
    {Stage::huffman4, "h4", 0x24},  {Stage::huffman8, "h8", 0x28},
    {Stage::diff8, "d8", 0x81},     {Stage::diff16, "d16", 0x82},
};

const StageDef& stageDef(Stage stage) {
  for (const StageDef& s : kStages) {
    if (s.stage == stage) return s;
  }
  return kStages[0];
}

// Runs one stage over `in`; false when the Huffman encoder cannot build its table.
bool encodeStage(Stage stage, const Bytes& in, Bytes& out) {
  switch (stage) {
    case Stage::runLength:
      out.resize(runLengthBound(in.size()));
      out.resize(encodeRunLength(in, out));
      return true;
    case Stage::lz77:
    case Stage::lz77Near2:
    case Stage::lz77Literals: {
      const uint32_t minDistance = stage == Stage::lz77 ? 1 : stage == Stage::lz77Near2 ? 2 : 5000;
      out.resize(lz77Bound(in.size()));
      out.resize(encodeLz77(in, minDistance, out));
      return true;
    }
    case Stage::huffman4:
    case Stage::huffman8: {
      out.resize(huffmanBound(in.size()));
      const HuffmanResult result = encodeHuffman(in, stage == Stage::huffman4 ? 4 : 8, out);
      if (!result.ok) return false;
      out.resize(result.length);
      return true;
    }
    case Stage::diff8:
    case Stage::diff16:
      out.resize(diffFilterBound(in.size()));
      out.resize(encodeDiff(in, stage == Stage::diff8 ? 8 : 16, out));
      return true;
  }
  return false;
}

// What decoding gives back for a stage's input: the input itself, except that
// 16-bit filtering drops an odd last byte of three or more bytes, which then
// decodes as 0 (a single byte survives in the first unit).
Bytes expectedBack(Stage stage, Bytes in) {
  if (stage == Stage::diff16 && in.size() % 2 == 1 && in.size() >= 3) in.back() = 0;
  return in;
}

struct Generator {
  std::string name;
  std::function<Bytes()> make;
};

Bytes runs(size_t n, uint32_t seed) {
  std::mt19937 engine(seed);
  Bytes bytes;
  while (bytes.size() < n) {
    const size_t length = 1 + engine() % (engine() % 4 == 0 ? 300 : 6);
    bytes.insert(bytes.end(), std::min(length, n - bytes.size()),
                 static_cast<uint8_t>(engine() % 4 == 0 ? engine() : engine() % 3));
  }
  return bytes;
}

Bytes periodic(size_t n, size_t period) {
  const Bytes pattern = test::randomBytes(period, static_cast<uint32_t>(period));
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = pattern[i % period];
  return bytes;
}

Bytes allByteValues(size_t copies) {
  Bytes bytes;
  for (size_t c = 0; c < copies; ++c) {
    for (int v = 0; v < 256; ++v) bytes.push_back(static_cast<uint8_t>(v));
  }
  return bytes;
}

// Halfwords that rise slowly, with some wrap-around: good food for 16-bit filtering.
Bytes ramp16(size_t halfwords) {
  Bytes bytes;
  uint16_t value = 0xFF00;
  for (size_t i = 0; i < halfwords; ++i) {
    value = static_cast<uint16_t>(value + 37 + i % 5);
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
  return bytes;
}

// A random block repeated at distances around the LZ77 window of 4096 bytes.
Bytes farRepeats() {
  Bytes piece = test::randomBytes(4090, 7);
  Bytes bytes = piece;
  bytes.insert(bytes.end(), piece.begin(), piece.end());
  bytes.insert(bytes.end(), piece.begin() + 3, piece.begin() + 40);
  return bytes;
}

// Skewed symbol counts whose 8-bit Huffman codes grow long.
Bytes skewed(size_t n, uint32_t seed) {
  std::mt19937 engine(seed);
  std::geometric_distribution<int> draw(0.35);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(std::min(draw(engine), 255));
  return bytes;
}

std::vector<Generator> generators() {
  std::vector<Generator> list = {
      {"empty", [] { return Bytes{}; }},
      {"random 100", [] { return test::randomBytes(100, 1); }},
      {"random 1000", [] { return test::randomBytes(1000, 2); }},
      {"random 4099", [] { return test::randomBytes(4099, 3); }},
      {"runs 3000", [] { return runs(3000, 4); }},
      {"one value 1000", [] { return Bytes(1000, 0xAA); }},
      {"zeros 133", [] { return Bytes(133, 0); }},
      {"period 3", [] { return periodic(777, 3); }},
      {"period 17", [] { return periodic(2001, 17); }},
      {"period 4096", [] { return periodic(9000, 4096); }},
      {"period 4097", [] { return periodic(9000, 4097); }},
      {"all byte values", [] { return allByteValues(1); }},
      {"all byte values x3", [] { return allByteValues(3); }},
      {"ramp16", [] { return ramp16(700); }},
      {"ramp16 odd",
       [] {
         Bytes b = ramp16(300);
         b.push_back(0x5A);
         return b;
       }},
      {"far repeats", farRepeats},
      {"skewed 5000", [] { return skewed(5000, 5); }},
      {"text",
       [] {
         return test::bytesOf("the quick brown fox jumps over the lazy dog; the lazy dog sleeps.");
       }},
  };
  for (size_t n = 1; n <= 9; ++n) {
    list.push_back({"random " + std::to_string(n),
                    [n] { return test::randomBytes(n, 100 + static_cast<uint32_t>(n)); }});
    list.push_back({"equal " + std::to_string(n), [n] { return Bytes(n, 0x41); }});
  }
  return list;
}

using Chain = std::vector<Stage>;

std::string chainName(const Chain& chain) {
  std::string name;
  for (Stage stage : chain) name += std::string(name.empty() ? "" : " ") + stageDef(stage).name;
  return name;
}

const std::vector<Chain>& chains() {
  static const std::vector<Chain> list = {
      {Stage::runLength},
      {Stage::lz77},
      {Stage::lz77Near2},
      {Stage::lz77Literals},
      {Stage::huffman4},
      {Stage::huffman8},
      {Stage::diff8},
      {Stage::diff16},
      {Stage::runLength, Stage::lz77, Stage::huffman8, Stage::diff16, Stage::huffman4},
      {Stage::diff16, Stage::lz77, Stage::huffman8},
      {Stage::diff8, Stage::runLength, Stage::lz77Near2},
      {Stage::huffman8, Stage::lz77},
      {Stage::huffman4, Stage::huffman8},
      {Stage::runLength, Stage::runLength},
      {Stage::lz77, Stage::lz77},
      {Stage::huffman8, Stage::huffman8},
  };
  return list;
}

TEST(RoundTrip, EveryGeneratorThroughEveryChain) {
  const std::vector<Generator> data = generators();
  for (const Chain& chain : chains()) {
    size_t checked = 0;
    for (const Generator& generator : data) {
      SCOPED_TRACE(generator.name + " through " + chainName(chain));
      const Bytes producerData = generator.make();
      // inputs[k] is the input of chain[k]; inputs[k + 1] its output.
      std::vector<Bytes> inputs = {producerData};
      bool encoded = true;
      for (Stage stage : chain) {
        Bytes out;
        if (!encodeStage(stage, inputs.back(), out)) {
          // Only 8-bit symbols can make a TreeTable offset overflow.
          EXPECT_EQ(stageDef(stage).name, std::string("h8"));
          encoded = false;
          break;
        }
        inputs.push_back(std::move(out));
      }
      if (!encoded) continue;
      const PeelResult peel = peelBlocks(inputs.back(), chain.size());
      ASSERT_TRUE(peel.ok) << peel.error;
      ASSERT_EQ(peel.chain.size(), chain.size())
          << decodeBlock(inputs[chain.size() - peel.chain.size()]).error;
      for (size_t k = 0; k < chain.size(); ++k) {
        const size_t stageIndex = chain.size() - 1 - k;  // peeling starts at the last stage
        const BlockInfo& info = peel.chain[k];
        EXPECT_EQ(info.type, stageDef(chain[stageIndex]).type) << "block " << k;
        EXPECT_EQ(info.statedSize, inputs[stageIndex].size()) << "block " << k;
        EXPECT_EQ(info.encodedSize, inputs[stageIndex + 1].size()) << "block " << k;
      }
      const Bytes expected = expectedBack(chain.front(), producerData);
      ASSERT_EQ(peel.data.size(), expected.size());
      const auto firstDifference =
          std::mismatch(peel.data.begin(), peel.data.end(), expected.begin());
      EXPECT_TRUE(firstDifference.first == peel.data.end())
          << "first difference at byte " << (firstDifference.first - peel.data.begin());
      ++checked;
    }
    // Skipped TreeTable failures must not hollow out a chain's coverage.
    EXPECT_GE(checked, data.size() / 2) << chainName(chain);
  }
}

// Each decoder on its own stage's output, also with random sizes, so that the
// stage's own decoder (not only the dispatcher) is exercised on odd lengths.
TEST(RoundTrip, SingleStagesOnRandomSizes) {
  std::mt19937 engine(99);
  for (int round = 0; round < 300; ++round) {
    const size_t n = engine() % 600;
    const Bytes data = round % 2 == 0 ? test::randomBytes(n, engine()) : runs(n, engine());
    for (const StageDef& s : kStages) {
      SCOPED_TRACE(std::string(s.name) + " on " + std::to_string(n) + " bytes, round " +
                   std::to_string(round));
      Bytes block;
      if (!encodeStage(s.stage, data, block)) continue;
      const DecodeResult result = decodeBlock(block);
      ASSERT_TRUE(result.ok) << result.error;
      EXPECT_EQ(result.consumed, block.size());
      EXPECT_TRUE(result.data == expectedBack(s.stage, data));
    }
  }
}

}  // namespace
}  // namespace tarn
