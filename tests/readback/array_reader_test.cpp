// The one reader of array sources, in the strict reading of TarnUnpack and
// the loose reading of `tarn unpack`, and the assembly reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readback/asm_arrays.h"
#include "readback/c_arrays.h"
#include "readback/c_constants.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// The limit of 1 MiB is far above the length of any row's text, so it plays no part in the cases;
// arrayReaderLimits tests it with limits of its own. maxGroups keeps its default.
constexpr CArraySyntax kStrict = {.loose = false, .maxTextBytes = 1 << 20};
// Differs from kStrict in the loose flag alone, so a different result for the same text comes from
// the reading itself.
constexpr CArraySyntax kLoose = {.loose = true, .maxTextBytes = 1 << 20};

// One text and what a single reading makes of it. Rows that are refused leave arrayName and bytes
// empty, since the test stops before it looks at them.
struct ArrayCase {
  const char* name;
  bool loose;
  std::string text;
  std::string arrayName;  ///< of the first array, when the text reads
  Bytes bytes;            ///< of the first array
  std::string reason;     ///< "" when the text reads
};

// Shows a failing row by its name in GoogleTest's output, in place of a dump of the struct's
// bytes.
void PrintTo(const ArrayCase& c, std::ostream* os) {
  *os << c.name;
}

// Items become bytes by the width of their type: 1027 is 0x0403 and so 3, 4 as a u16, while -1 as
// an int16_t is 0xff, 0xff. A splice joins what stands around it, so 1 and 2 on two lines read as
// 12, yet later reasons still count the lines of the text as written. The strict reading works out
// plain numbers in #if, such as 2 - 2 for false, and refuses names; the loose one reads the array
// inside #if FOO. A signed byte goes down to -128, stored as 0x80, and -129 is refused.
const ArrayCase kArrayCases[] = {
    // Literals of every base, items stored little-endian.
    {"StrictBases", false, "const u8 a[4] = {0x1f, 017, 9, 0};", "a", {0x1f, 15, 9, 0}, ""},
    {"StrictHalfwords", false, "const u16 h[2] = {0x0201, 1027};", "h", {1, 2, 3, 4}, ""},
    {"StrictWords", false, "const uint32_t w[1] = {0x04030201,};", "w", {1, 2, 3, 4}, ""},
    {"StrictLargestItems",
     false,
     "const u16 h[2] = {0xFFFF, 65535};",
     "h",
     {255, 255, 255, 255},
     ""},
    {"StrictItemPastU8",
     false,
     "const u8 a[1] = {0x100};",
     "",
     {},
     "line 1: item 0x100 does not fit u8"},
    {"StrictItemPastU16",
     false,
     "const u16 a[1] = {65536};",
     "",
     {},
     "line 1: item 65536 does not fit u16"},
    {"StrictItemPastU32",
     false,
     "const u32 a[1] = {0x100000000};",
     "",
     {},
     "line 1: item 0x100000000 does not fit u32"},
    {"StrictBadOctal",
     false,
     "const u8 a[1] = {08};",
     "",
     {},
     "line 1: item 08 is no octal number"},
    {"StrictNoSuffix", false, "const u8 a[1] = {1u};", "", {}, "line 1: item ends in 'u'"},
    {"StrictNoBinary", false, "const u8 a[1] = {0b1};", "", {}, "line 1: item ends in 'b'"},
    {"StrictNoMinus",
     false,
     "const u8 a[1] = {-1};",
     "",
     {},
     "line 1: expected an item but found '-'"},
    {"StrictUnknownType",
     false,
     "const char a[1] = {1};",
     "",
     {},
     "line 1: expected an array of u8, u16 or u32, but found 'char'"},
    {"StrictNameAsWritten", false, "const u8 data/map_RL[1] = {1};", "data/map_RL", {1}, ""},
    {"StrictAttributeAndQualifiers",
     false,
     "static volatile const u8 __attribute__((aligned(4))) a[1] __attribute__((used)) = {7};",
     "a",
     {7},
     ""},
    {"StrictNoSemicolon",
     false,
     "const u8 a[1] = {1}",
     "",
     {},
     "line 1: expected ';' after '}' but the text ends"},
    {"StrictMissingComma",
     false,
     "const u8 a[2] = {1 2};",
     "",
     {},
     "line 1: expected ',' or '}' after an item but found '2'"},
    // Comments, splices and the byte order mark.
    {"Comments", false, "/* a\nb */ const u8 a[2] = { // one\n 1, /* two */ 2 };", "a", {1, 2}, ""},
    {"CommentNeverEnds",
     false,
     "const u8 a[1] = {1};\n\n/* open",
     "",
     {},
     "line 3: comment never ends"},
    {"SpliceInsideANumber", false, "const u8 a[1] = {0x1\\\nf};", "a", {0x1f}, ""},
    {"SpliceWithBlanksAndCrLf", false, "const u8 a[1] = {1\\ \t\r\n2};", "a", {12}, ""},
    {"SpliceKeepsLineNumbers",
     false,
     "// x \\\ny\nconst u8 a[1] = {256};",
     "",
     {},
     "line 3: item 256 does not fit u8"},
    {"ByteOrderMark",
     false,
     "\xEF\xBB\xBF"
     "const u8 a[1] = {5};",
     "a",
     {5},
     ""},
    // Directives.
    {"PassedOverDirectives",
     false,
     "#include <x.h>\n#pragma once\n#define N 1\n#undef N\nconst u8 a[1] = {1};",
     "a",
     {1},
     ""},
    {"ConditionalGroups",
     false,
     "#if 0\nconst u8 a[1] = {1};\n#elif 2 - 2\nconst u8 b[1] = {2};\n#else\nconst u8 c[1] = {3};\n"
     "#endif\n",
     "c",
     {3},
     ""},
    {"ConditionWithAMacro",
     false,
     "#if FOO\n#endif\n",
     "",
     {},
     "line 1: #if FOO: the reader evaluates no macros; take the condition out"},
    {"IfdefRefused",
     false,
     "#ifdef FOO\n#endif\n",
     "",
     {},
     "line 1: #ifdef FOO: the reader knows no macros; take the condition out"},
    {"UnknownDirective", false, "#error stop\n", "", {}, "line 1: directive #error is not read"},
    {"HashInMidLine",
     false,
     "const u8 a[1] = {1}; #define X\n",
     "",
     {},
     "line 1: a '#' in mid-line starts no directive"},
    {"IfNeverEnds", false, "\n#if 1\n", "", {}, "line 2: #if never meets its #endif"},
    {"EndifWithoutIf", false, "#endif\n", "", {}, "line 1: #endif without #if"},
    // The loose reading.
    {"LooseSignedAndSuffixed",
     true,
     "const int16_t s[3] = {-1, 0b11, 7uL};",
     "s",
     {0xff, 0xff, 3, 0, 7, 0},
     ""},
    {"LooseTypeWords", true, "const unsigned short int s[1] = {0x0102};", "s", {2, 1}, ""},
    {"LooseWordsDefaultToBytes", true, "const unsigned char c[2] = {1, 2};", "c", {1, 2}, ""},
    {"LoosePassesOverNonArrays",
     true,
     "struct P p = {1, 2};\nint n = 3;\nextern const u8 x[];\nconst u32 w[1] = {1};",
     "w",
     {1, 0, 0, 0},
     ""},
    {"LooseEveryDirective",
     true,
     "#error anything\n#if FOO\nconst u8 a[1] = {9};\n#endif\n",
     "a",
     {9},
     ""},
    {"LooseEmptyItem", true, "const u8 a[2] = {1,,2};", "", {}, "line 1: an empty item in a"},
    {"LooseNotANumber",
     true,
     "const u8 a[2] = {\nzz12};",
     "",
     {},
     "line 2: expected a number in a but found 'zz12'"},
    {"LooseDoesNotFit",
     true,
     "const u8 a[1] = {-129};",
     "",
     {},
     "line 1: -129 does not fit an item of a"},
    {"LooseNegativeLimit", true, "const u8 a[1] = {-128};", "a", {0x80}, ""},
    {"LooseNeverEnds", true, "const u8 a[2] = {1,\n2,", "", {}, "line 1: the array a never ends"},
    {"LooseCommentNeverEnds",
     true,
     "const u8 a[1] = {1};\n/*",
     "",
     {},
     "line 2: comment never ends"},
};

class arrayReader : public testing::TestWithParam<ArrayCase> {};

// Runs each row through parseCArrays in the reading it names and compares the reason word for
// word, line number included.
TEST_P(arrayReader, ReadsOrRefuses) {
  const ArrayCase& c = GetParam();
  const CArraysResult result = parseCArrays(c.text, c.loose ? kLoose : kStrict);
  EXPECT_EQ(result.reason, c.reason);
  // Stops the test here on a mismatch, so the code below can rely on result.ok agreeing with the
  // row.
  ASSERT_EQ(result.ok, c.reason.empty());
  if (!result.ok) {
    // A refusal hands out nothing, not even arrays that were complete before the fault: in
    // CommentNeverEnds the array a is whole before the comment opens.
    EXPECT_TRUE(result.arrays.empty());
    return;
  }
  // Guards the index below; a text can read well and still hold no array.
  ASSERT_FALSE(result.arrays.empty());
  // Only the first array is compared. In ConditionalGroups that is c, which proves that a and b in
  // the false groups were left out.
  EXPECT_EQ(result.arrays[0].name, c.arrayName);
  EXPECT_EQ(test::toHex(result.arrays[0].bytes), test::toHex(c.bytes));
}

// The row's name becomes the last part of the test's name, so rows need unique names of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, arrayReader, testing::ValuesIn(kArrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit is inclusive in both readings. The text is 20 bytes long: a limit of 20 reads it and a
// limit of 19 refuses it, with the limit and not the length in the reason.
TEST(arrayReaderLimits, RefusesTextPastTheLimit) {
  const std::string text = "const u8 a[1] = {1};";
  for (const bool loose : {false, true}) {
    const CArraySyntax exact = {.loose = loose, .maxTextBytes = text.size()};
    EXPECT_TRUE(parseCArrays(text, exact).ok);
    const CArraySyntax shorter = {.loose = loose, .maxTextBytes = text.size() - 1};
    const CArraysResult refused = parseCArrays(text, shorter);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "the text passes 19 bytes");
  }
}

TEST(arrayReaderLimits, NestingUpToTheLimit) {
  // Opens depth groups one inside the other and then closes them all. Each #if stands on a line of
  // its own, so the group at depth n opens on line n.
  const auto nested = [](size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "#if 1\n";
    for (size_t i = 0; i < depth; ++i) text += "#endif\n";
    return text;
  };
  const CArraySyntax syntax = {.loose = false, .maxTextBytes = 1 << 20, .maxGroups = 3};
  EXPECT_TRUE(parseCArrays(nested(3), syntax).ok);
  const CArraysResult deep = parseCArrays(nested(4), syntax);
  EXPECT_EQ(deep.reason, "line 4: conditionals nest deeper than 3");
}

// The dimension is kept as text with the outer blanks cut off and is not worked out: "2 * 1" stays
// as it is although the array holds two items. Lines count from 1, and the empty line in between
// counts too.
TEST(arrayReader, KeepsDimensionAndLine) {
  const CArraysResult result =
      parseCArrays("const u8 a[1] = {1};\n\nconst u16 b[ 2 * 1 ] = {1, 2};\n", kStrict);
  ASSERT_TRUE(result.ok) << result.reason;
  ASSERT_EQ(result.arrays.size(), 2u);
  EXPECT_EQ(result.arrays[1].dimension, "2 * 1");
  EXPECT_EQ(result.arrays[1].line, 3u);
  EXPECT_EQ(result.arrays[1].elementBytes, 2u);
}

struct ItemCase {
  const char* text;
  // Empty when the text is no item; a plain 0 would not do, since "0" is a valid item.
  std::optional<int64_t> value;
};

// A sign, a base prefix and a suffix are each optional, but at least one digit must remain, so
// "-", "0x" and "u" are refused. Digits must suit the base, which rules out "08" and "0b12". The
// largest value is 2^32 - 1: 4294967295 reads and 4294967296 does not.
TEST(signedItem, EveryBaseSignAndSuffix) {
  const ItemCase cases[] = {
      {"0", 0},
      {"10", 10},
      {"0x1F", 31},
      {"0X1f", 31},
      {"017", 15},
      {"0b101", 5},
      {"0B1", 1},
      {"-7", -7},
      {"12uL", 12},
      {"0xffU", 255},
      {"4294967295", 0xFFFFFFFF},
      {"4294967296", {}},
      {"08", {}},
      {"0x", {}},
      {"0b", {}},
      {"0b12", {}},
      {"", {}},
      {"-", {}},
      {"--1", {}},
      {"u", {}},
      {"1x", {}},
      {"0x1G", {}},
  };
  for (const ItemCase& c : cases) {
    // Compares the optionals themselves, so a refusal where a value is due fails as well as a
    // wrong value does.
    EXPECT_EQ(readSignedItem(c.text), c.value) << c.text;
  }
}

// Like ArrayCase, but the bytes are looked up by label, as one assembly text can fill several.
struct AsmCase {
  const char* name;
  std::string text;
  std::string label;  ///< whose bytes are checked
  Bytes bytes;
  std::string reason;
};

void PrintTo(const AsmCase& c, std::ostream* os) {
  *os << c.name;
}

// Bytes gather under the label before them, low byte first: .hword 0x0403 adds 3, 4 and .word adds
// four bytes. Naming x a second time adds to its bytes, so x ends as 1, 3 while the 2 in between
// belongs to y. Where two labels share a line, the row checks the second. A negative item is
// stored in two's complement, -2 in a .short being 0xfe, 0xff.
const AsmCase kAsmCases[] = {
    {"Widths",
     "x:\n .byte 1, 2\n .hword 0x0403\n .2byte 0x0605\n .word 0x0a090807\n",
     "x",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     ""},
    {"LabelWithDirectiveOnItsLine", "a: b: .byte 5\n", "b", {5}, ""},
    {"Comments",
     "x: /* one\n two */ .byte 1 @ rest\n .byte 2 // rest\n# 1 \"file\"\n",
     "x",
     {1, 2},
     ""},
    {"LabelGivenTwiceGoesOn", "x: .byte 1\ny: .byte 2\nx: .byte 3\n", "x", {1, 3}, ""},
    {"NegativeAndBinary", "x: .short -2, 0b1\n", "x", {0xfe, 0xff, 1, 0}, ""},
    {"OtherDirectivesPassedOver",
     " .section .rodata\n .balign 4\nx:\n .size x, 1\n .byte 1\n",
     "x",
     {1},
     ""},
    {"DataBeforeALabel", "\n .byte 1\n", "", {}, "line 2: .byte before any label"},
    {"NotANumber", "x:\n .byte 1, y\n", "", {}, "line 2: expected a number but found 'y'"},
    {"DoesNotFit", "x: .hword 65536\n", "", {}, "line 1: 65536 does not fit a .hword item"},
};

class asmReader : public testing::TestWithParam<AsmCase> {};

TEST_P(asmReader, ReadsOrRefuses) {
  const AsmCase& c = GetParam();
  const AsmArraysResult result = readAsmArrays(c.text);
  EXPECT_EQ(result.reason, c.reason);
  ASSERT_EQ(result.ok, c.reason.empty());
  // Refused rows name no label, so there is nothing to look up.
  if (!result.ok) return;
  const auto found = result.labels.find(c.label);
  // Ends the test when the label is absent, before found is dereferenced.
  ASSERT_NE(found, result.labels.end());
  EXPECT_EQ(test::toHex(found->second), test::toHex(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, asmReader, testing::ValuesIn(kAsmCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
