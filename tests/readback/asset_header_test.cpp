// Reading the asset header's macros back.

#include "readback/asset_header.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

std::string section(const std::string& prefix, const std::string& size, const std::string& decoded,
                    const std::string& format, const std::string& chain) {
  return "#define " + prefix + "_SIZE " + size + "\n#define " + prefix + "_DECODED_SIZE " +
         decoded + "\n#define " + prefix + "_FORMAT " + format + "\n#define " + prefix + "_CHAIN " +
         chain + "\n";
}

// The text mixes section macros with an include guard, plain counts, a string, a macro with a
// parameter and a declaration, to show that each lands in its own place or is passed over.
TEST(assetHeader, ReadsSectionsCountsAndTexts) {
  const std::string text =
      "/* x */\n#ifndef G_H\n#define G_H\n#define G_WIDTH 16\n"
      "#  define G_HEIGHT (0x10u)\n#define G_MAP_LAYOUT \"flat\"\n"
      "#define G_F(x) x\n" +
      section("G_TILES", "112", "128", "0x10", "\"diff8, lz77\"") +
      "extern const uint8_t g_tiles[G_TILES_SIZE];\n" +
      section("G_LEVEL1_MAP", "8", "8", "0", "\"\"");
  const AssetHeaderResult result = parseAssetHeader(text);
  ASSERT_TRUE(result.ok) << result.reason;
  const AssetHeader& header = result.header;
  // G comes from G_TILES; G_LEVEL1_MAP then gets the key LEVEL1_MAP, the rest of its name after
  // that prefix.
  EXPECT_EQ(header.prefix, "G");
  // Set by the extern line; the next test has none and expects false.
  EXPECT_TRUE(header.declaresSymbols);
  ASSERT_EQ(header.sections.size(), 2u);
  // In the order the header lists them.
  EXPECT_EQ(header.sections[0].key, "TILES");
  EXPECT_EQ(header.sections[0].macroPrefix, "G_TILES");
  EXPECT_EQ(header.sections[0].size, 112u);
  EXPECT_EQ(header.sections[0].decodedSize, 128u);
  EXPECT_EQ(header.sections[0].format, 0x10);
  // The chain is split at the commas and the blank after a comma is dropped. An empty string gives
  // no stages at all, not one empty name.
  EXPECT_EQ(header.sections[0].chain, (std::vector<std::string>{"diff8", "lz77"}));
  EXPECT_EQ(header.sections[1].key, "LEVEL1_MAP");
  EXPECT_TRUE(header.sections[1].chain.empty());
  EXPECT_EQ(header.count("WIDTH"), 16);
  // Written as (0x10u) after "#  define": blanks behind the hash, parentheses and the suffix do
  // not stop it from reading as 16.
  EXPECT_EQ(header.count("HEIGHT"), 16);
  EXPECT_EQ(header.text("MAP_LAYOUT"), "flat");
  // G_F takes a parameter, so it is no count, and asking for it gives an empty optional.
  EXPECT_FALSE(header.count("F").has_value());
  EXPECT_NE(header.section("TILES"), nullptr);
  // A section that is absent gives a null pointer, so callers must test it before use.
  EXPECT_EQ(header.section("PALETTE"), nullptr);
}

// The longer name is listed first, so taking the prefix from the first section found would give
// W_TOWN.
TEST(assetHeader, ShortestPrefixBeforeAMap) {
  // NAME_MAP is shorter than NAME_STEM_MAP: the prefix is NAME.
  const AssetHeaderResult result = parseAssetHeader(section("W_TOWN_MAP", "2", "2", "0", "\"\"") +
                                                    section("W_MAP", "2", "2", "0", "\"\""));
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.header.prefix, "W");
  EXPECT_FALSE(result.header.declaresSymbols);
}

// A header text that must be refused and the exact reason for it.
struct HeaderFault {
  const char* name;
  std::string text;
  std::string reason;
};

void PrintTo(const HeaderFault& c, std::ostream* os) {
  *os << c.name;
}

// Most rows are a full X_DATA section with one value spoiled, so the reason can only point at that
// value. The limits are tried one step past the end: 0x100 for a byte, and 4294967297, which is
// 2^32 + 1.
const HeaderFault kFaults[] = {
    {"NoSections", "#define X_WIDTH 8\n",
     "no section macros (NAME_S_SIZE, ..._CHAIN): not a header of tarn gfx or pack"},
    {"NoKnownSection", section("X_SOUND", "1", "1", "0", "\"\""),
     "no section named TILES, PALETTE, BITMAP, MAP or DATA"},
    {"MissingMacro", "#define X_DATA_SIZE 1\n#define X_DATA_FORMAT 0\n#define X_DATA_CHAIN \"\"\n",
     "no X_DATA_DECODED_SIZE"},
    {"NegativeSize", section("X_DATA", "-1", "1", "0", "\"\""),
     "line 1: X_DATA_SIZE is no size: -1"},
    {"SizeNoNumber", section("X_DATA", "1", "N", "0", "\"\""),
     "line 2: X_DATA_DECODED_SIZE is no size: N"},
    {"FormatPastAByte", section("X_DATA", "1", "1", "0x100", "\"\""),
     "X_DATA_FORMAT is no type byte"},
    {"ChainNoString", section("X_DATA", "1", "1", "0", "lz77"),
     "line 4: X_DATA_CHAIN is no string of stage names: lz77"},
    {"ChainWithEscape", section("X_DATA", "1", "1", "0", "\"a\\\"\""),
     "line 4: X_DATA_CHAIN is no string of stage names: \"a\\\"\""},
    // No number past 2^32, and no sign that would negate the smallest int64.
    {"SizeOfInt64Min", section("X_DATA", "--9223372036854775808", "1", "0", "\"\""),
     "line 1: X_DATA_SIZE is no size: --9223372036854775808"},
    {"SizeOneMinusInt64Min", section("X_DATA", "-9223372036854775808", "1", "0", "\"\""),
     "line 1: X_DATA_SIZE is no size: -9223372036854775808"},
    {"SizePast2To32", section("X_DATA", "1", "4294967297", "0", "\"\""),
     "line 2: X_DATA_DECODED_SIZE is no size: 4294967297"},
    {"HexSizePastUint64", section("X_DATA", "0x10000000000000000", "1", "0", "\"\""),
     "line 1: X_DATA_SIZE is no size: 0x10000000000000000"},
    {"BufferSizeNoNumber",
     section("X_DATA", "1", "1", "0", "\"\"") + "#define X_DATA_BUFFER_SIZE four\n",
     "line 5: X_DATA_BUFFER_SIZE is no size: four"},
    {"MemoryNeitherKind",
     section("X_DATA", "1", "1", "0", "\"\"") + "#define X_DATA_MEMORY \"rom\"\n",
     "line 5: X_DATA_MEMORY is neither \"vram\" nor \"wram\": \"rom\""},
};

// 2^32 itself is the largest number a header may state; the loader's macros
// are read where present and absent from older headers.
TEST(assetHeader, NumbersUpTo2To32AndTheLoaderMacros) {
  const AssetHeaderResult result = parseAssetHeader(
      section("X_DATA", "4294967296", "0x100000000", "0", "\"\"") +
      "#define X_DATA_BUFFER_SIZE 8\n#define X_DATA_STAGES 0\n#define X_DATA_SCRATCH_SIZE 0\n"
      "#define X_DATA_MEMORY \"vram\"\n" +
      section("X_MAP", "1", "1", "0", "\"\""));
  ASSERT_TRUE(result.ok) << result.reason;
  // Refers into result, which has to stay alive as long as data is used.
  const HeaderSection& data = result.header.sections[0];
  // Given once in decimal and once in hex; the value needs 33 bits, so a 32-bit field would lose
  // it.
  EXPECT_EQ(data.size, uint64_t{1} << 32);
  EXPECT_EQ(data.decodedSize, uint64_t{1} << 32);
  EXPECT_EQ(data.bufferSize, 8u);
  EXPECT_EQ(data.stageCount, 0u);
  EXPECT_EQ(data.scratchSize, 0u);
  EXPECT_EQ(data.memory, "vram");
  const HeaderSection& map = result.header.sections[1];
  // X_MAP names none of these macros, and the ones given for X_DATA in the same header must not
  // spill over to it.
  EXPECT_FALSE(map.bufferSize || map.stageCount || map.scratchSize || map.memory);
}

class assetHeaderFaults : public testing::TestWithParam<HeaderFault> {};

TEST_P(assetHeaderFaults, Refused) {
  // Texts are parsed as they stand, without help from a valid header.
  const AssetHeaderResult result = parseAssetHeader(GetParam().text);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, assetHeaderFaults, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
