// The files one `tarn` run leaves: the symbol prefixes it chooses or
// refuses, a header left untouched when its text is unchanged, and two runs
// on one base that never mix their files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "support/png_writer.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::readText;
using test::RunResult;
using test::runTarn;
using test::TempDir;

const std::vector<test::PngColorEntry> kColors = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// A 4-colour picture of distinct tiles; `changed` moves one pixel to another
// colour the picture already uses, which keeps every count of the header.
Bytes picture(uint32_t width, uint32_t height, bool changed = false) {
  std::vector<uint8_t> indices(width * height);
  for (uint32_t i = 0; i < indices.size(); ++i) {
    indices[i] = static_cast<uint8_t>((i * 7 + i / width + i / 64) % 4);
  }
  if (changed) indices[9] = static_cast<uint8_t>((indices[9] + 1) % 4);
  return test::makePalettePng(width, height, 4, kColors, indices);
}

// The prefix a run gives its symbols: from -n when it is one C allows, else
// refused with the reason; from the file name with "asset_" in front when the
// name would start with a digit or '_'.
TEST(TarnOutputsTest, SymbolPrefixes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* input;
    const char* written;   // the file whose text holds `expected`; empty when refused
    const char* expected;  // a line of the header, or the message's reason
  };
  const Case cases[] = {
      {"derived from a leading digit",
       {"gfx"},
       "1level.png",
       "1level.h",
       "extern const uint8_t asset_1level_tiles[ASSET_1LEVEL_TILES_SIZE];"},
      {"derived from a leading underscore",
       {"gfx"},
       "_Hero.png",
       "_Hero.h",
       "extern const uint8_t asset__Hero_tiles[ASSET__HERO_TILES_SIZE];"},
      {"derived from the base, not the input",
       {"gfx", "-o", "2x"},
       "hero.png",
       "2x.h",
       "extern const uint8_t asset_2x_tiles[ASSET_2X_TILES_SIZE];"},
      {"derived for pack",
       {"pack"},
       "9.dat",
       "9.h",
       "extern const uint8_t asset_9[ASSET_9_DATA_SIZE];"},
      {"a letter first stays as it is",
       {"gfx"},
       "sky-1.png",
       "sky-1.h",
       "extern const uint8_t sky_1_tiles[SKY_1_TILES_SIZE];"},
      {"given and cleaned",
       {"gfx", "-n", "level 2"},
       "hero.png",
       "hero.h",
       "extern const uint8_t level_2_tiles[LEVEL_2_TILES_SIZE];"},
      {"given with a leading digit",
       {"gfx", "-n", "1-bad name"},
       "hero.png",
       "",
       "the name '1-bad name' starts with a digit, which no C name may"},
      {"given with a leading underscore",
       {"pack", "-n", "_data"},
       "d.dat",
       "",
       "the name '_data' would start the symbols with '_' (_data), which C reserves"},
      {"given outside ASCII",
       {"gfx", "-n", "\xC3\xA9"},
       "hero.png",
       "",
       "the name '\xC3\xA9' is not ASCII: symbols take ASCII letters, digits and '_'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const bool isPicture = std::string(c.input).ends_with(".png");
    test::writeFile(dir / c.input, isPicture ? picture(16, 8) : test::bytesOf("some data"));
    std::vector<std::string> args = c.args;
    args.push_back(c.input);
    const RunResult result = runTarn(args, dir.path());
    if (*c.written == '\0') {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
      EXPECT_EQ(dir.entries(), std::vector<std::string>{c.input});
      continue;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string header = readText(dir / c.written);
    EXPECT_NE(header.find(c.expected), std::string::npos) << header;
  }
}

// A pixel edit that leaves the header's text as it was leaves the header
// file alone, so nothing that includes it rebuilds; the C file changes.
TEST(TarnOutputsTest, AnUnchangedHeaderKeepsItsTimestamp) {
  TempDir dir;
  test::writeFile(dir / "t.png", picture(16, 16));
  ASSERT_EQ(runTarn({"gfx", "t.png"}, dir.path()).status, 0);
  const std::string header = readText(dir / "t.h");
  const std::string source = readText(dir / "t.c");
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* name : {"t.h", "t.c"}) {
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), old, 0), 0);
  }
  test::writeFile(dir / "t.png", picture(16, 16, true));
  const RunResult result = runTarn({"gfx", "t.png"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(readText(dir / "t.c"), source) << "the edit must reach the tiles";
  EXPECT_EQ(readText(dir / "t.h"), header);
  struct stat status {};
  ASSERT_EQ(::stat((dir / "t.h").c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, old[1].tv_sec);
  ASSERT_EQ(::stat((dir / "t.c").c_str(), &status), 0);
  EXPECT_NE(status.st_mtim.tv_sec, old[1].tv_sec);
}

// Two runs on one base at once, each from a different picture (so with
// different headers): whatever order they finish in, the files on disk are
// one run's whole set, byte for byte as that run alone writes them, with no
// hidden file left behind.
TEST(TarnOutputsTest, TwoRunsOnOneBaseLeaveOneRunsSet) {
  TempDir dir;
  test::writeFile(dir / "small.png", picture(16, 16));
  test::writeFile(dir / "large.png", picture(128, 64));
  const std::vector<std::string> names = {"art.c", "art.h"};
  std::vector<std::vector<std::string>> sets;
  for (const char* input : {"small.png", "large.png"}) {
    ASSERT_EQ(runTarn({"gfx", "-z", "lz77", "-o", "art", input}, dir.path()).status, 0);
    std::vector<std::string> set;
    for (const std::string& name : names) set.push_back(readText(dir / name));
    sets.push_back(set);
  }
  ASSERT_NE(sets[0][1], sets[1][1]) << "the two headers must differ";
  int mixed = 0;
  for (int pair = 0; pair < 100; ++pair) {
    // Neither run's files to start from, so that both write every file.
    for (const std::string& name : names) test::writeText(dir / name, "old");
    RunResult first;
    RunResult second;
    std::thread run([&] {
      first = runTarn({"gfx", "-z", "lz77", "-o", "art", "small.png"}, dir.path());
    });
    second = runTarn({"gfx", "-z", "lz77", "-o", "art", "large.png"}, dir.path());
    run.join();
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    std::vector<std::string> found;
    for (const std::string& name : names) found.push_back(readText(dir / name));
    mixed += found != sets[0] && found != sets[1] ? 1 : 0;
  }
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"art.c", "art.h", "large.png", "small.png"}));
}

}  // namespace
}  // namespace tarn

#endif
