// Runs the real TarnUnpack on what the real TarnComp and Bmp2Tarn write, and
// on hand-made files, in a temporary directory: round trips through every
// stage, the chain report, verification, the reading of C source, the BMP
// preview and every error message.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::bytesOf;
using test::crlf;
using test::hexBytes;
using test::RunResult;
using test::TempDir;

// The error cases compare this text with standard error as a whole, so a changed word, space or
// option line in the tool's usage has to be changed here too.
const std::string kUsage =
    "Usage:\tTarnUnpack [-t] [-v] [-g] [-m] [-n] [-W width] [-D depth] [-O outputFile] "
    "inputFile\n"
    "       -t              Print the chain of blocks.\n"
    "       -v              Verify every block.\n"
    "       -g              Preview image as 24-bit BMP.\n"
    "       -m              Index bitmap screen.\n"
    "       -n              No palette in binary input.\n"
    "       -W width        Image width in pixels.\n"
    "       -D depth        Bits per pixel: 1, 2, 4, 8, 16.\n"
    "       -O outputFile   Change of output file.\n";

// Type byte 0x30, then the stated size 7 in three bytes, low byte first, then the encoded data.
// The byte at offset 11 is padding that fills the block to 12 bytes, three whole words. Tests that
// declare this block in C source must therefore state 0xc items.
const Bytes kRunLengthBlock = hexBytes("30 07 00 00 01 41 42 81 41 00 43 00");
// What kRunLengthBlock decodes to, 7 bytes. Its first byte, 0x41, is no known block type, and
// several error cases rely on that to show that peeling stops with a message instead of decoding
// plain data as another block.
const Bytes kMap = hexBytes("41 42 41 41 41 41 43");

// The tool works inside the temporary directory, so tests pass bare file names and the expected
// messages quote those names without a path.
RunResult unpack(const TempDir& dir, const std::vector<std::string>& args) {
  return test::runTool(TARNUNPACK_PATH, args, dir.path());
}

RunResult tarnComp(const TempDir& dir, const std::vector<std::string>& args) {
  return test::runTool(TARNCOMP_PATH, args, dir.path());
}

// Data that every stage shrinks or at least handles in all its branches:
// runs, repeats at several distances and a stretch of noise.
Bytes sampleData() {
  // The parts add up to 300 + 40 + 200 + 150 + 1 = 691 bytes. The result is the same at each call,
  // so a test may call this again for the expected data instead of keeping a copy.
  Bytes data;
  // Zeros at each multiple of 7 cut into a count modulo 13, so the pattern as a whole repeats
  // after 91 bytes.
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<uint8_t>(i % 7 == 0 ? 0 : i % 13));
  data.insert(data.end(), 40, 0x55);
  // The second argument is a fixed seed: the noise does not change from run to run, and a failure
  // can be repeated.
  const Bytes noise = test::randomBytes(200, 3);
  data.insert(data.end(), noise.begin(), noise.end());
  // Four letters over and over give matches at the short distance of 4.
  for (int i = 0; i < 150; ++i) data.push_back(static_cast<uint8_t>("tarn"[i % 4]));
  // Being non-zero matters as well: the 16-bit differential filter gives 0 back for this byte, and
  // with a 0 here the loss would not show.
  data.push_back(0x99);  // an odd length
  return data;
}

// A C source file as the tools write it: the prologue, the array, CR LF.
std::string cArray(const std::string& declaration, const Bytes& bytes) {
  // The declaration comes from the caller with its dimension and opening brace. Nothing here
  // checks that dimension against the bytes, and the tool refuses a source whose count differs, so
  // the two must be kept equal by hand.
  std::string text = "#include <TarnTypes.h>\n\n\n" + declaration + "\n";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // An item such as "0x0c," is 5 characters and a terminating zero, which fits the 8 bytes.
    char item[8];
    std::snprintf(item, sizeof item, "0x%02x,", bytes[i]);
    text += item;
    // Sixteen items make a line. The second condition ends a shorter last line, and when the last
    // item is also the sixteenth both hold at once and still give one line end.
    if (i % 16 == 15 || i + 1 == bytes.size()) text += "\n";
  }
  // Line ends are converted once, over the finished text, so the parts above are all put together
  // with plain LF.
  return crlf(text + "};\n");
}

// ---------------------------------------------------------------------------
// Round trips through TarnComp.

struct ChainCase {
  // Becomes part of the GoogleTest test name, so it must be unique in the table and made of
  // letters, digits and underscores.
  const char* name;
  // Stages in the order TarnComp applies them. The first one ends up innermost, so the types below
  // read in the opposite order.
  std::vector<std::string> options;
  std::string types;  // type bytes of the blocks, outermost first, as hex
  // The 16-bit differential filter drops the last byte of odd-length data;
  // its decoder puts a 0 in its place.
  bool lastByteLost = false;
  bool rawHeader = false;  // -h alone: the data keeps its header word
};

// GoogleTest finds this overload by the argument's type and prints the case name in failures
// instead of a dump of the struct's bytes.
void PrintTo(const ChainCase& c, std::ostream* os) {
  *os << c.name;
}

// FourStages shows the reversal: "-d 16 -r -l 1 -h 4" filters first and applies Huffman last, so
// the report lists 24, 10, 30, 82. In the raw header cases "-h" stands without a number and adds a
// block of type 00.
const ChainCase kChains[] = {
    {"RunLength", {"-r"}, "30"},
    {"Lz77", {"-l", "1"}, "10"},
    {"Lz77SearchTwo", {"-l", "2"}, "10"},
    {"Huffman4", {"-h", "4"}, "24"},
    {"Huffman8", {"-h", "8"}, "28"},
    {"Diff8", {"-d", "8"}, "81"},
    {"Diff16", {"-d", "16"}, "82", true},
    {"LzThenHuffman", {"-l", "1", "-h", "8"}, "28 10"},
    {"HuffmanThenLz", {"-h", "4", "-l", "1"}, "10 24"},
    {"FourStages", {"-d", "16", "-r", "-l", "1", "-h", "4"}, "24 10 30 82", true},
    {"RunLengthTwice", {"-r", "-r"}, "30 30"},
    {"RawHeaderUnderLz", {"-h", "-l", "1"}, "10 00", false, true},
    {"RawHeaderOnly", {"-h"}, "00", false, true},
};

class tarnunpackRoundTrip : public testing::TestWithParam<ChainCase> {};

// Types of the blocks as the chain report lists them.
std::string reportedTypes(const std::string& report) {
  // Picks the two digits after each "0x" that starts a line, so a hex number later in a line is
  // not mistaken for a block. A report with the lines "0x28 ...", "0x10 ..." and "data: ..." gives
  // "28 10"; a report without blocks gives an empty string.
  std::string types;
  size_t at = 0;
  while ((at = report.find("0x", at)) != std::string::npos) {
    if (at == 0 || report[at - 1] == '\n') {
      if (!types.empty()) types += ' ';
      types += report.substr(at + 2, 2);
    }
    // Moves past the "0x" just found; otherwise find would return the same position again and the
    // loop would not end.
    at += 2;
  }
  return types;
}

// Packs the sample once as C source and once as binary, then runs the tool's three modes on each
// result: writing the data, verifying it and reporting the chain.
TEST_P(tarnunpackRoundTrip, TextAndBinaryGiveTheDataBack) {
  const ChainCase& c = GetParam();
  const Bytes data = sampleData();
  Bytes expected = data;
  if (c.lastByteLost) expected.back() = 0;
  // The header word stays in the unpacked data and counts itself. For 691 bytes it states 695,
  // which is 0x2b7, so the expected data starts with 00 b7 02 00.
  if (c.rawHeader) {
    const uint32_t size = static_cast<uint32_t>(data.size() + 4);
    expected.insert(expected.begin(),
                    {0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                     static_cast<uint8_t>(size >> 16)});
  }
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    // A new directory for each pass, so that out_Unpack.bin from the text pass cannot satisfy the
    // check of the binary pass.
    TempDir dir;
    test::writeFile(dir / "d.bin", data);
    std::vector<std::string> args = c.options;
    if (binary) args.insert(args.begin(), "-b");
    // Overriding the name leaves out.bin without stage suffixes, so in the binary pass the tool
    // has to find the blocks from their type bytes.
    args.insert(args.end(), {"-O", binary ? "out.bin" : "out.c", "d.bin"});
    const RunResult packed = tarnComp(dir, args);
    ASSERT_EQ(packed.status, 0) << packed.err;
    const std::string input = binary ? "out.bin" : "out.c";

    // Without a mode option the tool writes the data under the input's name with the extension
    // replaced by "_Unpack.bin", and prints nothing.
    const RunResult written = unpack(dir, {input});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(test::readFile(dir / "out_Unpack.bin"), expected);

    const RunResult verified = unpack(dir, {"-v", input});
    EXPECT_EQ(verified.status, 0) << verified.err;
    // Joining both streams checks in one line that a successful verification is silent on each of
    // them.
    EXPECT_EQ(verified.out + verified.err, "");

    const RunResult chain = unpack(dir, {"-t", input});
    ASSERT_EQ(chain.status, 0) << chain.err;
    EXPECT_EQ(reportedTypes(chain.out), c.types) << chain.out;
    // The total counts what the tool would write, so in the raw header cases it is 695 and not the
    // 691 bytes of the sample.
    EXPECT_TRUE(chain.out.ends_with("data: " + std::to_string(expected.size()) + " bytes\n"))
        << chain.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, tarnunpackRoundTrip, testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The chain report and the names that carry the chain.

TEST(tarnunpackChain, ReportsSizesAndDestinations) {
  TempDir dir;
  test::writeFile(dir / "map.bin", kMap);
  // Without -O, TarnComp replaces the extension and adds one suffix for each stage in order:
  // map.bin with -r and -h 4 becomes map_RL_Huff.c.
  ASSERT_EQ(tarnComp(dir, {"-r", "-h", "4", "map.bin"}).status, 0);
  const RunResult result = unpack(dir, {"-t", "map_RL_Huff.c"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The Huffman block decodes to the 12-byte run-length block, which decodes
  // to the 7 bytes; each destination is rounded up to whole words.
  const std::string first = result.out.substr(0, result.out.find('\n') + 1);
  // The encoded size of the Huffman block is left open, so the line is checked at its start and
  // its end; the lines after it are compared in full.
  EXPECT_TRUE(first.starts_with("0x24 Huffman 4-bit: stated 12 bytes, encoded ")) << first;
  EXPECT_TRUE(first.ends_with(" bytes, destination 12 bytes\n")) << first;
  EXPECT_EQ(result.out.substr(first.size()),
            "0x30 run-length: stated 7 bytes, encoded 12 bytes, destination 8 bytes\n"
            "data: 7 bytes\n");
  EXPECT_EQ(result.err, "");
  // A report must leave the directory as it was, with the source image data and TarnComp's output
  // and nothing else.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"map.bin", "map_RL_Huff.c"}));
}

TEST(tarnunpackChain, RawHeaderSaysWhatItCounts) {
  TempDir dir;
  // A raw bitmap's header word counts halfwords: 4 bytes of data, 4 of header.
  test::writeText(dir / "p_RawBitmap_Head.c",
                  crlf("#include <LumoTypes.h>\n\n\nconst u16 p_RawBitmap_Head[2*1 + 2] =  {\n"
                       "0x0400,0x0000,\n\n0x801f,0xfc00,\n};\n"));
  // Stored low byte first, 0x0400 and 0x0000 give the bytes 00 04 00 00: type 0 and a count of 4.
  // The four halfwords are the declared 2*1 + 2 items, header included, which makes the 8 bytes of
  // the report.
  const RunResult result = unpack(dir, {"-t", "p_RawBitmap_Head.c"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "0x00 raw header: stated 4 halfwords, data 8 bytes\ndata: 8 bytes\n");
}

TEST(tarnunpackChain, BinaryNameWithoutSuffixesIsPeeledWhileBlocksDecode) {
  TempDir dir;
  test::writeFile(dir / "d.bin", sampleData());
  // Run-length is applied last and is therefore the outer block. The name plain.dat says nothing
  // of either stage, so both must be recognised by their type bytes, and the data inside them must
  // not be taken for a third block.
  ASSERT_EQ(tarnComp(dir, {"-b", "-l", "1", "-r", "-O", "plain.dat", "d.bin"}).status, 0);
  const RunResult result = unpack(dir, {"-t", "plain.dat"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(reportedTypes(result.out), "30 10");
}

TEST(tarnunpackChain, PaletteOfBinaryImageIsSkippedWithTheDepth) {
  TempDir dir;
  // Depth 4 stands for 16 colours of 2 bytes each, and the block begins right behind them at
  // offset 32.
  Bytes file = test::randomBytes(32, 9);  // 16 colours
  file.insert(file.end(), kRunLengthBlock.begin(), kRunLengthBlock.end());
  test::writeFile(dir / "i_RL.bin", file);
  const RunResult result = unpack(dir, {"-t", "-D", "4", "i_RL.bin"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "palette: 16 colours, 32 bytes\n"
            "0x30 run-length: stated 7 bytes, encoded 12 bytes, destination 8 bytes\n"
            "data: 7 bytes\n");
  ASSERT_EQ(unpack(dir, {"-D", "4", "-O", "i.out", "i_RL.bin"}).status, 0);
  // The written file keeps the palette as it was and decodes what follows it: 32 bytes of palette
  // and 7 of data, 39 in all.
  Bytes expected(file.begin(), file.begin() + 32);
  expected.insert(expected.end(), kMap.begin(), kMap.end());
  EXPECT_EQ(test::readFile(dir / "i.out"), expected);
}

// ---------------------------------------------------------------------------
// Reading C source.

TEST(tarnunpackSource, ReadsHandEditedSource) {
  TempDir dir;
  // LF line ends, comments, qualifiers, an attribute, decimal items, no last
  // comma, u16 and u32 items stored little-endian.
  test::writeText(dir / "h.c",
                  "/* edited by hand */\n#include <TarnTypes.h>\n#pragma once\n"
                  "static const u32 h[2] __attribute__((aligned(4))) = { // two words\n"
                  "  0x01020304, 4294967295\n};\n");
  // 0x01020304 must come out as 04 03 02 01. The decimal item 4294967295 is the largest value a
  // u32 holds, so it also tests the upper end of the range.
  ASSERT_EQ(unpack(dir, {"h.c"}).status, 0);
  EXPECT_EQ(test::readFile(dir / "h_Unpack.bin"), hexBytes("04 03 02 01 ff ff ff ff"));

  // Low byte first, the six halfwords are exactly kRunLengthBlock: 0x0730 gives 30 07, 0x4101
  // gives 01 41, and so on. The array's name holds a '/', which the reader must accept, and ends
  // in _RL, which is what has the block decoded.
  test::writeText(dir / "w.c",
                  "const u16 data/w_RL[0x6] = {0x0730,0x0000,0x4101,0x8142,0x0041,0x0043};");
  ASSERT_EQ(unpack(dir, {"w.c"}).status, 0);
  EXPECT_EQ(test::readFile(dir / "w_Unpack.bin"), kMap);
}

// A path whose only '.' lies in a folder names no output: TarnComp asks for
// -O, and the array then takes the -O word's name.
TEST(tarnunpackSource, ArrayWithoutName) {
  TempDir dir;
  fs::create_directories(dir / "data");
  test::writeFile(dir / "data/map", kMap);
  // The last '.' of "./data/map" is the one at its start, so cutting the extension there would
  // leave no name at all.
  const RunResult refused = tarnComp(dir, {"-r", "./data/map"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "Can't name the output of ./data/map: its last '.' is in a directory name; give the "
            "output with -O\n");
  // A name made of nothing but the stage suffix is what the refusal has to prevent.
  EXPECT_FALSE(fs::exists(dir / "_RL.c"));
  ASSERT_EQ(tarnComp(dir, {"-r", "-O", "m.c", "./data/map"}).status, 0);
  // The file name m.c shows no stage, yet the data must come back decoded, so the stage has to be
  // recorded inside the source.
  ASSERT_EQ(unpack(dir, {"m.c"}).status, 0);
  EXPECT_EQ(test::readFile(dir / "m_Unpack.bin"), kMap);
}

TEST(tarnunpackSource, TextWithoutStagesGivesItsBytes) {
  TempDir dir;
  test::writeFile(dir / "m.bin", kRunLengthBlock);
  // Converted without stages: the block is data, not peeled.
  ASSERT_EQ(tarnComp(dir, {"m.bin"}).status, 0);
  // Getting kMap here would mean that a first byte of 0x30 was enough to treat the contents of a C
  // array as a block, with no recorded stage.
  ASSERT_EQ(unpack(dir, {"m.c"}).status, 0);
  EXPECT_EQ(test::readFile(dir / "m_Unpack.bin"), kRunLengthBlock);
}

// TarnUnpack derives its own output name the same way: a last '.' in a
// directory name is refused where an output would be written (the default
// and -g), and is no fault for -t and -v, which write nothing.
TEST(tarnunpackSource, OwnOutputOfAPathWithoutExtension) {
  TempDir dir;
  test::writeFile(dir / "x_RL", kRunLengthBlock);
  // The empty string stands for the default mode.
  for (const char* mode : {"", "-g"}) {
    std::vector<std::string> args;
    // An empty word must not reach the command line, where it would count as an argument of its
    // own.
    if (*mode != '\0') args.push_back(mode);
    args.push_back("./x_RL");
    const RunResult refused = unpack(dir, args);
    EXPECT_EQ(refused.status, 1) << mode;
    EXPECT_EQ(refused.err,
              "Can't name the output of ./x_RL: its last '.' is in a directory name; give the "
              "output with -O\n")
        << mode;
  }
  // Checked before the last run of this test writes m.bin: both refusals must come before any
  // output file is created.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"x_RL"});
  EXPECT_EQ(unpack(dir, {"-t", "./x_RL"}).status, 0);
  EXPECT_EQ(unpack(dir, {"-v", "./x_RL"}).status, 0);
  ASSERT_EQ(unpack(dir, {"-O", "m.bin", "./x_RL"}).status, 0);
  EXPECT_EQ(test::readFile(dir / "m.bin"), kMap);
}

// TarnComp names its array after the input, which may end in "_Palette";
// that u8 array is the data, not a palette (Bmp2Tarn's are u16 or u32).
TEST(tarnunpackSource, TarnCompArrayNamedLikeAPalette) {
  TempDir dir;
  test::writeFile(dir / "x_Palette.bin", kMap);
  // The first round has no stage and the second has one, so the array name ends in "_Palette" once
  // and carries the _RL suffix behind it once. Neither may be set aside as a palette.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"-r"}}) {
    std::vector<std::string> args = options;
    args.push_back("x_Palette.bin");
    ASSERT_EQ(tarnComp(dir, args).status, 0);
    const std::string source = options.empty() ? "x_Palette.c" : "x_Palette_RL.c";
    const RunResult result = unpack(dir, {"-v", source});
    EXPECT_EQ(result.status, 0) << source << ": " << result.err;
    ASSERT_EQ(unpack(dir, {"-O", "out.bin", source}).status, 0) << source;
    EXPECT_EQ(test::readFile(dir / "out.bin"), kMap) << source;
  }
}

// ---------------------------------------------------------------------------
// Errors: one message, status 1, no output file.

struct ErrorCase {
  // Used as the test name, under the same limits as in the other tables.
  const char* name;
  // The last word is the input's name, and the test writes the contents below to that file.
  // Anything that must follow the input on the command line cannot be expressed in this table.
  std::vector<std::string> args;
  std::string file;     // written as the input x.c or x_LZ.c ..., named by args' last word
  Bytes binary;         // or these bytes
  // When neither file nor binary is filled, no input is written at all, as the usage cases and
  // MissingInput need it.
  std::string message;  // the whole message, or its start when it ends in "..."
};

// A function and not a constant table, because some cases are built from altered copies of
// kRunLengthBlock.
std::vector<ErrorCase> errorCases() {
  const std::string prologue = "#include <TarnTypes.h>\r\n\r\n\r\n";
  // Eight of the twelve bytes: the header still promises 7 decoded bytes, but the encoded data
  // stops early. Its case declares 0x8 items so that the count agrees and the decoder is what
  // complains.
  Bytes truncated(kRunLengthBlock.begin(), kRunLengthBlock.begin() + 8);
  Bytes badPadding = kRunLengthBlock;
  // Changes the padding at offset 11 and leaves the encoded data intact, so only the check of the
  // padding can object.
  badPadding.back() = 1;
  // Block numbers in the messages count from the outside. In InnerBlockMissing the name x_LZ_RL
  // promises a run-length block around an LZ one: block 1 decodes to kMap, and block 2 then fails
  // on its first byte, 0x41. PreviewDeclarationDoesNotFit declares 32*8/8*16/8 = 64 bytes, the
  // size of 8x16 pixels at 4 bits, and lists 4. The usage cases write no input, so they also show
  // that the options are judged before a file is opened.
  return {
      {"NoArguments", {}, "", {}, kUsage},
      {"WidthZeroIsAWord", {"-W", "0", "x.c"}, "", {}, kUsage},
      {"DepthThreeIsAWord", {"-D", "3", "x.bin"}, "", {}, kUsage},
      {"PathWithoutDot", {"xc"}, "", {}, kUsage},
      {"MissingInput",
       {"nothere.c"},
       "",
       {},
       "Can't open: nothere.c (No such file or directory)\n"},
      {"OutputIsInput", {"-O", "x.c", "x.c"}, prologue, {}, "OutputFile equal InputFile: x.c\n"},
      {"NoArray", {"x.c"}, prologue, {}, "Can't unpack: x.c (holds no array)\n"},
      {"OnlyPalette",
       {"x.c"},
       prologue + "const u16 x_Palette[2] = {0x0000,0x7fff,\r\n};\r\n",
       {},
       "Can't unpack: x.c (holds no data array, only a palette)\n"},
      {"ItemTooLarge",
       {"x.c"},
       prologue + "const u8 x[0x2] =  {\r\n0x12,0x1ff,\r\n};\r\n",
       {},
       "Can't unpack: x.c (line 5: item 0x1ff does not fit u8)\n"},
      {"U16ItemTooLarge",
       {"x.c"},
       "const u16 x[1] = {70000};",
       {},
       "Can't unpack: x.c (line 1: item 70000 does not fit u16)\n"},
      {"NoBrace",
       {"x.c"},
       prologue + "const u8 x[0x1] = 0x12,\r\n};\r\n",
       {},
       "Can't unpack: x.c (line 4: expected '{' after '=' but found '0')\n"},
      {"CutShort",
       {"x.c"},
       prologue + "const u8 x[0x2] =  {\r\n0x12,0x13,\r\n",
       {},
       "Can't unpack: x.c (line 6: expected an item but the text ends)\n"},
      {"CommentNeverEnds",
       {"x.c"},
       prologue + "/* 0x12,\r\n",
       {},
       "Can't unpack: x.c (line 4: comment never ends)\n"},
      {"NotAnArray",
       {"x.c"},
       prologue + "int x = 3;\r\n",
       {},
       "Can't unpack: x.c (line 4: expected an array of u8, u16 or u32, but found 'int')\n"},
      {"ItemWithSuffix",
       {"x.c"},
       "const u8 x[1] = {0x12u};",
       {},
       "Can't unpack: x.c (line 1: item ends in 'u')\n"},
      {"CountDiffers",
       {"x.c"},
       prologue + "const u8 x[0x3] =  {\r\n0x12,0x13,\r\n};\r\n",
       {},
       "Can't unpack: x.c (x (line 4) declares 3 items but lists 2)\n"},
      {"TwoDataArrays",
       {"x.c"},
       "const u8 a[1] = {1};\nconst u8 b[1] = {2};\n",
       {},
       "Can't unpack: x.c (holds 2 data arrays (a, b); give each its own file)\n"},
      {"WrongStageType",
       {"x.c"},
       cArray("const u8 x_LZ[0xc] = {", kRunLengthBlock),
       {},
       "Can't unpack: x.c (block 1 of 1 (_LZ) is run-length (type 0x30))\n"},
      {"TruncatedBlock",
       {"x.c"},
       cArray("const u8 x_RL[0x8] = {", truncated),
       {},
       "Can't unpack: x.c (block 1 of 1 (_RL): run-length: ..."},
      {"NonZeroPadding",
       {"-v", "x.c"},
       cArray("const u8 x_RL[0xc] = {", badPadding),
       {},
       "Can't unpack: x.c (block 1 of 1 (_RL): run-length: non-zero padding byte at offset 11)\n"},
      {"InnerBlockMissing",
       {"-v", "x.c"},
       cArray("const u8 x_LZ_RL[0xc] = {", kRunLengthBlock),
       {},
       "Can't unpack: x.c (block 2 of 2 (_LZ): block: unknown type byte 0x41)\n"},
      {"HeadPromisedButMissing",
       {"-v", "x.c"},
       cArray("const u8 x_Char_Head_RL[0xc] = {", kRunLengthBlock),
       {},
       "Can't unpack: x.c (the name or declaration records a raw header word, but the data starts "
       "with type byte 0x41)\n"},
      {"BinaryWithoutBlock",
       {"x.bin"},
       "",
       kMap,
       "Can't unpack: x.bin (no stage block: block: unknown type byte 0x41)\n"},
      {"BinaryNamedForLz",
       {"-v", "x_LZ.bin"},
       "",
       kRunLengthBlock,
       "Can't unpack: x_LZ.bin (block 1 of 1 (_LZ) is run-length (type 0x30))\n"},
      {"PaletteLongerThanFile",
       {"-D", "8", "x.bin"},
       "",
       kRunLengthBlock,
       "Can't unpack: x.bin (the file is shorter than the palette of 256 colours (512 bytes) that "
       "-D 8 puts in front of the data; give -n when there is none)\n"},
      {"PaletteTooLarge",
       {"x.c"},
       "const u16 x_Palette[4000000000] = {0};\nconst u8 x[1] = {1};",
       {},
       "Can't unpack: x.c (palette x_Palette declares more than 256 colours)\n"},
      {"WordsFewerThanCharacters",
       {"x.c"},
       "const u16 x_Palette[16] = {0};\nconst u32 x_Char[8*64/8*8/8 + 0] = {0x1,0x2,};",
       {},
       "Can't unpack: x.c (lists 2 words, fewer than its 8 characters take)\n"},
      {"PreviewNeedsWidthAfterStages",
       {"-g", "x.c"},
       "const u16 x_Palette[16] = {0};\n" + cArray("const u8 x_Char_RL[0xc] = {", kRunLengthBlock),
       {},
       "Can't preview: x.c (give the width with -W)\n"},
      {"PreviewNeedsDepthForBinary",
       {"-g", "-W", "8", "x.bin"},
       "",
       kRunLengthBlock,
       "Can't preview: x.bin (give the depth with -D)\n"},
      {"PreviewRowsDoNotFit",
       {"-g", "-W", "8", "-D", "8", "-n", "x.bin"},
       "",
       kRunLengthBlock,
       "Can't preview: x.bin (7 bytes of image data are no whole number of rows 8 pixels wide of "
       "8-bit pixels (8 bytes each))\n"},
      {"PreviewDeclarationDoesNotFit",
       {"-g", "x.c"},
       crlf("const u16 x_Palette[16] = {\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,};\n"
            "const u8 x_Char[32*8/8*16/8 + 0] = {\n0x11,0x11,0x11,0x11,\n};\n"),
       {},
       "Can't preview: x.c (holds 4 bytes of image data, but 8x16 pixels of 4-bit pixels take "
       "64)\n"},
      {"PreviewOfNarrowRows",
       {"-g", "-W", "4", "-D", "1", "-n", "x.bin"},
       "",
       kMap,
       "Can't preview: x.bin (rows 4 pixels wide of 1-bit pixels store no bytes)\n"},
  };
}

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class tarnunpackErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(tarnunpackErrors, OneMessageAndStatusOne) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  // NoArguments has an empty list, and calling back() on it would be undefined.
  if (!c.args.empty()) {
    const std::string& input = c.args.back();
    if (!c.file.empty()) test::writeText(dir / input, c.file);
    if (!c.binary.empty()) test::writeFile(dir / input, c.binary);
  }
  // Taken after the input is written, so the comparison at the end catches an output or a
  // temporary file that a failed run leaves behind.
  const std::vector<std::string> before = dir.entries();
  const RunResult result = unpack(dir, c.args);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // For a message whose middle is left open: the three dots are cut off, the rest must match the
  // start, and the closing parenthesis and line end must still be there.
  if (c.message.ends_with("...")) {
    EXPECT_TRUE(result.err.starts_with(c.message.substr(0, c.message.size() - 3))) << result.err;
    EXPECT_TRUE(result.err.ends_with(")\n")) << result.err;
  } else {
    EXPECT_EQ(result.err, c.message);
  }
  EXPECT_EQ(dir.entries(), before) << "no output file";
}

INSTANTIATE_TEST_SUITE_P(Cases, tarnunpackErrors, testing::ValuesIn(errorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every single corrupted byte of a real chain either still decodes to some
// data of the right size or is caught; nothing crashes.
TEST(tarnunpackVerify, FlippedBytesAreCaughtOrHarmless) {
  TempDir dir;
  test::writeFile(dir / "d.bin", sampleData());
  // The output is named d_LZ_Huff.bin. The loop below overwrites it under the same name, because
  // the suffixes tell the tool which blocks to expect.
  ASSERT_EQ(tarnComp(dir, {"-b", "-l", "1", "-h", "8", "d.bin"}).status, 0);
  const Bytes good = test::readFile(dir / "d_LZ_Huff.bin");
  int caught = 0;
  // One byte in seven keeps the number of runs low. As 7 is odd, the offsets 0, 7, 14 and 21 fall
  // on all four positions within a word. Offset 0 is the type byte, which changes from 0x28 to
  // 0x72.
  for (size_t i = 0; i < good.size(); i += 7) {
    // Starting from the good file each time keeps the damage to a single byte.
    Bytes bad = good;
    // XOR with a non-zero constant changes the byte whatever its value, so no round runs on an
    // undamaged file.
    bad[i] ^= 0x5a;
    test::writeFile(dir / "d_LZ_Huff.bin", bad);
    const RunResult result = unpack(dir, {"-v", "d_LZ_Huff.bin"});
    // Status 0 is allowed because a changed byte may still decode to data of the right size. Any
    // other status than these two ends the test and names the offset.
    ASSERT_TRUE(result.status == 0 || result.status == 1) << "byte " << i;
    if (result.status == 1) {
      ++caught;
      EXPECT_TRUE(result.err.starts_with("Can't unpack: d_LZ_Huff.bin (block ")) << result.err;
    }
  }
  // The header words, the table and the padding are all checked.
  EXPECT_GT(caught, 0);
}

// ---------------------------------------------------------------------------
// The preview.

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  // The defaulted comparison also supplies the != that the image test uses. A default-made value
  // is black, which the tests use for pixels that are not stored.
  bool operator==(const Rgb&) const = default;
};

// Reads a 24-bit BMP that TarnUnpack wrote, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  // Rows are stored from the top, one after another. There is no range check, so tests assert the
  // width and height before they ask for pixels.
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

uint32_t le32(const Bytes& b, size_t at) {
  // A byte is promoted to a signed int before a shift, and a top byte of 0x80 or more would not
  // fit after 24 places. Casting that byte first avoids it and makes the whole result unsigned.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

Picture readPreview(const fs::path& path) {
  const Bytes file = test::readFile(path);
  Picture picture;
  EXPECT_GE(file.size(), 54u);
  // EXPECT_GE records a failure but goes on, so this return is what keeps the header reads below
  // inside the file. The empty picture then fails the caller's check of the width.
  if (file.size() < 54) return picture;
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(le32(file, 2), file.size());
  EXPECT_EQ(file[28], 24);
  picture.width = static_cast<int>(le32(file, 18));
  picture.height = static_cast<int>(le32(file, 22));
  const size_t offset = le32(file, 10);
  // Rows fill whole groups of 4 bytes: 5 pixels take 15 bytes and are padded to 16, while 20
  // pixels take 60 and need no padding.
  const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
  EXPECT_EQ(file.size(), offset + stride * static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    // BMP files with a positive height store the bottom row first, so row 0 of the picture is the
    // last one in the file.
    const size_t row = offset + static_cast<size_t>(picture.height - 1 - y) * stride;
    for (int x = 0; x < picture.width; ++x) {
      const size_t p = row + static_cast<size_t>(x) * 3;
      // The file holds blue, green, red; the order is turned round here.
      picture.pixels.push_back({file[p + 2], file[p + 1], file[p]});
    }
  }
  return picture;
}

// The preview's colour of a 15-bit colour.
Rgb fromColor(uint16_t color) {
  // Repeating the top three bits at the bottom spreads 0-31 over the full range: 31 becomes 248 +
  // 7 = 255, 16 becomes 128 + 4 = 132, and 0 stays 0.
  auto expand = [](uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
  // Red lies in the lowest five bits, then green, then blue. Bit 15 is ignored, so 0x801f is pure
  // red and 0xfc00 pure blue.
  return {expand(color & 31), expand(color >> 5 & 31), expand(color >> 10 & 31)};
}

// The worked characters example: 4 bpp, 16x8, top row holds the values 0-15.
TEST(tarnunpackPreview, CharactersTakeThePaletteColours) {
  TempDir dir;
  std::array<uint16_t, 16> palette{};
  std::string text = "#include <LumoTypes.h>\n\n\nconst u16 img_Palette[16] = {\n";
  for (int i = 0; i < 16; ++i) {
    // Multiplying by 0x0421 puts i into all three components, and odd entries get 16 more in red.
    // Entry 3 is 0x0c73: red 19, green 3, blue 3. The colours all differ, and exchanged red and
    // blue would show.
    palette[i] = static_cast<uint16_t>(i * 0x0421 + (i & 1) * 0x0010);
    char item[12];
    std::snprintf(item, sizeof item, "0x%04x,", palette[i]);
    text += item;
    if (i % 8 == 7) text += "\n";
  }
  // 32*16/8*8/8 is 64 bytes: two characters of 32 bytes, 4 bytes to a row. The low half of a byte
  // is the left pixel, so 0x10,0x32 gives the values 0, 1, 2, 3.
  text += "};\n\n\nconst u8 img_Char[32*16/8*8/8 + 0] = {\n0x10,0x32,0x54,0x76, // 0  0\n";
  for (int i = 0; i < 7; ++i) text += "0x00,0x00,0x00,0x00,\n";
  // The second character follows only after all eight rows of the first, so pixels 8-15 of the top
  // row are found 32 bytes further on.
  text += "\n0x98,0xba,0xdc,0xfe, // 1\n";
  for (int i = 0; i < 7; ++i) text += "0x00,0x00,0x00,0x00,\n";
  text += "\n};\n";
  test::writeText(dir / "img.c", crlf(text));
  // No -W or -D is given: the tool takes the size and depth from the declarations.
  const RunResult result = unpack(dir, {"-g", "img.c"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Picture picture = readPreview(dir / "img_Preview.bmp");
  ASSERT_EQ(picture.width, 16);
  ASSERT_EQ(picture.height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Below the top row all pixels have index 0 and so the first palette colour.
      EXPECT_EQ(picture.at(x, y), fromColor(palette[y == 0 ? x : 0])) << x << "," << y;
    }
  }
}

TEST(tarnunpackPreview, RawBitmapAndGreyIndexBitmap) {
  TempDir dir;
  // Four red pixels, four blue ones, as 15-bit colours with bit 15 set.
  test::writeText(dir / "p.c",
                  crlf("#include <LumoTypes.h>\n\n\nconst u16 p_RawBitmap[12*1 + 0] =  {\n"
                       "0x801f,0x801f,0x801f,0x801f,0xfc00,0xfc00,0xfc00,0xfc00, // 0\n"
                       "\n};\n"));
  // The declaration asks for 12 halfwords and lists 8. This preview accepts the shorter list and
  // shows the rest as black.
  ASSERT_EQ(unpack(dir, {"-g", "p.c"}).status, 0);
  const Picture raw = readPreview(dir / "p_Preview.bmp");
  ASSERT_EQ(raw.width, 12);  // the 4 pixels past the last 8 are not stored: black
  ASSERT_EQ(raw.height, 1);
  for (int x = 0; x < 12; ++x) {
    const Rgb expected = x < 4 ? Rgb{255, 0, 0} : x < 8 ? Rgb{0, 0, 255} : Rgb{};
    EXPECT_EQ(raw.at(x, 0), expected) << x;
  }

  // A binary 4 bpp index bitmap without palette: a grey ramp, nibbles low first.
  test::writeFile(dir / "g.bin", hexBytes("10 32 54 76 98 ba dc fe"));
  // The longer words -bm and -np are accepted beside the -m and -n of the usage text. At 4 bits
  // and a width of 16 a row takes 8 bytes, so the file is one row.
  ASSERT_EQ(unpack(dir, {"-g", "-bm", "-np", "-D", "4", "-W", "16", "g.bin"}).status, 0);
  const Picture grey = readPreview(dir / "g_Preview.bmp");
  ASSERT_EQ(grey.width, 16);
  ASSERT_EQ(grey.height, 1);
  for (int x = 0; x < 16; ++x) {
    // Scales 0-15 to 0-31 and rounds to the nearest level: 0 gives 0, 8 gives 255 / 15 = 17, and
    // 15 gives 31.
    const uint32_t level = (static_cast<uint32_t>(x) * 31 + 7) / 15;
    EXPECT_EQ(grey.at(x, 0), fromColor(static_cast<uint16_t>(level * 0x0421))) << x;
  }
}

#ifdef BMP2TARN_PATH

// A palette image or a 24-bit image, written as a BMP file by the test.
struct SourceImage {
  int width = 0, height = 0, bits = 0;
  std::vector<Rgb> palette;  // for 1, 4 and 8 bits
  std::vector<int> pixels;   // indexes, or 0xRRGGBB at 24 bits; rows from the top

  Rgb color(int x, int y) const {
    // Below 24 bits the value indexes the palette directly, so it must be less than the number of
    // colours; makeImage reduces it to that range.
    const int value = pixels[static_cast<size_t>(y * width + x)];
    if (bits == 24) {
      return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
              static_cast<uint8_t>(value)};
    }
    return palette[static_cast<size_t>(value)];
  }
};

Bytes bmpFile(const SourceImage& image) {
  // BMP rows fill whole 32-bit words. A row of 20 pixels at 4 bits is 80 bits, which takes 3 words
  // or 12 bytes.
  const size_t stride = (static_cast<size_t>(image.width) * image.bits + 31) / 32 * 4;
  const size_t paletteBytes = image.palette.size() * 4;
  const size_t offset = 54 + paletteBytes;
  // The zeros are needed: header fields that are not set below, the row padding and the fourth
  // byte of each palette entry stay 0, and the 1-bit and 4-bit cases OR their pixels into the
  // bytes.
  Bytes file(offset + stride * static_cast<size_t>(image.height), 0);
  // Writes the lowest bytes of a value, low byte first, as BMP headers store numbers.
  auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, static_cast<uint32_t>(offset), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(image.width), 4);
  put(22, static_cast<uint32_t>(image.height), 4);
  put(26, 1, 2);
  put(28, static_cast<uint32_t>(image.bits), 2);
  for (size_t i = 0; i < image.palette.size(); ++i) {
    file[54 + i * 4] = image.palette[i].b;
    file[55 + i * 4] = image.palette[i].g;
    file[56 + i * 4] = image.palette[i].r;
  }
  for (int y = 0; y < image.height; ++y) {
    const size_t row = offset + static_cast<size_t>(image.height - 1 - y) * stride;
    for (int x = 0; x < image.width; ++x) {
      const int v = image.pixels[static_cast<size_t>(y * image.width + x)];
      switch (image.bits) {
        case 1:
          file[row + x / 8] |= static_cast<uint8_t>(v << (7 - x % 8));
          break;
        case 4:
          // In a BMP the left pixel is the high half of the byte, the reverse of the character
          // data that Bmp2Tarn writes.
          file[row + x / 2] |= static_cast<uint8_t>(v << (x % 2 ? 0 : 4));
          break;
        case 8:
          file[row + x] = static_cast<uint8_t>(v);
          break;
        default:
          file[row + x * 3] = static_cast<uint8_t>(v);
          file[row + x * 3 + 1] = static_cast<uint8_t>(v >> 8);
          file[row + x * 3 + 2] = static_cast<uint8_t>(v >> 16);
      }
    }
  }
  return file;
}

SourceImage makeImage(int width, int height, int bits, uint32_t seed) {
  SourceImage image{width, height, bits, {}, {}};
  // The extra 1024 bytes cover the largest palette, 256 colours of 3 bytes or 768, and after it
  // one byte is used for each pixel.
  const Bytes noise = test::randomBytes(static_cast<size_t>(width * height * 3 + 1024), seed);
  size_t n = 0;
  if (bits != 24) {
    for (int i = 0; i < (1 << bits); ++i) {
      image.palette.push_back({noise[n], noise[n + 1], noise[n + 2]});
      n += 3;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Stripes and blocks, so that the stages find repeats, with some noise.
      const int value = (x / 3 + y / 2) % 5 == 0 ? noise[n] : (x + 2 * y) / 4;
      // Moves on whether or not the byte was used, so a pixel's noise depends on its position
      // alone.
      ++n;
      // At 24 bits the factor gives red, green and blue the value once, three times and five
      // times: 10 becomes 0x0a1e32. Unequal components reveal a wrong order. At lower depths the
      // remainder keeps the index inside the palette.
      image.pixels.push_back(bits == 24 ? value * 0x010305 % 0x1000000 : value % (1 << bits));
    }
  }
  return image;
}

// What the preview shows of a source pixel: its colour cut to 5 bits a
// component, or a grey ramp where the palette holds nothing to show.
Rgb expectedColor(const SourceImage& image, int x, int y, bool grey) {
  if (grey) {
    const int value = image.pixels[static_cast<size_t>(y * image.width + x)];
    const uint32_t max = (1u << image.bits) - 1;
    // Rounds to the nearest of 32 levels. At 1 bit this gives 0 and 31; at 8 bits the value 128
    // gives 4095 / 255 = 16.
    const uint32_t level = (static_cast<uint32_t>(value) * 31 + max / 2) / max;
    return fromColor(static_cast<uint16_t>(level * 0x0421));
  }
  const Rgb c = image.color(x, y);
  // Each component is cut, not rounded, to 5 bits and spread again by fromColor: 100 becomes 12
  // and is shown as 99.
  return fromColor(static_cast<uint16_t>(c.r >> 3 | (c.g >> 3) << 5 | (c.b >> 3) << 10));
}

struct ImageCase {
  const char* name;
  int width, height, bits;
  std::vector<std::string> bmp2tarn;  // options, before -O
  std::vector<std::string> unpack;    // preview options, before the input
  bool binary;
  // Past this column the test expects black. Both bitmap kinds keep 16 of 20 pixels in the table,
  // while characters of width 20 keep them all.
  int storedWidth;        // pixels of a row the layout keeps (the rest shows black)
  bool grey;              // the preview shows a grey ramp
  bool halfRows = false;  // 8 bpp with -2: each character row keeps its left 4 pixels
};

// Once stages are applied the size can no longer be taken from the declaration, so those cases
// pass -W, and binary ones pass -D as well. IndexBitmap4Stages also needs -m to be read as a
// bitmap and not as characters.
const ImageCase kImages[] = {
    {"Characters4", 32, 16, 4, {}, {}, false, 32, false},
    {"Characters4OddSize", 20, 11, 4, {}, {}, false, 20, false},
    {"Characters8Lz", 16, 12, 8, {"-l", "2"}, {"-W", "16"}, false, 16, false},
    {"Characters8LzHuffman", 24, 8, 8, {"-l", "1", "-h", "8"}, {"-W", "24"}, false, 24, false},
    {"Characters1", 24, 16, 1, {}, {}, false, 24, true},
    {"CharactersWords", 12, 8, 4, {"-o3", "0"}, {}, false, 12, false},
    {"CharactersRawHeader", 16, 8, 4, {"-h", "-r"}, {"-W", "16"}, false, 16, false},
    {"CharactersOffset", 16, 8, 4, {"-o", "5"}, {}, false, 16, false},
    {"CharactersBinary", 16, 16, 4, {"-bi", "-l", "2"}, {"-W", "16", "-D", "4"}, true, 16, false},
    {"Characters8HalfRows", 12, 8, 8, {"-2"}, {}, false, 12, false, true},
    {"IndexBitmap8", 20, 6, 8, {"-bm"}, {}, false, 16, false},
    {"IndexBitmap4Stages",
     32,
     5,
     4,
     {"-bm", "-d", "8", "-l", "1"},
     {"-W", "32", "-m"},
     false,
     32,
     false},
    {"IndexBitmapBinary",
     16,
     4,
     8,
     {"-bm", "-bi", "-np"},
     {"-bm", "-n", "-W", "16", "-D", "8"},
     true,
     16,
     true},
    {"RawBitmap", 20, 3, 24, {}, {}, false, 16, false},
    {"RawBitmapStagesBinary",
     16,
     5,
     24,
     {"-bi", "-h", "-r"},
     {"-W", "16", "-D", "16"},
     true,
     16,
     false},
};

void PrintTo(const ImageCase& c, std::ostream* os) {
  *os << c.name;
}

class tarnunpackImages : public testing::TestWithParam<ImageCase> {};

// Bmp2Tarn converts an image made here; the preview must show it again.
TEST_P(tarnunpackImages, PreviewShowsTheSourceImage) {
  const ImageCase& c = GetParam();
  TempDir dir;
  const SourceImage image = makeImage(c.width, c.height, c.bits, 11);
  test::writeFile(dir / "img.bmp", bmpFile(image));
  // The image options come first and the output and input names are added behind them, so the
  // table holds just what differs between cases.
  std::vector<std::string> args = c.bmp2tarn;
  const std::string converted = c.binary ? "out.bin" : "out.c";
  args.insert(args.end(), {"-O", converted, "img.bmp"});
  const RunResult made = test::runTool(BMP2TARN_PATH, args, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;

  args = c.unpack;
  args.insert(args.begin(), "-g");
  args.push_back(converted);
  const RunResult shown = unpack(dir, args);
  ASSERT_EQ(shown.status, 0) << shown.err;
  const Picture picture = readPreview(dir / "out_Preview.bmp");
  ASSERT_EQ(picture.width, c.width);
  ASSERT_EQ(picture.height, c.height);
  int wrong = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      // With half rows the left 4 of each 8 pixels count as stored: columns 0-3 and 8-11 of a
      // 12-pixel row are compared with the source, and 4-7 must be black.
      const bool stored = x < c.storedWidth && (!c.halfRows || x % 8 < 4);
      const Rgb expected = stored ? expectedColor(image, x, y, c.grey) : Rgb{};
      // The counter goes up on each mismatch, but only the first five are printed; a wholly wrong
      // picture would otherwise flood the log. The total is checked after the loops.
      if (picture.at(x, y) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, tarnunpackImages, testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.name); });

// Unpacking any text output gives what the binary output without stages holds.
TEST(tarnunpackImageData, TextUnpacksToTheBinaryOutput) {
  struct Variant {
    std::vector<std::string> text;    // options of the C source
    std::vector<std::string> binary;  // options of the same data in binary, without stages
  };
  // Options that change the data itself appear on both sides, such as -h alone, -bm, -2 and -o.
  // Compression stages and -o3, which changes the item size, appear only for the text, because
  // unpacking must undo them.
  const Variant variants[] = {
      {{}, {}},
      {{"-l", "2", "-h", "8"}, {}},
      {{"-o3", "0"}, {}},  // u32 words
      {{"-h"}, {"-h"}},
      {{"-bm"}, {"-bm"}},
      {{"-2"}, {"-2"}},
      {{"-2", "-o3", "0"}, {"-2"}},
      {{"-o", "3", "-r"}, {"-o", "3"}},
  };
  for (const auto& [width, bits] : {std::pair{20, 4}, std::pair{72, 1}, std::pair{12, 8}}) {
    for (const Variant& v : variants) {
      // At 1 bpp the 2-bit reduction keeps no bytes at all.
      if (bits == 1 && std::find(v.text.begin(), v.text.end(), "-2") != v.text.end()) continue;
      std::string label = std::to_string(width) + " pixels of " + std::to_string(bits) + " bpp,";
      for (const auto& o : v.text) label += " " + o;
      SCOPED_TRACE(label);
      TempDir dir;
      // Both conversions read this one image file, so a difference between the results comes from
      // the tools and not from the input.
      test::writeFile(dir / "img.bmp", bmpFile(makeImage(width, 8, bits, 5)));
      std::vector<std::string> text = v.text;
      text.insert(text.end(), {"-O", "out.c", "img.bmp"});
      ASSERT_EQ(test::runTool(BMP2TARN_PATH, text, dir.path()).status, 0);
      std::vector<std::string> binary = v.binary;
      binary.insert(binary.end(), {"-bi", "-O", "plain.bin", "img.bmp"});
      ASSERT_EQ(test::runTool(BMP2TARN_PATH, binary, dir.path()).status, 0);
      const RunResult result = unpack(dir, {"out.c"});
      ASSERT_EQ(result.status, 0) << result.err;
      // Whole files are compared, so whatever the binary output holds in front of the image data
      // must be in the unpacked file as well.
      EXPECT_EQ(test::readFile(dir / "out_Unpack.bin"), test::readFile(dir / "plain.bin"));
    }
  }
}

#endif  // BMP2TARN_PATH

}  // namespace
}  // namespace tarn
