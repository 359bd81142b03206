// The options file: lines split into option and value, blanks and comments
// skipped, the faulty line named.

#include "output/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

// Feeds small texts to parseConfig and compares either the parsed entries, in order and field by
// field, or the number of the faulty line. One parameterized body serves every text, and errorLine
// picks which of the two outcomes it checks. A separate test covers the words parseFlagValue takes
// as true or false.
struct Entry {
  std::string option, value;
  int line;
  // Tells a word with no '=' ("shared") from an option with an empty value ("name ="), since value
  // is empty in both.
  bool bare = false;
};

struct ConfigCase {
  const char* name;
  std::string text;
  std::vector<Entry> entries;  // expected when errorLine is 0
  // Lines count from 1, which leaves 0 free to mean that the text must parse.
  int errorLine;
};

class ConfigFileTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFileTest, SplitsLines) {
  const ConfigCase& c = GetParam();
  const ConfigResult result = parseConfig(c.text);
  if (c.errorLine != 0) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorLine, c.errorLine);
    EXPECT_FALSE(result.reason.empty());
    return;
  }
  ASSERT_TRUE(result.ok) << result.reason;
  // Stops the test on a mismatch, so the loop below cannot index past the end of result.entries.
  ASSERT_EQ(result.entries.size(), c.entries.size());
  for (size_t i = 0; i < c.entries.size(); ++i) {
    EXPECT_EQ(result.entries[i].bare, c.entries[i].bare) << i;
    EXPECT_EQ(result.entries[i].option, c.entries[i].option) << i;
    EXPECT_EQ(result.entries[i].value, c.entries[i].value) << i;
    EXPECT_EQ(result.entries[i].line, c.entries[i].line) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigFileTest,
    testing::Values(
        ConfigCase{"Empty", "", {}, 0}, ConfigCase{"OneLine", "bpp = 4\n", {{"bpp", "4", 1}}, 0},
        ConfigCase{"NoFinalLineEnd", "bpp=8", {{"bpp", "8", 1}}, 0},
        ConfigCase{"BlanksAndTabsTrimmed", "  mode\t=\t sprite  \n", {{"mode", "sprite", 1}}, 0},
        ConfigCase{"ByteOrderMarkDropped",
                   "\xEF\xBB\xBF"
                   "bpp = 8\n",
                   {{"bpp", "8", 1}},
                   0},
        ConfigCase{"CrLfLines", "a = 1\r\nb = 2\r\n", {{"a", "1", 1}, {"b", "2", 2}}, 0},
        ConfigCase{"CommentsAndBlankLinesKeepNumbers",
                   "# art options\n\n   \nmetatile = 2x2\n  # more\ncompress = lz77-vram\n",
                   {{"metatile", "2x2", 4}, {"compress", "lz77-vram", 6}},
                   0},
        ConfigCase{"EmptyValueKept", "name =\n", {{"name", "", 1}}, 0},
        ConfigCase{"ValueKeepsLaterEquals", "x = a=b\n", {{"x", "a=b", 1}}, 0},
        ConfigCase{
            "HashInsideValueKept", "transparent = #ff00ff\n", {{"transparent", "#ff00ff", 1}}, 0},
        ConfigCase{"WordAloneIsBare",
                   "bpp = 4\n  shared \n",
                   {{"bpp", "4", 1}, {"shared", "", 2, true}},
                   0},
        ConfigCase{"WordsWithoutEquals", "bpp = 4\nblank tile\n", {}, 2},
        ConfigCase{"EmptyName", "\n\n = 3\n", {}, 3}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST(ConfigFlagTest, ReadsEveryWordAndRefusesOthers) {
  const std::vector<std::pair<std::string, bool>> words = {
      {"true", true},   {"yes", true}, {"on", true},   {"1", true},
      {"false", false}, {"no", false}, {"off", false}, {"0", false}};
  for (const auto& [word, meaning] : words) {
    // Starts as the opposite, so a call that returns true without storing the value fails.
    bool flag = !meaning;
    EXPECT_TRUE(parseFlagValue(word, flag)) << word;
    EXPECT_EQ(flag, meaning) << word;
  }
  bool flag = false;
  for (const char* bad : {"", "TRUE", "2", "y"}) EXPECT_FALSE(parseFlagValue(bad, flag)) << bad;
}

}  // namespace
}  // namespace tarn
