// The output names, both ways: derived from the command line, and read back
// from the array name by TarnUnpack. One table drives both directions, so a
// suffix that one side writes and the other does not read shows at once.

#include "frontend/output_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace tarn {
namespace {

struct NameCase {
  const char* input;
  const char* output;  // -O word, or nullptr
  bool shortSymbol;
  std::optional<ImageLayout> kind;  // Bmp2Tarn's kind of data
  bool rawHeader;                   // Bmp2Tarn's "_Head"
  const char* stages;               // in the order they run
  const char* extension;
  // What the derivation gives; symbol nullptr when it refuses.
  const char* symbol;
  const char* outputPath;
  const char* base;
};

constexpr std::optional<ImageLayout> kNone;

const NameCase kCases[] = {
    {"data/map.bin", nullptr, false, kNone, false, "", ".c", "data/map", "data/map.c", "data/map"},
    {"data/map.bin", nullptr, true, kNone, false, "", ".c", "map", "data/map.c", "map"},
    {"data/map.bin", nullptr, false, kNone, false, "lh", ".bin", "data/map_LZ_Huff",
     "data/map_LZ_Huff.bin", "data/map"},
    {"data/map.bin", "out/x.inc", false, kNone, false, "r", ".c", "out/x_RL", "out/x.inc", "out/x"},
    {"data\\map.bin", "out\\x.inc", true, kNone, false, "r", ".c", "x_RL", "out\\x.inc", "x"},
    {"a\\b/c.bin", nullptr, true, kNone, false, "", ".c", "c", "a\\b/c.c", "c"},
    {"a/b\\c.bin", nullptr, true, kNone, false, "", ".c", "c", "a/b\\c.c", "c"},
    {"gfx/title.bmp", nullptr, true, ImageLayout::characters, false, "l", ".c", "title_Char_LZ",
     "gfx/title_LZ.c", "title"},
    {"t.bmp", nullptr, false, ImageLayout::indexBitmap, true, "dr", ".bin",
     "t_IndexBitmap_Head_Diff_RL", "t_Diff_RL.bin", "t"},
    {"t.bmp", nullptr, false, ImageLayout::rawBitmap, false, "hh", ".c", "t_RawBitmap_Huff_Huff",
     "t_Huff_Huff.c", "t"},
    {"a.b.c", nullptr, false, kNone, false, "", ".c", "a.b", "a.b.c", "a.b"},
    {"pal/x_Palette.bmp", nullptr, true, ImageLayout::characters, false, "", ".c", "x_Palette_Char",
     "pal/x_Palette.c", "x_Palette"},
    {"u/level.c", nullptr, false, kNone, false, "", "_Unpack.bin", "u/level", "u/level_Unpack.bin",
     "u/level"},
    // A last '.' in a directory name: no output name without -O ...
    {"./data/map", nullptr, false, kNone, false, "", ".c", nullptr, nullptr, nullptr},
    {"dir.v2/file", nullptr, false, kNone, false, "r", ".c", nullptr, nullptr, nullptr},
    {"..\\maps\\level1", nullptr, false, kNone, false, "", ".bin", nullptr, nullptr, nullptr},
    // ... while -O names it as before, the symbol cut at the -O word's last '.'.
    {"dir.v2/file", "out.c", false, kNone, false, "", ".c", "out", "out.c", "out"},
    {"x.bin", "dir.v2/out", false, kNone, false, "", ".c", "dir", "dir.v2/out", "dir"},
};

NameRequest requestOf(const NameCase& c) {
  NameRequest request;
  request.inputPath = c.input;
  request.outputNameGiven = c.output != nullptr;
  request.outputArgument = c.output ? c.output : "";
  request.shortSymbol = c.shortSymbol;
  request.imageKind = c.kind;
  request.rawHeaderSuffix = c.rawHeader;
  request.stages = c.stages;
  request.extension = c.extension;
  return request;
}

TEST(OutputNames, DerivedFromTheCommandLine) {
  for (const NameCase& c : kCases) {
    const NamesResult result = deriveOutputNames(requestOf(c));
    ASSERT_EQ(result.ok, c.symbol != nullptr) << c.input;
    EXPECT_EQ(result.names.inputPath, c.input);
    if (!result.ok) continue;
    EXPECT_EQ(result.names.symbolName, c.symbol) << c.input;
    EXPECT_EQ(result.names.outputPath, c.outputPath) << c.input;
    EXPECT_EQ(result.names.baseSymbol, c.base) << c.input;
    EXPECT_EQ(result.names.paletteSymbol, c.kind ? std::string(c.base) + "_Palette" : "")
        << c.input;
  }
}

TEST(OutputNames, ReadBackFromTheArrayName) {
  for (const NameCase& c : kCases) {
    const NamesResult result = deriveOutputNames(requestOf(c));
    if (!result.ok) continue;
    const NameRecord record = readNameRecord(result.names.symbolName);
    std::string outermostFirst = c.stages;
    std::reverse(outermostFirst.begin(), outermostFirst.end());
    EXPECT_EQ(record.stages, outermostFirst) << c.symbol;
    EXPECT_EQ(record.rawHeader, c.rawHeader) << c.symbol;
    EXPECT_EQ(record.layout, c.kind) << c.symbol;
    // An image's palette is told from its data by the name alone.
    if (c.kind) {
      EXPECT_TRUE(isPaletteName(result.names.paletteSymbol)) << c.symbol;
      EXPECT_FALSE(isPaletteName(result.names.symbolName)) << c.symbol;
    }
  }
}

// Without an output, a name that cannot be derived is no fault.
TEST(OutputNames, NoOutputNoRefusal) {
  NameRequest request;
  request.inputPath = "dir.v2/file";
  request.writesOutput = false;
  EXPECT_TRUE(deriveOutputNames(request).ok);
}

TEST(OutputNames, LongNamesAreNotCut) {
  const std::string input = std::string(3000, 'a') + ".bin";
  const std::string stages(100, 'r');
  NameRequest request;
  request.inputPath = input;
  request.stages = stages;
  const NamesResult result = deriveOutputNames(request);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.names.symbolName.size(), 3000u + 300u);
  EXPECT_EQ(result.names.outputPath, result.names.symbolName);
  EXPECT_EQ(readNameRecord(result.names.symbolName).stages, stages);
}

// A name the tools never write: suffixes in another order are read as far
// as the order allows, and a kind suffix inside the name is not one.
TEST(NameRecord, ReadsOnlyFromTheEnd) {
  EXPECT_EQ(readNameRecord("a_LZ_Head").stages, "");
  EXPECT_TRUE(readNameRecord("a_LZ_Head").rawHeader);
  EXPECT_FALSE(readNameRecord("a_LZ_Head").layout);
  EXPECT_FALSE(readNameRecord("a_Char_x_RL").layout);
  EXPECT_EQ(readNameRecord("a_Char_x_RL").stages, "r");
}

}  // namespace
}  // namespace tarn
