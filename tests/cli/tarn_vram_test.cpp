// Video-memory safety however LZ77 is asked for: every section of tarn gfx
// goes to video or palette memory unless marked for work memory, so the
// stage decoded last must hold no back-reference of distance 1, whether -z,
// a section's own option, an options file, a chain or auto asked for lz77;
// the header says what was written and where it goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "support/lz77_optimal_reference.h"
#include "support/png_writer.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::headerMacros;
using test::readFile;
using test::readText;
using test::runTarn;
using test::TempDir;

// 64x32, long runs of one colour: a plain LZ77 parse of its tiles and of its
// bitmap uses distance-1 references everywhere.
Bytes runsPng() {
  std::vector<uint8_t> indices(64 * 32, 1);
  for (uint32_t x = 0; x < 64; ++x) indices[5 * 64 + x] = 2;
  for (uint32_t y = 0; y < 32; ++y) indices[y * 64 + 40] = 3;
  return test::makePalettePng(64, 32, 4, {{0, 0, 0}, {200, 40, 40}, {40, 200, 40}, {0, 0, 90}},
                              indices);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// 64x32 of one tile repeated: rows of one colour between rows of eight
// colours, so the tiles' smallest form is LZ77 (long repeats), whose plain
// parse also takes distance 1 for the runs.
Bytes repeatsPng() {
  std::vector<uint8_t> indices(64 * 32);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      indices[y * 64 + x] = static_cast<uint8_t>(y % 2 == 0 ? 1 : (x * 3 + y) % 8);
    }
  }
  std::vector<test::PngColorEntry> colors;
  for (uint8_t i = 0; i < 8; ++i) colors.push_back({uint8_t(i * 30), uint8_t(200 - i * 20), 7});
  return test::makePalettePng(64, 32, 4, colors, indices);
}

// The block decoded last: the stored bytes with every other block peeled.
Bytes lastDecodedBlock(const Bytes& stored, size_t stages) {
  return stages == 0 ? Bytes{} : test::decodeStages(stored, stages - 1);
}

struct VramCase {
  const char* name;
  std::vector<std::string> args;  // after "gfx -f bin"
  std::string ownFile;            // runs.png.tarn; empty: none
  std::string configFile;         // --config common.tarn; empty: none
  const char* section;            // "tiles" or "bitmap" or "map"
  const char* chain;              // the header's chain for it
  const char* memory;             // "vram" or "wram"
  Bytes (*picture)() = runsPng;
};

void PrintTo(const VramCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnVramTest : public testing::TestWithParam<VramCase> {};

TEST_P(TarnVramTest, StageDecodedLastIsSafeUnlessTheSectionGoesToWorkMemory) {
  const VramCase& c = GetParam();
  TempDir dir;
  test::writeFile(dir / "runs.png", c.picture());
  if (!c.ownFile.empty()) test::writeText(dir / "runs.png.tarn", c.ownFile);
  std::vector<std::string> args = {"gfx", "-f", "bin"};
  if (!c.configFile.empty()) {
    test::writeText(dir / "common.tarn", c.configFile);
    args.insert(args.end(), {"--config", "common.tarn"});
  }
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back("runs.png");
  const test::RunResult run = runTarn(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  auto macros = headerMacros(readText(dir / "runs.h"));
  const std::string prefix = "RUNS_" + upper(c.section);
  EXPECT_EQ(macros[prefix + "_CHAIN"], "\"" + std::string(c.chain) + "\"");
  EXPECT_EQ(macros[prefix + "_MEMORY"], "\"" + std::string(c.memory) + "\"");
  const size_t stages = test::chainStages(macros[prefix + "_CHAIN"]);
  EXPECT_EQ(macros[prefix + "_STAGES"], std::to_string(stages));
  const Bytes last =
      lastDecodedBlock(readFile(dir / ("runs." + std::string(c.section) + ".bin")), stages);
  ASSERT_FALSE(last.empty());
  ASSERT_EQ(last[0], 0x10) << "the stage decoded last is LZ77 in every case";
  const uint32_t nearest = test::nearestLz77Reference(last);
  if (std::string(c.memory) == "vram") {
    EXPECT_NE(nearest, 1u);
  } else {
    // The picture is one where the plain form needs distance 1: the check
    // above would catch a plain block.
    EXPECT_EQ(nearest, 1u);
  }
  EXPECT_EQ(runTarn({"unpack", "-v", "runs.h"}, dir.path()).status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TarnVramTest,
    testing::Values(
        VramCase{"CommandLine", {"-z", "lz77"}, "", "", "tiles", "lz77-vram", "vram"},
        VramCase{"GreedyParse",
                 {"-z", "lz77", "--parse", "greedy"},
                 "",
                 "",
                 "tiles",
                 "lz77-vram",
                 "vram"},
        VramCase{
            "SectionOption", {"--tiles-compress", "lz77"}, "", "", "tiles", "lz77-vram", "vram"},
        VramCase{"OwnOptionsFile", {}, "compress = lz77\n", "", "tiles", "lz77-vram", "vram"},
        VramCase{"ConfigFile", {}, "", "tiles-compress = lz77\n", "tiles", "lz77-vram", "vram"},
        VramCase{"ChainStartingWithLz77",
                 {"-z", "lz77,huff8"},
                 "",
                 "",
                 "tiles",
                 "lz77-vram,huff8",
                 "vram"},
        VramCase{"Auto", {"-z", "auto"}, "", "", "tiles", "lz77-vram", "vram", repeatsPng},
        VramCase{"AutoInWorkMemory",
                 {"-z", "auto", "--wram"},
                 "",
                 "",
                 "tiles",
                 "lz77",
                 "wram",
                 repeatsPng},
        VramCase{"BitmapSection",
                 {"-m", "bitmap", "-b", "8", "-z", "lz77"},
                 "",
                 "",
                 "bitmap",
                 "lz77-vram",
                 "vram"},
        VramCase{"WorkMemory", {"-z", "lz77", "--wram"}, "", "", "tiles", "lz77", "wram"},
        VramCase{"WorkMemoryInAFile", {"-z", "lz77"}, "wram\n", "", "tiles", "lz77", "wram"},
        VramCase{"WorkMemoryForThatSection",
                 {"-z", "lz77", "--wram-sections", "palette,tiles"},
                 "",
                 "",
                 "tiles",
                 "lz77",
                 "wram"},
        VramCase{"OtherSectionInWorkMemory",
                 {"-z", "lz77", "--wram-sections", "palette"},
                 "",
                 "",
                 "tiles",
                 "lz77-vram",
                 "vram"}),
    [](const testing::TestParamInfo<VramCase>& info) { return std::string(info.param.name); });

// tarn pack decodes into work memory unless --vram says otherwise, from the
// command line or from a file.
TEST(TarnVramTest, PackMarksItsMemory) {
  struct Case {
    std::vector<std::string> args;
    std::string ownFile;
    const char* chain;
    const char* memory;
  };
  const Case cases[] = {{{}, "", "lz77", "wram"},
                        {{"--vram"}, "", "lz77-vram", "vram"},
                        {{}, "vram = true\n", "lz77-vram", "vram"},
                        {{"-z", "diff16,lz77", "--vram"}, "", "diff16,lz77", "vram"}};
  for (const Case& c : cases) {
    TempDir dir;
    test::writeFile(dir / "d.dat", Bytes(600, 7));
    if (!c.ownFile.empty()) test::writeText(dir / "d.dat.tarn", c.ownFile);
    std::vector<std::string> args = {"pack"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("d.dat");
    ASSERT_EQ(runTarn(args, dir.path()).status, 0);
    auto macros = headerMacros(readText(dir / "d.h"));
    EXPECT_EQ(macros["D_DATA_CHAIN"], "\"" + std::string(c.chain) + "\"");
    EXPECT_EQ(macros["D_DATA_MEMORY"], "\"" + std::string(c.memory) + "\"");
  }
}

// The buffers a loader needs: the destination rounded up to 4 (the routines
// write whole words), and two scratch buffers of the largest block between
// two stages.
TEST(TarnVramTest, HeaderStatesTheBuffersOfTheChain) {
  struct Case {
    size_t size;
    const char* chain;
    const char* buffer;
    const char* stages;
  };
  const Case cases[] = {{7, "rle", "8", "1"},
                        {8, "rle", "8", "1"},
                        {600, "diff16,lz77", "600", "2"},
                        {601, "none", "604", "0"},
                        {33, "diff8,rle,huff8", "36", "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chain);
    TempDir dir;
    Bytes data(c.size);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * i / 7);
    test::writeFile(dir / "d.dat", data);
    ASSERT_EQ(runTarn({"pack", "-f", "bin", "-z", c.chain, "d.dat"}, dir.path()).status, 0);
    auto macros = headerMacros(readText(dir / "d.h"));
    EXPECT_EQ(macros["D_DATA_BUFFER_SIZE"], c.buffer);
    EXPECT_EQ(macros["D_DATA_STAGES"], c.stages);
    // Every block but the stored one passes through a scratch buffer.
    Bytes block = readFile(dir / "d.bin");
    size_t largest = 0;
    for (int i = 1; i < std::stoi(c.stages); ++i) {
      block = test::decodeStages(block, 1);
      largest = std::max(largest, (block.size() + 3) / 4 * 4);
    }
    EXPECT_EQ(macros["D_DATA_SCRATCH_SIZE"], std::to_string(largest));
  }
}

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
