// The modern tool's command line as a whole: help and version end with 0,
// help texts fit a terminal of 80 columns, every refused command line ends
// with 1 and says why.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

// One row of the table below. An empty out or err demands that the stream stay silent, while any
// other text need only occur somewhere in it, so wording around the checked part may change
// freely.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;  // a part of standard output ("" for none at all)
  std::string err;  // a part of standard error ("" for none at all)
};

// GoogleTest finds this overload through the argument's namespace and prints the name for a
// failing row; without it the struct would be shown as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(TarnCommandLineTest, StatusAndMessages) {
  const CommandLineCase& c = GetParam();
  test::TempDir dir;
  const test::RunResult run = test::runTarn(c.args, dir.path());
  EXPECT_EQ(run.status, c.status);
  // Silence needs its own comparison, because find("") returns 0 on any text and would accept
  // every output.
  if (c.out.empty())
    EXPECT_EQ(run.out, "");
  else
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  if (c.err.empty())
    EXPECT_EQ(run.err, "");
  else
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  // The directory is new for each row and gets no input files, so an entry found here was left by
  // the tool.
  EXPECT_TRUE(dir.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TarnCommandLineTest,
    testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, "Subcommands:", ""},
        CommandLineCase{"ShortHelp", {"-h"}, 0, "gfx", ""},
        CommandLineCase{"GfxHelp", {"gfx", "--help"}, 0, "--tiles-compress", ""},
        CommandLineCase{"PackHelp", {"pack", "--help"}, 0, "--vram", ""},
        CommandLineCase{"Version", {"--version"}, 0, "tarn ", ""},
        CommandLineCase{"NoSubcommand", {}, 1, "", "a subcommand is required"},
        CommandLineCase{"UnknownSubcommand", {"convert", "x.png"}, 1, "", "convert"},
        CommandLineCase{"UnknownOption", {"--bogus"}, 1, "", "--bogus"},
        CommandLineCase{
            "UnknownGfxOption", {"gfx", "--tile-size", "8", "a.png"}, 1, "", "--tile-size"},
        CommandLineCase{"OptionWithoutValue", {"gfx", "a.png", "--bpp"}, 1, "", "--bpp"},
        CommandLineCase{"NoImage", {"gfx"}, 1, "", "tarn gfx: IMAGE is required"},
        CommandLineCase{"NoHeader", {"unpack"}, 1, "", "tarn unpack: HEADER is required"},
        CommandLineCase{"FlagWithBadValue", {"pack", "--vram=maybe", "x.bin"}, 1, "", "--vram"}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
      // The name becomes the end of the test's name, so it must be unique in the table and made of
      // letters, digits or underscores.
      return std::string(info.param.name);
    });

TEST(TarnHelpTest, SubcommandHelpFitsEightyColumns) {
  test::TempDir dir;
  for (const char* command : {"gfx", "pack"}) {
    const test::RunResult run = test::runTarn({command, "--help"}, dir.path());
    // A failed run has to stop here: with no help text there would be no lines to measure, and the
    // loop would pass.
    ASSERT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      // getline has already removed the newline, so 80 counts the text alone. It counts bytes,
      // which equals columns as long as the help is plain ASCII.
      EXPECT_LE(line.size(), 80u) << command << ": " << line;
    }
  }
}

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
