// Runs the real TarnComp in a temporary directory and compares standard
// output, standard error, the exit status and every file the run leaves.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::bytesOf;
using test::crlf;
using test::hexBytes;

// Compared with standard error character for character, tabs, column spacing and final newline
// included. It keeps plain LF endings, unlike the generated C text, which is CR LF. The letter h
// is listed twice because its meaning depends on the next word: followed by 4 or 8 it is the
// Huffman stage, otherwise the raw data header.
const std::string kUsage =
    "Usage:\tTarnComp [-b] [-f] [-h] [-d 8|16] [-r] [-l search] [-h 4|8] [-s] [-O outputFile] "
    "inputFile\n"
    "       -b              Binary file output.\n"
    "       -h              Raw data header.\n"
    "       -d bitSize      Differential filter.\n"
    "       -r              Runlength encode.\n"
    "       -l search       LZ77      encode.\n"
    "       -h bitSize      Huffman   encode.\n"
    "       -s              Short symbol deleted path.\n"
    "       -O outputFile   Change of output file.\n";

// Seven bytes that exercise both kinds of run-length block: two literals (41 42), a run of four
// 41, then a lone 43. The run-length cases below spell out the same twelve encoded bytes, so
// changing this value means recomputing them as well as the 0x7, 0xb and 0xc array sizes.
const Bytes kMap = hexBytes("41 42 41 41 41 41 43");
const std::string kPrologue = "#include <TarnTypes.h>\n\n\n";

// All 256 byte values equally often: the TreeTable cannot be built with 8-bit symbols.
Bytes allValues() {
  Bytes bytes;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

// One run of the tool and everything it may leave behind. Paths are relative to the temporary
// directory, which is also the working directory of the run. Inputs need no entry in outputs,
// because Run checks separately that files present beforehand keep their bytes. The name becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
struct CliCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, Bytes> inputs;  // files made before the run
  int status;
  std::string err;
  std::map<std::string, Bytes> outputs;  // files the run must create, nothing else
};

// Expected C text is written with LF in the table and converted here, since the tool ends its
// lines with CR LF. Binary expectations bypass this and use hexBytes.
Bytes text(const std::string& lines) {
  return bytesOf(crlf(lines));
}

// Refusals come first, then successful runs. In several usage cases a word shifts role: "-O out.c"
// consumes the last word and leaves no input, "-d 4" and "-l 0" are not accepted as option values
// so two plain words remain, and "-Od x.bin" has two options wanting an argument with one word to
// share.
std::vector<CliCase> cases() {
  // The folder in this path matters: the plain array is then named data/map, folder included,
  // while the case with -s and -f expects just map. A derived output lands beside the input, and
  // each encoding stage adds its suffix, so two run-length passes give data/map_RL_RL.bin.
  const std::map<std::string, Bytes> map{{"data/map.bin", kMap}};
  // Used by refusals that need a readable input to exist, so that the failure can come only from
  // the options or the output path.
  const std::map<std::string, Bytes> x{{"x.bin", kMap}};
  // LZ search 1 on 41 42 43 41 41 41 41 41 42: flag 08 marks the fifth item as a copy, and 10 00
  // means length 1+3 and distance 0+1. Search 2 rules out distance 1, so the copy moves to the
  // sixth item as 00 01, length 3 and distance 2. In the Huffman case 1, 2 and 3 get codes 0, 10
  // and 110; low nibbles go first and bits fill a word from the top, giving 0x34d02c80, stored as
  // 80 2c d0 34.
  return {
      {"NoArguments", {}, {}, 1, kUsage, {}},
      {"OnlyOptions", {"-r", "-b"}, x, 1, kUsage, {}},
      {"OutputTakesLastWord", {"-O", "out.c"}, {}, 1, kUsage, {}},
      {"RefusedNumberIsAWord", {"-d", "4", "x.bin"}, x, 1, kUsage, {}},
      {"LzZeroIsAWord", {"-l", "0", "x.bin"}, x, 1, kUsage, {}},
      {"OptionAsLastWordHasNoDot", {"-r"}, {}, 1, kUsage, {}},
      {"PathWithoutDot", {"xbin"}, {{"xbin", kMap}}, 1, kUsage, {}},
      {"ArgumentPastTheEnd", {"-Od", "x.bin"}, x, 1, kUsage, {}},
      {"OffsetTakesNoArgumentHere", {"-o", "3", "x.bin"}, x, 1, kUsage, {}},
      {"MissingInput",
       {"nothere.bin"},
       {},
       1,
       "Can't open: nothere.bin (No such file or directory)\n",
       {}},
      {"DirectoryInput",
       {"dir.d"},
       {{"dir.d/keep", {}}},
       1,
       "Can't open: dir.d (Is a directory)\n",
       {}},
      {"PathThroughAFile",
       {"f.bin/x.bin"},
       {{"f.bin", kMap}},
       1,
       "Can't open: f.bin/x.bin (Not a directory)\n",
       {}},
      {"OutputNamesInput",
       {"-O", "a.bin", "a.bin"},
       {{"a.bin", kMap}},
       1,
       "OutputFile equal InputFile: a.bin\n",
       {}},
      {"OutputNamesInputThroughDot",
       {"-O", "./a.bin", "a.bin"},
       {{"a.bin", kMap}},
       1,
       "OutputFile equal InputFile: ./a.bin\n",
       {}},
      {"DerivedNameIsInput", {"x.c"}, {{"x.c", kMap}}, 1, "OutputFile equal InputFile: x.c\n", {}},
      {"DerivedBinaryNameIsInput",
       {"-b", "in.bin"},
       {{"in.bin", kMap}},
       1,
       "OutputFile equal InputFile: in.bin\n",
       {}},
      {"OutputFolderMissing", {"-O", "nodir/x.c", "x.bin"}, x, 1, "Can't open: nodir/x.c\n", {}},
      {"TreeTableFailure",
       {"-h", "8", "all.bin"},
       {{"all.bin", allValues()}},
       1,
       "Can't make a TreeTable from all.bin.\n",
       {}},
      {"PlainArray",
       {"data/map.bin"},
       map,
       0,
       "",
       {{"data/map.c", text(kPrologue + "const u8 data/map[0x7] =  {\n"
                                        "0x41,0x42,0x41,0x41,0x41,0x41,0x43,\n"
                                        "};\n")}}},
      {"RunLengthWorkedExample",
       {"-r", "data/map.bin"},
       map,
       0,
       "",
       {{"data/map_RL.c", text(kPrologue + "const u8 data/map_RL[0xc] = {\n"
                                           "0x30,0x07,0x00,0x00,\n"
                                           "\n"
                                           "0x01,0x41,0x42,0x81,0x41,0x00,0x43,0x00,\n"
                                           "};\n")}}},
      {"RawHeaderWorkedExample",
       {"-h", "data/map.bin"},
       map,
       0,
       "",
       {{"data/map.c", text(kPrologue + "const u8 data/map[0xb] =  {\n"
                                        "0x00,0x0b,0x00,0x00,\n"
                                        "\n"
                                        "0x41,0x42,0x41,0x41,0x41,0x41,0x43,\n"
                                        "};\n")}}},
      {"EmptyInput",
       {"e.bin"},
       {{"e.bin", {}}},
       0,
       "",
       {{"e.c", text(kPrologue + "const u8 e[0x0] =  {\n};\n")}}},
      {"EmptyInputRawHeader",
       {"-h", "-b", "-O", "e.out", "e.bin"},
       {{"e.bin", {}}},
       0,
       "",
       {{"e.out", hexBytes("00 04 00 00")}}},
      {"ShortSymbolAndFlagF",
       {"-s", "-f", "data/map.bin"},
       map,
       0,
       "",
       {{"data/map.c", text(kPrologue + "const u8 map[0x7] =  {\n"
                                        "0x41,0x42,0x41,0x41,0x41,0x41,0x43,\n"
                                        "};\n")}}},
      {"BinaryWithOutputName",
       {"-b", "-O", "x.out", "in.bin"},
       {{"in.bin", kMap}},
       0,
       "",
       {{"x.out", kMap}}},
      {"BinaryRunLength",
       {"-b", "-r", "data/map.bin"},
       map,
       0,
       "",
       {{"data/map_RL.bin", hexBytes("30 07 00 00 01 41 42 81 41 00 43 00")}}},
      {"RunLengthTwice",
       {"-r", "-r", "-b", "data/map.bin"},
       map,
       0,
       "",
       {{"data/map_RL_RL.bin",
         hexBytes("30 0c 00 00 0b 30 07 00 00 01 41 42 81 41 00 43 00 00 00 00")}}},
      {"OutputNameKeepsItsPath",
       {"-r", "-O", "x.inc", "data/map.bin"},
       map,
       0,
       "",
       {{"x.inc", text(kPrologue + "const u8 x_RL[0xc] = {\n"
                                   "0x30,0x07,0x00,0x00,\n"
                                   "\n"
                                   "0x01,0x41,0x42,0x81,0x41,0x00,0x43,0x00,\n"
                                   "};\n")}}},
      {"LzWorkedExample",
       {"-b", "-l", "1", "l.bin"},
       {{"l.bin", hexBytes("41 42 43 41 41 41 41 41 42")}},
       0,
       "",
       {{"l_LZ.bin", hexBytes("10 09 00 00 08 41 42 43 41 10 00 42")}}},
      {"LzSearchTwo",
       {"-bl", "2", "l.bin"},
       {{"l.bin", hexBytes("41 42 43 41 41 41 41 41 42")}},
       0,
       "",
       {{"l_LZ.bin", hexBytes("10 09 00 00 04 41 42 43 41 41 00 01 42 00 00 00")}}},
      {"DiffSixteen",
       {"-b", "-d", "16", "d.bin"},
       {{"d.bin", hexBytes("10 00 30 00 20 00 07")}},
       0,
       "",
       {{"d_Diff.bin", hexBytes("82 07 00 00 10 00 20 00 f0 ff 00 00")}}},
      {"HuffmanLayout",
       {"-h", "4", "h.bin"},
       {{"h.bin", hexBytes("11 23 31 12 11 11 32 21")}},
       0,
       "",
       {{"h_Huff.c",
         text(kPrologue + "const u8 h_Huff[0x18] = {\n"
                          "0x24,0x08,0x00,0x00,\n"
                          "0x07,0x80,0x01,0x80,0x02,0x80,0x03,0x00,0x00,0x00,0x00,0x00,0x00,0xc0,"
                          "0x00,0x0c,\n"
                          "\n"
                          "0x80,0x2c,0xd0,0x34,\n"
                          "};\n")}}},
  };
}

class TarnCompCli : public testing::TestWithParam<CliCase> {};

// Builds the inputs, records what is on disk, runs the tool, then sorts the files found afterwards
// into new ones, compared with outputs, and old ones, which must hold the same bytes as before.
TEST_P(TarnCompCli, Run) {
  const CliCase& c = GetParam();
  test::TempDir dir;
  for (const auto& [name, bytes] : c.inputs) {
    // Input names may contain folders, which have to exist before the file is written.
    fs::create_directories((dir / name).parent_path());
    // A name ending in /keep asks for the folder alone. DirectoryInput uses it to get an empty
    // directory called dir.d to pass as the input.
    if (name.ends_with("/keep")) continue;
    test::writeFile(dir / name, bytes);
  }
  // Read back from disk rather than taken from c.inputs, so the keys have the same relative form
  // as the names collected after the run and the lookup below matches.
  std::map<std::string, Bytes> before;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.is_regular_file()) {
      before[fs::relative(entry.path(), dir.path())] = test::readFile(entry.path());
    }
  }
  const test::RunResult result = test::runTool(TARNCOMP_PATH, c.args, dir.path());
  EXPECT_EQ(result.status, c.status);
  // Holds for successful runs too: the tool prints nothing on standard output unless that is where
  // the output file points.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, c.err);

  std::map<std::string, Bytes> created;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir.path());
    const Bytes bytes = test::readFile(entry.path());
    auto old = before.find(name);
    // An unknown name was created by the run. A known one is an input, and a difference there
    // means the run wrote over its own source.
    if (old == before.end()) {
      created[name] = bytes;
    } else {
      EXPECT_EQ(bytes, old->second) << name << " changed";
    }
  }
  // Names are compared before contents so that a missing or surplus file shows up by name. Both
  // lists come from std::map and are therefore in the same sorted order.
  std::vector<std::string> expectedNames, createdNames;
  for (const auto& [name, bytes] : c.outputs) expectedNames.push_back(name);
  for (const auto& [name, bytes] : created) createdNames.push_back(name);
  EXPECT_EQ(createdNames, expectedNames);
  for (const auto& [name, bytes] : c.outputs) {
    // Short contents are compared as strings, which gives a readable failure message; longer ones
    // go through a plain boolean so that a failure does not print them in full. If a file is
    // missing, created[name] inserts an empty entry, and the loop reports a difference instead of
    // failing on the lookup.
    if (bytes.size() < 200 && created[name].size() < 200) {
      EXPECT_EQ(std::string(created[name].begin(), created[name].end()),
                std::string(bytes.begin(), bytes.end()))
          << name;
    } else {
      EXPECT_TRUE(created[name] == bytes) << name;
    }
  }
}

// Hard and symbolic links give the input a second name that no comparison of path text can detect.
// Opening such a name for writing would truncate the input before it was read, so the refusal has
// to come first and the input must survive.
TEST(TarnCompFiles, OutputThatIsTheInputUnderAnotherName) {
  struct Alias {
    const char* name;
    // The lambdas below capture nothing, which is what lets them convert to a plain function
    // pointer.
    void (*make)(const fs::path& dir);
  };
  const Alias aliases[] = {
      {"hard.bin",
       [](const fs::path& dir) { fs::create_hard_link(dir / "a.bin", dir / "hard.bin"); }},
      {"soft.bin", [](const fs::path& dir) { fs::create_symlink("a.bin", dir / "soft.bin"); }},
  };
  for (const Alias& alias : aliases) {
    // A new directory for each alias keeps damage done through one link from affecting the next.
    test::TempDir dir;
    test::writeFile(dir / "a.bin", kMap);
    alias.make(dir.path());
    const auto result = test::runTool(TARNCOMP_PATH, {"-b", "-O", alias.name, "a.bin"}, dir.path());
    EXPECT_EQ(result.status, 1) << alias.name;
    EXPECT_EQ(result.err, std::string("OutputFile equal InputFile: ") + alias.name + "\n");
    EXPECT_EQ(test::readFile(dir / "a.bin"), kMap) << "input lost through " << alias.name;
  }
}

// /dev/full opens normally and then fails writes with "no space left", so the error appears only
// once data is pushed out. The run must report it under the close message and exit with 1, for
// text and for binary output alike.
TEST(TarnCompFiles, FailedWriteIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  test::TempDir dir;
  test::writeFile(dir / "a.bin", test::randomBytes(5000, 1));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-O", "/dev/full", "a.bin"},
        std::vector<std::string>{"-b", "-O", "/dev/full", "a.bin"}}) {
    const auto result = test::runTool(TARNCOMP_PATH, args, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Can't close: /dev/full\n");
  }
}

TEST(TarnCompFiles, UnreadableInputNamesTheReason) {
  // Permission bits do not stop root, so under root the open would succeed and the expected
  // message would not appear.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  test::TempDir dir;
  test::writeFile(dir / "a.bin", kMap);
  fs::permissions(dir / "a.bin", fs::perms::none);
  const auto result = test::runTool(TARNCOMP_PATH, {"a.bin"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Can't open: a.bin (Permission denied)\n");
  // The input is still the sole entry: a run that fails on opening leaves neither an output nor a
  // temporary file.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.bin"});
}

TEST(TarnCompFiles, ReadErrorIsReported) {
  // Reading a process's own memory from offset 0 fails with an I/O error after a
  // successful open.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  test::TempDir dir;
  // /proc/self is resolved by the process that opens it, so through this link the tool reads its
  // own memory, not the test's. The link also supplies a name with a '.', without which the run
  // would stop at the usage text.
  fs::create_symlink("/proc/self/mem", dir / "mem.bin");
  const auto result = test::runTool(TARNCOMP_PATH, {"mem.bin"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Can't read: mem.bin\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"mem.bin"});
}

TEST(TarnCompFiles, LongPathsWork) {
  test::TempDir dir;
  // Several directory levels whose whole path is thousands of characters long.
  fs::path folder = dir.path();
  std::string relative;
  for (int i = 0; i < 12; ++i) {
    // Each part has 200 characters, below the usual 255-byte limit for one name. Twelve parts with
    // their slashes make 12 * 201 = 2412 characters, which outgrows a small fixed buffer but still
    // fits the usual 4096-byte path limit on Linux.
    const std::string part(200, static_cast<char>('a' + i));
    folder /= part;
    relative += part + "/";
  }
  fs::create_directories(folder);
  test::writeFile(folder / "map.bin", kMap);
  const auto result = test::runTool(TARNCOMP_PATH, {"-b", "-r", relative + "map.bin"}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::readFile(folder / "map_RL.bin"), hexBytes("30 07 00 00 01 41 42 81 41 00 43 00"));
}

// 16 MiB and more cannot be described by a header word; plain output has no limit.
TEST(TarnCompFiles, HeaderWordSizeLimit) {
  test::TempDir dir;
  // The largest value of the three size bytes in a header word, 16777215; the remaining byte holds
  // the kind of data.
  const size_t limit = 0xFFFFFF;
  struct LimitCase {
    size_t size;
    std::vector<std::string> options;
    bool ok;
  };
  // Each limit is tried from both sides. The raw header counts its own 4 bytes, so with -h the
  // input may have at most limit - 4 bytes: one more gives 16777211 + 4 = 16777215 at the allowed
  // edge, and limit - 3 gives 16777216, which is refused.
  const LimitCase cases[] = {
      {limit + 1, {"-b"}, true},        {limit, {"-b", "-r"}, true},
      {limit + 1, {"-b", "-r"}, false}, {limit - 4, {"-b", "-h"}, true},
      {limit - 3, {"-b", "-h"}, false}, {limit + 1, {"-b", "-l", "1"}, false},
  };
  for (const LimitCase& c : cases) {
    test::writeFile(dir / "big.bin", Bytes(c.size, 0x5a));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-O", "big.out", "big.bin"});
    // The directory is shared by the cases, so an output left by an earlier success would hide a
    // missing one or make a refusal look as if it had written. Removing a file that does not exist
    // is not an error here.
    fs::remove(dir / "big.out");
    const auto result = test::runTool(TARNCOMP_PATH, args, dir.path());
    if (c.ok) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(fs::exists(dir / "big.out"));
    } else {
      EXPECT_EQ(result.status, 1);
      // The message reports the size that would have gone into the header word, so the raw header
      // adds its 4 bytes to the input size while the encoders report the input size alone.
      const size_t held = c.size + (c.options.back() == "-h" ? 4 : 0);
      EXPECT_EQ(result.err, "Can't encode: big.bin (" + std::to_string(held) +
                                " bytes; a header word holds at most 16777215 bytes)\n");
      EXPECT_FALSE(fs::exists(dir / "big.out"));
    }
  }
}

// The last stage decides the layout: after Huffman the LZ77 stage writes the
// single-header-line layout.
TEST(TarnCompLayouts, StageAfterHuffmanUsesTheStageLayout) {
  test::TempDir dir;
  test::writeFile(dir / "h.bin", hexBytes("11 23 31 12 11 11 32 21"));
  const auto result = test::runTool(TARNCOMP_PATH, {"-h", "4", "-l", "1", "h.bin"}, dir.path());
  // Stops here on failure, because the output read next would not exist.
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string out = test::readText(dir / "h_Huff_LZ.c");
  // The exact size of the LZ77 result is left open, so the text is matched only up to "[0x".
  EXPECT_TRUE(out.starts_with(crlf(kPrologue + "const u8 h_Huff_LZ[0x")));
  // 0x18 is the 24 bytes that the Huffman stage makes from this input: 4 of header, 16 of tree
  // table and 4 of data. The blank line directly after the header distinguishes this layout from
  // the Huffman one, where the tree table line comes in between.
  EXPECT_NE(out.find(crlf("] = {\n0x10,0x18,0x00,0x00,\n\n0x")), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with(",\r\n};\r\n"));
}

// Long chains of expanding stages must not outgrow the work buffers. (Repeated
// 8-bit Huffman passes over random data soon end in the TreeTable failure, so
// the 4-bit kind, which never fails, does the repeating.)
TEST(TarnCompLayouts, LongExpandingChain) {
  // Fifty Huffman passes are followed by twenty rounds of run-length, LZ77 and 16-bit
  // differential, 110 stages in one command. Random bytes hardly compress, so the headers, flags
  // and tables added by the stages pile up.
  test::TempDir dir;
  test::writeFile(dir / "r.bin", test::randomBytes(3000, 7));
  std::vector<std::string> args;
  for (int i = 0; i < 50; ++i) args.insert(args.end(), {"-h", "4"});
  for (int i = 0; i < 20; ++i) args.insert(args.end(), {"-r", "-l", "1", "-d", "16"});
  args.insert(args.end(), {"-b", "-O", "r.out", "r.bin"});
  const auto result = test::runTool(TARNCOMP_PATH, args, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const Bytes out = test::readFile(dir / "r.out");
  // Guards the index below; an empty output would otherwise be read out of bounds.
  ASSERT_GE(out.size(), 4u);
  // The differential stage with 16-bit units comes last in the chain, so its kind byte is the one
  // in front. The size check then confirms that the result is padded to whole 4-byte words.
  EXPECT_EQ(out[0], 0x82);
  EXPECT_EQ(out.size() % 4, 0u);
}

// ---------------------------------------------------------------------------
// Output names whose input's last '.' lies in a directory name.

TEST(TarnCompNames, DotInADirectoryNeedsAnOutputName) {
  // A name is derived by cutting the input path at its last '.'. If that '.' belongs to a folder,
  // the cut would land outside the file name: "assets.v2/level" would become assets.c. Exactly one
  // of refused and output is set in each case.
  struct NameCase {
    std::vector<std::string> args;
    const char* refused;  // the input word named in the message, or nullptr
    const char* output;   // the file written otherwise
  };
  const NameCase cases[] = {
      {{"assets.v2/level"}, "assets.v2/level", nullptr},
      {{"./level"}, "./level", nullptr},
      {{"-b", "../maps/level1"}, "../maps/level1", nullptr},
      {{"-r", "-O", "level.c", "assets.v2/level"}, nullptr, "level.c"},
      {{"assets.v2/level.bin"}, nullptr, "assets.v2/level.c"},
  };
  for (const NameCase& c : cases) {
    test::TempDir dir;
    // The tool runs inside work, with maps beside it, so that "../maps/level1" is a real file and
    // the refusal cannot be mistaken for a missing input.
    fs::create_directories(dir / "work/assets.v2");
    fs::create_directories(dir / "maps");
    test::writeFile(dir / "work/assets.v2/level", kMap);
    test::writeFile(dir / "work/assets.v2/level.bin", kMap);
    test::writeFile(dir / "work/level", kMap);
    test::writeFile(dir / "maps/level1", kMap);
    // An unrelated file the old cut would have overwritten.
    test::writeFile(dir / "work/assets.c", kMap);
    const auto result = test::runTool(TARNCOMP_PATH, c.args, dir / "work");
    if (c.refused != nullptr) {
      EXPECT_EQ(result.status, 1) << c.refused;
      EXPECT_EQ(result.err, std::string("Can't name the output of ") + c.refused +
                                ": its last '.' is in a directory name; give the output with -O\n");
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(fs::exists(dir / "work" / c.output)) << c.output;
    }
    EXPECT_EQ(test::readFile(dir / "work/assets.c"), kMap);
    // Names that a cut in the wrong place could produce: "./level" cut at its '.' leaves nothing
    // before the extension and gives .c, and "../maps/level1" with -b gives ..bin.
    for (const char* stray : {"work/.c", "work/.bin", "work/..bin", "work/assets.v2.c"}) {
      EXPECT_FALSE(fs::exists(dir / stray)) << stray;
    }
  }
}

// ---------------------------------------------------------------------------
// Outputs that never lose data: a temporary file beside the final name,
// renamed into place only when it is complete.

const std::string kOldOutput = "previous output\n";

// The directory holds exactly `names` afterwards: no temporary file is left.
void expectOnly(const test::TempDir& dir, std::vector<std::string> names) {
  // Lets callers list the names in any order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.entries(), names);
}

// Passing the file size limit raises SIGXFSZ, which by default kills the process. The expected
// message and status 1 mean that the run must instead see a failed write and clean up. The shell
// receives the tool's path as $0 and replaces itself by exec, so the limit and the exit status
// belong to the tool.
TEST(TarnCompOutput, FileSizeLimitKeepsThePreviousOutput) {
  test::TempDir dir;
  // At five characters for each byte, as in "0x41,", the text needs over 320 KB, while the limit
  // allows 16 * 512 = 8192 bytes.
  test::writeFile(dir / "a.bin", test::randomBytes(64 << 10, 3));
  test::writeText(dir / "a.c", kOldOutput);
  // 16 blocks of 512 bytes: far less than the text of 64 KiB.
  const auto result = test::runTool(
      "/bin/sh", {"-c", "ulimit -f 16 && exec \"$0\" a.bin", TARNCOMP_PATH}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Can't close: a.c\n");
  EXPECT_EQ(test::readText(dir / "a.c"), kOldOutput);
  expectOnly(dir, {"a.bin", "a.c"});
}

TEST(TarnCompOutput, FullDiskKeepsThePreviousOutput) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  test::TempDir dir;
  fs::create_directories(dir / "small");
  // The 64 KiB file system has room for the 20 KiB input, but not for its text of at least 100 KB.
  // The mount covers the folder made above, so the files must be written after it.
  if (::mount("tarn-test", (dir / "small").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  test::writeFile(dir / "small/a.bin", test::randomBytes(20 << 10, 4));
  test::writeText(dir / "small/a.c", kOldOutput);
  const auto result = test::runTool(TARNCOMP_PATH, {"a.bin"}, dir / "small");
  // The names and the old output are collected while the file system is still mounted, since its
  // contents vanish with the unmount. The expectations wait until after it, so a failed one cannot
  // leave the mount in place when the temporary directory is removed.
  const std::vector<std::string> left = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "small")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }();
  const std::string kept = test::readText(dir / "small/a.c");
  ::umount((dir / "small").c_str());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Can't close: a.c\n");
  EXPECT_EQ(kept, kOldOutput);
  EXPECT_EQ(left, (std::vector<std::string>{"a.bin", "a.c"}));
}

// Starts TarnComp, waits until its temporary file exists, then sends
// `signal`: the temporary file goes, the previous output stays.
TEST(TarnCompOutput, SignalDuringTheWriteKeepsThePreviousOutput) {
  // Signals that a process can catch, which it must do to remove its temporary file. The child is
  // forked here directly because its process id is needed while it is still running.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    test::TempDir dir;
    // 48 MiB become some 250 MB of text: writing them takes long enough for
    // the temporary file to be seen while it grows.
    test::writeFile(dir / "a.bin", test::randomBytes(48 << 20, 5));
    test::writeText(dir / "a.c", kOldOutput);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::chdir(dir.path().c_str());
      ::execl(TARNCOMP_PATH, TARNCOMP_PATH, "a.bin", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    bool seen = false;
    int status = 0;
    bool exited = false;
    // Polls until the temporary file appears or the child ends, so a run that fails early does not
    // hang the test. The file is recognised by the prefix ".a.c.", the output name with a leading
    // dot.
    while (!seen && !exited) {
      for (const std::string& name : dir.entries()) seen = seen || name.starts_with(".a.c.");
      // With WNOHANG the call returns 0 while the child runs and its id once it has ended. It then
      // also reaps the child, after which the id must not be signalled or waited for again.
      exited = ::waitpid(child, &status, WNOHANG) == child;
      if (!seen && !exited) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!exited) {
      ::kill(child, signal);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    // Checked only after the child has been reaped, so a failure here leaves no process behind.
    ASSERT_TRUE(seen) << "the run ended before its temporary file was seen";
    // The run has to die from the signal itself, not exit with a status of its own, so that a
    // calling shell or build tool can tell it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_EQ(test::readText(dir / "a.c"), kOldOutput);
    expectOnly(dir, {"a.bin", "a.c"});
  }
}

// Two runs writing one name at once: whichever finishes last wins, but the
// file is always one whole output, never bytes of both.
TEST(TarnCompOutput, TwoRunsAtOnceLeaveOneWholeOutput) {
  test::TempDir dir;
  test::writeFile(dir / "big.bin", test::randomBytes(8 << 20, 6));
  test::writeFile(dir / "small.bin", test::randomBytes(64 << 10, 7));
  // Reference texts made one after the other. They use the same -O name as the later runs because
  // the array is named after the output; with another name the texts would differ even without any
  // mixing.
  std::map<std::string, std::string> alone;
  for (const char* input : {"big.bin", "small.bin"}) {
    ASSERT_EQ(test::runTool(TARNCOMP_PATH, {"-O", "same.c", input}, dir.path()).status, 0);
    alone[input] = test::readText(dir / "same.c");
  }
  // Removes the reference output, so whatever is found later was written by the two concurrent
  // runs.
  fs::remove(dir / "same.c");
  std::vector<pid_t> children;
  // Both children are started before either is waited for; waiting inside this loop would run them
  // one after the other.
  for (const char* input : {"big.bin", "small.bin"}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::chdir(dir.path().c_str());
      ::execl(TARNCOMP_PATH, TARNCOMP_PATH, "-O", "same.c", input, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string result = test::readText(dir / "same.c");
  // Compared as a boolean because a failure would otherwise print tens of megabytes of text.
  EXPECT_TRUE(result == alone["big.bin"] || result == alone["small.bin"])
      << "a mix of " << result.size() << " bytes";
  expectOnly(dir, {"big.bin", "same.c", "small.bin"});
}

// Renaming a finished file into place replaces the directory entry, not the data behind it. A
// symbolic link therefore becomes a regular file while its target keeps the old text, and the
// other name of a hard link also keeps the old contents. The permissions of the replaced file must
// carry over to the new one.
TEST(TarnCompOutput, ReplacesLinksAndKeepsTheMode) {
  test::TempDir dir;
  test::writeFile(dir / "a.bin", kMap);
  test::writeText(dir / "elsewhere.c", kOldOutput);
  fs::create_symlink("elsewhere.c", dir / "a.c");
  test::writeText(dir / "b.c", kOldOutput);
  fs::create_hard_link(dir / "b.c", dir / "b_copy.c");
  // Owner read and write only, which differs from what a new file gets under a common umask, so a
  // mode that was not carried over shows up below.
  fs::permissions(dir / "b.c", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(test::runTool(TARNCOMP_PATH, {"a.bin"}, dir.path()).status, 0);
  ASSERT_EQ(test::runTool(TARNCOMP_PATH, {"-O", "b.c", "a.bin"}, dir.path()).status, 0);
  EXPECT_FALSE(fs::is_symlink(dir / "a.c"));
  EXPECT_EQ(test::readText(dir / "elsewhere.c"), kOldOutput);
  EXPECT_EQ(test::readText(dir / "b_copy.c"), kOldOutput);
  EXPECT_NE(test::readText(dir / "a.c").find("const u8 a[0x7]"), std::string::npos);
  EXPECT_NE(test::readText(dir / "b.c").find("const u8 b[0x7]"), std::string::npos);
  EXPECT_EQ(fs::status(dir / "b.c").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// /dev/stdout cannot be exchanged for a finished temporary file, so the bytes have to go straight
// to it. The seven input bytes must arrive unchanged, with nothing else on the stream.
TEST(TarnCompOutput, StandardOutputIsWrittenInPlace) {
  if (!fs::exists("/dev/stdout")) GTEST_SKIP() << "no /dev/stdout";
  test::TempDir dir;
  test::writeFile(dir / "a.bin", kMap);
  const auto result =
      test::runTool(TARNCOMP_PATH, {"-b", "-O", "/dev/stdout", "a.bin"}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kMap.begin(), kMap.end()));
  expectOnly(dir, {"a.bin"});
}

// ---------------------------------------------------------------------------
// Reading bounds for inputs that are not regular files.

TEST(TarnCompInput, StreamsStopAtTheHeaderWordLimit) {
  // /dev/zero has no end and no usable size, so a run that read to the end before checking the
  // limit would not finish.
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  test::TempDir dir;
  fs::create_symlink("/dev/zero", dir / "zero.bin");
  struct StreamCase {
    std::vector<std::string> args;
    const char* held;  // bytes read when reading stops
  };
  // Reading stops one byte past the limit, at 16777215 + 1. With -h the header's 4 bytes are part
  // of that count, so 16777212 bytes come from the stream and the reported total is the same.
  const StreamCase cases[] = {
      {{"-r", "zero.bin"}, "16777216"},
      {{"-b", "-l", "1", "zero.bin"}, "16777216"},
      {{"-h", "zero.bin"}, "16777216"},  // the header word's 4 bytes and what followed
  };
  for (const StreamCase& c : cases) {
    const auto result = test::runTool(TARNCOMP_PATH, c.args, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("Can't encode: zero.bin (") + c.held +
                              " bytes; a header word holds at most 16777215 bytes)\n");
  }
  expectOnly(dir, {"zero.bin"});
}

TEST(TarnCompInput, ShortStreamsReadWhole) {
  test::TempDir dir;
  const fs::path fifo = dir / "pipe.bin";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so writing from this thread would
  // hang before the tool was started.
  std::thread writer([&] { test::writeFile(fifo, kMap); });
  const auto result = test::runTool(TARNCOMP_PATH, {"-b", "-r", "pipe.bin"}, dir.path());
  // The thread must be joined before it is destroyed, or the program terminates.
  writer.join();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::readFile(dir / "pipe_RL.bin"), hexBytes("30 07 00 00 01 41 42 81 41 00 43 00"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TarnCompCli, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<CliCase>& info) {
                           // Puts the case name in place of a running number, so a failing test
                           // reads Cases/TarnCompCli.Run/EmptyInput and can be selected with a
                           // filter.
                           return info.param.name;
                         });

}  // namespace
}  // namespace tarn
