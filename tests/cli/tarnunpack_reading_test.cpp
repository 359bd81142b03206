// TarnUnpack as a careful user meets it: C source read as a compiler reads
// it, verification that fails where a compiler would see other data, the
// names in messages, the budget of decoded bytes, long chains, the preview's
// limits, bit orders and row padding, and the binary palette of each depth.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::hexBytes;
using test::RunResult;
using test::TempDir;

RunResult unpack(const TempDir& dir, const std::vector<std::string>& args) {
  return test::runTool(TARNUNPACK_PATH, args, dir.path());
}

RunResult tarnComp(const TempDir& dir, const std::vector<std::string>& args) {
  return test::runTool(TARNCOMP_PATH, args, dir.path());
}

// ---------------------------------------------------------------------------
// C source: each file is unpacked to the bytes a compiler gives the array, or
// refused with the line named.

struct SourceCase {
  const char* name;
  std::vector<std::string> options;  // before the input
  const char* file;                  // the input's name
  std::string text;
  std::string bytes;    // hex of the data written, when the run succeeds
  std::string message;  // what follows "Can't unpack: FILE (" when it fails
};

void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.name;
}

const SourceCase kSources[] = {
    {"OctalItems", {}, "x.c", "const u8 x[3] = {010, 0, 0377};", "08 00 ff", ""},
    {"OctalDimension",
     {"-v"},
     "x.c",
     "const u8 x[010] = {1,2,3,4,5,6,7,8};",
     "01 02 03 04 05 06 07 08",
     ""},
    {"DigitNineIsNoOctal",
     {},
     "x.c",
     "const u8 x[2] = {1,\n 09};",
     "",
     "line 2: item 09 is no octal number"},
    {"LineCommentGoesOnAfterBackslash",
     {},
     "x.c",
     "const u8 x[2] = {1, // note \\\n 2,\n 3};",
     "01 03",
     ""},
    {"LineCommentGoesOnAfterBackslashCrLf",
     {},
     "x.c",
     "const u8 x[2] = {1, // note \\\r\n 2,\r\n 3};\r\n",
     "01 03",
     ""},
    {"SplicedItem", {}, "x.c", "const u8 x[1] = {0x1\\\n2};", "12", ""},
    {"DefineContinues", {}, "x.c", "#define X \\\n  0x12, 0x13\nconst u8 x[1] = {1};", "01", ""},
    {"DefineContinuesCrLf",
     {},
     "x.c",
     "#define X \\\r\n  junk here\r\nconst u8 x[1] = {1};\r\n",
     "01",
     ""},
    {"ByteOrderMarkOnAnotherName",
     {},
     "arrays.txt",
     "\xEF\xBB\xBF"
     "const u8 x[2] = {1, 2};",
     "01 02",
     ""},
    {"Volatile", {}, "x.c", "static volatile const u8 v[1] = {7};", "07", ""},
    {"IfZeroLeavesOut",
     {},
     "x.c",
     "#if 0\nconst u8 y[1] = {9};\n#ifdef ANY\n#endif\n#else\nconst u8 x[1] = {1};\n#endif\n",
     "01",
     ""},
    {"ConditionsInsideTheItems",
     {"-v"},
     "x.c",
     "const u8 x[2] = {1,\n#if 2 - 2\n 7,\n#elif 0x10 / 4\n 2\n#else\n 8,\n#endif\n};",
     "01 02",
     ""},
    {"CommentHidesEndif",
     {},
     "x.c",
     "#if 0\n/*\n#endif\n*/\n#endif\nconst u8 x[1] = {5};",
     "05",
     ""},
    {"IncludeNameHoldsNoComment", {}, "x.c", "#include <a/*b.h>\nconst u8 x[1] = {3};", "03", ""},
    {"DirectiveAfterCommentAtLineStart",
     {},
     "x.c",
     "/* a */ #define Z\nconst u8 x[1] = {4};",
     "04",
     ""},
    {"IfNeverEnds",
     {},
     "x.c",
     "const u8 x[1] = {1};\n#if 0\nconst u8 y[1] = {2};\n",
     "",
     "line 2: #if never meets its #endif"},
    {"ConditionalsNestedTooDeep",
     {},
     "x.c",
     [] {
       std::string text;
       for (int i = 0; i < 5000; ++i) text += "#if 1\n";
       return text;
     }(),
     "",
     "line 4097: conditionals nest deeper than 4096"},
    {"ElseWithoutIf", {}, "x.c", "const u8 x[1] = {1};\n#else\n", "", "line 2: #else without #if"},
    {"ConditionOnAMacro",
     {},
     "x.c",
     "#ifdef FOO\n#endif\nconst u8 x[1] = {1};",
     "",
     "line 1: #ifdef FOO: the reader knows no macros; take the condition out"},
    {"IfOnAName",
     {},
     "x.c",
     "#if FOO > 1\n#endif\nconst u8 x[1] = {1};",
     "",
     "line 1: #if FOO > 1: the reader evaluates no macros; take the condition out"},
    {"HashInMidLine",
     {},
     "x.c",
     "const u8 x[1] = {1}; #define Y\n",
     "",
     "line 1: a '#' in mid-line starts no directive"},
    {"HashAfterMultiLineComment",
     {},
     "x.c",
     "const u8 x[1] = {1}; /* c\n */ #define Y\n",
     "",
     "line 2: a '#' in mid-line starts no directive"},
    {"OtherDirective",
     {},
     "x.c",
     "const u8 x[2] = {1,\n#error stop\n2};",
     "",
     "line 2: directive #error is not read"},
    {"LinesCountedAcrossSplices",
     {},
     "x.c",
     "#define A \\\n \\\n 1\nconst u8 x[1] = {0x100};",
     "",
     "line 4: item 0x100 does not fit u8"},
    // Verification: the dimension must evaluate, and count the items.
    {"EmptyDimensionVerified",
     {"-v"},
     "x.c",
     "const u8 x[] = {1};",
     "",
     "x (line 1) declares a size that cannot be evaluated: []"},
    {"EmptyDimensionUnpacked", {}, "x.c", "const u8 x[] = {1};", "01", ""},
    {"SizeofVerified",
     {"-v"},
     "x.c",
     "const u8 x[sizeof(int)*7] = {1};",
     "",
     "x (line 1) declares a size that cannot be evaluated: [sizeof(int)*7]"},
    {"TooLargeVerified",
     {"-v"},
     "x.c",
     "const u8 x[0xFFFFFFFFFFFFFFFF] = {1};",
     "",
     "x (line 1) declares a size that cannot be evaluated: [0xFFFFFFFFFFFFFFFF]"},
    {"SignedOverflowVerified",
     {"-v"},
     "x.c",
     "const u8 x[65536*65536/65536] = {1};",
     "",
     "x (line 1) declares a size that cannot be evaluated: [65536*65536/65536]"},
    {"DeepNestingIsRefused",
     {"-v"},
     "x.c",
     "const u8 x[" + std::string(100000, '(') + "1" + std::string(100000, ')') + "] = {1};",
     "",
     "x (line 1) declares a size that cannot be evaluated: [" + std::string(64, '(') + "...]"},
    {"NestingAsDeclarationsUseIt", {"-v"}, "x.c", "const u8 x[((-(-(2))))] = {1, 2};", "01 02", ""},
    {"UnsignedWrapsAsInC", {"-v"}, "x.c", "const u8 x[0xFFFFFFFF + 3] = {1, 2};", "01 02", ""},
    {"ExpressionCountsTheItems",
     {"-v"},
     "x.c",
     "const u8 x[(1 + 2) * 2 % 4] = {1, 2};",
     "01 02",
     ""},
    {"ExpressionDiffersVerified",
     {"-v"},
     "x.c",
     "const u8 x[3*1] = {1,2};",
     "",
     "x (line 1) declares 3 items but lists 2"},
    {"ImageFormListsMoreVerified",
     {"-v"},
     "x.c",
     "const u16 x_Palette[16] = {0};\nconst u8 x_Char[8*8/8*8/8 + 0] = {1,2,3,4,5,6,7,8,9};",
     "",
     "x_Char (line 2) declares 8 items but lists 9"},
    {"PaletteListsTooMany",
     {},
     "x.c",
     "const u16 x_Palette[] = {" +
         [] {
           std::string items;
           for (int i = 0; i < 500; ++i) items += "0,";
           return items;
         }() +
         "};\nconst u8 x[1] = {1};",
     "",
     "palette x_Palette lists more than 256 colours"},
    // Names in messages: escaped, and cut when long.
    {"ControlBytesEscaped",
     {},
     "x.c",
     "const u8 a\x1b"
     "c\b\b[1] = {1};\nconst u8 b[1] = {2};",
     "",
     "holds 2 data arrays (a\\x1bc\\x08\\x08, b); give each its own file"},
    {"LongNameCut",
     {},
     "x.c",
     "const u8 " + std::string(1000, 'n') + "[2] = {1};",
     "",
     std::string(64, 'n') + "... (line 1) declares 2 items but lists 1"},
};

class tarnunpackSources : public testing::TestWithParam<SourceCase> {};

TEST_P(tarnunpackSources, ReadAsACompilerReadsThem) {
  const SourceCase& c = GetParam();
  TempDir dir;
  test::writeText(dir / c.file, c.text);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"-O", "out.bin", c.file});
  const RunResult result = unpack(dir, args);
  if (c.message.empty()) {
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const bool verifies = !c.options.empty() && c.options[0] == "-v";
    if (!verifies) {
      EXPECT_EQ(test::toHex(test::readFile(dir / "out.bin")), c.bytes);
    }
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Can't unpack: " + std::string(c.file) + " (" + c.message + ")\n");
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, tarnunpackSources, testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

// Verified cases must also unpack to their bytes.
TEST(tarnunpackSources, VerifiedCasesUnpackToTheirBytes) {
  for (const SourceCase& c : kSources) {
    if (!c.message.empty() || c.options.empty()) continue;
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::writeText(dir / c.file, c.text);
    ASSERT_EQ(unpack(dir, {"-O", "out.bin", c.file}).status, 0);
    EXPECT_EQ(test::toHex(test::readFile(dir / "out.bin")), c.bytes);
  }
}

// ---------------------------------------------------------------------------
// Output failures give the system's reason.

TEST(tarnunpackOutput, OpenFailureGivesTheReason) {
  TempDir dir;
  test::writeText(dir / "x.c", "const u8 x[1] = {1};");
  const RunResult result = unpack(dir, {"-O", "nodir/out.bin", "x.c"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Can't open: nodir/out.bin (No such file or directory)\n");
}

// A write that fails after the file was opened says why, and the previous
// output under the final name stays whole, with no temporary file left.
TEST(tarnunpackOutput, FailedWritesGiveTheReasonAndKeepThePreviousOutput) {
  const Bytes data = test::randomBytes(4096, 9);
  struct WriteCase {
    const char* name;
    bool needsDevFull;
    std::vector<std::string> args;  // for /bin/sh; $0 is TarnUnpack
    const char* message;
  };
  const WriteCase cases[] = {
      // One block of 512 bytes: less than the 4096 bytes to write.
      {"FileSizeLimit",
       false,
       {"-c", "ulimit -f 1 && exec \"$0\" -O out.bin x.c"},
       "Can't close: out.bin (File too large)\n"},
      {"FullDevice",
       true,
       {"-c", "exec \"$0\" -O /dev/full x.c"},
       "Can't close: /dev/full (No space left on device)\n"},
      {"ChainToAFullDevice",
       true,
       {"-c", "exec \"$0\" -t x.c > /dev/full"},
       "Can't write the chain to standard output (No space left on device)\n"},
  };
  for (const WriteCase& c : cases) {
    if (c.needsDevFull && !fs::exists("/dev/full")) continue;
    TempDir dir;
    test::writeFile(dir / "x.bin", data);
    ASSERT_EQ(tarnComp(dir, {"-O", "x.c", "x.bin"}).status, 0);
    test::writeText(dir / "out.bin", "previous output\n");
    std::vector<std::string> args = c.args;
    args.push_back(TARNUNPACK_PATH);
    const RunResult result = test::runTool("/bin/sh", args, dir.path());
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err, c.message) << c.name;
    EXPECT_EQ(test::readText(dir / "out.bin"), "previous output\n") << c.name;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.bin", "x.bin", "x.c"})) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Input of any kind is read up to 8 GiB, what TarnComp's C text of its
// largest input needs. A regular file is judged by its size before a byte is
// read, so a sparse file just past the limit is refused at once.

TEST(tarnunpackInput, RegularFileLargerThan8GiBIsRefusedFromItsSize) {
  TempDir dir;
  const uint64_t limit = uint64_t{8} << 30;
  for (const char* name : {"huge.c", "huge_LZ.bin"}) {
    test::writeText(dir / name, "");
    std::error_code error;
    fs::resize_file(dir / name, limit + 1, error);
    if (error) GTEST_SKIP() << "no sparse file of 8 GiB here: " << error.message();
    const RunResult result = unpack(dir, {"-v", name});
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, std::string("Can't read: ") + name +
                              " (8589934593 bytes, more than the 8589934592 bytes this tool "
                              "reads)\n");
  }
}

// ---------------------------------------------------------------------------
// The binary palette in front of the data, by depth.

TEST(tarnunpackBinary, PaletteOfEachDepthIsSkipped) {
  const Bytes block = hexBytes("30 07 00 00 01 41 42 81 41 00 43 00");
  const struct {
    const char* depth;
    size_t colours;
  } kDepths[] = {{"1", 2}, {"2", 16}, {"4", 16}, {"8", 256}};
  for (const auto& d : kDepths) {
    SCOPED_TRACE(d.depth);
    TempDir dir;
    Bytes file = test::randomBytes(d.colours * 2, 4);
    file.insert(file.end(), block.begin(), block.end());
    test::writeFile(dir / "i_RL.bin", file);
    const RunResult result = unpack(dir, {"-t", "-D", d.depth, "i_RL.bin"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "palette: " + std::to_string(d.colours) + " colours, " +
                              std::to_string(d.colours * 2) +
                              " bytes\n"
                              "0x30 run-length: stated 7 bytes, encoded 12 bytes, destination 8 "
                              "bytes\n"
                              "data: 7 bytes\n");
  }
}

// ---------------------------------------------------------------------------
// Long chains and the budget.

Bytes sample() {
  Bytes data = test::randomBytes(40, 8);
  data.insert(data.end(), 30, 0x11);
  return data;
}

TEST(tarnunpackChains, ChainsOfMoreThan255StagesAreRead) {
  TempDir dir;
  test::writeFile(dir / "d.bin", sample());
  std::vector<std::string> stages;
  for (int i = 0; i < 300; ++i) stages.push_back(i % 3 == 0 ? "-d" : "-r");
  // "-d" takes its width as the next word.
  std::vector<std::string> args;
  for (const std::string& s : stages) {
    args.push_back(s);
    if (s == "-d") args.push_back("8");
  }
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    std::vector<std::string> run = args;
    if (binary) run.insert(run.begin(), "-b");
    run.insert(run.end(), {"-O", binary ? "long.bin" : "long.c", "d.bin"});
    ASSERT_EQ(tarnComp(dir, run).status, 0);
    const std::string input = binary ? "long.bin" : "long.c";
    // The binary name records no stage: its blocks are peeled while they decode.
    const RunResult verified = unpack(dir, {"-v", input});
    EXPECT_EQ(verified.status, 0) << verified.err;
    ASSERT_EQ(unpack(dir, {"-O", "back.bin", input}).status, 0);
    EXPECT_EQ(test::readFile(dir / "back.bin"), sample());
  }
}

// Stated sizes of nearly 16 MiB, one level after another: 16 levels fit the
// budget of 256 MiB, 17 do not.
TEST(tarnunpackChains, DecodedBytesHaveABudget) {
  TempDir dir;
  test::writeFile(dir / "big.bin", Bytes(16000000, 0x5a));
  for (const int levels : {16, 17}) {
    SCOPED_TRACE(levels);
    std::vector<std::string> args = {"-b"};
    for (int i = 0; i < levels; ++i) args.insert(args.end(), {"-d", "8"});
    args.insert(args.end(), {"-O", "chain.bin", "big.bin"});
    ASSERT_EQ(tarnComp(dir, args).status, 0);
    const RunResult result = unpack(dir, {"-v", "chain.bin"});
    if (levels == 16) {
      EXPECT_EQ(result.status, 0) << result.err;
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err,
                "Can't unpack: chain.bin (decoding needs more than the budget of 268435456 bytes "
                "(256 MiB))\n");
    }
  }
}

// ---------------------------------------------------------------------------
// The preview: width and size limits, bit order, row padding.

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Rows are padded to a multiple of 4 bytes: a file of another size is wrong.
Picture readPreview(const fs::path& path) {
  const Bytes file = test::readFile(path);
  Picture picture;
  EXPECT_GE(file.size(), 54u);
  if (file.size() < 54) return picture;
  picture.width = le32(file, 18);
  picture.height = le32(file, 22);
  const size_t stride = (size_t{picture.width} * 3 + 3) / 4 * 4;
  EXPECT_EQ(file.size(), 54 + stride * picture.height);
  EXPECT_EQ(le32(file, 2), file.size());
  EXPECT_EQ(le32(file, 34), stride * picture.height);
  if (file.size() != 54 + stride * picture.height) return picture;
  for (uint32_t y = 0; y < picture.height; ++y) {
    const size_t row = 54 + (picture.height - 1 - y) * stride;
    for (uint32_t x = 0; x < picture.width; ++x) {
      const size_t p = row + size_t{x} * 3;
      picture.pixels.push_back({file[p + 2], file[p + 1], file[p]});
    }
  }
  return picture;
}

// The grey the preview gives value v of 2^bits values, as 8-bit components.
Rgb grey(uint32_t v, uint32_t bits) {
  const uint32_t max = (1u << bits) - 1;
  const uint32_t level = (v * 31 + max / 2) / max;
  const auto c = static_cast<uint8_t>(level << 3 | level >> 2);
  return {c, c, c};
}

TEST(tarnunpackPreview, WidthUpTo65535) {
  TempDir dir;
  // One row of 8 bpp characters 65535 pixels wide is 65535 bytes.
  test::writeFile(dir / "w.bin", Bytes(65535, 1));
  const RunResult wide = unpack(dir, {"-g", "-W", "65535", "-D", "8", "-n", "w.bin"});
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(readPreview(dir / "w_Preview.bmp").width, 65535u);

  const RunResult tooWide = unpack(dir, {"-g", "-W", "65536", "-D", "8", "-n", "w.bin"});
  EXPECT_EQ(tooWide.status, 1);
  EXPECT_TRUE(tooWide.err.starts_with("Usage:\tTarnUnpack ")) << tooWide.err;
}

// 65528 pixels of 1 bpp characters give 8191 bytes a row: 256 rows are
// 16,775,168 pixels, within 2^24; 257 rows are past it.
TEST(tarnunpackPreview, AtMost2To24Pixels) {
  TempDir dir;
  for (const uint32_t rows : {256u, 257u}) {
    SCOPED_TRACE(rows);
    test::writeFile(dir / "p.bin", Bytes(size_t{8191} * rows, 0x0f));
    const RunResult result =
        unpack(dir, {"-g", "-W", "65528", "-D", "1", "-n", "-O", "p.bmp", "p.bin"});
    if (rows == 256) {
      EXPECT_EQ(result.status, 0) << result.err;
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err,
                "Can't preview: p.bin (65528x257 pixels are more than a preview shows "
                "(16777216))\n");
    }
  }
}

// The 1 bpp index bitmap keeps the file's bit order: leftmost pixel in bit 7.
TEST(tarnunpackPreview, OneBitIndexBitmapKeepsTheFileBitOrder) {
  TempDir dir;
  test::writeFile(dir / "b.bin", hexBytes("80 01 f0 00 00 00 00 0f"));
  const RunResult result = unpack(dir, {"-g", "-m", "-n", "-D", "1", "-W", "64", "b.bin"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Picture picture = readPreview(dir / "b_Preview.bmp");
  ASSERT_EQ(picture.width, 64u);
  ASSERT_EQ(picture.height, 1u);
  const Bytes bytes = hexBytes("80 01 f0 00 00 00 00 0f");
  for (uint32_t x = 0; x < 64; ++x) {
    const uint32_t bit = bytes[x / 8] >> (7 - x % 8) & 1;
    EXPECT_EQ(picture.at(x, 0), grey(bit, 1)) << x;
  }
}

// Characters, whose rows are 5 pixels wide (15 bytes, padded to 16 in the
// BMP): the last row byte of each pixel row must not run into the next row.
TEST(tarnunpackPreview, RowsPaddedToFourBytes) {
  TempDir dir;
  // 8 bpp characters of width 5: each row of the character is 5 bytes.
  const Bytes data = hexBytes("00 40 80 c0 ff  ff c0 80 40 00");
  test::writeFile(dir / "r.bin", data);
  const RunResult result = unpack(dir, {"-g", "-W", "5", "-D", "8", "-n", "r.bin"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Picture picture = readPreview(dir / "r_Preview.bmp");
  ASSERT_EQ(picture.width, 5u);
  ASSERT_EQ(picture.height, 2u);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(picture.at(x, y), grey(data[y * 5 + x], 8)) << x;
  }
}

#ifdef BMP2TARN_PATH
// The 2-bit reduction of a 4 bpp image 10 pixels wide: the second character
// column holds one byte a row, whose pair takes its second source byte from
// the row's padding; the preview shows the 2-bit values as greys.
TEST(tarnunpackPreview, ReducedFourBitWidthTen) {
  TempDir dir;
  test::BmpFixture image;
  image.bitsPerPixel = 4;
  image.width = 10;
  image.height = 8;
  image.palette = test::greyPalette(16);
  // Pixel x of row y: (x + 3y) mod 16, packed two a byte, leftmost high.
  auto value = [](uint32_t x, uint32_t y) { return (x + 3 * y) % 16; };
  for (uint32_t y = 0; y < 8; ++y) {
    Bytes row(5, 0);
    for (uint32_t x = 0; x < 10; ++x) {
      row[x / 2] |= static_cast<uint8_t>(value(x, y) << (x % 2 == 0 ? 4 : 0));
    }
    image.rows.push_back(row);
  }
  test::writeFile(dir / "img.bmp", test::makeBmp(image));
  const RunResult made = test::runTool(BMP2TARN_PATH, {"-2", "-O", "out.c", "img.bmp"}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  const RunResult shown = unpack(dir, {"-g", "out.c"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const Picture picture = readPreview(dir / "out_Preview.bmp");
  ASSERT_EQ(picture.width, 10u);
  ASSERT_EQ(picture.height, 8u);
  // 0-2 give 1, 3-7 give 2, 8-12 give 3, 13-15 give 0.
  auto reduced = [](uint32_t v) { return v <= 2 ? 1u : v <= 7 ? 2u : v <= 12 ? 3u : 0u; };
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 10; ++x) {
      EXPECT_EQ(picture.at(x, y), grey(reduced(value(x, y)), 2)) << x << "," << y;
    }
  }
}
#endif  // BMP2TARN_PATH

}  // namespace
}  // namespace tarn
