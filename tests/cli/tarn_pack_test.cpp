// Runs the real `tarn pack` in a temporary directory: options, options files,
// refusals, the header's macros, and every block decoded back to the input by
// the project's decoders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::bytesOf;
using test::decodeStages;
using test::headerMacros;
using test::readFile;
using test::readText;
using test::runTarn;
using test::TempDir;

// Text with long runs and repeats, so every stage has work to do.
Bytes sampleData(size_t n) {
  Bytes bytes;
  // The loop ends on the byte count, not on i, so n = 0 adds no word and gives an empty input. The
  // text depends on n alone, which lets two runs or two tools be compared on the same bytes.
  for (size_t i = 0; bytes.size() < n; ++i) {
    // Every seventh word, starting with the first, is a run of twelve 'a'; the others cycle
    // through thirteen numbers. Since word 0 is a run, sampleData(7) is simply seven 'a' bytes.
    const std::string word = i % 7 == 0 ? "aaaaaaaaaaaa" : "tile" + std::to_string(i % 13) + " ";
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  // The last word can overshoot n and is cut here. For n = 100 the words add up to 99 bytes after
  // i = 13 and 111 after i = 14, so the final run of 'a' loses 11 bytes. Callers rely on the exact
  // length, odd or even.
  bytes.resize(n);
  return bytes;
}

struct PackCase {
  // Also becomes the test's name through the generator below, so it must be unique in the list and
  // hold only characters GoogleTest accepts in a name: letters and digits, no spaces or hyphens.
  const char* name;
  std::vector<std::string> args;  // before the input, data.dat
  size_t inputSize;
  // Stages in the order they are applied, joined by commas. Empty means the data is stored as it
  // is, which the command line spells "none".
  std::string chain;  // the header's DATA_CHAIN, without quotes
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of PackCase. Without it a failing case would be printed as a dump of the struct's raw bytes.
void PrintTo(const PackCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnPackChainTest : public testing::TestWithParam<PackCase> {};

// Every chain's block decodes to the input, and the header states the sizes,
// the outermost type and the chain exactly.
TEST_P(TarnPackChainTest, BlockDecodesToTheInputAndTheHeaderDescribesIt) {
  const PackCase& c = GetParam();
  TempDir dir;
  const Bytes input = sampleData(c.inputSize);
  test::writeFile(dir / "data.dat", input);
  // The bin format leaves the bare block in data.bin, so it can be decoded directly without
  // parsing a C array. The case's own options follow, and the input comes last.
  std::vector<std::string> args = {"pack", "-f", "bin"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back("data.dat");
  const test::RunResult run = runTarn(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole directory is compared, in name order, so a stray temporary file fails the test as
  // surely as a missing output does.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"data.bin", "data.dat", "data.h"}));

  const Bytes stored = readFile(dir / "data.bin");
  // Not const, because operator[] is used below: a macro the header lacks reads as an empty string
  // and fails its comparison. In the names, the first DATA comes from data.dat and the second
  // belongs to the macro, as in LEVEL_1_DATA_SIZE for level-1.dat.
  auto macros = headerMacros(readText(dir / "data.h"));
  EXPECT_EQ(macros["DATA_DATA_SIZE"], std::to_string(stored.size()));
  EXPECT_EQ(macros["DATA_DATA_DECODED_SIZE"], std::to_string(input.size()));
  // The macro's value is a C string literal, so the quotes are part of the text compared; an empty
  // chain must appear as a pair of quotes with nothing between them.
  EXPECT_EQ(macros["DATA_DATA_CHAIN"], "\"" + c.chain + "\"");
  // Commas plus one gives the stages: "diff8,rle,huff8" has two commas, so three. The empty chain
  // needs its own branch, since the same sum would make it one stage.
  const size_t stages = c.chain.empty() ? 0 : std::count(c.chain.begin(), c.chain.end(), ',') + 1;
  char format[8];
  // The type is the first byte of the outermost block, the one written by the last stage. With no
  // stages the header must say 0x00; testing that first also keeps stored[0] from being read when
  // an empty file is stored plain and the block has no bytes.
  std::snprintf(format, sizeof format, "0x%02x", stages == 0 ? 0 : stored[0]);
  EXPECT_EQ(macros["DATA_DATA_FORMAT"], format);
  // The block is unwrapped as many times as the chain has stages. With zero stages this requires
  // the stored bytes to equal the input.
  EXPECT_EQ(decodeStages(stored, stages), input);
}

// The sizes matter: diff16 refuses an odd length, so it gets 3000 bytes when it comes first. After
// diff8 it accepts a 3001-byte input, because what counts is the length the stage before hands on.
// The vram cases show that the flag changes lz77 only as the first stage: "rle,lz77" stays as
// written.
INSTANTIATE_TEST_SUITE_P(
    Chains, TarnPackChainTest,
    testing::Values(
        PackCase{"DefaultIsLz77", {}, 3000, "lz77"}, PackCase{"None", {"-z", "none"}, 3000, ""},
        PackCase{"NoneEmptyFile", {"-z", "none"}, 0, ""},
        PackCase{"Lz77Greedy", {"-z", "lz77", "--parse", "greedy"}, 3000, "lz77"},
        PackCase{"Lz77Vram", {"--compress", "lz77-vram"}, 3000, "lz77-vram"},
        PackCase{"VramTurnsAFirstLz77IntoLz77Vram", {"--vram"}, 3000, "lz77-vram"},
        PackCase{"VramFalseIsNoVram", {"--vram=false"}, 3000, "lz77"},
        PackCase{"VramLeavesALaterLz77", {"--vram", "-z", "rle,lz77"}, 3000, "rle,lz77"},
        PackCase{"Rle", {"-z", "rle"}, 3000, "rle"},
        PackCase{"Huff4", {"-z", "huff4"}, 3000, "huff4"},
        PackCase{"Huff8", {"-z", "huff8"}, 3000, "huff8"},
        PackCase{"Diff8", {"-z", "diff8"}, 3001, "diff8"},
        PackCase{"Diff16", {"-z", "diff16"}, 3000, "diff16"},
        PackCase{"Diff16ThenLz77", {"-z", "diff16,lz77"}, 3000, "diff16,lz77"},
        PackCase{"Diff16AfterAnOddInputIsWhole", {"-z", "diff8,diff16"}, 3001, "diff8,diff16"},
        PackCase{"ThreeStages", {"-z", "diff8,rle,huff8"}, 3000, "diff8,rle,huff8"},
        PackCase{"EmptyFileLz77", {"-z", "lz77"}, 0, "lz77"}),
    [](const testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

// --parse greedy gives exactly the compatible tool's LZ77 block.
TEST(TarnPackTest, GreedyParseEqualsTheCompatibleTool) {
  TempDir dir;
  test::writeFile(dir / "data.dat", sampleData(5000));
  // The output base is given so that this result lands in modern.bin, apart from the other tool's
  // old.bin. Both runs must succeed before the files are read.
  ASSERT_EQ(
      runTarn({"pack", "-f", "bin", "--parse", "greedy", "-o", "modern", "data.dat"}, dir.path())
          .status,
      0);
  ASSERT_EQ(test::runTool(TARNCOMP_PATH, {"-b", "-l", "1", "-O", "old.bin", "data.dat"}, dir.path())
                .status,
            0);
  // Equality of the whole files is stricter than decoding to the same input: a different but valid
  // choice of matches would fail here.
  EXPECT_EQ(readFile(dir / "modern.bin"), readFile(dir / "old.bin"));
}

TEST(TarnPackTest, AutoKeepsTheSmallestAndSaysSoOnOneLine) {
  TempDir dir;
  const Bytes input = sampleData(4001);  // odd: no diff16 candidate
  test::writeFile(dir / "data.dat", input);
  const test::RunResult run =
      runTarn({"pack", "-f", "bin", "-z", "auto", "--verbose", "data.dat"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  // The odd length rules diff16 out, so the word may not appear anywhere on the line, neither as
  // the choice nor in the list of candidates.
  EXPECT_EQ(run.out.find("diff16"), std::string::npos) << run.out;
  // The plain form comes first in the list, at the input's own size because it adds nothing. The
  // comma after 4001 shows that at least one more candidate follows.
  EXPECT_NE(run.out.find("(auto: none 4001, "), std::string::npos) << run.out;

  // The choice is no larger than any single candidate given by hand.
  const Bytes stored = readFile(dir / "data.bin");
  // Each pass overwrites the files of the base "one", while data.bin from the auto run stays
  // untouched. Equal sizes pass, since auto may have picked this very chain.
  for (const char* chain : {"lz77", "rle", "huff4", "huff8", "diff8,lz77"}) {
    ASSERT_EQ(
        runTarn({"pack", "-f", "bin", "-z", chain, "-o", "one", "data.dat"}, dir.path()).status, 0);
    EXPECT_LE(stored.size(), readFile(dir / "one.bin").size()) << chain;
  }
  // Being const, the map is read with at(), which throws and so fails the test if the macro is
  // missing.
  const auto macros = headerMacros(readText(dir / "data.h"));
  const std::string chain = macros.at("DATA_DATA_CHAIN");
  // Taking size - 2 characters from position 1 strips the quotes: "lz77" with its quotes is 6
  // long, and 4 characters remain. This also requires auto to choose a real stage, because a plain
  // result has an empty chain in the header but is printed as "none".
  EXPECT_NE(run.out.find(" bytes " + chain.substr(1, chain.size() - 2) + " (auto: "),
            std::string::npos)
      << run.out << " vs " << chain;
  // The chain is handed over with its quotes still on, unlike the bare text compared above.
  const size_t stages = test::chainStages(chain);
  EXPECT_EQ(decodeStages(stored, stages), input);
}

TEST(TarnPackTest, CAndAssemblyFormsDeclareTheSymbolInTheHeader) {
  TempDir dir;
  test::writeFile(dir / "level-1.dat", sampleData(100));
  ASSERT_EQ(runTarn({"pack", "level-1.dat"}, dir.path()).status, 0);
  // The directory has to exist before the second run, as tarn refuses an output base whose
  // directory is missing.
  fs::create_directory(dir / "out");
  ASSERT_EQ(runTarn({"pack", "-f", "asm", "-n", "other", "-o", "out/x", "level-1.dat"}, dir.path())
                .status,
            0);
  // With no name given, the symbol comes from the file name: the hyphen turns into '_' in level_1
  // and LEVEL_1, while the files keep it as level-1.h and level-1.c.
  const std::string header = readText(dir / "level-1.h");
  EXPECT_NE(header.find("extern const uint8_t level_1[LEVEL_1_DATA_SIZE];"), std::string::npos)
      << header;
  EXPECT_NE(readText(dir / "level-1.c").find("const uint8_t level_1["), std::string::npos);
  // The name and the output base are independent: -o decides the files x.s and x.h, -n the symbol
  // inside them. The macro prefix follows the symbol in capitals, so it is OTHER and not X.
  EXPECT_NE(readText(dir / "out/x.s").find(".global other"), std::string::npos);
  EXPECT_NE(readText(dir / "out/x.h").find("#define OTHER_DATA_SIZE"), std::string::npos);
}

TEST(TarnPackTest, OutputBaseEndingInASeparatorIsADirectory) {
  TempDir dir;
  test::writeFile(dir / "level-1.dat", sampleData(100));
  fs::create_directory(dir / "out");
  ASSERT_EQ(runTarn({"pack", "-o", "out/", "level-1.dat"}, dir.path()).status, 0);
  EXPECT_NE(
      readText(dir / "out/level-1.h").find("extern const uint8_t level_1[LEVEL_1_DATA_SIZE];"),
      std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "out/level-1.c"));
  // Appending the extension straight to the base "out/" would give this hidden file; the input's
  // stem has to be put in between.
  EXPECT_FALSE(fs::exists(dir / "out/.c"));
}

TEST(TarnPackTest, NoHeaderLeavesTheHeaderOut) {
  TempDir dir;
  test::writeFile(dir / "d.dat", sampleData(10));
  ASSERT_EQ(runTarn({"pack", "--no-header", "d.dat"}, dir.path()).status, 0);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"d.c", "d.dat"}));
}

// Options files: FILE.tarn beside the input, --config, and the command line
// over both.
struct OptionsFileCase {
  const char* name;
  std::string ownFile;     // data.dat.tarn; empty: none
  std::string configFile;  // given with --config common.tarn; empty: none
  std::vector<std::string> args;
  std::string chain;  // expected DATA_CHAIN, when the run succeeds
  std::string err;    // expected standard error, when it fails
};

// Prints the case by name, for the same reason as the overload for PackCase.
void PrintTo(const OptionsFileCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnPackOptionsFileTest : public testing::TestWithParam<OptionsFileCase> {};

// A case with an expected error checks the refusal, one without checks the chain in the header. A
// run that ought to fail must therefore have err filled in, or it is taken as a success case.
TEST_P(TarnPackOptionsFileTest, AppliesOrRefusesNamingFileAndLine) {
  const OptionsFileCase& c = GetParam();
  TempDir dir;
  test::writeFile(dir / "data.dat", sampleData(500));
  // An empty string means no file at all, which is not the same test as an empty options file.
  if (!c.ownFile.empty()) test::writeText(dir / "data.dat.tarn", c.ownFile);
  // A second --config file the arguments may name, after the first.
  test::writeText(dir / "common.tarn.2", "compress = huff8\n");
  std::vector<std::string> args = {"pack", "-f", "bin"};
  if (!c.configFile.empty()) {
    test::writeText(dir / "common.tarn", c.configFile);
    // This goes before the case's own arguments, so a --config among those is the later of the two
    // and must win over common.tarn.
    args.insert(args.end(), {"--config", "common.tarn"});
  }
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back("data.dat");
  const test::RunResult run = runTarn(args, dir.path());
  if (!c.err.empty()) {
    EXPECT_EQ(run.status, 1);
    // The message is compared whole, including its final newline, so extra output such as a usage
    // hint fails the case.
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(fs::exists(dir / "data.bin"));
    EXPECT_FALSE(fs::exists(dir / "data.h"));
    return;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(headerMacros(readText(dir / "data.h"))["DATA_DATA_CHAIN"], "\"" + c.chain + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Files, TarnPackOptionsFileTest,
    testing::Values(
        OptionsFileCase{"OwnFileApplies", "compress = rle\n", "", {}, "rle", ""},
        OptionsFileCase{"CommandLineWins", "compress = rle\n", "", {"-z", "huff4"}, "huff4", ""},
        OptionsFileCase{
            "OwnFileOverConfig", "compress = rle\n", "compress = huff8\n", {}, "rle", ""},
        OptionsFileCase{
            "ConfigAlone", "", "# shared\ncompress = diff8,lz77\n", {}, "diff8,lz77", ""},
        OptionsFileCase{"FlagInAFile", "vram = yes\n", "", {}, "lz77-vram", ""},
        OptionsFileCase{"UnknownOption",
                        "compress = rle\nbogus = 1\n",
                        "",
                        {},
                        "",
                        "tarn pack: data.dat.tarn:2: unknown option 'bogus'\n"},
        OptionsFileCase{"BadValue",
                        "",
                        "\n\ncompress = zip\n",
                        {},
                        "",
                        "tarn pack: common.tarn:3: bad value 'zip' for compress: 'zip' is not a "
                        "compression (none, auto, lz77, lz77-vram, rle, huff4, huff8, diff8, "
                        "diff16, or stages joined by commas)\n"},
        OptionsFileCase{"BadFlagValue",
                        "vram = maybe\n",
                        "",
                        {},
                        "",
                        "tarn pack: data.dat.tarn:1: bad value 'maybe' for vram: a flag takes "
                        "true or false (yes or no, on or off, 1 or 0)\n"},
        OptionsFileCase{"ConfigIsNotAnOptionOfAFile",
                        "config = other.tarn\n",
                        "",
                        {},
                        "",
                        "tarn pack: data.dat.tarn:1: unknown option 'config'\n"},
        OptionsFileCase{"WordsWithoutEquals",
                        "use lz77\n",
                        "",
                        {},
                        "",
                        "tarn pack: data.dat.tarn:1: expected 'option = value'\n"},
        OptionsFileCase{"BareFlagIsTrue", "# video memory\nvram\n", "", {}, "lz77-vram", ""},
        OptionsFileCase{"BareOptionNeedsAValue",
                        "compress\n",
                        "",
                        {},
                        "",
                        "tarn pack: data.dat.tarn:1: compress needs a value: 'compress = KIND'\n"},
        OptionsFileCase{"MisspeltOptionGetsASuggestion",
                        "",
                        "compres = rle\n",
                        {},
                        "",
                        "tarn pack: common.tarn:1: unknown option 'compres'; did you mean "
                        "'compress'?\n"},
        OptionsFileCase{"FarNameGetsNoSuggestion",
                        "colour = red\n",
                        "",
                        {},
                        "",
                        "tarn pack: data.dat.tarn:1: unknown option 'colour'\n"},
        OptionsFileCase{
            "LaterConfigWins", "", "compress = rle\n", {"--config", "common.tarn.2"}, "huff8", ""},
        OptionsFileCase{"OwnFileOverEveryConfig",
                        "compress = diff8\n",
                        "compress = rle\n",
                        {"--config", "common.tarn.2"},
                        "diff8",
                        ""},
        OptionsFileCase{"NoOptionsFileSkipsTheOwnFile",
                        "compress = rle\n",
                        "",
                        {"--no-options-file"},
                        "lz77",
                        ""},
        OptionsFileCase{"NoOptionsFileIsNotAFileOption",
                        "no-options-file\n",
                        "",
                        {},
                        "",
                        "tarn pack: data.dat.tarn:1: unknown option 'no-options-file'\n"},
        OptionsFileCase{"WriteConfigIsNotAFileOption",
                        "write-config = other.tarn\n",
                        "",
                        {},
                        "",
                        "tarn pack: data.dat.tarn:1: unknown option 'write-config'\n"}),
    [](const testing::TestParamInfo<OptionsFileCase>& info) {
      return std::string(info.param.name);
    });

// An options file that is a FIFO would block the run until something
// writes to it: it is refused at once, as the own file and as --config.
TEST(TarnPackTest, OptionsFileThatIsAFifoIsRefused) {
  TempDir dir;
  test::writeFile(dir / "data.dat", sampleData(50));
  // Nothing ever opens either FIFO for writing, so a run that opened one with an ordinary blocking
  // read would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "pipe.tarn").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "data.dat.tarn").c_str(), 0600), 0);
  const test::RunResult own = runTarn({"pack", "data.dat"}, dir.path());
  EXPECT_EQ(own.status, 1);
  EXPECT_EQ(own.err, "tarn pack: cannot read data.dat.tarn: it is a FIFO, not a regular file\n");
  // The FIFO beside the input is still there, so --no-options-file is needed to get past it and
  // let the message name pipe.tarn.
  const test::RunResult config =
      runTarn({"pack", "--no-options-file", "--config", "pipe.tarn", "data.dat"}, dir.path());
  EXPECT_EQ(config.status, 1);
  EXPECT_EQ(config.err, "tarn pack: cannot read pipe.tarn: it is a FIFO, not a regular file\n");
  EXPECT_FALSE(fs::exists(dir / "data.h"));
}

// A value of half a megabyte is quoted by its start and its length, so the
// message stays one short line.
TEST(TarnPackTest, HugeBadValueIsQuotedShort) {
  TempDir dir;
  test::writeFile(dir / "data.dat", sampleData(50));
  test::writeText(dir / "data.dat.tarn", "compress = " + std::string(500000, 'x') + "\n");
  const test::RunResult run = runTarn({"pack", "data.dat"}, dir.path());
  EXPECT_EQ(run.status, 1);
  // The limit has to cover both places where the value is quoted: in "bad value" and again in the
  // reason after "for compress:". Shortening only one of them would still let 500000 characters
  // through.
  EXPECT_LT(run.err.size(), 400u);
  // The search text spans the end of the first quotation and the start of the second, so it checks
  // the cut, the stated length and the repeated value in one go.
  EXPECT_NE(run.err.find("...' (500000 characters) for compress: 'xxx"), std::string::npos)
      << run.err;
}

// Refusals: status 1, one message naming the file, nothing written.
struct RefusalCase {
  const char* name;
  // The full command line, with "pack" and the input included; unlike in the other case structs,
  // the test body adds nothing to it.
  std::vector<std::string> args;
  std::string err;  // a part of the message
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnPackRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(TarnPackRefusalTest, RefusesAndWritesNothing) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  // Seven bytes, so that diff16 has an odd length to refuse. data.bin below serves the case whose
  // output would land on its own input.
  test::writeFile(dir / "odd.dat", sampleData(7));
  test::writeFile(dir / "data.bin", sampleData(8));
  // Taken after the inputs are written and before the run, so any file the refused run leaves
  // behind shows up as a difference.
  const std::vector<std::string> before = dir.entries();
  const test::RunResult run = runTarn(c.args, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  // The comparison adds 1 as a bool: a message that points to --help may take two lines, every
  // other refusal exactly one.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
            1 + (run.err.find("--help") != std::string::npos))
      << run.err;
  EXPECT_EQ(dir.entries(), before);
}

// Each text is only a part of the message, but some are chosen to pin its end: "--frobnicate" is
// followed by a newline, so no suggestion may come after it. In the overwrite case the base
// defaults to "data" and the bin format adds ".bin", which leads back to the input. The chain
// "lz77," counts as two stages, the second one empty.
INSTANTIATE_TEST_SUITE_P(
    Refusals, TarnPackRefusalTest,
    testing::Values(
        RefusalCase{"MissingFile", {"pack", "nothere.dat"}, "cannot read nothere.dat"},
        RefusalCase{"DirectoryInput", {"pack", "."}, "cannot read ."},
        RefusalCase{"NoFile", {"pack"}, "FILE is required"},
        RefusalCase{"UnknownOption", {"pack", "--frobnicate", "odd.dat"}, "--frobnicate\n"},
        RefusalCase{
            "MisspeltOption", {"pack", "--vrma", "odd.dat"}, "--vrma; did you mean '--vram'?"},
        RefusalCase{
            "BadCompression", {"pack", "-z", "lz78", "odd.dat"}, "'lz78' is not a compression"},
        RefusalCase{
            "EmptyStageInChain", {"pack", "-z", "lz77,", "odd.dat"}, "'' is not a compression"},
        RefusalCase{"NoneInAChain",
                    {"pack", "-z", "none,lz77", "odd.dat"},
                    "'none' stands alone and cannot be part of a chain"},
        RefusalCase{"AutoInAChain",
                    {"pack", "-z", "diff8,auto", "odd.dat"},
                    "'auto' stands alone and cannot be part of a chain"},
        RefusalCase{"BadFormat", {"pack", "-f", "elf", "odd.dat"}, "the format is c, asm or bin"},
        RefusalCase{"BadParse", {"pack", "--parse", "lazy", "odd.dat"}, "greedy or optimal"},
        RefusalCase{"Diff16OnOddLength", {"pack", "-z", "diff16", "odd.dat"}, "odd.dat: "},
        RefusalCase{"Diff16FirstInAChain", {"pack", "-z", "diff16,lz77", "odd.dat"}, "diff16"},
        RefusalCase{"OutputWouldOverwriteTheInput",
                    {"pack", "-f", "bin", "data.bin"},
                    "cannot write data.bin: it is the input file"},
        RefusalCase{"MissingOutputDirectory",
                    {"pack", "-o", "no/such", "odd.dat"},
                    "cannot write no/such.c"},
        RefusalCase{"MissingConfig",
                    {"pack", "--config", "none.tarn", "odd.dat"},
                    "cannot read none.tarn"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A header word states at most 2^24 - 1 bytes: any stage refuses a larger
// input before reading it; -z none takes it.
TEST(TarnPackTest, InputsOfSixteenMebibytesNeedNoCompression) {
  TempDir dir;
  // The comma expression creates the empty file first and then yields its path, since resize_file
  // needs an existing file. The size, 16777216, is one byte more than a header word can state.
  fs::resize_file((test::writeFile(dir / "big.dat", {}), dir / "big.dat"), uintmax_t{1} << 24);
  const test::RunResult refused = runTarn({"pack", "-z", "rle", "big.dat"}, dir.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("big.dat holds 16777216 bytes"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.dat"}));
  const test::RunResult plain =
      runTarn({"pack", "-z", "none", "-f", "bin", "-o", "out", "big.dat"}, dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Exactly the input's size: the plain form puts no header word in front, which is why the limit
  // does not apply to it.
  EXPECT_EQ(fs::file_size(dir / "out.bin"), uintmax_t{1} << 24);
  // auto finds every stage refused and stores the file plain.
  const test::RunResult automatic = runTarn(
      {"pack", "-z", "auto", "--verbose", "-f", "bin", "-o", "auto", "big.dat"}, dir.path());
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  // The list in brackets holds "none" alone, so stages that cannot take the input are left out of
  // it and do not make the run fail.
  EXPECT_EQ(automatic.out,
            "tarn pack: big.dat: data 16777216 -> 16777216 bytes none (auto: none 16777216)\n");
  EXPECT_EQ(fs::file_size(dir / "auto.bin"), uintmax_t{1} << 24);
}

// Like the other tools, no file above 1 GiB is read, even to store it plain.
TEST(TarnPackTest, InputsAboveOneGibibyteAreRefused) {
  TempDir dir;
  test::writeFile(dir / "huge.dat", {});
  // One byte above the limit: 2^30 + 1 = 1073741825, the number the message must state.
  fs::resize_file(dir / "huge.dat", (uintmax_t{1} << 30) + 1);  // sparse: nothing is written
  // Plain storage is asked for so that the 2^24 - 1 limit of the stages cannot be what refuses the
  // file.
  const test::RunResult run = runTarn({"pack", "-z", "none", "huge.dat"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("huge.dat holds 1073741825 bytes"), std::string::npos) << run.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"huge.dat"}));
}

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
