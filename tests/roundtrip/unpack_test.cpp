// `tarn unpack` on `tarn pack` output (the data comes back byte for byte in
// every form and compression, and the chain report lists the blocks
// outermost first) and on output broken in the ways the checks exist for:
// each must end with status 1, one message naming the fault, and no file.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "roundtrip/roundtrip_support.h"
#include "support/png_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::RunResult;
using test::TempDir;

// Text with repeats and runs, so that every encoder has work.
Bytes sampleData(size_t size) {
  // The noise and the result have the same length, so noise[i] stays in range, and a size of 0
  // gives empty data.
  Bytes data;
  const Bytes noise = test::randomBytes(size, 9);
  for (size_t i = 0; i < size; ++i) {
    // Each seventh byte is noise cut to 0..31, the six after it are one letter. The letter changes
    // every 40 bytes and comes round after 240: bytes 1 to 6 are 'a', byte 41 is 'b', byte 241 is
    // 'a' again.
    data.push_back(i % 7 == 0 ? noise[i] % 32 : static_cast<uint8_t>('a' + i / 40 % 6));
  }
  return data;
}

// One run of the pack test: `compress` goes to -z and `format` to -f as they stand, and both also
// make up the test's name.
struct PackCase {
  const char* compress;
  const char* format;
  std::vector<std::string> blocks;  // stage names in the report, outermost first
};

class roundtripPack : public testing::TestWithParam<PackCase> {};

// Packs once, then reads the same output three ways: -v must pass without printing, -o must give
// the input back, and -t must list the expected blocks. Only the header is named to unpack; the
// data is found beside it.
TEST_P(roundtripPack, DecodesBackTheFile) {
  const PackCase& c = GetParam();
  TempDir dir;
  const Bytes data = sampleData(2000);
  test::writeFile(dir / "level.dat", data);
  const RunResult packed =
      test::runTarn(dir, {"pack", "-z", c.compress, "-f", c.format, "-o", "out", "level.dat"});
  ASSERT_EQ(packed.status, 0) << packed.err;

  const RunResult verified = test::runTarn(dir, {"unpack", "-v", "out.h"});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.out, "");

  const RunResult written = test::runTarn(dir, {"unpack", "-o", "back.bin", "out.h"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(test::readFile(dir / "back.bin") == data);

  // One line for the section, then one per block, outermost first.
  const RunResult chain = test::runTarn(dir, {"unpack", "-t", "out.h"});
  ASSERT_EQ(chain.status, 0) << chain.err;
  std::vector<std::string> lines;
  // Only text ended by a newline becomes a line. Empty output leaves the list empty, which the
  // count below then refuses.
  for (size_t at = 0, end; (end = chain.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(chain.out.substr(at, end - at));
  }
  // This has to stop the test on a mismatch, because the checks below index lines[0] and lines[i +
  // 1]. The extra one is the section's own line.
  ASSERT_EQ(lines.size(), c.blocks.size() + 1) << chain.out;
  EXPECT_TRUE(lines[0].starts_with("data: ")) << lines[0];
  EXPECT_NE(lines[0].find(", 2000 decoded"), std::string::npos) << lines[0];
  // Block i stands on line i + 1, after the section line. The space before the name and the ":
  // stated " after it make the match exact: " lz77: stated " is not found in a line about
  // lz77-vram.
  for (size_t i = 0; i < c.blocks.size(); ++i) {
    EXPECT_NE(lines[i + 1].find(" " + c.blocks[i] + ": stated "), std::string::npos)
        << lines[i + 1];
  }
  // 2000 is a multiple of 4, so rounding up to 2 or 4 bytes leaves the number as it is. With no
  // blocks the last line is the section's, which has been checked already.
  if (!c.blocks.empty()) {
    // The innermost block states the whole file, rounded up for its destination.
    EXPECT_NE(lines.back().find("stated 2000 bytes"), std::string::npos) << lines.back();
  }
}

// -z names the stages in the order they are applied, the report in the order they are taken off,
// so the third column is the first one reversed: "diff16,lz77" is reported as lz77, then diff16.
// "none" leaves only the section line.
const PackCase kPackCases[] = {
    {"none", "c", {}},
    {"lz77", "asm", {"lz77"}},
    {"lz77-vram", "bin", {"lz77-vram"}},
    {"rle", "c", {"rle"}},
    {"huff4", "bin", {"huff4"}},
    {"huff8", "asm", {"huff8"}},
    {"diff8", "c", {"diff8"}},
    {"diff16,lz77", "c", {"lz77", "diff16"}},
    {"diff8,rle,huff8", "bin", {"huff8", "rle", "diff8"}},
};

INSTANTIATE_TEST_SUITE_P(Chains, roundtripPack, testing::ValuesIn(kPackCases),
                         [](const auto& info) {
                           std::string name =
                               std::string(info.param.compress) + "_" + info.param.format;
                           // GoogleTest takes only letters, digits and underscores in a parameter
                           // name, so "diff16,lz77" with "c" becomes diff16_lz77_c. Names must
                           // also stay unique: two rows that differ only in punctuation would
                           // collide here.
                           for (char& ch : name) ch = std::isalnum(ch) ? ch : '_';
                           return name;
                         });

// Replaces the first `from` in the file by `to`.
void edit(const std::filesystem::path& path, const std::string& from, const std::string& to) {
  std::string text = test::readText(path);
  const size_t at = text.find(from);
  // An ASSERT returns from this helper alone, which is why it must be void. The failure is
  // recorded and the file stays unchanged, but the calling test runs on.
  ASSERT_NE(at, std::string::npos) << from << " not in " << path;
  text.replace(at, from.size(), to);
  test::writeText(path, text);
}

// The value of `#define NAME value` in the header.
std::string macro(const TempDir& dir, const std::string& name) {
  const std::string text = test::readText(dir / "out.h");
  // The space after the name keeps OUT_TILES_SIZE from matching a longer macro that begins the
  // same way. A macro that is not there gives an empty string, on which the std::stoi calls in the
  // table below throw.
  const size_t at = text.find("#define " + name + " ");
  if (at == std::string::npos) return "";
  // 9 is the 8 characters of "#define " and the space after the name. The value runs to the end of
  // the line and keeps its quotes, if it has them.
  const size_t start = at + name.size() + 9;
  return text.substr(start, text.find('\n', start) - start);
}

void setMacro(const TempDir& dir, const std::string& name, const std::string& value) {
  // The old value is part of the searched text, so the whole of it is replaced. String values must
  // bring their own quotes. If the macro is absent, the search text is not found either and edit()
  // records a failure.
  edit(dir / "out.h", "#define " + name + " " + macro(dir, name), "#define " + name + " " + value);
}

// One way to break good output. `make` has to succeed and pass `unpack -v` before `breakIt` runs,
// so the message can only come from the change made there.
struct FaultCase {
  const char* name;
  std::vector<std::string> make;                // the tarn command that writes out.*
  std::function<void(const TempDir&)> breakIt;  // what is done to the output
  const char* message;                          // part of the one message
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the type. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

// 16x16 pixels of two colours and transparent pixels: a map of four tiles.
Bytes mapPicture() {
  // The transparent pixels lie on diagonals three apart. As 8 is no multiple of 3, they shift from
  // tile to tile: in row 0 they are columns 0, 3 and 6 of the left tile but 1, 4 and 7 of the
  // right one. With the colour changing at x = 8, all four tiles differ.
  std::vector<uint32_t> rgba;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x)
      rgba.push_back((x + y) % 3 == 0 ? 0u : x < 8 ? 0xFF0000FFu : 0x00FF00FFu);
  }
  return test::makeRgbaPng(16, 16, rgba);
}

// The commands shared by the rows below. Their input names must be among the files that
// OneMessageAndNoFile writes, and "-o out" fixes the out.* names and OUT_ macros that the edits
// look for. Without -f the data goes into out.c, which two rows remove or damage.
const std::vector<std::string> kGfx = {"gfx", "-z", "lz77-vram", "-o", "out", "art.png"};
// Binary output, so that a row can change single bytes of out.map.bin.
const std::vector<std::string> kMapBin = {"gfx", "-m",  "map", "--map-layout", "flat",
                                          "-f",  "bin", "-o",  "out",          "art.png"};
// 300 equal bytes parsed greedily give a copy from distance 1, which plain lz77 allows and the
// lz77-vram stage refuses.
const std::vector<std::string> kPackGreedy = {"pack",   "-z", "lz77", "--parse",
                                              "greedy", "-o", "out",  "runs.dat"};

// Two stages, for the row that changes the scratch size macro.
const std::vector<std::string> kPackTwoStages = {"pack", "-z",  "diff8,lz77",
                                                 "-o",   "out", "runs.dat"};
// runs.png is one colour: plain LZ77 copies its tiles from the byte before.
const std::vector<std::string> kGfxWram = {"gfx", "--wram", "-z", "lz77", "-o", "out", "runs.png"};
// 128x128 pixels are 16x16 tiles, one of the squares an affine map may have, so the untouched
// output passes.
const std::vector<std::string> kAffine = {"gfx",    "-m", "map", "--map-layout",
                                          "affine", "-b", "8",   "-f",
                                          "bin",    "-o", "out", "square.png"};

const std::vector<FaultCase> kFaults = {
    {"StoredSize", kGfx,
     [](const TempDir& d) {
       setMacro(d, "OUT_TILES_SIZE", std::to_string(std::stoi(macro(d, "OUT_TILES_SIZE")) + 4));
     },
     "bytes stored, the header says"},
    {"Format", kGfx, [](const TempDir& d) { setMacro(d, "OUT_TILES_FORMAT", "0x30"); },
     "the header's FORMAT is 0x30"},
    {"ChainOfAnotherStage", kGfx,
     [](const TempDir& d) { setMacro(d, "OUT_TILES_CHAIN", "\"rle\""); },
     "(rle): type 0x10 is no block of this stage"},
    {"UnknownStage", kGfx, [](const TempDir& d) { setMacro(d, "OUT_PALETTE_CHAIN", "\"lz99\""); },
     "(lz99): no stage of that name"},
    {"DecodedSize", kGfx,
     [](const TempDir& d) {
       setMacro(d, "OUT_TILES_DECODED_SIZE",
                std::to_string(std::stoi(macro(d, "OUT_TILES_DECODED_SIZE")) - 1));
     },
     "DECODED_SIZE says"},
    {"BytesAfterTheBlock",
     {"gfx", "-z", "rle", "-f", "bin", "-o", "out", "art.png"},
     [](const TempDir& d) {
       // The size macro is raised along with the file. Otherwise the stored size would disagree
       // first and the four bytes after the block would not be what is reported.
       Bytes tiles = test::readFile(d / "out.tiles.bin");
       tiles.insert(tiles.end(), 4, 0);
       test::writeFile(d / "out.tiles.bin", tiles);
       setMacro(d, "OUT_TILES_SIZE", std::to_string(tiles.size()));
     },
     "OUT_TILES: block 1 of 1 (rle): "},
    {"DistanceOneUnderVram", kPackGreedy,
     [](const TempDir& d) { setMacro(d, "OUT_DATA_CHAIN", "\"lz77-vram\""); },
     "a back-reference of distance 1"},
    {"NoSourceBeside", kGfx, [](const TempDir& d) { std::filesystem::remove(d / "out.c"); },
     "no out.tiles.bin (nor out.c or .s)"},
    {"BrokenCArray", kGfx, [](const TempDir& d) { edit(d / "out.c", "0x", "zz"); },
     "expected a number"},
    {"MapEntryPastTheTiles", kMapBin,
     [](const TempDir& d) {
       // An entry is two bytes, low byte first, so entry 1 is bytes 2 and 3: 0xFF and 0x03 make
       // 0x03FF, tile 1023. The map is two entries wide, which puts entry 1 at (1, 0).
       Bytes map = test::readFile(d / "out.map.bin");
       map[2] = 0xFF;  // entry 1: tile 1023
       map[3] = 0x03;
       test::writeFile(d / "out.map.bin", map);
     },
     "entry (1, 0) names tile 1023"},
    {"UnknownMapLayout", kMapBin,
     [](const TempDir& d) { setMacro(d, "OUT_MAP_LAYOUT", "\"diagonal\""); },
     "OUT_MAP_LAYOUT is \"diagonal\", not one of flat, screenblock, affine"},
    // Numbers past what any size can be, and the one whose negation overflows.
    {"SizeOfInt64Min", kGfx,
     [](const TempDir& d) { setMacro(d, "OUT_TILES_SIZE", "--9223372036854775808"); },
     "OUT_TILES_SIZE is no size: --9223372036854775808"},
    {"SizePast2To32", kGfx, [](const TempDir& d) { setMacro(d, "OUT_TILES_SIZE", "0x100000001"); },
     "OUT_TILES_SIZE is no size: 0x100000001"},
    // The loader's macros, each against what the blocks need.
    {"BufferSize", kGfx,
     [](const TempDir& d) {
       setMacro(d, "OUT_TILES_BUFFER_SIZE",
                std::to_string(std::stoi(macro(d, "OUT_TILES_BUFFER_SIZE")) + 4));
     },
     "OUT_TILES_BUFFER_SIZE is"},
    {"Stages", kGfx, [](const TempDir& d) { setMacro(d, "OUT_TILES_STAGES", "2"); },
     "OUT_TILES_STAGES is 2 but its chain has 1 stages"},
    {"ScratchSizeOfTwoStages", kPackTwoStages,
     [](const TempDir& d) {
       setMacro(d, "OUT_DATA_SCRATCH_SIZE",
                std::to_string(std::stoi(macro(d, "OUT_DATA_SCRATCH_SIZE")) + 4));
     },
     "OUT_DATA_SCRATCH_SIZE is"},
    {"Memory", kGfx, [](const TempDir& d) { setMacro(d, "OUT_TILES_MEMORY", "\"rom\""); },
     "OUT_TILES_MEMORY is neither \"vram\" nor \"wram\""},
    // Plain LZ77 written for work memory, then sent to video memory.
    {"PlainLz77MarkedForVideoMemory", kGfxWram,
     [](const TempDir& d) { setMacro(d, "OUT_TILES_MEMORY", "\"vram\""); },
     "OUT_TILES: block 1 of 1 (lz77), decoded last into video memory: a back-reference of "
     "distance 1"},
    // Sides the layout does not have, whose entries a screenblock index
    // would read past.
    {"FlatMapAsScreenblock", kMapBin,
     [](const TempDir& d) { setMacro(d, "OUT_MAP_LAYOUT", "\"screenblock\""); },
     "the map MAP: a screenblock map needs sides of 256 or 512 pixels; this one is 16x16"},
    {"ScreenblockOfSixteenByEight", kMapBin,
     [](const TempDir& d) {
       // The 16x16 picture has 2x2 entries. 1x4 is still four entries, so the data fits the stated
       // sides and only the layout can object, naming 8x32 pixels.
       setMacro(d, "OUT_MAP_LAYOUT", "\"screenblock\"");
       setMacro(d, "OUT_MAP_WIDTH", "1");
       setMacro(d, "OUT_MAP_HEIGHT", "4");
     },
     "a screenblock map needs sides of 256 or 512 pixels; this one is 8x32"},
    {"AffineNotSquare", kAffine,
     [](const TempDir& d) {
       // 32 by 8 is 256 entries, as many as the real 16 by 16, so the entry count still agrees.
       // 256 pixels is an allowed side, which leaves the unequal sides as the only fault.
       setMacro(d, "OUT_MAP_WIDTH", "32");
       setMacro(d, "OUT_MAP_HEIGHT", "8");
     },
     "an affine map needs a square of 128, 256, 512 or 1024 pixels; this one is 256x64"},
    {"NoHeader", kGfx, [](const TempDir& d) { std::filesystem::remove(d / "out.h"); },
     "cannot read out.h: No such file or directory"},
    {"NotAHeader", kGfx, [](const TempDir& d) { test::writeText(d / "out.h", "int x;\n"); },
     "no section macros"},
};

class unpackFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(unpackFaults, OneMessageAndNoFile) {
  const FaultCase& c = GetParam();
  TempDir dir;
  // Every input is written for every case, so a row can use any of the commands above.
  test::writeFile(dir / "art.png", mapPicture());
  test::writeFile(dir / "runs.dat", Bytes(300, 'a'));
  test::writeFile(dir / "runs.png",
                  test::makeRgbaPng(16, 16, std::vector<uint32_t>(256, 0xFF0000FFu)));
  test::writeFile(dir / "square.png",
                  test::makeRgbaPng(128, 128, std::vector<uint32_t>(128 * 128, 0x00FF00FFu)));
  const RunResult made = test::runTarn(dir, c.make);
  ASSERT_EQ(made.status, 0) << made.err;
  // The control: untouched, the output passes.
  ASSERT_EQ(test::runTarn(dir, {"unpack", "-v", "out.h"}).status, 0);
  c.breakIt(dir);
  // Listed after the break, since some rows remove a file. From here on no action may add or
  // remove one.
  const std::vector<std::string> before = dir.entries();
  for (const char* action : {"-v", "-t", "-o"}) {
    SCOPED_TRACE(action);
    std::vector<std::string> args = {"unpack", action};
    // Only -o takes an argument, and it must come directly after it, before the header's name.
    if (std::string(action) == "-o") args.push_back("preview.png");
    args.push_back("out.h");
    const RunResult run = test::runTarn(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("tarn unpack: ")) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The first newline must be the last character, so the message is exactly one line. Empty
    // output would satisfy this too, as npos equals 0 - 1 in size_t, but the prefix check above
    // has refused it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(dir.entries(), before);
  }
}

// Row names are used unchanged, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Broken, unpackFaults, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// -o never names a file the unpacker reads.
TEST(unpackOutput, RefusesToOverwriteItsInputs) {
  TempDir dir;
  test::writeFile(dir / "art.png", mapPicture());
  test::writeFile(dir / "runs.dat", Bytes(300, 'a'));
  ASSERT_EQ(test::runTarn(dir, kMapBin).status, 0);
  ASSERT_EQ(test::runTarn(dir, {"pack", "-o", "data", "runs.dat"}).status, 0);
  // Each pair is the file to overwrite and the header to unpack: the header itself, both binary
  // files of a map, and a C source. The first pair spells out its type because nested braces alone
  // give the loop nothing to deduce it from.
  for (const auto& [output, header] : {std::pair<const char*, const char*>{"out.h", "out.h"},
                                       {"out.map.bin", "out.h"},
                                       {"out.tiles.bin", "out.h"},
                                       {"data.c", "data.h"}}) {
    SCOPED_TRACE(output);
    // Kept to show that the refusal comes before the output is opened for writing, which would
    // already have emptied it.
    const Bytes before = test::readFile(dir / output);
    const RunResult run = test::runTarn(dir, {"unpack", "-o", output, header});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              std::string("tarn unpack: cannot write ") + output + ": it is an input file\n");
    EXPECT_TRUE(test::readFile(dir / output) == before);
  }
}

// Hand-written sources in the forms the readers accept beyond what tarn
// writes: wider items stored little-endian, comments, qualifiers.
struct HandCase {
  const char* name;
  const char* file;
  const char* text;
  Bytes expected;
};

void PrintTo(const HandCase& c, std::ostream* os) {
  *os << c.name;
}

// Both texts spell the bytes 1 to 10. The word 0x04030201 gives 1, 2, 3, 4, and the decimal 1541
// is 0x0605, giving 5, 6. The 99 under `other` must not turn up: reading has to end with the data
// of x.
const HandCase kHandWritten[] = {
    {"AssemblyDirectives",
     "x.s",
     "    .section .rodata\n    .balign 4\n/* the data */\nx:  .word 0x04030201 @ one word\n"
     "    .hword 0x0605  // a halfword\n    .short 0x0807\n    .byte 9, 10\nother:\n    .byte 99\n",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"CWiderItems",
     "x.c",
     "#include <stdint.h>\n/* edited by hand */\nstatic const uint16_t x[5]\n"
     "    __attribute__((aligned(4))) = { 0x0201, 0x0403, // two\n 1541, 0x0807, 0x0a09, };\n"
     "const unsigned char other[1] = {99};\n",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
};

class unpackHandWritten : public testing::TestWithParam<HandCase> {};

TEST_P(unpackHandWritten, ReadsTheBytes) {
  const HandCase& c = GetParam();
  TempDir dir;
  // An empty chain with equal stored and decoded sizes means no block to decode, so x.out holds
  // just what the reader took from the source. A row's text must therefore come to exactly 10
  // bytes.
  test::writeText(dir / "x.h",
                  "#define X_DATA_SIZE 10\n#define X_DATA_DECODED_SIZE 10\n"
                  "#define X_DATA_FORMAT 0x00\n#define X_DATA_CHAIN \"\"\n"
                  "extern const uint8_t x[X_DATA_SIZE];\n");
  test::writeText(dir / c.file, c.text);
  const RunResult run = test::runTarn(dir, {"unpack", "-o", "x.out", "x.h"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Compared as hex, so that a failure shows the bytes in a readable form.
  EXPECT_EQ(test::toHex(test::readFile(dir / "x.out")), test::toHex(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Forms, unpackHandWritten, testing::ValuesIn(kHandWritten),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
