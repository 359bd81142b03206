// tarn gfx/pack --write-config: the options of a command line (and of its
// --config files) written as an options file, checked first, left untouched
// when unchanged, and read back by a conversion to the same effect.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/integration.h"
#include "support/test_support.h"
#include "tarn_cli_support.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::runTarn;
using test::TempDir;

// Expected first line of every file gfx writes here. The cases append option lines to it, so the
// whole text is compared, and "Nothing" expects this line alone. Its leading # must read as a
// comment, because the round trip below gives such a file back to --config.
const std::string kGfxComment =
    "# Written by tarn gfx --write-config: options for --config, one a line.\n";
const std::string kPackComment =
    "# Written by tarn pack --write-config: options for --config, one a line.\n";

// One successful write. args starts with the subcommand and must not be empty, because the test
// inserts its own options right after that first word.
struct WrittenCase {
  const char* name;
  std::string common;  // common.tarn, given with --config when not empty
  std::vector<std::string> args;
  std::string text;  // the file expected
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const WrittenCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnWriteConfigTest : public testing::TestWithParam<WrittenCase> {};

TEST_P(TarnWriteConfigTest, WritesTheOptionsGiven) {
  const WrittenCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = c.args;
  // Position 1 is just behind the subcommand. With a common file the second insertion lands in
  // front of this one, giving for example: gfx --config common.tarn --write-config out.tarn -z
  // huff8.
  args.insert(args.begin() + 1, {"--write-config", "out.tarn"});
  if (!c.common.empty()) {
    test::writeText(dir / "common.tarn", c.common);
    args.insert(args.begin() + 1, {"--config", "common.tarn"});
  }
  const test::RunResult run = runTarn(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // Joining both streams checks in one comparison that a successful write prints nothing at all.
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(readText(dir / "out.tarn"), c.text);
}

// The expected texts fix spelling and order as well as values: -z comes out under its long name
// compress, a bare flag as "= true", and "ValuesAndFlags" expects mode before compress although
// the command line gives -z first. In "ConfigFileFoldedIn" compress = rle disappears from its
// place between the other two, and compress = huff8 follows palette-banks; the comment in
// common.tarn is not carried over.
INSTANTIATE_TEST_SUITE_P(
    Options, TarnWriteConfigTest,
    testing::Values(
        WrittenCase{"Nothing", "", {"gfx"}, kGfxComment},
        WrittenCase{
            "ValuesAndFlags",
            "",
            {"gfx", "-z", "lz77", "--blank-tile", "--mode", "map", "--verbose"},
            kGfxComment + "mode = map\ncompress = lz77\nblank-tile = true\nverbose = true\n"},
        WrittenCase{"FlagTurnedOff",
                    "",
                    {"pack", "--vram=false", "-z", "rle"},
                    kPackComment + "compress = rle\nvram = false\n"},
        // The --config file's values come first; one the command line gives
        // again is written once, with the command line's value.
        WrittenCase{"ConfigFileFoldedIn",
                    "blank-tile\ncompress = rle\n# a comment\npalette-banks = 3\n",
                    {"gfx", "-z", "huff8"},
                    kGfxComment + "blank-tile = true\npalette-banks = 3\ncompress = huff8\n"},
        WrittenCase{"ValueWithHash",
                    "",
                    {"gfx", "--transparent", "#ff00ff"},
                    kGfxComment + "transparent = #ff00ff\n"}),
    [](const testing::TestParamInfo<WrittenCase>& info) { return std::string(info.param.name); });

// A conversion reading the file with --config writes what the same options
// on its command line write.
TEST(TarnWriteConfigRoundTrip, ConversionReadsItBack) {
  // options starts with the subcommand: the reading run takes only that first word and must get
  // the rest from the written file.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
  };
  const std::vector<Case> cases = {
      {"gfx",
       {"gfx", "-m", "map", "--map-layout", "flat", "-z", "rle", "--blank-tile", "--palette-size",
        "4"},
       "a.png"},
      {"pack", {"pack", "-z", "diff8,lz77", "--vram"}, "a.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::writeFile(dir / "a.png", test::tinyPicture(0xF08000FFu));
    test::writeFile(dir / "a.dat", test::randomBytes(200, 7));
    // Both conversions use the base name a, so each needs its own directory, or the second would
    // overwrite the files of the first.
    fs::create_directories(dir / "direct");
    fs::create_directories(dir / "read");
    std::vector<std::string> write = c.options;
    write.insert(write.end(), {"--write-config", "w.tarn"});
    ASSERT_EQ(runTarn(write, dir.path()).status, 0);

    std::vector<std::string> direct = c.options;
    direct.insert(direct.end(), {"-n", "a", "-o", "direct/a", c.input});
    const test::RunResult first = runTarn(direct, dir.path());
    ASSERT_EQ(first.status, 0) << first.err;
    // Apart from the name, output and input, this run is given no options directly. One that was
    // lost or changed in w.tarn can therefore show up as a difference in a.c or a.h.
    const test::RunResult second = runTarn(
        {c.options.front(), "--config", "w.tarn", "-n", "a", "-o", "read/a", c.input}, dir.path());
    ASSERT_EQ(second.status, 0) << second.err;
    for (const char* file : {"a.c", "a.h"}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(readText(dir / "read" / file), readText(dir / "direct" / file));
    }
  }
}

// The same options again leave the file as it was, time and all; others
// rewrite it.
TEST(TarnWriteConfigRoundTrip, UnchangedFileKeepsItsTime) {
  TempDir dir;
  const fs::path file = dir / "w.tarn";
  ASSERT_EQ(runTarn({"pack", "--write-config", "w.tarn", "-z", "rle"}, dir.path()).status, 0);
  // Set well back, so that a rewrite gets a visibly different time even where file times are
  // coarse.
  const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(100);
  fs::last_write_time(file, past);
  // The same option in another spelling and on the other side of --write-config: what counts is
  // the resulting text, not the command line.
  ASSERT_EQ(runTarn({"pack", "--compress=rle", "--write-config", "w.tarn"}, dir.path()).status, 0);
  EXPECT_EQ(fs::last_write_time(file), past);
  ASSERT_EQ(runTarn({"pack", "--write-config", "w.tarn", "-z", "lz77"}, dir.path()).status, 0);
  EXPECT_NE(fs::last_write_time(file), past);
  // The new text replaces the old one; compress = rle must not remain beside it.
  EXPECT_EQ(readText(file), kPackComment + "compress = lz77\n");
}

// err is the complete error output, line break included, since it is compared for equality.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

// A parameterized fixture is tied to one parameter type, so the refusals cannot share the one
// above.
class TarnWriteConfigRefusalTest : public testing::TestWithParam<RefusedCase> {};

// Each refusal names where the fault was given and leaves an existing file
// as it was.
TEST_P(TarnWriteConfigRefusalTest, RefusesAndKeepsTheFile) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  // No case asks for this text, so truncating or rewriting the file would show in the last check.
  test::writeText(dir / "w.tarn", "compress = none\n");
  test::writeText(dir / "bad.tarn", "\ncompress = zip\n");
  // The picture exists, so "InputGiven" is refused for naming an input at all and not for a
  // missing file.
  test::writeFile(dir / "a.png", test::tinyPicture(0xF08000FFu));
  const test::RunResult run = runTarn(c.args, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(readText(dir / "w.tarn"), "compress = none\n");
}

// A bad value given as -z is reported under --compress, while one from a file is reported by file
// and line. 17 is the first value past the range of palette-banks. "NoInputWithout" is the
// counterpart to the rest: without --write-config, pack still demands its FILE.
INSTANTIATE_TEST_SUITE_P(
    Refusals, TarnWriteConfigRefusalTest,
    testing::Values(
        RefusedCase{"BadValue",
                    {"pack", "--write-config", "w.tarn", "-z", "zip"},
                    "tarn pack: --compress: bad value 'zip' for compress: 'zip' is not a "
                    "compression (none, auto, lz77, lz77-vram, rle, huff4, huff8, diff8, diff16, "
                    "or stages joined by commas)\n"},
        RefusedCase{"BadValueInConfigFile",
                    {"gfx", "--write-config", "w.tarn", "--config", "bad.tarn"},
                    "tarn gfx: bad.tarn:2: bad value 'zip' for compress: 'zip' is not a "
                    "compression (none, auto, lz77, lz77-vram, rle, huff4, huff8, diff8, diff16, "
                    "or stages joined by commas)\n"},
        RefusedCase{"OutOfRange",
                    {"gfx", "--write-config", "w.tarn", "--palette-banks", "17"},
                    "tarn gfx: --palette-banks: bad value '17' for palette-banks: it must be from "
                    "1 to 16\n"},
        RefusedCase{"BlankAtTheEnd",
                    {"gfx", "--write-config", "w.tarn", "--output", "out "},
                    "tarn gfx: --output: the value of output cannot be written to an "
                    "options file (a line break or blanks at an end)\n"},
        RefusedCase{"InputGiven",
                    {"gfx", "--write-config", "w.tarn", "a.png"},
                    "tarn gfx: --write-config writes an options file and converts nothing; leave "
                    "IMAGE out\n"},
        RefusedCase{"EmptyName",
                    {"pack", "--write-config", "", "-z", "rle"},
                    "tarn pack: --write-config needs a file name\n"},
        RefusedCase{"NoInputWithout", {"pack", "-z", "rle"}, "tarn pack: FILE is required\n"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
