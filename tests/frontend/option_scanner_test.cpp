/*
 * Runs the option scanner over word lists and compares the settings it fills, then checks its
 * number reader alone. The scanner finds each letter's handler in a table; a handler may add to
 * the stage chain, take a following word as its argument or set a flag. A scan that leaves no word
 * for the input path is refused.
 */
#include "frontend/option_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

using S = TarnCompSettings;
// Letters absent here, such as x, q and f, are skipped without an error, which
// UnknownLettersIgnored relies on.
const LetterEntry<S> kLetters[] = {
    {'b', letterBinary<S>},     {'d', letterDiff<S>},      {'h', letterHuffman<S>},
    {'l', letterLz77<S>},       {'r', letterRunLength<S>}, {'s', letterShortSymbol<S>},
    {'O', letterOutputName<S>},
};

struct Scan {
  bool ok;
  TarnCompSettings settings;
};

Scan scan(std::vector<std::string> args) {
  // The first word stands for the program name, which the consumed count leaves out. The pointers
  // refer to the strings in args, so args must stay alive and unchanged until the scan returns.
  std::vector<const char*> words{"TarnComp"};
  for (const auto& arg : args) words.push_back(arg.c_str());
  Scan result{};
  result.ok = scanOptions(words, std::span<const LetterEntry<S>>(kLetters), result.settings);
  return result;
}

struct ScanCase {
  const char* name;
  std::vector<std::string> args;
  bool ok;
  std::string chain = "";
  int diffBits = 8;
  int huffmanBits = 8;
  int lzSearch = 1;
  bool rawHeader = false;
  int consumed = 0;
};

class ScanTable : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, FillsSettings) {
  const ScanCase& c = GetParam();
  const Scan result = scan(c.args);
  ASSERT_EQ(result.ok, c.ok);
  // A refused scan is judged by ok alone, so its rows can leave the other columns at their
  // defaults.
  if (!c.ok) return;
  EXPECT_EQ(result.settings.stageChain, c.chain);
  EXPECT_EQ(result.settings.diffBits, c.diffBits);
  EXPECT_EQ(result.settings.huffmanBits, c.huffmanBits);
  EXPECT_EQ(result.settings.lzSearch, c.lzSearch);
  EXPECT_EQ(result.settings.rawHeader, c.rawHeader);
  EXPECT_EQ(result.settings.consumedWords, c.consumed);
}

// After ok come the chain, diff bits, Huffman bits, LZ search, raw header flag and consumed words.
// In TwoLettersTwoArguments d takes 16 and h takes 4, so 3 words are used. In HuffmanAndRawHeader
// the first h meets no number and sets the raw header, while the second takes 8 and adds its
// stage.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanTable,
    testing::Values(
        ScanCase{"SingleWord", {"x.bin"}, true, "", 8, 8, 1, 0, 0}, ScanCase{"NoWords", {}, false},
        ScanCase{"OnlyOptionIsInputPath", {"-r"}, true, "", 8, 8, 1, 0, 0},
        ScanCase{"OutputTakesLastWord", {"-O", "out.c"}, false},
        ScanCase{"DiffRefusesFour", {"-d", "4", "x.bin"}, false},
        ScanCase{"LzRefusesZero", {"-l", "0", "x.bin"}, false},
        ScanCase{"HuffmanRefusesOther", {"-h", "5", "x.bin"}, false},
        ScanCase{"DiffWithoutNumber", {"-d", "x.bin"}, true, "d", 8, 8, 1, 0, 1},
        ScanCase{"RawHeaderAlone", {"-h", "x.bin"}, true, "", 8, 8, 1, 1, 1},
        ScanCase{"RawHeaderThenStage", {"-h", "-r", "x.bin"}, true, "r", 8, 8, 1, 1, 2},
        ScanCase{"TwoLettersOneArgument", {"-rl", "2", "x.bin"}, true, "rl", 8, 8, 2, 0, 2},
        ScanCase{"TwoLettersTwoArguments", {"-dh", "16", "4", "x.bin"}, true, "dh", 16, 4, 1, 0, 3},
        ScanCase{"LastValueApplies", {"-l", "3", "-l", "5", "x.bin"}, true, "ll", 8, 8, 5, 0, 4},
        ScanCase{"HuffmanAndRawHeader", {"-h", "-h", "8", "x.bin"}, true, "h", 8, 8, 1, 1, 3},
        ScanCase{"UnknownLettersIgnored", {"-xqf", "x.bin"}, true, "", 8, 8, 1, 0, 1},
        ScanCase{"BareDash", {"-", "x.bin"}, true, "", 8, 8, 1, 0, 1},
        ScanCase{"NegativeLz", {"-l", "-1", "x.bin"}, true, "l", 8, 8, -1, 0, 2},
        ScanCase{"NumberWithSuffix", {"-l", "16k", "x.bin"}, true, "l", 8, 8, 16, 0, 2},
        ScanCase{"HexReadsZero", {"-l", "0x10", "x.bin"}, false},
        ScanCase{"WordWithoutDash", {"r", "x.bin"}, false},
        ScanCase{"InputMayBeginWithDash", {"-r", "-x.bin"}, true, "r", 8, 8, 1, 0, 1},
        // O takes x.bin, d finds no word left: must not read past the end.
        ScanCase{"ArgumentPastEnd", {"-Od", "x.bin"}, false},
        ScanCase{"EmptyWordBeforeLast", {"", "x.bin"}, false}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(ScanOptions, OutputNameIsTaken) {
  const Scan result = scan({"-b", "-O", "out/x.inc", "data/map.bin"});
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(result.settings.outputNameGiven);
  EXPECT_EQ(result.settings.outputArgument, "out/x.inc");
  EXPECT_TRUE(result.settings.binaryOutput);
}

TEST(ScanOptions, LongChainsFit) {
  std::vector<std::string> args(300, "-r");
  args.push_back("x.bin");
  const Scan result = scan(args);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.settings.stageChain, std::string(300, 'r'));
}

struct NumberCase {
  const char* text;
  int32_t value;
};

// Reading stops at the first character that does not fit and gives 0 when no digit came before it,
// with no error. So -l 0x10 is refused in the table above just as -l 0 is. 4294967297 is 2^32 + 1
// and keeps its low 32 bits, 1.
TEST(ReadNumber, ReadsLikeTheCommandLine) {
  const NumberCase cases[] = {
      {"8", 8},
      {"  16", 16},
      {"+4", 4},
      {"-1", -1},
      {"16k", 16},
      {"0x10", 0},
      {"x", 0},
      {"", 0},
      {"\t\n 7", 7},
      {"--3", 0},
      {"4294967297", 1},  // wraps without an overflow check
      {"-2147483648", INT32_MIN},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(readNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tarn
