// What `tarn gfx` and `tarn pack` print: nothing on success but warnings,
// the one summary line per asset with --verbose, and refusals that name
// where each option at fault was given (command line or options file, line).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "support/png_writer.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::headerMacros;
using test::readText;
using test::runTarn;
using test::TempDir;

// A row of 8x8 cells. Cell i holds 12 colours of its own set (set s uses
// colours 12s+1 .. 12s+12, all distinct in 15 bits), in a diagonal pattern
// that has no mirror symmetry; a mirrored cell is the same tile flipped.
struct Cell {
  // Picks the colours: set 1 gives colours 13 to 24. Sets up to 84 stay distinct; from set 85 on,
  // colour / 32 * 8 reaches 256 and spills into the byte above it.
  uint32_t set = 0;
  // Reverses the columns only. The colours stay those of the set, so a tool that matches flipped
  // tiles can store both cells as one.
  bool mirrored = false;
};

// Draws the cells left to right into one picture 8 pixels high and returns it as PNG bytes. The
// width follows from the number of cells, so three cells give 24x8.
Bytes cellRowPng(const std::vector<Cell>& cells) {
  const uint32_t width = 8 * static_cast<uint32_t>(cells.size());
  std::vector<uint32_t> pixels(size_t{width} * 8);
  for (size_t i = 0; i < cells.size(); ++i) {
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        // A mirrored cell reads its pattern from the right edge, so x = 0 takes column 7.
        const uint32_t column = cells[i].mirrored ? 7 - x : x;
        // column + y runs from 0 to 14, and the modulo folds 12 to 14 back to 0 to 2, so all 12
        // colours occur in each cell. In set 1, column 7 of row 7 gives 12 + 14 % 12 + 1 = 15.
        const uint32_t colour = cells[i].set * 12 + (column + y) % 12 + 1;
        // The colour number is split into two base-32 digits, each times 8, because a 15-bit
        // colour keeps just the top five bits of a channel. Colour 33 becomes 8 and 8. Smaller
        // steps would merge neighbouring colours and change the counts the tests expect.
        pixels[y * width + i * 8 + x] =
            (colour % 32 * 8) << 24 | (colour / 32 * 8) << 16 | 64 << 8 | 255;
      }
    }
  }
  return test::makeRgbaPng(width, 8, pixels);
}

// Three cells, the second the first mirrored: 25 colours with index 0,
// two banks, two tiles after reduction without banks.
Bytes stripPng() {
  // The two sets cannot share a bank: 24 colours do not fit beside index 0 in 16 entries. That
  // forces the second bank.
  return cellRowPng({{0, false}, {0, true}, {1, false}});
}
// Three cells of three sets: three banks.
Bytes threeSetsPng() {
  // Any two of the sets already exceed one bank, so with two banks allowed the third cell, at
  // pixel 16,0, is the first left out. The refusals below quote that position.
  return cellRowPng({{0, false}, {1, false}, {2, false}});
}

// Fills a fresh directory with the inputs that the cases name. Sizes, colour counts and file names
// all appear in expected messages, so a change here has to be carried through to them.
void writeFixtures(const TempDir& dir) {
  test::writeFile(dir / "strip.png", stripPng());
  test::writeFile(dir / "three.png", threeSetsPng());
  // 38 bytes, an even number, so that diff16 can run on it. The count of auto's candidates depends
  // on that.
  test::writeFile(dir / "data.dat", test::bytesOf("abcabcabcabcabcabcabcabcabcabcabcabcab"));
  // Three bytes, an odd number, which diff16 refuses.
  test::writeFile(dir / "odd.dat", test::bytesOf("abc"));
  // An options file takes the option without its dashes. No input is called "loud", so this one
  // counts only where --config names it.
  test::writeText(dir / "loud.tarn", "verbose\n");
  fs::create_directory(dir / "sub");
  // The same picture under another name and in a subdirectory, so a shared run can show that the
  // map is named after the file without its directory.
  test::writeFile(dir / "sub" / "copy.png", stripPng());
  // Shares its file name with the strip.png one level up, which makes the two map names collide in
  // a shared run.
  test::writeFile(dir / "sub" / "strip.png", stripPng());
  // 3x3 at 8 bpp: a bitmap of an odd number of bytes.
  test::writeFile(dir / "odd.png", test::makeRgbaPng(3, 3, std::vector<uint32_t>(9, 0x804020ff)));
  // One set more than the 16 banks there are. The 17 * 12 = 204 colours and index 0 would still
  // fit a single palette of 256, which is why the refusal can suggest -b 8.
  std::vector<Cell> seventeen;
  for (uint32_t set = 0; set < 17; ++set) seventeen.push_back({set, false});
  test::writeFile(dir / "seventeen.png", cellRowPng(seventeen));
}

TEST(TarnOutputTest, SuccessPrintsNothingWithoutVerbose) {
  const std::vector<std::vector<std::string>> commands = {
      {"gfx", "strip.png"},
      {"gfx", "-z", "auto", "strip.png"},
      {"gfx", "-m", "map", "--map-layout", "flat", "--palette-banks", "2", "-z", "auto",
       "strip.png"},
      {"gfx", "-m", "bitmap", "--bitmap-compress", "auto", "strip.png"},
      {"pack", "data.dat"},
      {"pack", "-z", "auto", "data.dat"},
  };
  for (const std::vector<std::string>& args : commands) {
    // A new directory for each command, so no run meets the output of the one before it.
    TempDir dir;
    writeFixtures(dir);
    const test::RunResult run = runTarn(args, dir.path());
    SCOPED_TRACE(args.back() + " " + args[1]);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

// "NAME DECODED -> STORED bytes CHAIN" as the header written beside it states
// the section.
std::string sectionFromHeader(const std::map<std::string, std::string>& macros,
                              const std::string& prefix, const std::string& name) {
  // The macro's value keeps its quotes, so a length of 2 is the empty string "" and means no
  // compression. Otherwise the quotes are cut off: "rle" with quotes is 5 characters, and
  // substr(1, 3) leaves rle. A missing macro makes at() throw, which fails the test.
  std::string chain = macros.at(prefix + "_CHAIN");
  chain = chain.size() == 2 ? "none" : chain.substr(1, chain.size() - 2);
  return name + " " + macros.at(prefix + "_DECODED_SIZE") + " -> " + macros.at(prefix + "_SIZE") +
         " bytes " + chain;
}

// One command line and the summary it has to print. Cases whose stored sizes depend on a
// compressor list sections instead of fixed numbers, so a better compressor does not break them.
struct VerboseCase {
  const char* name;
  std::vector<std::string> args;
  /// Standard output, exactly; with `sections`, the line up to them.
  std::string expected;
  /// Sections whose sizes and chain come from the header "art.h" written:
  /// {macro prefix, name in the line}, in order.
  std::vector<std::pair<std::string, std::string>> sections = {};
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const VerboseCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnVerboseTest : public testing::TestWithParam<VerboseCase> {};

TEST_P(TarnVerboseTest, PrintsOneLineOfWhatWasWritten) {
  const VerboseCase& c = GetParam();
  TempDir dir;
  writeFixtures(dir);
  const test::RunResult run = runTarn(c.args, dir.path());
  // Fatal, because the header read below exists only after a successful run.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string expected = c.expected;
  if (!c.sections.empty()) {
    const auto macros = headerMacros(readText(dir / "art.h"));
    for (size_t i = 0; i < c.sections.size(); ++i) {
      // The first section follows the expected text directly, since that text already ends in its
      // own separator; later ones are joined with "; ".
      expected += (i == 0 ? "" : "; ") +
                  sectionFromHeader(macros, c.sections[i].first, c.sections[i].second);
    }
    // Cases with sections leave out the line's end, so it is added here. Cases without them carry
    // it in their own text.
    expected += "\n";
  }
  EXPECT_EQ(run.out, expected);
}

// The fixed sizes follow from the 24x8 strip: three 8 bpp tiles are 3 * 64 = 192 bytes, three map
// entries of 2 bytes are 6, and a bitmap of 2 bytes a pixel is 24 * 8 * 2 = 384. A bank is 16
// colours of 2 bytes, so two banks used take 64 bytes and exactly four take 128, even with two of
// them unused.
INSTANTIATE_TEST_SUITE_P(
    Lines, TarnVerboseTest,
    testing::Values(
        // 25 colours: 8 bpp tiles of 64 bytes, a palette of 256 entries.
        VerboseCase{"Tiles",
                    {"gfx", "--verbose", "strip.png"},
                    "tarn gfx: strip.png: pictures 1, tiles 3 -> 3; tiles 192 -> 192 bytes none; "
                    "palette 512 -> 512 bytes none\n"},
        // With two banks the mirrored cell and the third (same pattern in
        // the other bank) store the same indices: one 4 bpp tile.
        VerboseCase{"MapWithBanks",
                    {"gfx", "-m", "map", "--map-layout", "flat", "--palette-banks", "2",
                     "--verbose", "strip.png"},
                    "tarn gfx: strip.png: pictures 1, tiles 3 -> 1, banks 2; tiles 32 -> 32 bytes "
                    "none; palette 64 -> 64 bytes none; map 6 -> 6 bytes none\n"},
        // Up to 4 banks allowed, 2 used: the palette holds the 2 used.
        VerboseCase{"BanksAsUsedNotAsAllowed",
                    {"gfx", "-m", "map", "--map-layout", "flat", "--palette-banks", "4",
                     "--verbose", "strip.png"},
                    "tarn gfx: strip.png: pictures 1, tiles 3 -> 1, banks 2; tiles 32 -> 32 bytes "
                    "none; palette 64 -> 64 bytes none; map 6 -> 6 bytes none\n"},
        VerboseCase{"BanksAsAskedExactly",
                    {"gfx", "-m", "map", "--map-layout", "flat", "--palette-banks-exact", "4",
                     "--verbose", "strip.png"},
                    "tarn gfx: strip.png: pictures 1, tiles 3 -> 1, banks 2; tiles 32 -> 32 bytes "
                    "none; palette 128 -> 128 bytes none; map 6 -> 6 bytes none\n"},
        VerboseCase{"MapWithoutBanks",
                    {"gfx", "-m", "map", "--map-layout", "flat", "--reduce", "none", "--verbose",
                     "strip.png"},
                    "tarn gfx: strip.png: pictures 1, tiles 3 -> 3, banks 1; tiles 192 -> 192 "
                    "bytes none; palette 512 -> 512 bytes none; map 6 -> 6 bytes none\n"},
        VerboseCase{"SharedMapsByTheirNames",
                    {"gfx", "-m", "map", "--map-layout", "flat", "--shared", "--palette-banks", "3",
                     "--verbose", "three.png", "sub/copy.png"},
                    "tarn gfx: three.png: pictures 2, tiles 6 -> 1, banks 3; tiles 32 -> 32 bytes "
                    "none; palette 96 -> 96 bytes none; three_map 6 -> 6 bytes none; copy_map 6 "
                    "-> 6 bytes none\n"},
        VerboseCase{"Bitmap",
                    {"gfx", "-m", "bitmap", "--verbose", "strip.png"},
                    "tarn gfx: strip.png: pictures 1; bitmap 384 -> 384 bytes none\n"},
        // The chain as it ran: a first lz77 goes to video memory as lz77-vram,
        // the map to work memory as lz77.
        VerboseCase{
            "ChainsAsRun",
            {"gfx", "-o", "art", "-z", "lz77", "--wram-sections", "map", "--palette-compress",
             "rle", "-m", "map", "--map-layout", "flat", "--verbose", "strip.png"},
            "tarn gfx: strip.png: pictures 1, tiles 3 -> 2, banks 1; ",
            {{"ART_TILES", "tiles"}, {"ART_PALETTE", "palette"}, {"ART_MAP", "map"}}},
        VerboseCase{"FromAnOptionsFile",
                    {"pack", "--config", "loud.tarn", "-z", "none", "odd.dat"},
                    "tarn pack: odd.dat: data 3 -> 3 bytes none\n"},
        VerboseCase{"Pack",
                    {"pack", "-o", "art", "--verbose", "data.dat"},
                    "tarn pack: data.dat: ",
                    {{"ART_DATA", "data"}}}),
    [](const testing::TestParamInfo<VerboseCase>& info) { return std::string(info.param.name); });

// auto's candidates, each with the size it stored: the same as that chain
// given alone, and the chain kept is the smallest.
TEST(TarnVerboseTest, AutoListsEveryCandidateWithTheSizeItStores) {
  TempDir dir;
  writeFixtures(dir);
  // With -f bin the stored data is a file of its own, so its size on disk can be compared with the
  // size printed.
  const test::RunResult run =
      runTarn({"pack", "-z", "auto", "--verbose", "-f", "bin", "data.dat"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string head = "tarn pack: data.dat: data 38 -> ";
  ASSERT_TRUE(run.out.starts_with(head)) << run.out;
  const size_t open = run.out.find(" (auto: ");
  ASSERT_NE(open, std::string::npos) << run.out;
  ASSERT_TRUE(run.out.ends_with(")\n")) << run.out;
  // "N bytes CHAIN" before the list.
  const std::string chosen = run.out.substr(head.size(), open - head.size());
  const size_t bytes = chosen.find(" bytes ");
  ASSERT_NE(bytes, std::string::npos) << chosen;
  const size_t storedSize = std::stoul(chosen.substr(0, bytes));
  EXPECT_EQ(storedSize, fs::file_size(dir / "data.bin"));
  // 7 is the length of " bytes ", and what remains up to the list is the chain.
  const std::string chosenChain = chosen.substr(bytes + 7);

  // Skips the 8 characters of " (auto: " and drops the final ")" and newline, hence 8 + 2 = 10 off
  // the length.
  std::string list = run.out.substr(open + 8, run.out.size() - open - 10);
  size_t count = 0;
  size_t smallest = SIZE_MAX;
  std::string smallestChain;
  while (!list.empty()) {
    // Candidates are separated by a comma and a space, while the stages within a chain have a
    // comma alone. Searching for the comma only would cut a chain such as diff8,rle in two.
    const size_t comma = list.find(", ");
    const std::string item = list.substr(0, comma);
    list = comma == std::string::npos ? "" : list.substr(comma + 2);
    // The size is the last word of the item, so the split is made at the last space.
    const size_t space = item.rfind(' ');
    const std::string chain = item.substr(0, space);
    const size_t size = std::stoul(item.substr(space + 1));
    SCOPED_TRACE(chain);
    // Packs the same input with this chain alone. The output name "one" is reused for each
    // candidate and keeps data.bin untouched; --no-header leaves just the binary to measure.
    ASSERT_EQ(runTarn({"pack", "-z", chain, "-f", "bin", "--no-header", "-o", "one", "data.dat"},
                      dir.path())
                  .status,
              0);
    EXPECT_EQ(fs::file_size(dir / "one.bin"), size);
    // A strict comparison keeps the first of several equal sizes, so on a tie the tool is expected
    // to choose the candidate it lists first.
    if (size < smallest) {
      smallest = size;
      smallestChain = chain;
    }
    ++count;
  }
  // None and the four other stages, then each difference alone and before
  // each of those four: the candidates of an input of even length.
  EXPECT_EQ(count, 15u) << run.out;
  EXPECT_EQ(storedSize, smallest);
  EXPECT_EQ(chosenChain, smallestChain);
}

// A command line that must be refused, with the options files it reads. A file named after the
// input plus ".tarn" applies by itself; others need --config.
struct OriginCase {
  const char* name;
  std::map<std::string, std::string> files;  ///< options files written first
  std::vector<std::string> args;
  std::string err;  ///< standard error, exactly
};

void PrintTo(const OriginCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(TarnOriginTest, RefusalNamesWhereTheOptionsAtFaultWereGiven) {
  const OriginCase& c = GetParam();
  TempDir dir;
  writeFixtures(dir);
  // Written after the fixtures, with paths relative to the temporary directory.
  for (const auto& [path, text] : c.files) test::writeText(dir / path, text);
  // Taken once the options files exist, so the comparison at the end shows whether the refused run
  // added or removed an entry.
  const std::vector<std::string> before = dir.entries();
  const test::RunResult run = runTarn(c.args, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(dir.entries(), before);
}

// The shared tails of the messages. A case puts the options at fault in front, which is the part
// it is about.
const std::string kAffine = "affine maps have no palette banks\n";
const std::string kThreeBanks =
    "the picture needs 3 palette banks of 16 colours; --palette-banks allows 2 (the tile at "
    "pixel 16,0 is the first left without one); --quantize reduces them\n";
// Left open on purpose: each case appends the byte count and the closing bracket, 9 for the 3x3
// bitmap at 8 bpp and 3 for odd.dat.
const std::string kOddDiff16 = "diff16: diff16 needs an even number of bytes (the input has ";

INSTANTIATE_TEST_SUITE_P(
    Refusals, TarnOriginTest,
    testing::Values(
        OriginCase{
            "BothOnTheCommandLine",
            {},
            {"gfx", "-m", "map", "--map-layout", "affine", "--palette-banks", "2", "strip.png"},
            "tarn gfx: strip.png: --map-layout, --palette-banks: " + kAffine},
        OriginCase{
            "BothInTheOwnFile",
            {{"strip.png.tarn", "mode = map\nmap-layout = affine\n# banks\npalette-banks = 2\n"}},
            {"gfx", "strip.png"},
            "tarn gfx: strip.png: strip.png.tarn:2: map-layout, strip.png.tarn:4: "
            "palette-banks: " +
                kAffine},
        OriginCase{
            "OneFromEach",
            {{"all.tarn", "map-layout = affine\n"}},
            {"gfx", "--config", "all.tarn", "-m", "map", "--palette-banks", "2", "strip.png"},
            "tarn gfx: strip.png: all.tarn:1: map-layout, --palette-banks: " + kAffine},
        OriginCase{
            "TheCommandLineOverAFile",
            {{"strip.png.tarn", "palette-banks = 3\nmap-layout = affine\n"}},
            {"gfx", "-m", "map", "--palette-banks", "2", "strip.png"},
            "tarn gfx: strip.png: strip.png.tarn:2: map-layout, --palette-banks: " + kAffine},
        OriginCase{
            "TheLaterConfigFile",
            {{"one.tarn", "map-layout = affine\npalette-banks = 2\n"},
             {"two.tarn", "\npalette-banks = 4\n"}},
            {"gfx", "--config", "one.tarn", "--config", "two.tarn", "-m", "map", "strip.png"},
            "tarn gfx: strip.png: one.tarn:1: map-layout, two.tarn:2: palette-banks: " + kAffine},
        OriginCase{
            "TheOwnFileOverAConfigFile",
            {{"one.tarn", "palette-banks = 2\n"}, {"three.png.tarn", "palette-banks=2\n"}},
            {"gfx", "--config", "one.tarn", "-m", "map", "--map-layout", "flat", "three.png"},
            "tarn gfx: three.png: three.png.tarn:1: palette-banks: " + kThreeBanks},
        OriginCase{
            "BanksFromTheCommandLine",
            {},
            {"gfx", "-m", "map", "--map-layout", "flat", "--palette-banks", "2", "three.png"},
            "tarn gfx: three.png: --palette-banks: " + kThreeBanks},
        OriginCase{"OnlyTheMapOptionsGiven",
                   {{"strip.png.tarn", "blank-tile\ntile-base = 2\n"}},
                   {"gfx", "strip.png"},
                   "tarn gfx: strip.png: strip.png.tarn:2: tile-base, strip.png.tarn:1: "
                   "blank-tile: --tile-base, --blank-tile are for map mode\n"},
        OriginCase{"TilesTooDeepForTheColours",
                   {},
                   {"gfx", "-b", "4", "strip.png"},
                   "tarn gfx: strip.png: --bpp: the image has 25 colours (index 0 counted, up to "
                   "index 24); 16 fit at 4 bpp; -b 8 takes 256; --quantize reduces them\n"},
        OriginCase{"MapTooColourfulForOneBank",
                   {{"strip.png.tarn", "bpp = 4\n"}},
                   {"gfx", "-m", "map", "--map-layout", "flat", "strip.png"},
                   "tarn gfx: strip.png: strip.png.tarn:1: bpp: the image has 25 colours (index 0 "
                   "counted, up to index 24); 16 fit at 4 bpp; the picture needs 2 palette banks "
                   "of 16 colours: --palette-banks 2, or -b 8 takes 256; --quantize reduces "
                   "them\n"},
        OriginCase{
            "MoreBanksThanTheHandheldHas",
            {},
            {"gfx", "-m", "map", "--map-layout", "flat", "--palette-banks", "2", "seventeen.png"},
            "tarn gfx: seventeen.png: --palette-banks: the picture needs 17 palette banks "
            "of 16 colours, more than the 16 of the handheld (the tile at pixel 16,0 is "
            "the first left without one); -b 8 without --palette-banks takes 256 "
            "colours; --quantize reduces them\n"},
        OriginCase{"ADefaultIsNotNamed",
                   {},
                   {"gfx", "-m", "map", "strip.png"},
                   "tarn gfx: strip.png: a screenblock map needs sides of 256 or 512 pixels; this "
                   "one is 24x8 (the flat layout takes any size)\n"},
        OriginCase{"ASectionsOwnCompression",
                   {{"odd.png.tarn", "compress = rle\n"}},
                   {"gfx", "-m", "bitmap", "-b", "8", "--bitmap-compress", "diff16", "odd.png"},
                   "tarn gfx: odd.png: --bitmap-compress: bitmap: " + kOddDiff16 + "9)\n"},
        OriginCase{"EverySectionsCompressionFromAFile",
                   {{"odd.png.tarn", "mode = bitmap\nbpp = 8\ncompress = diff16\n"}},
                   {"gfx", "odd.png"},
                   "tarn gfx: odd.png: odd.png.tarn:3: compress: bitmap: " + kOddDiff16 + "9)\n"},
        OriginCase{"PackFromTheCommandLine",
                   {},
                   {"pack", "-z", "diff16", "odd.dat"},
                   "tarn pack: odd.dat: --compress: " + kOddDiff16 + "3)\n"},
        OriginCase{"PackFromItsFile",
                   {{"odd.dat.tarn", "compress = diff16\n"}},
                   {"pack", "odd.dat"},
                   "tarn pack: odd.dat: odd.dat.tarn:1: compress: " + kOddDiff16 + "3)\n"},
        OriginCase{
            "TwoMapsOfOneName",
            {},
            {"gfx", "-m", "map", "--map-layout", "flat", "--shared", "sub/strip.png", "strip.png"},
            "tarn gfx: sub/strip.png and strip.png would both name their map "
            "strip_strip_map\n"}),
    [](const testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
