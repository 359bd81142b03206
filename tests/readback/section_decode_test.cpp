// Peeling and checking a section's chain of stages.

#include "readback/section_decode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "encode/lz77.h"
#include "encode/run_length.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes runLength(const Bytes& in) {
  Bytes out(runLengthBound(in.size()));
  out.resize(encodeRunLength(in, out));
  return out;
}

Bytes lz77(const Bytes& in, uint32_t minDistance) {
  Bytes out(lz77Bound(in.size()));
  out.resize(encodeLz77(in, minDistance, out));
  return out;
}

// Runs of one byte: LZ77 with distance 1 allowed copies them from the byte before.
const Bytes kPlain = [] {
  Bytes bytes;
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<uint8_t>(i < 20 ? 'a' : i));
  return bytes;
}();

HeaderSection sectionOf(const Bytes& stored, std::vector<std::string> chain, uint8_t format) {
  HeaderSection section;
  section.key = "DATA";
  section.macroPrefix = "T_DATA";
  section.size = stored.size();
  section.decodedSize = kPlain.size();
  section.format = format;
  section.chain = std::move(chain);
  return section;
}

struct DecodeCase {
  const char* name;
  std::function<Bytes()> stored;
  std::vector<std::string> chain;
  uint8_t format;
  std::function<void(HeaderSection&, Bytes&)> edit;  ///< breaks the case; may be empty
  std::string reason;                                ///< "" when it decodes to kPlain
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

const DecodeCase kCases[] = {
    {"Plain", [] { return kPlain; }, {}, 0, {}, ""},
    {"RunLength", [] { return runLength(kPlain); }, {"rle"}, 0x30, {}, ""},
    {"TwoStagesOutermostLast",
     [] { return lz77(runLength(kPlain), 1); },
     {"rle", "lz77"},
     0x10,
     {},
     ""},
    {"VramWithoutDistanceOne", [] { return lz77(kPlain, 2); }, {"lz77-vram"}, 0x10, {}, ""},
    {"VramWithDistanceOne",
     [] { return lz77(kPlain, 1); },
     {"lz77-vram"},
     0x10,
     {},
     "T_DATA: block 1 of 1 (lz77-vram): a back-reference of distance 1, which video memory "
     "breaks"},
    {"StoredSize",
     [] { return runLength(kPlain); },
     {"rle"},
     0x30,
     [](HeaderSection& s, Bytes&) { s.size += 4; },
     ""},
    {"Format",
     [] { return runLength(kPlain); },
     {"rle"},
     0x10,
     {},
     "T_DATA: the header's FORMAT is 0x10 but the outermost block is of type 0x30"},
    {"UnknownStage",
     [] { return runLength(kPlain); },
     {"lz99"},
     0x30,
     {},
     "T_DATA: block 1 of 1 (lz99): no stage of that name"},
    {"TypeOfAnotherStage",
     [] { return runLength(kPlain); },
     {"lz77"},
     0x30,
     {},
     "T_DATA: block 1 of 1 (lz77): type 0x30 is no block of this stage"},
    {"DecodedSize",
     [] { return runLength(kPlain); },
     {"rle"},
     0x30,
     [](HeaderSection& s, Bytes&) { --s.decodedSize; },
     "T_DATA: decodes to 40 bytes, the header's DECODED_SIZE says 39"},
    {"BytesAfterThePadding",
     [] { return runLength(kPlain); },
     {"rle"},
     0x30,
     [](HeaderSection& s, Bytes& stored) {
       stored.insert(stored.end(), 4, 0);
       s.size = stored.size();
     },
     "T_DATA: block 1 of 1 (rle): "},
};

class sectionDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(sectionDecode, DecodesOrRefuses) {
  const DecodeCase& c = GetParam();
  Bytes stored = c.stored();
  HeaderSection section = sectionOf(stored, c.chain, c.format);
  std::string reason = c.reason;
  if (c.edit) {
    c.edit(section, stored);
    // A size the header states for bytes not stored names both.
    if (reason.empty()) {
      reason = "T_DATA: " + std::to_string(stored.size()) + " bytes stored, the header says " +
               std::to_string(section.size);
    }
  }
  const SectionDecodeResult result = decodeSection(section, stored);
  if (reason.empty()) {
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(test::toHex(result.data), test::toHex(kPlain));
    EXPECT_EQ(result.chain.size(), c.chain.size());
  } else {
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.reason.starts_with(reason)) << result.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, sectionDecode, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(sectionDecode, EmptySectionOfTheCForm) {
  // C has no empty array: the C form stores an empty section as one zero byte.
  HeaderSection section = sectionOf({}, {}, 0);
  section.decodedSize = 0;
  const Bytes one = {0};
  const SectionDecodeResult result = decodeSection(section, one);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_TRUE(result.data.empty());
}

TEST(sectionDecode, SmallestDistance) {
  EXPECT_EQ(lz77SmallestDistance(lz77(kPlain, 1)), 1u);
  EXPECT_GE(lz77SmallestDistance(lz77(kPlain, 2)), 2u);
  const Bytes distinct = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(lz77SmallestDistance(lz77(distinct, 1)), 0u);
}

TEST(sectionDecode, StageTypes) {
  EXPECT_FALSE(stageTypes("lz77").empty());
  EXPECT_FALSE(stageTypes("huff8").empty());
  EXPECT_TRUE(stageTypes("lz99").empty());
}

}  // namespace
}  // namespace tarn
