// Runs the real Bmp2Tarn in a temporary directory and compares standard
// output, standard error, the exit status and every file the run leaves.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "decode/block.h"
#include "support/bmp_writer.h"
#include "support/test_support.h"

#ifdef BMP2TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::BmpColor;
using test::BmpFixture;
using test::Bytes;
using test::bytesOf;
using test::crlf;
using test::hexBytes;

// Compared with standard error character by character, so the tabs and the runs of blanks count.
const std::string kUsage =
    "Usage:\tbmp2lumo [-bi] [-bm|c] [-f] [-h] [-d 8|16] [-r] [-l search] [-h 4|8] [-np] [-s] "
    "[-o offset] [-O outputFile] inputFile.bmp\n"
    "       -bi             Binary    file   output.\n"
    "       -bm             Bitmap    format output.\n"
    "       -c              Character format output (Default).\n"
    "       -f              Flip.\n"
    "       -h              Raw data header.\n"
    "       -d bitSize      Differential filter.\n"
    "       -r              Runlength encode.\n"
    "       -l search       LZ77      encode.\n"
    "       -h bitSize      Huffman   encode.\n"
    "       -np             No palette.\n"
    "       -s              Short symbol deleted path.\n"
    "       -o offset       Image shifted by offset.\n"
    "       -O outputFile   Change of output file.\n";

// Kept with plain "\n"; the tool's text output has CRLF line ends, so this goes through text() or
// crlf() before it is compared.
const std::string kPrologue = "#include <LumoTypes.h>\n\n\n";

// --- Fixture images ---------------------------------------------------------

// 4 bpp, 16 x 8, top row 0 to 15; palette entries 0 and 1 are orange and white.
Bytes workedImage() {
  // One row is listed; the expected texts below count the other seven as zeros.
  BmpFixture layout;
  layout.width = 16;
  layout.height = 8;
  layout.bitsPerPixel = 4;
  layout.palette.assign(16, BmpColor{});
  // The order is blue, green, red. Orange has red 0xFF, which gives 31, and green 0x80, which
  // gives 16, so its 15-bit colour is 31 + 16 * 32 = 0x021f, the first palette item expected
  // below.
  layout.palette[0] = {0x00, 0x80, 0xFF};
  layout.palette[1] = {0xFF, 0xFF, 0xFF};
  // The high half of a byte is the left pixel, so "01" is pixel 0 then pixel 1. The converted data
  // has them the other way round, as 0x10.
  layout.rows = {hexBytes("01 23 45 67 89 ab cd ef")};
  return test::makeBmp(layout);
}

// 8 bpp, 8 x 2, rows 0-7 and 8-15, grey palette.
Bytes twoRowImage() {
  BmpFixture layout;
  layout.width = 8;
  layout.height = 2;
  layout.bitsPerPixel = 8;
  layout.palette = test::greyPalette(256);
  // Each of the 16 pixels has a value of its own, so a swapped row or a shifted pixel shows in the
  // output.
  layout.rows = {hexBytes("00 01 02 03 04 05 06 07"), hexBytes("08 09 0a 0b 0c 0d 0e 0f")};
  return test::makeBmp(layout);
}

// 24 bpp, 8 x 1: four red pixels, four blue ones.
Bytes redBlueImage() {
  BmpFixture layout;
  layout.width = 8;
  layout.height = 1;
  layout.bitsPerPixel = 24;
  // Three bytes a pixel, blue first: "0000ff" is red and must become 0x801f, "ff0000" is blue and
  // must become 0xfc00. Both have the top bit set, unlike the palette colours.
  layout.rows = {hexBytes("0000ff 0000ff 0000ff 0000ff ff0000 ff0000 ff0000 ff0000")};
  return test::makeBmp(layout);
}

// 1 bpp, 8 x 8, top row holding only its leftmost pixel.
Bytes oneBitImage() {
  BmpFixture layout;
  layout.width = 8;
  layout.height = 8;
  layout.bitsPerPixel = 1;
  layout.palette = {{0, 0, 0}, {255, 255, 255}};
  // The leftmost pixel is the top bit here but the lowest bit in the converted data, which is why
  // the expected byte is 01.
  layout.rows = {hexBytes("80")};
  return test::makeBmp(layout);
}

// Works on its own copy and overwrites in place: the file does not grow, so `offset` plus the new
// bytes must stay within it.
Bytes withBytes(Bytes file, size_t offset, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
  return file;
}

// Meant for sizes below the file's own; a larger one would pad with zero bytes instead of cutting.
Bytes cutTo(Bytes file, size_t size) {
  file.resize(size);
  return file;
}

// Starts from the fixture's defaults and lets the caller change single fields. The cases built on
// it expect an 8 x 8 image at 8 bits per pixel wherever they leave size and depth alone.
Bytes imageOf(const std::function<void(BmpFixture&)>& change) {
  BmpFixture layout;
  change(layout);
  return test::makeBmp(layout);
}

// --- Expected texts ----------------------------------------------------------

const std::string kWorkedPalette =
    "const u16 img_Palette[16] = {\n"
    "0x021f,0x7fff,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,\n"
    "0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,\n"
    "};\n\n\n";

// The text of one 8 x 8 character, a line for each pixel row: `first` once, `other` seven times,
// then the empty line that ends a character.
std::string character(const std::string& first, const std::string& other) {
  std::string text = first + "\n";
  for (int i = 1; i < 8; ++i) text += other + "\n";
  return text + "\n";
}

// The 16 x 8 image makes two characters side by side: pixels 0 to 7 of the top row open the first,
// pixels 8 to 15 the second. The closing brace of the array is part of this text.
const std::string kWorkedCharacters =
    character("0x10,0x32,0x54,0x76, // 0  0", "0x00,0x00,0x00,0x00,") +
    character("0x98,0xba,0xdc,0xfe, // 1", "0x00,0x00,0x00,0x00,") + "};\n";

// The same two characters as bytes. Each has 8 rows of 4 bytes, so the first is padded with zeros
// to 32 and the second to 64.
Bytes workedCharacterBytes() {
  Bytes bytes = hexBytes("10 32 54 76");
  bytes.resize(32, 0);
  const Bytes second = hexBytes("98 ba dc fe");
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.resize(64, 0);
  return bytes;
}

// Sixteen colours of two bytes, low byte first: 0x021f is stored as 1f 02 and 0x7fff as ff 7f. The
// fourteen black entries are the zeros up to byte 32.
Bytes workedPaletteBytes() {
  Bytes bytes = hexBytes("1f 02 ff 7f");
  bytes.resize(32, 0);
  return bytes;
}

// Joins the parts in the order given, as a binary output file has them: header word or palette
// first, then the data, with nothing in between.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Lets the cases below spell their lines with "\n" while the comparison still demands CRLF in the
// file.
Bytes text(const std::string& lines) {
  return bytesOf(crlf(lines));
}

const std::string kWorkedSummary = "16 Palettes, 16x8 Image  ->  Palettes & Characters\n";

// --- Running the tool --------------------------------------------------------

using Files = std::map<std::string, Bytes>;

// Keys are paths relative to `root`, such as "gfx/title.c", and directories themselves are left
// out. The map sorts them, so comparisons do not depend on the order in which the file system
// lists its entries.
Files regularFiles(const fs::path& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = test::readFile(entry.path());
    }
  }
  return files;
}

struct ToolRun {
  test::RunResult result;
  Files created;  // files that were not there before, with their bytes
};

// Writes `inputs` into a fresh directory, runs the tool there and collects
// what it created; an input that changed fails the test.
ToolRun runIn(test::TempDir& dir, const std::vector<std::string>& args, const Files& inputs) {
  for (const auto& [name, bytes] : inputs) {
    // An input such as "gfx/title.bmp" needs its directory first; for a plain name this is the
    // run's own directory and nothing is created.
    fs::create_directories((dir / name).parent_path());
    test::writeFile(dir / name, bytes);
  }
  ToolRun run;
  // The tool is given the directory to run in, so the cases can use relative names, and the names
  // in its messages stay the same from run to run.
  run.result = test::runTool(BMP2TARN_PATH, args, dir.path());
  for (const auto& [name, bytes] : regularFiles(dir.path())) {
    const auto input = inputs.find(name);
    // A file that is not among `inputs` counts as created, also when an earlier run in the same
    // directory left it there.
    if (input == inputs.end()) {
      run.created[name] = bytes;
    } else {
      // EXPECT, not ASSERT: a googletest ASSERT returns without a value, which does not compile in
      // a function that returns a ToolRun.
      EXPECT_TRUE(bytes == input->second) << name << " changed";
    }
  }
  return run;
}

// The names come out sorted, as the map holds them, so two lists can be compared directly.
std::vector<std::string> namesOf(const Files& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

// One command line with the complete result it must give. The two texts are compared whole, so an
// empty `out` or `err` means that the tool must stay silent there.
struct CliCase {
  const char* name;
  std::vector<std::string> args;
  Files inputs;
  int status;
  std::string out;
  std::string err;
  Files outputs;  // every file the run must create, and nothing else
};

// googletest finds this through the type's namespace and prints the case's name; without it a
// failure would dump the raw bytes of the struct.
void PrintTo(const CliCase& c, std::ostream* os) {
  *os << c.name;
}

class Bmp2TarnCli : public testing::TestWithParam<CliCase> {};

TEST_P(Bmp2TarnCli, Run) {
  const CliCase& c = GetParam();
  test::TempDir dir;
  const ToolRun run = runIn(dir, c.args, c.inputs);
  EXPECT_EQ(run.result.status, c.status);
  EXPECT_EQ(run.result.out, c.out);
  EXPECT_EQ(run.result.err, c.err);
  // Both sides are sorted, so this catches a missing file as well as one too many. A refused run
  // has an empty `outputs` and so must leave nothing behind.
  EXPECT_EQ(namesOf(run.created), namesOf(c.outputs));
  for (const auto& [name, bytes] : c.outputs) {
    const auto found = run.created.find(name);
    // A missing file was already reported by the comparison of names; going on would dereference
    // end().
    if (found == run.created.end()) continue;
    // Compared as strings so that a failure shows readable text instead of a list of numbers.
    EXPECT_EQ(std::string(found->second.begin(), found->second.end()),
              std::string(bytes.begin(), bytes.end()))
        << name;
  }
}

std::vector<CliCase> cases() {
  // The key is the input's path in the run's directory, so the same image can be given under other
  // names, as the cases with "x.c" and "imgbmp" do.
  const Files img{{"img.bmp", workedImage()}};
  const Files rows{{"rows.bmp", twoRowImage()}};
  const Files raw{{"raw.bmp", redBlueImage()}};
  // The summary names the mode that was chosen, so the bitmap cases also check on standard output
  // that -bm and -bmi both lead to the index bitmap.
  const std::string rowsSummary = "256 Palettes, 8x2 Image  ->  Palettes & Index Bitmap Screen\n";
  // A 24-bit image has no palette to count, so the number is 2 to the power 24. The raw bitmap
  // mode is expected with and without -bm.
  const std::string rawSummary = "16777216 Palettes, 8x1 Image  ->  Raw Bitmap Screen\n";
  // Shared by the cases with and without a raw header: a header adds its own line before these
  // rows and changes the declaration, but not the rows.
  const std::string twoRowsText =
      "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07, // 0\n"
      "\n"
      "0x08,0x09,0x0a,0x0b,0x0c,0x0d,0x0e,0x0f, // 1\n"
      "\n"
      "};\n";
  // Sixteen-bit items. The binary case expects the same pixels low byte first, so 0x801f there
  // becomes 1f 80.
  const std::string redBlueText =
      "0x801f,0x801f,0x801f,0x801f,0xfc00,0xfc00,0xfc00,0xfc00, // 0\n"
      "\n"
      "};\n";
  // The depth is refused in the middle of the summary line: the size and colour count are out, the
  // mode text and the line end are not.
  const Bytes sixteenBit = imageOf([](BmpFixture& s) {
    s.bitsPerPixel = 16;
    s.height = 1;
  });
  // A 12-byte information header is refused before the summary, so its case expects an empty
  // standard output.
  const Bytes coreHeader = imageOf([](BmpFixture& s) { s.headerSize = 12; });
  // The headers are in order and the fault sits in the pixel data, so the summary line is complete
  // before the refusal.
  const Bytes brokenRunLength = imageOf([](BmpFixture& s) {
    s.compression = 1;
    s.palette = test::greyPalette(256);
    // The pair 09 01 asks for nine pixels of value 1 and 00 01 ends the bitmap. The ninth pixel
    // falls outside the row, so the message must name byte 0, where that run begins.
    s.pixelData = hexBytes("09 01 00 01");  // a run of 9 in a row of 8
  });
  // Bit fields at 8 bits per pixel: this combination, not the depth, is what gets refused, after a
  // complete summary line.
  const Bytes bitFields = imageOf([](BmpFixture& s) { s.compression = 3; });
  // The cut files are sized by hand. Headers of 14 and 40 bytes, a colour table of 16 * 4 = 64 and
  // pixel rows of 8 * 8 = 64 make a whole file, so 63 bytes of rows is one short and 20 bytes of
  // table stop after five colours. A raw header counts itself: 64 data bytes give 0x44 = 68, and
  // 16 give 0x14 = 20. With offset 1 each pixel grows by one modulo 16, so 15 becomes 0, and the
  // palette moves along by one entry to match.
  return {
      {"NoArguments", {}, {}, 1, "", kUsage, {}},
      {"OnlyOptions", {"-bi", "-r"}, img, 1, "", kUsage, {}},
      {"WordWithoutDash", {"-c", "x", "img.bmp"}, img, 1, "", kUsage, {}},
      {"OffsetTakesTheInputPath", {"-o", "img.bmp"}, img, 1, "", kUsage, {}},
      {"OutputNameTakesTheLastWord", {"-Od", "img.bmp"}, img, 1, "", kUsage, {}},
      {"PathWithoutDot", {"imgbmp"}, {{"imgbmp", workedImage()}}, 1, "", kUsage, {}},
      {"MissingInput",
       {"none.bmp"},
       {},
       1,
       "",
       "Can't open: none.bmp (No such file or directory)\n",
       {}},
      {"OutputNamesInput",
       {"-O", "img.bmp", "img.bmp"},
       img,
       1,
       "",
       "OutputFile equal InputFile: img.bmp\n",
       {}},
      {"DerivedNameIsInput",
       {"x.c"},
       {{"x.c", workedImage()}},
       1,
       kWorkedSummary,
       "OutputFile equal InputFile: x.c\n",
       {}},
      {"NotABmp",
       {"img.bmp"},
       {{"img.bmp", withBytes(workedImage(), 0, bytesOf("BA"))}},
       1,
       "",
       "InputFile isn't BMP file\n",
       {}},
      {"EmptyFile", {"e.bmp"}, {{"e.bmp", {}}}, 1, "", "InputFile isn't BMP file\n", {}},
      {"UnsupportedDepth",
       {"rgb16.bmp"},
       {{"rgb16.bmp", sixteenBit}},
       1,
       "65536 Palettes, 8x1 Image  ->  ",
       "Can't convert: rgb16.bmp (16 bits per pixel is not supported; only 1, 4, 8 and 24 are "
       "converted)\n",
       {}},
      {"CoreHeader",
       {"os2.bmp"},
       {{"os2.bmp", coreHeader}},
       1,
       "",
       "Can't convert: os2.bmp (an information header of 12 bytes is not read; only 40, 52, 56, "
       "108 and 124 bytes are)\n",
       {}},
      {"PixelRowsCutShort",
       {"cut.bmp"},
       {{"cut.bmp", cutTo(workedImage(), 14 + 40 + 64 + 63)}},
       1,
       kWorkedSummary,
       "Can't convert: cut.bmp (the file ends before the pixel rows of a 16x8 image at 4 bits per "
       "pixel)\n",
       {}},
      {"ColourTableCutShort",
       {"cut.bmp"},
       {{"cut.bmp", cutTo(workedImage(), 14 + 40 + 20)}},
       1,
       kWorkedSummary,
       "Can't convert: cut.bmp (the file ends inside its colour table)\n",
       {}},
      {"BrokenRunLength",
       {"rle.bmp"},
       {{"rle.bmp", brokenRunLength}},
       1,
       "256 Palettes, 8x8 Image  ->  Palettes & Characters\n",
       "Can't convert: rle.bmp (run-length data broken at pixel data byte 0: a run leaves the "
       "picture)\n",
       {}},
      {"BitFieldsAtEightBits",
       {"-bm", "bf.bmp"},
       {{"bf.bmp", bitFields}},
       1,
       "256 Palettes, 8x8 Image  ->  Palettes & Index Bitmap Screen\n",
       "Can't convert: bf.bmp (compression 3 is not supported at 8 bits per pixel)\n",
       {}},
      {"WorkedExample",
       {"img.bmp"},
       img,
       0,
       kWorkedSummary,
       "",
       {{"img.c", text(kPrologue + kWorkedPalette + "const u8 img_Char[32*16/8*8/8 + 0] = {\n" +
                       kWorkedCharacters)}}},
      {"NoPalette",
       {"-np", "img.bmp"},
       img,
       0,
       kWorkedSummary,
       "",
       {{"img.c",
         text(kPrologue + "const u8 img_Char[32*16/8*8/8 + 0] = {\n" + kWorkedCharacters)}}},
      {"RawHeader",
       {"-h", "img.bmp"},
       img,
       0,
       kWorkedSummary,
       "",
       {{"img.c", text(kPrologue + kWorkedPalette +
                       "const u8 img_Char_Head[32*16/8*8/8 + 4] = {\n0x00,0x44,0x00,0x00,\n\n" +
                       kWorkedCharacters)}}},
      {"Binary",
       {"-bi", "img.bmp"},
       img,
       0,
       kWorkedSummary,
       "",
       {{"img.bin", concat({workedPaletteBytes(), workedCharacterBytes()})}}},
      {"BinaryRawHeaderNoPalette",
       {"-bi", "-h", "-n", "img.bmp"},
       img,
       0,
       kWorkedSummary,
       "",
       {{"img.bin", concat({hexBytes("00 44 00 00"), workedCharacterBytes()})}}},
      {"Words",
       {"-o3", "0", "-O", "w.inc", "img.bmp"},
       img,
       0,
       kWorkedSummary,
       "",
       {{"w.inc", text(kPrologue +
                       "const u32 w_Palette[16/2] = {\n"
                       "0x7fff021f,0x00000000,0x00000000,0x00000000,\n"
                       "0x00000000,0x00000000,0x00000000,0x00000000,\n"
                       "};\n\n\n"
                       "const u32 w_Char[8*16/8*8/8 + 0] = {\n" +
                       character("0x76543210, // 0  0", "0x00000000,") +
                       character("0xfedcba98, // 1", "0x00000000,") + "};\n")}}},
      {"OffsetRotatesPaletteAndPixels",
       {"-o", "1", "-s", "-O", "out/o.c", "out/img.bmp"},
       {{"out/img.bmp", workedImage()}},
       0,
       kWorkedSummary,
       "",
       {{"out/o.c",
         text(kPrologue +
              "const u16 o_Palette[16] = {\n"
              "0x0000,0x021f,0x7fff,0x0000,0x0000,0x0000,0x0000,0x0000,\n"
              "0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,\n"
              "};\n\n\n"
              "const u8 o_Char[32*16/8*8/8 + 0] = {\n" +
              character("0x21,0x43,0x65,0x87, // 0  0", "0x11,0x11,0x11,0x11,") +
              character("0xa9,0xcb,0xed,0x0f, // 1", "0x11,0x11,0x11,0x11,") + "};\n")}}},
      {"OneBitPaletteIsZero",
       {"-bi", "one.bmp"},
       {{"one.bmp", oneBitImage()}},
       0,
       "2 Palettes, 8x8 Image  ->  Palettes & Characters\n",
       "",
       {{"one.bin", hexBytes("00 00 00 00 01 00 00 00 00 00 00 00")}}},
      {"OneBitFlipAndOffsetCancel",
       {"-bi", "-np", "-f", "-o", "9", "one.bmp"},
       {{"one.bmp", oneBitImage()}},
       0,
       "2 Palettes, 8x8 Image  ->  Palettes & Characters\n",
       "",
       {{"one.bin", hexBytes("01 00 00 00 00 00 00 00")}}},
      {"IndexBitmap",
       {"-bm", "-np", "rows.bmp"},
       rows,
       0,
       rowsSummary,
       "",
       {{"rows.c", text(kPrologue + "const u8 rows_IndexBitmap[8*2 + 0] =  {\n" + twoRowsText)}}},
      {"IndexBitmapRawHeader",
       {"-np", "-bmi", "-h", "rows.bmp"},
       rows,
       0,
       rowsSummary,
       "",
       {{"rows.c",
         text(kPrologue + "const u8 rows_IndexBitmap_Head[8*2 + 4] =  {\n0x00,0x14,0x00,0x00,\n\n" +
              twoRowsText)}}},
      {"RawBitmap",
       {"raw.bmp"},
       raw,
       0,
       rawSummary,
       "",
       {{"raw.c", text(kPrologue + "const u16 raw_RawBitmap[8*1 + 0] =  {\n" + redBlueText)}}},
      {"RawBitmapIgnoresBitmapFormat",
       {"-bm", "-h", "raw.bmp"},
       raw,
       0,
       rawSummary,
       "",
       {{"raw.c",
         text(kPrologue + "const u16 raw_RawBitmap_Head[8*1 + 2] =  {\n0x0a00,0x0000,\n\n" +
              redBlueText)}}},
      {"RawBitmapBinary",
       {"-bi", "raw.bmp"},
       raw,
       0,
       rawSummary,
       "",
       {{"raw.bin", hexBytes("1f 80 1f 80 1f 80 1f 80 00 fc 00 fc 00 fc 00 fc")}}},
  };
}

// cases() supplies one test for each entry, so a new case needs no code beyond its row in that
// list.
INSTANTIATE_TEST_SUITE_P(Cases, Bmp2TarnCli, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<CliCase>& info) {
                           // The case name becomes part of the test name, so it must be unique in
                           // the list and made of letters, digits and underscores; googletest
                           // rejects others.
                           return info.param.name;
                         });

// --- Stages ------------------------------------------------------------------

/// One C array of a text output: its declaration line and its items.
struct TextArray {
  // The line from "const" to the opening brace, without its line end.
  std::string declaration;
  Bytes bytes;  // u8 items as they stand
};

// Splits text output into its arrays. Only u8 arrays keep their items.
std::vector<TextArray> arraysOf(const std::string& output) {
  // Expects the layout the tool writes: a declaration on a line of its own, the items, then "};"
  // and a line end.
  std::vector<TextArray> arrays;
  size_t at = 0;
  // The prefix fits u8, u16 and u32 alike, so palettes are found as arrays too, though their items
  // are not kept.
  while ((at = output.find("const u", at)) != std::string::npos) {
    const size_t lineEnd = output.find("\r\n", at);
    const size_t end = output.find("};\r\n", lineEnd);
    TextArray array{output.substr(at, lineEnd - at), {}};
    // The search starts after the declaration line, so a length written in hex, as in "[0x40]", is
    // not taken for an item.
    for (size_t item = output.find("0x", lineEnd); item < end; item = output.find("0x", item + 1)) {
      // Tells the item sizes apart by the place of the comma: in "0x10," it stands four characters
      // after the '0', where "0x021f," still has a digit.
      if (output[item + 4] == ',') {
        array.bytes.push_back(
            static_cast<uint8_t>(std::stoul(output.substr(item + 2, 2), nullptr, 16)));
      }
    }
    arrays.push_back(array);
    // Goes on behind this array, so that the next declaration found belongs to the next one.
    at = end;
  }
  return arrays;
}

// A command line with encoding stages, and what its output must hold: the file name, the array
// names with a suffix for each stage, and the nested blocks that lead back to the producer's data.
struct StageCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;               // path of the input, a copy of the worked example
  std::string outputPath;          // the only file created
  std::string paletteDeclaration;  // empty: no palette; in binary output any text: a palette
  std::string dataDeclaration;     // up to the length
  std::vector<uint8_t> types;      // header types of the blocks, outermost first
  Bytes producerData;              // what the first stage received
};

// Prints the name for the same reason as the CliCase overload above.
void PrintTo(const StageCase& c, std::ostream* os) {
  *os << c.name;
}

class Bmp2TarnStages : public testing::TestWithParam<StageCase> {};

// Does not compare encoded bytes. It decodes the output again and checks names, header types,
// stated sizes and the data, so an encoder may choose other tokens without breaking the test.
TEST_P(Bmp2TarnStages, NamesAndBlocks) {
  const StageCase& c = GetParam();
  test::TempDir dir;
  const ToolRun run = runIn(dir, c.args, {{c.input, workedImage()}});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.out, kWorkedSummary);
  // ASSERT, because the next line takes the first created file and needs one to be there.
  ASSERT_EQ(namesOf(run.created), std::vector<std::string>{c.outputPath});
  const Bytes& output = run.created.begin()->second;

  Bytes data;
  const bool binary = c.outputPath.ends_with(".bin");
  if (binary) {
    // Sixteen colours of two bytes stand before the blocks. In binary output the declaration
    // string serves purely as a yes or no.
    const size_t paletteBytes = c.paletteDeclaration.empty() ? 0 : 32;
    EXPECT_EQ(Bytes(output.begin(), output.begin() + paletteBytes),
              paletteBytes ? workedPaletteBytes() : Bytes{});
    // What follows the palette is the outermost block, header included.
    data.assign(output.begin() + paletteBytes, output.end());
  } else {
    const std::string textOut(output.begin(), output.end());
    EXPECT_TRUE(textOut.starts_with(crlf(kPrologue)));
    const std::vector<TextArray> arrays = arraysOf(textOut);
    // Checked before the arrays are indexed: the palette, if there is one, comes first and the
    // data is the last array.
    ASSERT_EQ(arrays.size(), c.paletteDeclaration.empty() ? 1u : 2u);
    if (!c.paletteDeclaration.empty()) {
      EXPECT_EQ(arrays[0].declaration, c.paletteDeclaration);
    }
    // The prefix stops at "[0x", as the length depends on how well the data was packed; the length
    // is checked on its own below.
    EXPECT_TRUE(arrays.back().declaration.starts_with(c.dataDeclaration))
        << arrays.back().declaration;
    data = arrays.back().bytes;
    char length[32];
    // The declared length must be the number of items really listed: 64 items would need a
    // declaration ending in "[0x40] = {".
    std::snprintf(length, sizeof length, "[0x%zx] = {", data.size());
    EXPECT_TRUE(arrays.back().declaration.ends_with(length)) << arrays.back().declaration;
  }

  // Peels as many layers as the case lists types, so data that happens to look like another header
  // is left alone.
  const PeelResult peeled = peelBlocks(data, c.types.size());
  ASSERT_TRUE(peeled.ok) << peeled.error;
  std::vector<uint8_t> types;
  for (const BlockInfo& block : peeled.chain) types.push_back(block.type);
  EXPECT_EQ(types, c.types);
  // A stage's size field counts its whole input: the block inside it, or
  // the producer's data (its raw header word included) for the first stage.
  for (size_t i = 0; i < peeled.chain.size(); ++i) {
    // A type 0 entry is the raw header that the producer put before its data, not a stage. The
    // block around it therefore counts as the innermost stage.
    const bool innermost = i + 1 == peeled.chain.size() || peeled.chain[i + 1].type == 0;
    // For -h -r this is 4 + 64 = 68 bytes, the header word and the characters. For a stage around
    // another stage it is the whole encoded length of the inner block.
    const size_t input = innermost ? c.producerData.size() : peeled.chain[i + 1].encodedSize;
    EXPECT_EQ(peeled.chain[i].statedSize, input) << "block " << i;
  }
  // For the raw header case the data left over still begins with the header word, as
  // `producerData` does there.
  EXPECT_EQ(peeled.data, c.producerData);
}

// The name with -s, which drops the directory from the array names.
const std::string kPaletteTitle = "const u16 title_Palette[16] = {";
// The name without -s: the path of the output goes into the declaration as it stands.
const std::string kPaletteGfxTitle = "const u16 gfx/title_Palette[16] = {";

// Stages run in the order of the command line, so the last one is outermost and `types` reads
// backwards: "-d 16 -l 2" gives 0x10 around 0x82. The file name and the array name grow the other
// way, in command order, as in "_Diff_LZ". With "-O" the file keeps the name it was given and the
// array alone gets the suffixes. A "-h" followed by 4 or 8 is a Huffman stage, otherwise it asks
// for the raw header.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bmp2TarnStages,
    testing::Values(StageCase{"ShortSymbolLz",
                              {"-s", "-l", "1", "gfx/title.bmp"},
                              "gfx/title.bmp",
                              "gfx/title_LZ.c",
                              kPaletteTitle,
                              "const u8 title_Char_LZ[0x",
                              {0x10},
                              workedCharacterBytes()},
                    StageCase{"RawHeaderThenRunLength",
                              {"-h", "-r", "gfx/title.bmp"},
                              "gfx/title.bmp",
                              "gfx/title_RL.c",
                              kPaletteGfxTitle,
                              "const u8 gfx/title_Char_Head_RL[0x",
                              {0x30, 0x00},
                              concat({hexBytes("00 44 00 00"), workedCharacterBytes()})},
                    StageCase{"RunLengthTwice",
                              {"-r", "-r", "img.bmp"},
                              "img.bmp",
                              "img_RL_RL.c",
                              "const u16 img_Palette[16] = {",
                              "const u8 img_Char_RL_RL[0x",
                              {0x30, 0x30},
                              workedCharacterBytes()},
                    StageCase{"HuffmanLayout",
                              {"-np", "-h", "4", "img.bmp"},
                              "img.bmp",
                              "img_Huff.c",
                              "",
                              "const u8 img_Char_Huff[0x",
                              {0x24},
                              workedCharacterBytes()},
                    StageCase{"DiffThenLz",
                              {"-d", "16", "-l", "2", "img.bmp"},
                              "img.bmp",
                              "img_Diff_LZ.c",
                              "const u16 img_Palette[16] = {",
                              "const u8 img_Char_Diff_LZ[0x",
                              {0x10, 0x82},
                              workedCharacterBytes()},
                    StageCase{"OutputNameKeepsItsPath",
                              {"-r", "-O", "out/x.inc", "out/img.bmp"},
                              "out/img.bmp",
                              "out/x.inc",
                              "const u16 out/x_Palette[16] = {",
                              "const u8 out/x_Char_RL[0x",
                              {0x30},
                              workedCharacterBytes()},
                    StageCase{"BinaryPaletteFirst",
                              {"-bi", "-l", "1", "-h", "8", "img.bmp"},
                              "img.bmp",
                              "img_LZ_Huff.bin",
                              "palette",
                              "",
                              {0x28, 0x10},
                              workedCharacterBytes()},
                    StageCase{"BinaryNoPalette",
                              {"-bi", "-np", "-r", "img.bmp"},
                              "img.bmp",
                              "img_RL.bin",
                              "",
                              "",
                              {0x30},
                              workedCharacterBytes()}),
    [](const testing::TestParamInfo<StageCase>& info) { return info.param.name; });

// The raw bitmap's own header counts in units of two bytes, while a stage around it counts bytes;
// the two sizes describe the same 20 bytes.
TEST(Bmp2TarnSizes, RawBitmapHeaderCountsHalfwordsStagesCountBytes) {
  test::TempDir dir;
  const ToolRun run = runIn(dir, {"-bi", "-h", "-r", "raw.bmp"}, {{"raw.bmp", redBlueImage()}});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const Bytes& output = run.created.at("raw_RL.bin");
  // ASSERT, because the next line reads four bytes from the start.
  ASSERT_GE(output.size(), 4u);
  // The run-length header: type 0x30, then the size 0x14 = 20, which is the 4-byte raw header plus
  // 8 pixels of 2 bytes.
  EXPECT_EQ(Bytes(output.begin(), output.begin() + 4), hexBytes("30 14 00 00"));
  const DecodeResult inner = decodeBlock(output);
  ASSERT_TRUE(inner.ok) << inner.error;
  // The inner header says 0x0a = 10 halfwords: 8 pixels and the 2 halfwords of the header itself.
  EXPECT_EQ(inner.data, hexBytes("00 0a 00 00 1f 80 1f 80 1f 80 1f 80 00 fc 00 fc 00 fc 00 fc"));
}

TEST(Bmp2TarnSizes, RawHeaderBeyondTheSizeField) {
  // 4096 x 4096 at 8 bpp: 16 MiB of index bitmap, plus the header word.
  BmpFixture layout;
  // 4096 * 4096 is 16777216, and the header word makes it 16777220. The size field has 24 bits and
  // ends at 16777215, so the size does not fit.
  layout.width = 4096;
  layout.height = 4096;
  layout.bitsPerPixel = 8;
  layout.palette = test::greyPalette(256);
  // Given as one block instead of rows. A row of 4096 bytes is a multiple of four, so BMP needs no
  // padding between rows.
  layout.pixelData = Bytes(size_t{4096} * 4096, 0x11);
  test::TempDir dir;
  const ToolRun run = runIn(dir, {"-bm", "-h", "big.bmp"}, {{"big.bmp", test::makeBmp(layout)}});
  EXPECT_EQ(run.result.status, 1);
  // The summary comes before the size is refused, so it is expected here although the run fails.
  EXPECT_EQ(run.result.out, "256 Palettes, 4096x4096 Image  ->  Palettes & Index Bitmap Screen\n");
  EXPECT_EQ(run.result.err,
            "Can't encode: big.bmp (16777220 bytes; a header word holds at most 16777215 bytes)\n");
  // A refusal at this late stage must not leave a partial or empty file either.
  EXPECT_TRUE(run.created.empty());
}

// Rows that keep no bytes (4 bpp narrower than 16 pixels) give an index
// bitmap of no data: the binary file holds the palette alone.
TEST(Bmp2TarnSizes, IndexBitmapWithEmptyRows) {
  BmpFixture layout;
  // Eight pixels at 4 bits are half of the 16 that the index bitmap needs to keep something of a
  // row.
  layout.width = 8;
  layout.height = 2;
  layout.bitsPerPixel = 4;
  layout.palette = test::greyPalette(16);
  test::TempDir dir;
  const ToolRun run =
      runIn(dir, {"-bm", "-bi", "narrow.bmp"}, {{"narrow.bmp", test::makeBmp(layout)}});
  // An empty bitmap is a success, not an error.
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  // 16 colours of two bytes and nothing behind them.
  EXPECT_EQ(run.created.at("narrow.bin").size(), 32u);
}

// --- Command lines that must mean the same ----------------------------------

struct SameCase {
  // Two option lists that must give the same file for `image`. The output and input names are
  // added by the test, so an empty list stands for the tool's defaults.
  const char* name;
  Bytes image;
  std::vector<std::string> first;
  std::vector<std::string> second;
};

// Keeps the image bytes out of failure messages, as the overloads above do.
void PrintTo(const SameCase& c, std::ostream* os) {
  *os << c.name;
}

class Bmp2TarnSame : public testing::TestWithParam<SameCase> {};

TEST_P(Bmp2TarnSame, Output) {
  const SameCase& c = GetParam();
  std::vector<ToolRun> runs;
  // A copy of each list, since the names are appended to it and the case itself is const.
  for (std::vector<std::string> args : {c.first, c.second}) {
    // A new directory for each run, so the second can neither see nor overwrite the first one's
    // file.
    test::TempDir dir;
    // Both runs get the same names, because the array names in the text come from the output name
    // and would otherwise differ.
    args.insert(args.end(), {"-O", "out.c", "in.bmp"});
    runs.push_back(runIn(dir, args, {{"in.bmp", c.image}}));
    ASSERT_EQ(runs.back().result.status, 0) << runs.back().result.err;
  }
  // The summary must agree as well: two spellings of an option may not report different modes.
  EXPECT_EQ(runs[0].result.out, runs[1].result.out);
  // Also guards the at() calls below, which throw when the file is missing.
  ASSERT_EQ(namesOf(runs[0].created), std::vector<std::string>{"out.c"});
  ASSERT_EQ(namesOf(runs[1].created), std::vector<std::string>{"out.c"});
  const Bytes& a = runs[0].created.at("out.c");
  const Bytes& b = runs[1].created.at("out.c");
  EXPECT_EQ(std::string(a.begin(), a.end()), std::string(b.begin(), b.end()));
}

// An offset is taken modulo 256, so 300 equals 44 and -1 equals 255; at 4 bits modulo 16, so 20
// equals 4; at 1 bit 2 does the same as 1. A word without digits counts as no offset. Letters in
// one option add up: "-o32" is "-o3" together with "-2". Of several format letters the last one
// decides, and unknown letters change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bmp2TarnSame,
    testing::Values(
        SameCase{"OffsetLowEightBits", twoRowImage(), {"-o", "300"}, {"-o", "44"}},
        SameCase{"OffsetMinusOne", twoRowImage(), {"-o", "-1"}, {"-o", "255"}},
        SameCase{"OffsetWordWithoutDigits", twoRowImage(), {"-o", "x"}, {}},
        SameCase{"FourBitOffsetModSixteen", workedImage(), {"-o", "20"}, {"-o", "4"}},
        SameCase{"OneBitOffsetSizeIgnored", oneBitImage(), {"-o", "2"}, {"-o", "1"}},
        SameCase{"NoPaletteSpellings", workedImage(), {"-np"}, {"-n"}},
        SameCase{"BmiIsBm", twoRowImage(), {"-bmi"}, {"-bm"}},
        SameCase{"LastFormatLetterWins", twoRowImage(), {"-bm", "-c"}, {}},
        SameCase{"CharactersThenBitmap", twoRowImage(), {"-c", "-bm"}, {"-bm"}},
        SameCase{"BAloneDoesNothing", workedImage(), {"-b"}, {}},
        SameCase{"UnknownLettersIgnored", workedImage(), {"-xq", "-p"}, {}},
        SameCase{"O32IsWordsAndTwoBits", workedImage(), {"-o32", "0"}, {"-o3", "0", "-2"}},
        SameCase{"TwoBitIgnoresOffset", workedImage(), {"-np", "-2", "-o", "5"}, {"-np", "-2"}},
        SameCase{
            "RawBitmapIgnoresImageOptions", redBlueImage(), {"-bm", "-f", "-o3", "3", "-2"}, {}},
        SameCase{"EightBitIndexBitmapIgnoresTwoBits", twoRowImage(), {"-bm", "-2"}, {"-bm"}}),
    [](const testing::TestParamInfo<SameCase>& info) { return info.param.name; });

// --- The example image -------------------------------------------------------

// examples/title.bmp: 32 x 16 at 4 bpp, a white frame around diagonal stripes
// of 14 colours on a 16-colour palette (0 black, 1-14 a ramp, 15 white).
Bytes titleImage() {
  // Must give the same bytes as the example file, which the test below compares, so a change here
  // needs a new examples/title.bmp too.
  BmpFixture layout;
  layout.width = 32;
  layout.height = 16;
  layout.bitsPerPixel = 4;
  layout.palette.push_back({0, 0, 0});
  for (int i = 1; i <= 14; ++i) {
    // In the order blue, green, red. From i = 1 to 14 blue falls from 237 to 3, green rises from 9
    // to 126 and red from 18 to 252, so no value leaves a byte.
    layout.palette.push_back({static_cast<uint8_t>(255 - i * 18), static_cast<uint8_t>(i * 9),
                              static_cast<uint8_t>(i * 18)});
  }
  layout.palette.push_back({255, 255, 255});
  for (int y = 0; y < 16; ++y) {
    Bytes row;
    // Two pixels go into each byte, hence the step of two and 16 bytes a row.
    for (int x = 0; x < 32; x += 2) {
      uint8_t pair = 0;
      for (int half = 0; half < 2; ++half) {
        const int px = x + half;
        const bool frame = px == 0 || px == 31 || y == 0 || y == 15;
        // The stripes use 1 to 14 and so leave out black and white. At px 4, y 3 the sum 7 is
        // halved to 3 and gives colour 4; its neighbour at px 5 has sum 8 and gives colour 5.
        const int value = frame ? 15 : (px + y) / 2 % 14 + 1;
        // The left pixel goes into the high half. The shift is done in int, so the result is cast
        // back to a byte.
        pair = static_cast<uint8_t>(pair | value << (half == 0 ? 4 : 0));
      }
      row.push_back(pair);
    }
    layout.rows.push_back(row);
  }
  return test::makeBmp(layout);
}

// Ties the image that users see to the one the tests build, so that checks on titleImage() hold
// for the example as well.
TEST(Bmp2TarnExample, TitleIsTheGeneratedImage) {
  const fs::path title = fs::path(TARN_SOURCE_DIR) / "examples" / "title.bmp";
  ASSERT_TRUE(fs::exists(title));
  EXPECT_TRUE(test::readFile(title) == titleImage());
}

TEST(Bmp2TarnExample, TitleConverts) {
  test::TempDir dir;
  const ToolRun run = runIn(dir, {"-s", "gfx/title.bmp"}, {{"gfx/title.bmp", titleImage()}});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.out, "16 Palettes, 32x16 Image  ->  Palettes & Characters\n");
  // -s shortens the array names but not the file name: the output still lands beside its input in
  // gfx/.
  ASSERT_EQ(namesOf(run.created), std::vector<std::string>{"gfx/title.c"});
  const Bytes& output = run.created.at("gfx/title.c");
  const std::vector<TextArray> arrays = arraysOf(std::string(output.begin(), output.end()));
  ASSERT_EQ(arrays.size(), 2u);
  EXPECT_EQ(arrays[0].declaration, "const u16 title_Palette[16] = {");
  // 32 bytes a character, 32 / 8 = 4 across and 16 / 8 = 2 down, so 256 bytes.
  EXPECT_EQ(arrays[1].declaration, "const u8 title_Char[32*32/8*16/8 + 0] = {");
  // ASSERT, because the checks below index up to byte 128, the start of character 4.
  ASSERT_EQ(arrays[1].bytes.size(), 8u * 32u);
  // Character 0's top row is frame: white pixels, 0xff; character 4 starts
  // the second band, in the left frame column (low nibble of its first byte).
  EXPECT_EQ(Bytes(arrays[1].bytes.begin(), arrays[1].bytes.begin() + 4), hexBytes("ff ff ff ff"));
  EXPECT_EQ(arrays[1].bytes[4 * 32] & 0x0F, 0x0F);
}

// --- The shared BMP test images ----------------------------------------------

enum class Outcome {
  // Exit status 0, one summary line, nothing on standard error and one output file.
  convert,
  refuse,           // before the summary line: a header the converter cannot read
  refuseAfterLine,  // after the complete summary line
  refuseDepth,      // after the summary line without mode text and line end
};

// What each file of the suite must give, by its path below the suite folder.
const std::map<std::string, Outcome>& suiteOutcomes() {
  // Built at the first call and then shared, as the test looks up an entry for each file of the
  // suite.
  static const std::map<std::string, Outcome> outcomes = [] {
    std::map<std::string, Outcome> m;
    for (const char* name :
         {"g/pal1",          "g/pal1bg",         "g/pal1wb",          "g/pal4",
          "g/pal4gs",        "g/pal8",           "g/pal8gs",          "g/pal8-0",
          "g/pal8nonsquare", "g/pal8w124",       "g/pal8w125",        "g/pal8w126",
          "q/pal1p1",        "q/pal8offs",       "q/pal8oversizepal", "q/pal8os2v2-40sz",
          "g/pal8v4",        "g/pal8v5",         "g/pal8topdown",     "g/pal4rle",
          "g/pal8rle",       "q/pal4rlecut",     "q/pal8rlecut",      "q/pal4rletrns",
          "q/pal8rletrns",   "g/rgb24",          "g/rgb24pal",        "q/rgb24largepal",
          "b/badbitssize",   "b/baddens1",       "b/baddens2",        "b/badfilesize",
          "b/badplanes",     "b/badpalettesize", "b/pal8badindex"}) {
      // Assignment replaces an earlier entry, so a name put into two lists would take the later
      // outcome.
      m[name] = Outcome::convert;
    }
    // Refused while the headers are read, so not even the size of the picture is reported.
    for (const char* name : {"g/pal8os2", "q/pal8os2-hs", "q/pal8os2-sz", "q/pal8os2sp",
                             "q/pal8os2v2", "q/pal8os2v2-16", "q/pal8os2v2-sz", "q/pal1huffmsb",
                             "q/rgb24rle24", "b/badheadersize", "b/badwidth"}) {
      m[name] = Outcome::refuse;
    }
    // The headers pass and the whole summary is printed; the refusal comes afterwards.
    for (const char* name : {"b/badrle", "b/badrle4", "b/badrle4bis", "b/badrle4ter", "b/badrlebis",
                             "b/badrleter", "b/rletopdown", "b/reallybig", "b/shortfile"}) {
      m[name] = Outcome::refuseAfterLine;
    }
    // The colour count and size are printed, then the depth is refused, so the line stays without
    // its mode text.
    for (const char* name :
         {"g/rgb16",       "g/rgb16-565",      "g/rgb16-565pal", "g/rgb16bfdef",
          "g/rgb32",       "g/rgb32bf",        "g/rgb32bfdef",   "q/rgb16-231",
          "q/rgb16-3103",  "q/rgb16faketrns",  "q/rgb32-111110", "q/rgb32-7187",
          "q/rgb32-xbgr",  "q/rgb32fakealpha", "q/rgb32h52",     "q/rgba16-1924",
          "q/rgba16-4444", "q/rgba16-5551",    "q/rgba32-1",     "q/rgba32-1010102",
          "q/rgba32-2",    "q/rgba32-61754",   "q/rgba32-81284", "q/rgba32abf",
          "q/rgba32h56",   "q/rgba64",         "q/pal2",         "q/pal2color",
          "q/rgb24jpeg",   "q/rgb24png",       "b/badbitcount",  "b/rgb16-880"}) {
      m[name] = Outcome::refuseDepth;
    }
    return m;
  }();
  return outcomes;
}

TEST(Bmp2TarnSuite, EveryFileGetsItsOutcome) {
  const fs::path suite = test::bmpSuiteDir();
  // The suite is optional on a developer's machine, so its absence is shown as skipped instead of
  // passed.
  if (suite.empty()) GTEST_SKIP() << "no shared BMP suite";
  std::set<std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(suite)) {
    if (entry.path().extension() != ".bmp") continue;
    // The path below the suite folder without ".bmp", such as "g/pal8", which is the form of the
    // keys in suiteOutcomes().
    std::string name = fs::relative(entry.path(), suite).replace_extension().string();
    seen.insert(name);
    const auto expected = suiteOutcomes().find(name);
    // A file added to the suite stops the test until it has an outcome in the table.
    ASSERT_NE(expected, suiteOutcomes().end()) << name << " has no expected outcome";

    test::TempDir dir;
    const std::string input = entry.path().string();
    // With -O the output goes to the temporary directory. Without it the name would come from the
    // input's path, and the file would land inside the shared suite.
    const test::RunResult result =
        test::runTool(BMP2TARN_PATH, {"-O", (dir / "out.c").string(), input}, dir.path());
    const std::vector<std::string> created = dir.entries();
    // True for exactly one line: the text ends with a line end, and the first line end found is
    // also the last character.
    const bool lineComplete = !result.out.empty() && result.out.ends_with("\n") &&
                              result.out.find('\n') == result.out.size() - 1;
    // A converted file leaves through `continue`; the three kinds of refusal `break` out of the
    // switch to the checks they share below it.
    switch (expected->second) {
      case Outcome::convert:
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.err, "") << name;
        EXPECT_TRUE(lineComplete) << name << ": " << result.out;
        EXPECT_EQ(created, std::vector<std::string>{"out.c"}) << name;
        // Guards file_size(), which throws when the file is missing; the line above has then
        // reported it.
        if (!created.empty()) {
          // A rough sign that arrays were written: the include line and its line ends alone are 28
          // bytes.
          EXPECT_GT(fs::file_size(dir / "out.c"), 100u) << name;
        }
        continue;
      case Outcome::refuse:
        EXPECT_EQ(result.out, "") << name;
        break;
      case Outcome::refuseAfterLine:
        EXPECT_TRUE(lineComplete) << name << ": " << result.out;
        break;
      case Outcome::refuseDepth:
        // The line breaks off after the arrow, where the mode text would follow.
        EXPECT_TRUE(result.out.ends_with(" Image  ->  ")) << name << ": " << result.out;
        break;
    }
    EXPECT_EQ(result.status, 1) << name;
    // The message repeats the path as it was given, here the full one, and puts the reason in
    // brackets.
    EXPECT_TRUE(result.err.starts_with("Can't convert: " + input + " ("))
        << name << ": " << result.err;
    EXPECT_TRUE(result.err.ends_with(")\n")) << name << ": " << result.err;
    // The first line end is the last character, so a reason may not spread over several lines.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << name << ": one line";
    EXPECT_TRUE(created.empty()) << name << " left an output file";
  }
  // The other direction: a name in the table without a file would otherwise go untested unnoticed.
  for (const auto& [name, outcome] : suiteOutcomes()) {
    EXPECT_TRUE(seen.count(name)) << name << " is missing from the suite";
  }
}

// Files of the suite that hold the same picture in different storage (header
// kinds, row order, run-length, colour table lengths, gaps) convert alike.
TEST(Bmp2TarnSuite, SamePictureSameOutput) {
  const fs::path suite = test::bmpSuiteDir();
  if (suite.empty()) GTEST_SKIP() << "no shared BMP suite";
  // The first name of each family gives the output that the others are compared with.
  const std::vector<std::vector<std::string>> families = {
      {"g/pal8", "g/pal8topdown", "g/pal8rle", "g/pal8v4", "g/pal8v5", "g/pal8-0", "q/pal8offs",
       "q/pal8oversizepal", "q/pal8os2v2-40sz"},
      {"g/pal4", "g/pal4rle"},
      {"g/rgb24", "g/rgb24pal", "q/rgb24largepal"},
  };
  for (const auto& family : families) {
    // Each family is run twice: "-bi" again beside the fixed "-bi" changes nothing and gives the
    // default form, "-bm" gives the index bitmap. The 24-bit family gives a raw bitmap both times.
    for (const char* mode : {"-bi", "-bm"}) {
      // Empty again for each mode, so outputs of different modes are not compared with each other.
      std::optional<Bytes> first;
      for (const std::string& name : family) {
        test::TempDir dir;
        const std::string out = (dir / "out.bin").string();
        const test::RunResult result =
            test::runTool(BMP2TARN_PATH,
                          {"-bi", mode, "-O", out, (suite / (name + ".bmp")).string()}, dir.path());
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        const Bytes bytes = test::readFile(out);
        if (!first) {
          first = bytes;
        } else {
          EXPECT_TRUE(bytes == *first) << name << " differs from " << family.front() << " " << mode;
        }
      }
    }
  }
}

// A last '.' in a directory name gives no output name; -O still does.
TEST(Bmp2TarnNames, DotInADirectoryNeedsAnOutputName) {
  // Both runs share this directory: the second one needs the input that the first has written.
  test::TempDir dir;
  // Cutting at the last '.' would leave "gfx" and lose the real name, so the tool must refuse and
  // ask for -O.
  const ToolRun refused = runIn(dir, {"gfx.v2/title"}, {{"gfx.v2/title", redBlueImage()}});
  EXPECT_EQ(refused.result.status, 1);
  EXPECT_EQ(refused.result.err,
            "Can't name the output of gfx.v2/title: its last '.' is in a directory name; give the "
            "output with -O\n");
  EXPECT_TRUE(refused.created.empty());
  // No inputs are passed, since the image is already there. runIn() therefore counts it as created
  // too, which is why the check below asks for title.c alone and not for the full list.
  const ToolRun named = runIn(dir, {"-O", "title.c", "gfx.v2/title"}, {});
  EXPECT_EQ(named.result.status, 0) << named.result.err;
  EXPECT_EQ(named.created.count("title.c"), 1u);
}

// From a pipe, an uncompressed BMP is read as far as its header fields
// address: endless bytes behind it change nothing.
TEST(Bmp2TarnInput, StreamIsReadAsFarAsTheHeadersAddress) {
  test::TempDir dir;
  const Bytes image = redBlueImage();
  test::writeFile(dir / "file.bmp", image);
  // The run on a regular file gives the text that the run on the pipe must repeat. Its result is
  // read at once, as the second run writes to the same name.
  ASSERT_EQ(test::runTool(BMP2TARN_PATH, {"-O", "out.c", "file.bmp"}, dir.path()).status, 0);
  const std::string fromFile = test::readText(dir / "out.c");
  const fs::path fifo = dir / "pipe.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writer sees a broken pipe once the tool stops reading.
  std::signal(SIGPIPE, SIG_IGN);
  // Opening a FIFO for writing waits until someone opens it for reading, so this needs a thread of
  // its own beside the run of the tool.
  std::thread writer([&] {
    std::FILE* out = std::fopen(fifo.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(image.data(), 1, image.size(), out);
    // Blocks of 64 KiB, up to 65536 of them, make 4 GiB at most: as good as endless for the tool,
    // yet the loop still has an end.
    const Bytes zeros(1 << 16, 0);
    for (int i = 0; i < (1 << 16); ++i) {
      // Once the tool has closed its end the write fails, because SIGPIPE is ignored, and the loop
      // stops.
      if (std::fwrite(zeros.data(), 1, zeros.size(), out) != zeros.size()) break;
    }
    std::fclose(out);
  });
  // The same output name as before, so that the array names in both texts agree.
  const auto result = test::runTool(BMP2TARN_PATH, {"-O", "out.c", "pipe.bmp"}, dir.path());
  // Joined before the checks: the thread uses `fifo` and `image` by reference, and destroying a
  // thread that was not joined ends the program.
  writer.join();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::readText(dir / "out.c"), fromFile);
}

}  // namespace
}  // namespace tarn

#endif  // BMP2TARN_PATH
