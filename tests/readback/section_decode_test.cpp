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
  // The encoder writes into a buffer that must already have room for the worst case, and returns
  // the length used. The argument is evaluated before resize runs, so the buffer is cut only after
  // encoding.
  Bytes out(runLengthBound(in.size()));
  out.resize(encodeRunLength(in, out));
  return out;
}

// With minDistance 1 a match may copy from the byte just before it; with 2 such matches are ruled
// out, as the lz77-vram stage requires.
Bytes lz77(const Bytes& in, uint32_t minDistance) {
  Bytes out(lz77Bound(in.size()));
  out.resize(encodeLz77(in, minDistance, out));
  return out;
}

// Runs of one byte: LZ77 with distance 1 allowed copies them from the byte before.
const Bytes kPlain = [] {
  Bytes bytes;
  // Twenty times 'a', then the twenty different values 20 to 39. The run gives both encoders
  // something to shorten, and the total of 40 is already a multiple of 4, which the buffer size
  // cases rely on.
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<uint8_t>(i < 20 ? 'a' : i));
  return bytes;
}();

// Builds a header that agrees with the stored bytes and with kPlain. The loader's optional sizes
// stay unset, and a case that wants them checked sets them in its edit.
HeaderSection sectionOf(const Bytes& stored, std::vector<std::string> chain, uint8_t format) {
  HeaderSection section;
  section.key = "DATA";
  // Refusals begin with this prefix, and the loader's macro names are built from it, as in
  // T_DATA_STAGES.
  section.macroPrefix = "T_DATA";
  section.size = stored.size();
  section.decodedSize = kPlain.size();
  section.format = format;
  section.chain = std::move(chain);
  return section;
}

// One section, and what decoding it must give.
struct DecodeCase {
  const char* name;
  // A function, so the encoders run inside the test and not while the table is being initialised.
  std::function<Bytes()> stored;
  // In the order of encoding, innermost stage first. Decoding therefore starts from the back.
  std::vector<std::string> chain;
  // The type of the outermost block: 0x10 for LZ77, 0x30 for run length, 0 when nothing is
  // encoded.
  uint8_t format;
  std::function<void(HeaderSection&, Bytes&)> edit;  ///< breaks the case; may be empty
  std::string reason;                                ///< "" when it decodes to kPlain
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

// Messages count blocks from the outside in, against the order of the chain: for lz77 then rle,
// the rle block is 1 of 2 and the lz77 block 2 of 2. Only the block decoded last writes to the
// section's memory, so with vram a distance of 1 is refused in the inner LZ77 block and accepted
// in the outer one. Some reasons stop early, where the rest depends on the encoded size or is left
// open.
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
       // Four bytes make a whole extra word, more than rounding up to a multiple of 4 could add.
       stored.insert(stored.end(), 4, 0);
       // The header's size follows the longer data, so the refusal comes from the block itself and
       // not from the comparison of stored sizes.
       s.size = stored.size();
     },
     "T_DATA: block 1 of 1 (rle): "},
    {"LongerChainThanWritten",
     [] { return kPlain; },
     std::vector<std::string>(17, "rle"),
     0x30,
     {},
     "T_DATA: a chain of 17 stages, more than 16"},
    // The loader's macros, where the header has them.
    {"LoaderSizesAsWritten",
     [] { return lz77(runLength(kPlain), 1); },
     {"rle", "lz77"},
     0x10,
     [](HeaderSection& s, Bytes&) {
       s.bufferSize = 40;
       s.stageCount = 2;
       // The scratch buffer holds the run-length block that lies between the two stages, rounded
       // up to a multiple of 4; a block of 27 bytes would need 28.
       s.scratchSize = (runLength(kPlain).size() + 3) / 4 * 4;
     },
     ""},
    {"BufferSize",
     [] { return runLength(kPlain); },
     {"rle"},
     0x30,
     [](HeaderSection& s, Bytes&) {
       // The data still decodes to 40 bytes, so DECODED_SIZE is wrong as well. The expected
       // message shows that the buffer size is refused ahead of that mismatch.
       s.decodedSize = 39;
       s.bufferSize = 39;
     },
     "T_DATA: the header's T_DATA_BUFFER_SIZE is 39 but DECODED_SIZE 39 rounds up to 40"},
    {"Stages",
     [] { return runLength(kPlain); },
     {"rle"},
     0x30,
     [](HeaderSection& s, Bytes&) { s.stageCount = 0; },
     "T_DATA: the header's T_DATA_STAGES is 0 but its chain has 1 stages"},
    {"ScratchSizeOfOneStage",
     [] { return runLength(kPlain); },
     {"rle"},
     0x30,
     [](HeaderSection& s, Bytes&) { s.scratchSize = 40; },
     "T_DATA: the header's T_DATA_SCRATCH_SIZE is 40 but the largest block between two stages "
     "needs 0"},
    {"ScratchSizeOfTwoStages",
     [] { return lz77(runLength(kPlain), 1); },
     {"rle", "lz77"},
     0x10,
     [](HeaderSection& s, Bytes&) { s.scratchSize = 40; },
     "T_DATA: the header's T_DATA_SCRATCH_SIZE is 40 but the largest block between two stages "
     "needs "},
    // Where the section goes decides what its innermost LZ77 block may hold.
    {"PlainLz77IntoVideoMemory",
     [] { return lz77(kPlain, 1); },
     {"lz77"},
     0x10,
     [](HeaderSection& s, Bytes&) { s.memory = "vram"; },
     "T_DATA: block 1 of 1 (lz77), decoded last into video memory: a back-reference of distance "
     "1"},
    {"PlainLz77IntoWorkMemory",
     [] { return lz77(kPlain, 1); },
     {"lz77"},
     0x10,
     [](HeaderSection& s, Bytes&) { s.memory = "wram"; },
     ""},
    {"OuterLz77OfAVideoMemorySection",
     [] { return lz77(runLength(kPlain), 1); },
     {"rle", "lz77"},
     0x10,
     [](HeaderSection& s, Bytes&) { s.memory = "vram"; },
     ""},
    {"InnerLz77OfAVideoMemorySection",
     [] { return runLength(lz77(kPlain, 1)); },
     {"lz77", "rle"},
     0x30,
     [](HeaderSection& s, Bytes&) { s.memory = "vram"; },
     "T_DATA: block 2 of 2 (lz77), decoded last into video memory: a back-reference"},
};

// The parameterised tests register as Cases/sectionDecode, so the plain tests below can use the
// same suite name without mixing fixtures.
class sectionDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(sectionDecode, DecodesOrRefuses) {
  const DecodeCase& c = GetParam();
  // A copy of the case's own, since the edit may lengthen it.
  Bytes stored = c.stored();
  HeaderSection section = sectionOf(stored, c.chain, c.format);
  std::string reason = c.reason;
  // Kept from before the edit, to notice a case that changes only the header's stored size.
  const uint64_t size = section.size;
  // Calling an empty std::function throws, and many cases have no edit.
  if (c.edit) {
    c.edit(section, stored);
    // A size the header states for bytes not stored names both.
    if (reason.empty() && section.size != size) {
      // The table cannot spell this message out, because the encoded length is known only at run
      // time. StoredSize leaves its reason empty and gets it here, so an empty reason in the table
      // does not by itself promise success.
      reason = "T_DATA: " + std::to_string(stored.size()) + " bytes stored, the header says " +
               std::to_string(section.size);
    }
  }
  DecodeBudget budget;
  const SectionDecodeResult result = decodeSection(section, stored, budget);
  if (reason.empty()) {
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(test::toHex(result.data), test::toHex(kPlain));
    EXPECT_EQ(result.chain.size(), c.chain.size());
  } else {
    EXPECT_FALSE(result.ok);
    // Only the start is compared. An empty reason would match anything, but it has already taken
    // the other branch.
    EXPECT_TRUE(result.reason.starts_with(reason)) << result.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, sectionDecode, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(sectionDecode, EmptySectionOfTheCForm) {
  // C has no empty array: the C form stores an empty section as one zero byte.
  HeaderSection section = sectionOf({}, {}, 0);
  // sectionOf fills in the 40 bytes of kPlain, which would be wrong for an empty section. The
  // stored size stays 0 although one byte is passed, and this difference must be accepted.
  section.decodedSize = 0;
  const Bytes one = {0};
  DecodeBudget budget;
  const SectionDecodeResult result = decodeSection(section, one, budget);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_TRUE(result.data.empty());
}

TEST(sectionDecode, SmallestDistance) {
  EXPECT_EQ(lz77SmallestDistance(lz77(kPlain, 1)), 1u);
  // A lower bound is enough, as the encoder may choose any longer distance.
  EXPECT_GE(lz77SmallestDistance(lz77(kPlain, 2)), 2u);
  const Bytes distinct = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight different bytes offer nothing to copy, and 0 stands for a block without back-references.
  EXPECT_EQ(lz77SmallestDistance(lz77(distinct, 1)), 0u);
}

// One budget pays for every section of a run: what one section spent is
// gone for the next.
TEST(sectionDecode, OneBudgetForTheRun) {
  const Bytes stored = runLength(kPlain);
  const HeaderSection section = sectionOf(stored, {"rle"}, 0x30);
  // Room for exactly two sections of 40 bytes. The budget is one object shared by the three calls:
  // the first leaves 40, the second 0, and the third is refused although its input is the same.
  DecodeBudget budget(kPlain.size() * 2);
  EXPECT_TRUE(decodeSection(section, stored, budget).ok);
  EXPECT_TRUE(decodeSection(section, stored, budget).ok);
  const SectionDecodeResult third = decodeSection(section, stored, budget);
  EXPECT_FALSE(third.ok);
  // The message gives the budget the run started with, not what was left of it, and 80 bytes come
  // to 0 whole MiB.
  EXPECT_EQ(third.reason,
            "T_DATA: block 1 of 1 (rle): decoding needs more than the budget of 80 bytes (0 MiB)");
}

}  // namespace
}  // namespace tarn
