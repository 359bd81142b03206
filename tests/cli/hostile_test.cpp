// Hostile input for both tools: broken and absurd BMP files, files that are not
// BMPs, awkward paths and outputs, inputs too large for a header word, and
// endless inputs. Every refusal must end with status 1 and one line on standard
// error, and must leave the directory exactly as it was: no output file made,
// no existing file (an earlier output included) changed.
//
// Every run goes through a memory limit, so that a tool that tries to allocate
// gigabytes for a file that merely claims a huge image fails the test instead
// of succeeding slowly on a large machine: the address space is capped with
// prlimit, or, in a sanitizer build (whose shadow memory needs a huge address
// space), single allocations are capped through the sanitizer's options.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARN_HOSTILE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_HOSTILE_ASAN 1
#endif
#endif

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::BmpFixture;
using test::Bytes;
using test::bytesOf;
using test::hexBytes;

constexpr size_t kMemoryLimitMiB = 512;
constexpr const char* kPrlimit = "/usr/bin/prlimit";

struct BoundedRun {
  test::RunResult result;
  double seconds = 0;
};

// Runs a tool under the memory limit and times it.
BoundedRun runBounded(const std::string& tool, const std::vector<std::string>& args,
                      const fs::path& dir) {
  std::string program = tool;
  std::vector<std::string> words = args;
#ifdef TARN_HOSTILE_ASAN
  // Keeps the options the test runner set (exit codes, leak checks).
  static const bool optionsSet = [] {
    const char* old = std::getenv("ASAN_OPTIONS");
    std::string options = old ? std::string(old) + ":" : std::string();
    options += "max_allocation_size_mb=" + std::to_string(kMemoryLimitMiB);
    return setenv("ASAN_OPTIONS", options.c_str(), 1) == 0;
  }();
  EXPECT_TRUE(optionsSet);
#else
  if (access(kPrlimit, X_OK) == 0) {
    program = kPrlimit;
    words = {"--as=" + std::to_string(kMemoryLimitMiB << 20), "--", tool};
    words.insert(words.end(), args.begin(), args.end());
  }
#endif
  const auto start = std::chrono::steady_clock::now();
  BoundedRun run;
  run.result = test::runTool(program, words, dir);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// What a directory holds: for each entry below it, its kind and content.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& dir) {
  Snapshot entries;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), dir);
    if (it->is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[name] = "folder";
    } else {
      const Bytes bytes = test::readFile(it->path());
      entries[name] = "file " + std::string(bytes.begin(), bytes.end());
    }
  }
  return entries;
}

// The differences between two snapshots, by name only (contents can be large).
std::vector<std::string> changes(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> found;
  for (const auto& [name, content] : after) {
    auto old = before.find(name);
    if (old == before.end()) {
      found.push_back("created " + name);
    } else if (old->second != content) {
      found.push_back("changed " + name);
    }
  }
  for (const auto& [name, content] : before) {
    if (!after.contains(name)) found.push_back("removed " + name);
  }
  return found;
}

const std::string kMemoryMessage = "Error:\tMemory is not enough.\n";

// Status 1, the directory as it was, and on standard error `err` when it is
// given, else exactly one line that is not the memory message (a file that
// merely claims a huge image must be refused for what it claims, not fail
// while the tool tries to allocate for it).
void expectRefused(const BoundedRun& run, const Snapshot& before, const fs::path& dir,
                   const std::string& err = "") {
  EXPECT_EQ(run.result.status, 1) << run.result.err;
  if (err.empty()) {
    EXPECT_TRUE(run.result.err.size() > 1 && run.result.err.ends_with('\n') &&
                run.result.err.find('\n') == run.result.err.size() - 1)
        << "not one line: [" << run.result.err << "]";
    EXPECT_NE(run.result.err, kMemoryMessage) << "tried to allocate too much";
  } else {
    EXPECT_EQ(run.result.err, err);
  }
  EXPECT_EQ(changes(before, snapshot(dir)), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Bmp2Tarn: broken and absurd BMP files.

#ifdef BMP2TARN_PATH

const std::string kBmp2Tarn = BMP2TARN_PATH;
const std::string kNotBmp = "InputFile isn't BMP file\n";

void putU16(Bytes& file, size_t at, uint16_t value) {
  file.at(at) = static_cast<uint8_t>(value);
  file.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void putU32(Bytes& file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

Bytes cut(Bytes file, size_t length) {
  file.resize(length);
  return file;
}

std::vector<Bytes> noiseRows(int count, size_t bytes) {
  std::vector<Bytes> rows;
  for (int i = 0; i < count; ++i) rows.push_back(test::randomBytes(bytes, 100 + i));
  return rows;
}

// An image header with a full grey colour table at palette depths and no pixel data yet.
BmpFixture image(int32_t width, int32_t height, uint16_t bitsPerPixel) {
  BmpFixture layout;
  layout.width = width;
  layout.height = height;
  layout.bitsPerPixel = bitsPerPixel;
  if (bitsPerPixel <= 8) layout.palette = test::greyPalette(size_t{1} << bitsPerPixel);
  return layout;
}

// An image filled with noise rows of `rowBytes` bytes.
BmpFixture noiseImage(int32_t width, int32_t height, uint16_t bitsPerPixel, size_t rowBytes) {
  BmpFixture layout = image(width, height, bitsPerPixel);
  layout.rows = noiseRows(height, rowBytes);
  return layout;
}

// 16x16 pixels at 8 bpp with a full grey table: 14 + 40 + 1024 + 256 bytes,
// rows without padding, so that any cut inside them removes pixel bytes.
BmpFixture palette8() {
  return noiseImage(16, 16, 8, 16);
}

// A header with the given geometry and only `pixels` as pixel data: for sizes
// whose rows the writer must not build.
Bytes claimed(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t compression,
              Bytes pixels) {
  BmpFixture layout = image(width, height, bitsPerPixel);
  layout.compression = compression;
  layout.pixelData = std::move(pixels);
  return test::makeBmp(layout);
}

struct BmpCase {
  std::string name;
  Bytes file;
  std::string err;  // the exact message, or empty for any one line
};

void PrintTo(const BmpCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<BmpCase> brokenBmps() {
  std::vector<BmpCase> cases;
  const Bytes good = test::makeBmp(palette8());
  const uint32_t pixels = test::bmpPixelOffset(palette8());

  // Cut at every field boundary of the two headers, inside the colour table
  // and inside the pixel rows.
  for (size_t at : {0, 1, 2, 6, 8, 10, 14, 18, 22, 26, 28, 30, 34, 38, 42, 46, 50, 54}) {
    cases.push_back({"CutAt" + std::to_string(at), cut(good, at), at < 2 ? kNotBmp : ""});
  }
  for (size_t at : {55u, 54u + 4 * 100 + 2, pixels - 1}) {
    cases.push_back({"CutInColourTableAt" + std::to_string(at), cut(good, at), ""});
  }
  for (size_t at : {pixels, pixels + 1, pixels + 16 * 7 + 5, pixels + 16 * 16 - 1}) {
    cases.push_back({"CutInPixelsAt" + std::to_string(at), cut(good, at), ""});
  }
  const Bytes rgb = test::makeBmp(noiseImage(5, 4, 24, 15));
  cases.push_back({"Cut24BitPixels", cut(rgb, rgb.size() - 5), ""});
  const Bytes mono = test::makeBmp(noiseImage(16, 8, 1, 2));
  cases.push_back({"Cut1BitColourTable", cut(mono, 58), ""});
  // A run-length stream that stops before its end-of-bitmap code.
  cases.push_back(
      {"RunLengthWithoutEnd", claimed(8, 4, 8, 1, hexBytes("08 05 00 00 08 06 00 00 08 07")), ""});

  // Geometry.
  cases.push_back({"WidthZero", claimed(0, 16, 8, 0, Bytes(256)), ""});
  cases.push_back({"HeightZero", claimed(16, 0, 8, 0, Bytes(256)), ""});
  cases.push_back({"NegativeWidth", claimed(-16, 16, 8, 0, Bytes(256)), ""});
  cases.push_back({"NegativeWidthAndHeight", claimed(-16, -16, 8, 0, Bytes(256)), ""});
  cases.push_back({"HugeSquare8Bit", claimed(0x7fffffff, 0x7fffffff, 8, 0, Bytes(256)), ""});
  cases.push_back({"HugeSquare24Bit", claimed(0x7fffffff, 0x7fffffff, 24, 0, Bytes(256)), ""});
  cases.push_back({"HugeSquare1Bit", claimed(0x7fffffff, 0x7fffffff, 1, 0, Bytes(256)), ""});
  cases.push_back({"HugeSquareTopDown", claimed(0x7fffffff, -0x7fffffff, 8, 0, Bytes(256)), ""});
  cases.push_back(
      {"HugeSquareRunLength", claimed(0x7fffffff, 0x7fffffff, 8, 1, hexBytes("00 01")), ""});
  cases.push_back({"MostNegativeHeight", claimed(16, INT32_MIN, 8, 0, Bytes(256)), ""});

  // Where the pixel data lies.
  Bytes past = good;
  putU32(past, 10, static_cast<uint32_t>(good.size() + 1));
  cases.push_back({"PixelOffsetPastTheEnd", past, ""});
  putU32(past, 10, 0xffffffff);
  cases.push_back({"PixelOffsetAtTheTop", past, ""});
  Bytes overlap = good;
  putU32(overlap, 10, 54 + 512);
  cases.push_back({"PixelsInsideTheColourTable", overlap, ""});
  putU32(overlap, 10, 20);
  cases.push_back({"PixelsInsideTheHeader", overlap, ""});

  // Depths that are not converted.
  for (uint16_t depth : {0, 2, 3, 16, 32, 64, 0xffff}) {
    BmpFixture layout = palette8();
    layout.bitsPerPixel = depth;
    layout.pixelData = Bytes(16 * 16 * 8);
    cases.push_back({"Depth" + std::to_string(depth), test::makeBmp(layout), ""});
  }

  // Compression values that are unknown, or known but not at this depth.
  for (uint32_t compression : {3u, 4u, 5u, 6u, 7u, 0x7fffffffu, 0xffffffffu}) {
    BmpFixture layout = palette8();
    layout.compression = compression;
    cases.push_back({"Compression" + std::to_string(compression), test::makeBmp(layout), ""});
  }
  BmpFixture rle4At8 = palette8();
  rle4At8.compression = 2;
  rle4At8.pixelData = hexBytes("10 11 00 01");
  cases.push_back({"RunLength4At8Bit", test::makeBmp(rle4At8), ""});
  cases.push_back({"RunLength8At4Bit", claimed(16, 2, 4, 1, hexBytes("10 11 00 01")), ""});
  cases.push_back({"RunLengthAt24Bit", claimed(16, 2, 24, 1, hexBytes("10 11 00 01")), ""});
  BmpFixture rleTopDown = palette8();
  rleTopDown.topDown = true;
  rleTopDown.compression = 1;
  rleTopDown.pixelData = hexBytes("10 11 00 01");
  cases.push_back({"RunLengthTopDown", test::makeBmp(rleTopDown), ""});

  // Information header sizes that are not read.
  for (uint32_t size : {0u, 12u, 16u, 39u, 64u, 0xffffffffu}) {
    Bytes file = good;
    putU32(file, 14, size);
    cases.push_back({"HeaderSize" + std::to_string(size), file, ""});
  }

  // Files that are not BMPs.
  cases.push_back({"Empty", {}, kNotBmp});
  cases.push_back({"OneByte", bytesOf("B"), kNotBmp});
  cases.push_back({"BA", bytesOf("BA"), kNotBmp});
  Bytes lowerCase = good;
  putU16(lowerCase, 0, 0x6d62);  // "bm"
  cases.push_back({"LowerCaseSignature", lowerCase, kNotBmp});
  cases.push_back({"PngSignature",
                   hexBytes("89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52 00 00 00 10 00 00 00 "
                            "10 08 06 00 00 00 1f f3 ff 61"),
                   kNotBmp});
  cases.push_back({"TextFile", bytesOf("width=16\nheight=16\nThis is not an image.\n"), kNotBmp});
  Bytes wrongSignature = good;
  putU16(wrongSignature, 0, 0x4142);  // "BA"
  cases.push_back({"WrongSignatureOtherwiseGood", wrongSignature, kNotBmp});
  return cases;
}

class Bmp2TarnBroken : public testing::TestWithParam<BmpCase> {};

// Each broken file is refused as plain characters and again with an encoding
// chain and binary output; an earlier output of the same name survives.
TEST_P(Bmp2TarnBroken, IsRefused) {
  const BmpCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "in.bmp", c.file);
  test::writeText(dir / "in.c", "earlier output\n");
  test::writeText(dir / "in_RL_LZ.bin", "earlier binary output\n");
  const Snapshot before = snapshot(dir.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"in.bmp"}, {"-bi", "-r", "-l", "1", "in.bmp"}}) {
    const BoundedRun run = runBounded(kBmp2Tarn, args, dir.path());
    expectRefused(run, before, dir.path(), c.err);
    EXPECT_LT(run.seconds, 5.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Bmp2TarnBroken, testing::ValuesIn(brokenBmps()),
                         [](const testing::TestParamInfo<BmpCase>& info) {
                           return info.param.name;
                         });

// A 62-byte file that claims 65535 x 65535 pixels must be refused at once,
// before anything is allocated for the image: quickly, under the memory limit,
// and with the reason rather than the memory message.
TEST(Bmp2TarnBounds, ClaimedHugeImageIsRefusedQuickly) {
  struct Claim {
    uint16_t bitsPerPixel;
    uint32_t compression;
    Bytes pixels;
  };
  const Claim claims[] = {{8, 0, {}},
                          {24, 0, {}},
                          {4, 0, hexBytes("00 00")},
                          {8, 1, hexBytes("00 01")},
                          {4, 2, hexBytes("00 01")},
                          {8, 1, {}}};
  for (const Claim& claim : claims) {
    test::TempDir dir;
    test::writeFile(dir / "big.bmp",
                    claimed(65535, 65535, claim.bitsPerPixel, claim.compression, claim.pixels));
    const Snapshot before = snapshot(dir.path());
    const BoundedRun run = runBounded(kBmp2Tarn, {"-bi", "big.bmp"}, dir.path());
    SCOPED_TRACE(std::to_string(claim.bitsPerPixel) + " bpp, compression " +
                 std::to_string(claim.compression));
    expectRefused(run, before, dir.path());
    EXPECT_TRUE(run.result.err.starts_with("Can't convert: big.bmp (")) << run.result.err;
    EXPECT_LT(run.seconds, 2.0);
  }
}

// A small valid image, for the cases where the file is fine and its
// surroundings are not.
Bytes goodBmp() {
  return test::makeBmp(palette8());
}

TEST(Bmp2TarnFiles, DirectoryAsInput) {
  test::TempDir dir;
  fs::create_directory(dir / "pics.bmp");
  const Snapshot before = snapshot(dir.path());
  expectRefused(runBounded(kBmp2Tarn, {"pics.bmp"}, dir.path()), before, dir.path(),
                "Can't open: pics.bmp (Is a directory)\n");
}

TEST(Bmp2TarnFiles, OutputFolderMissing) {
  test::TempDir dir;
  test::writeFile(dir / "in.bmp", goodBmp());
  const Snapshot before = snapshot(dir.path());
  for (const char* binary : {"-c", "-bi"}) {
    expectRefused(runBounded(kBmp2Tarn, {binary, "-O", "nodir/x.c", "in.bmp"}, dir.path()), before,
                  dir.path(), "Can't open: nodir/x.c\n");
  }
}

TEST(Bmp2TarnFiles, FailedWriteIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  test::TempDir dir;
  test::writeFile(dir / "in.bmp", goodBmp());
  const Snapshot before = snapshot(dir.path());
  for (const char* binary : {"-c", "-bi"}) {
    expectRefused(runBounded(kBmp2Tarn, {binary, "-O", "/dev/full", "in.bmp"}, dir.path()), before,
                  dir.path(), "Can't close: /dev/full\n");
  }
}

// A file-size limit makes the write fail instead of ending the run; the
// previous output stays whole and no temporary file is left.
TEST(Bmp2TarnFiles, FileSizeLimitKeepsThePreviousOutput) {
  test::TempDir dir;
  // 64 x 64 pixels: 4 KiB of characters, far more than one block of 512 bytes.
  test::writeFile(dir / "in.bmp", test::makeBmp(noiseImage(64, 64, 8, 16)));
  for (const char* binary : {"-c", "-bi"}) {
    const std::string output = std::string(binary) == "-bi" ? "in.bin" : "in.c";
    test::writeText(dir / output, "previous output\n");
    const Snapshot before = snapshot(dir.path());
    const test::RunResult result = test::runTool(
        "/bin/sh",
        {"-c", std::string("ulimit -f 1 && exec \"$0\" ") + binary + " in.bmp", kBmp2Tarn},
        dir.path());
    EXPECT_EQ(result.status, 1) << binary;
    EXPECT_EQ(result.err, "Can't close: " + output + "\n") << binary;
    EXPECT_EQ(changes(before, snapshot(dir.path())), std::vector<std::string>{}) << binary;
  }
}

TEST(Bmp2TarnFiles, OutputThatIsTheInputUnderAnotherName) {
  struct Alias {
    const char* name;
    void (*make)(const fs::path& dir);
  };
  const Alias aliases[] = {
      {"./in.bmp", [](const fs::path&) {}},
      {"in.bmp", [](const fs::path&) {}},
      {"hard.bmp",
       [](const fs::path& dir) { fs::create_hard_link(dir / "in.bmp", dir / "hard.bmp"); }},
      {"soft.bmp", [](const fs::path& dir) { fs::create_symlink("in.bmp", dir / "soft.bmp"); }},
      {"sub/../in.bmp", [](const fs::path& dir) { fs::create_directory(dir / "sub"); }},
  };
  for (const Alias& alias : aliases) {
    for (const char* binary : {"-c", "-bi"}) {
      test::TempDir dir;
      test::writeFile(dir / "in.bmp", goodBmp());
      alias.make(dir.path());
      const Snapshot before = snapshot(dir.path());
      SCOPED_TRACE(std::string(alias.name) + " " + binary);
      expectRefused(runBounded(kBmp2Tarn, {binary, "-O", alias.name, "in.bmp"}, dir.path()), before,
                    dir.path(), std::string("OutputFile equal InputFile: ") + alias.name + "\n");
    }
  }
}

// Paths of thousands of characters work while the system takes them; past its
// limits (a whole path over 4096 bytes, one name over 255) the run is refused.
TEST(Bmp2TarnFiles, LongPaths) {
  test::TempDir dir;
  fs::path folder = dir.path();
  std::string relative;
  for (int i = 0; i < 14; ++i) {
    const std::string part(200, static_cast<char>('a' + i));
    folder /= part;
    relative += part + "/";
  }
  fs::create_directories(folder);
  test::writeFile(folder / "pic.bmp", goodBmp());
  const BoundedRun works = runBounded(kBmp2Tarn, {"-bi", "-r", relative + "pic.bmp"}, dir.path());
  EXPECT_EQ(works.result.status, 0) << works.result.err;
  EXPECT_TRUE(fs::exists(folder / "pic_RL.bin"));

  const std::string longName(250, 'n');
  test::writeFile(dir / (longName + ".bmp"), goodBmp());
  const std::string tooDeep = relative + std::string(2000, 'z') + "/" + std::string(200, 'y') +
                              "/" + std::string(200, 'x') + "/pic.bmp";
  const Snapshot before = snapshot(dir.path());
  expectRefused(runBounded(kBmp2Tarn, {tooDeep}, dir.path()), before, dir.path(),
                "Can't open: " + tooDeep + " (File name too long)\n");
  // The input's name fits; the output's, grown by the stage suffixes, does not.
  const std::string grown = longName + "_RL_LZ_Huff_Diff.c";
  expectRefused(
      runBounded(kBmp2Tarn, {"-r", "-l", "1", "-h", "4", "-d", "8", longName + ".bmp"}, dir.path()),
      before, dir.path(), "Can't open: " + grown + "\n");
  const std::string longOutput = relative + std::string(3000, 'o') + ".c";
  expectRefused(runBounded(kBmp2Tarn, {"-O", longOutput, longName + ".bmp"}, dir.path()), before,
                dir.path(), "Can't open: " + longOutput + "\n");
}

TEST(Bmp2TarnFiles, EndlessInputRunsIntoTheMemoryLimit) {
#ifdef TARN_HOSTILE_ASAN
  GTEST_SKIP() << "the address space cannot be capped under the sanitizer";
#else
  if (access(kPrlimit, X_OK) != 0 || !fs::exists("/dev/zero")) GTEST_SKIP() << "no prlimit";
  test::TempDir dir;
  fs::create_symlink("/dev/zero", dir / "zero.bmp");
  const Snapshot before = snapshot(dir.path());
  const BoundedRun run = runBounded(kBmp2Tarn, {"zero.bmp"}, dir.path());
  expectRefused(run, before, dir.path(), kMemoryMessage);
  EXPECT_LT(run.seconds, 10.0);
#endif
}

#else

TEST(Bmp2TarnHostile, NeedsTheTool) {
  GTEST_SKIP() << "Bmp2Tarn is not part of this build";
}

#endif  // BMP2TARN_PATH

// ---------------------------------------------------------------------------
// TarnComp.

const std::string kTarnComp = TARNCOMP_PATH;
constexpr size_t kHeaderLimit = 0xFFFFFF;

std::string limitMessage(const std::string& path, size_t size) {
  return "Can't encode: " + path + " (" + std::to_string(size) +
         " bytes; a header word holds at most 16777215 bytes)\n";
}

// The size limit of a header word applies to every stage input, not only to
// the file: a later stage's input is the whole previous block, header word
// and padding included. Plain output has no limit.
TEST(TarnCompLimits, EveryStageInputMustFitAHeaderWord) {
  struct LimitCase {
    size_t size;
    std::vector<std::string> options;
    size_t refusedSize;  // the stage input named in the message; 0: the run succeeds
  };
  const LimitCase cases[] = {
      {kHeaderLimit + 1, {"-d", "8"}, kHeaderLimit + 1},
      {kHeaderLimit + 1, {"-d", "16"}, kHeaderLimit + 1},
      {kHeaderLimit + 1, {"-h", "4"}, kHeaderLimit + 1},
      {kHeaderLimit + 1, {"-h", "8"}, kHeaderLimit + 1},
      // The raw header word makes the data 4 bytes longer.
      {kHeaderLimit + 1, {"-h", "-r"}, kHeaderLimit + 5},
      // 16777215 bytes fit; the filter's block of 16777220 bytes does not.
      {kHeaderLimit, {"-d", "8", "-r"}, kHeaderLimit + 5},
      {kHeaderLimit, {"-d", "16", "-h", "4"}, kHeaderLimit + 5},
      {kHeaderLimit + 1, {}, 0},
      {32u << 20, {"-b"}, 0},
  };
  test::TempDir dir;
  for (const LimitCase& c : cases) {
    test::writeFile(dir / "big.bin", Bytes(c.size, 0x5a));
    test::writeText(dir / "big.out", "earlier output\n");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-O", "big.out", "big.bin"});
    std::string line;
    for (const std::string& arg : c.options) line += arg + " ";
    SCOPED_TRACE(line + std::to_string(c.size) + " bytes");
    if (c.refusedSize == 0) {
      const BoundedRun run = runBounded(kTarnComp, args, dir.path());
      EXPECT_EQ(run.result.status, 0) << run.result.err;
      // Binary output is the file itself; text output spends "0xNN," on every
      // byte and a line end on every 16.
      const size_t written = fs::file_size(dir / "big.out");
      if (!c.options.empty() && c.options[0] == "-b") {
        EXPECT_EQ(written, c.size);
      } else {
        EXPECT_GT(written, c.size * 5 + c.size / 8);
        EXPECT_LT(written, c.size * 5 + c.size / 8 + 200);
      }
      continue;
    }
    const Snapshot before = snapshot(dir.path());
    expectRefused(runBounded(kTarnComp, args, dir.path()), before, dir.path(),
                  limitMessage("big.bin", c.refusedSize));
  }
}

TEST(TarnCompFilesHostile, OutputThatCannotBeCreated) {
  test::TempDir dir;
  test::writeFile(dir / "a.bin", test::randomBytes(100, 3));
  fs::create_directory(dir / "out.d");
  const Snapshot before = snapshot(dir.path());
  for (const char* output : {"out.d", "a.bin/x.c", ""}) {
    for (const char* binary : {"-r", "-b"}) {
      SCOPED_TRACE(std::string(output) + " " + binary);
      expectRefused(runBounded(kTarnComp, {binary, "-O", output, "a.bin"}, dir.path()), before,
                    dir.path(), "Can't open: " + std::string(output) + "\n");
    }
  }
}

TEST(TarnCompFilesHostile, PathsPastTheSystemLimits) {
  test::TempDir dir;
  const std::string longName(250, 'n');
  test::writeFile(dir / (longName + ".bin"), test::randomBytes(100, 4));
  const Snapshot before = snapshot(dir.path());
  std::string tooDeep;
  for (int i = 0; i < 25; ++i) tooDeep += std::string(200, static_cast<char>('a' + i)) + "/";
  tooDeep += "x.bin";
  expectRefused(runBounded(kTarnComp, {tooDeep}, dir.path()), before, dir.path(),
                "Can't open: " + tooDeep + " (File name too long)\n");
  expectRefused(
      runBounded(kTarnComp, {"-r", "-l", "1", "-h", "4", "-d", "8", longName + ".bin"}, dir.path()),
      before, dir.path(), "Can't open: " + longName + "_RL_LZ_Huff_Diff.c\n");
  const std::string longOutput = std::string(5000, 'o') + ".c";
  expectRefused(runBounded(kTarnComp, {"-O", longOutput, longName + ".bin"}, dir.path()), before,
                dir.path(), "Can't open: " + longOutput + "\n");
}

TEST(TarnCompFilesHostile, EndlessInputRunsIntoTheMemoryLimit) {
#ifdef TARN_HOSTILE_ASAN
  GTEST_SKIP() << "the address space cannot be capped under the sanitizer";
#else
  if (access(kPrlimit, X_OK) != 0 || !fs::exists("/dev/zero")) GTEST_SKIP() << "no prlimit";
  test::TempDir dir;
  fs::create_symlink("/dev/zero", dir / "zero.bin");
  const Snapshot before = snapshot(dir.path());
  const BoundedRun run = runBounded(kTarnComp, {"zero.bin"}, dir.path());
  expectRefused(run, before, dir.path(), kMemoryMessage);
  EXPECT_LT(run.seconds, 10.0);
  // With a stage nothing past a header word's size can be used: reading
  // stops there, long before memory runs out.
  const BoundedRun staged = runBounded(kTarnComp, {"-r", "-b", "zero.bin"}, dir.path());
  expectRefused(staged, before, dir.path(),
                "Can't encode: zero.bin (16777216 bytes; a header word holds at most 16777215 "
                "bytes)\n");
  EXPECT_LT(staged.seconds, 10.0);
#endif
}

}  // namespace
}  // namespace tarn
