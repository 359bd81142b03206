#include "frontend/output_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

struct NameCase {
  const char* input;
  const char* output;  // -O word, or nullptr
  bool shortSymbol;
  const char* suffixes;
  const char* symbol;
  const char* outputPath;  // before ".c"/".bin"
  const char* base;
};

TEST(DeriveNames, Table) {
  const NameCase cases[] = {
      {"data/map.bin", nullptr, false, "", "data/map", "data/map", "data/map"},
      {"data/map.bin", nullptr, true, "", "map", "data/map", "map"},
      {"data/map.bin", nullptr, false, "_LZ_Huff", "data/map_LZ_Huff", "data/map_LZ_Huff",
       "data/map"},
      {"data/map.bin", "out/x.inc", false, "_RL", "out/x_RL", "out/x.inc", "out/x"},
      {"data\\map.bin", "out\\x.inc", true, "_RL", "x_RL", "out\\x.inc", "x"},
      {"./data/map", nullptr, false, "", "", "", ""},
      {"a\\b/c.bin", nullptr, true, "", "c", "a\\b/c", "c"},
      {"a/b\\c.bin", nullptr, true, "", "c", "a/b\\c", "c"},
      {"gfx/title.bmp", nullptr, true, "_LZ", "title_LZ", "gfx/title_LZ", "title"},
      {"a.b.c", nullptr, false, "", "a.b", "a.b", "a.b"},
      {"dir.v2/file", nullptr, false, "", "dir", "dir", "dir"},
  };
  for (const NameCase& c : cases) {
    JobSettings settings;
    settings.shortSymbol = c.shortSymbol;
    if (c.output) {
      settings.outputNameGiven = 1;
      settings.outputArgument = c.output;
    }
    OutputNames names;
    names.inputPath = c.input;
    deriveNames(settings, names);
    EXPECT_EQ(names.baseSymbol, c.base) << c.input;
    std::string suffixes = c.suffixes;
    for (size_t at = 0; at < suffixes.size();) {
      size_t next = suffixes.find('_', at + 1);
      if (next == std::string::npos) next = suffixes.size();
      appendStageSuffix(settings, names, suffixes.substr(at, next - at));
      at = next;
    }
    EXPECT_EQ(names.symbolName, c.symbol) << c.input;
    EXPECT_EQ(names.outputPath, c.outputPath) << c.input;
  }
}

TEST(DeriveNames, LongNamesAreNotCut) {
  JobSettings settings;
  OutputNames names;
  names.inputPath = std::string(3000, 'a') + ".bin";
  deriveNames(settings, names);
  for (int i = 0; i < 100; ++i) appendStageSuffix(settings, names, "_RL");
  EXPECT_EQ(names.symbolName.size(), 3000u + 300u);
  EXPECT_EQ(names.outputPath, names.symbolName);
}

}  // namespace
}  // namespace tarn
