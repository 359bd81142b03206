// `tarn unpack` on inputs that would cost it without bounds: files far
// larger than the header lets them be, devices, FIFOs, a tiny input that
// decodes to a huge preview, and chains longer than any the tool writes.
// Each is refused with one message within a second and 64 MiB, measured on
// the child process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "encode/run_length.h"
#include "support/png_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

struct Measured {
  int status = -1;
  std::string err;
  double seconds = 0;
  long peakKib = 0;  ///< the child's largest resident set
};

// Runs tarn in `dir` with the outputs in files and waits for it with
// wait4, which gives the child's own resource use.
Measured runMeasured(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path out = dir / ".stdout", err = dir / ".stderr";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    std::vector<char*> argv = {const_cast<char*>(TARN_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(TARN_PATH, argv.data());
    _exit(127);
  }
  Measured result;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peakKib = usage.ru_maxrss;
  result.err = test::readText(err);
  fs::remove(out);
  fs::remove(err);
  return result;
}

Bytes runLength(const Bytes& in) {
  Bytes out(runLengthBound(in.size()));
  out.resize(encodeRunLength(in, out));
  return out;
}

void setMacro(const fs::path& header, const std::string& name, const std::string& value) {
  std::string text = test::readText(header);
  const size_t at = text.find("#define " + name + " ");
  ASSERT_NE(at, std::string::npos) << name;
  const size_t start = at + name.size() + 9;
  text.replace(start, text.find('\n', start) - start, value);
  test::writeText(header, text);
}

// p.h and p.bin (or p.c) of 428 bytes, stored plain.
void pack(const TempDir& dir, const char* form) {
  test::writeFile(dir / "d.dat", test::randomBytes(428, 5));
  const test::RunResult made =
      test::runTarn({"pack", "-z", "none", "-f", form, "-o", "p", "d.dat"}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
}

using MakeFile = std::function<void(const fs::path&)>;

// A pack in `form` whose file `name` is then replaced by what `make` makes.
std::function<void(const TempDir&)> packed(const char* form, const char* name, MakeFile make) {
  return [=](const TempDir& dir) {
    pack(dir, form);
    fs::remove(dir / name);
    make(dir / name);
  };
}

const auto kDevZero = [](const fs::path& path) { fs::create_symlink("/dev/zero", path); };
const auto kFifo = [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); };
const auto sparse = [](uint64_t size) {
  return [size](const fs::path& path) {
    test::writeText(path, "");
    fs::resize_file(path, size);
  };
};

// A map of `across` x `down` entries of tile 0 in `layout` behind the chain
// rle,rle: a few hundred KB stored for a preview of 8 x 8 pixels an entry.
void bigMap(const TempDir& dir, const char* layout, uint32_t across, uint32_t down) {
  test::writeFile(dir / "s.png",
                  test::makeRgbaPng(128, 128, std::vector<uint32_t>(128 * 128, 0xFF0000FFu)));
  const test::RunResult made = test::runTarn({"gfx", "-m", "map", "--map-layout", layout, "-b", "8",
                                              "-z", "rle,rle", "-f", "bin", "-o", "m", "s.png"},
                                             dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  const size_t entryBytes = std::string(layout) == "affine" ? 1 : 2;
  const Bytes entries(size_t{across} * down * entryBytes, 0);
  const Bytes inner = runLength(entries);
  const Bytes stored = runLength(inner);
  test::writeFile(dir / "m.map.bin", stored);
  const fs::path header = dir / "m.h";
  setMacro(header, "M_MAP_WIDTH", std::to_string(across));
  setMacro(header, "M_MAP_HEIGHT", std::to_string(down));
  setMacro(header, "M_MAP_SIZE", std::to_string(stored.size()));
  setMacro(header, "M_MAP_DECODED_SIZE", std::to_string(entries.size()));
  setMacro(header, "M_MAP_BUFFER_SIZE", std::to_string((entries.size() + 3) / 4 * 4));
  setMacro(header, "M_MAP_SCRATCH_SIZE", std::to_string((inner.size() + 3) / 4 * 4));
}

const auto kHugeFlatMap = [](const TempDir& d) { bigMap(d, "flat", 2048, 2048); };

// flat.h and flat.c of a flat map of width x height pixels in tiles of
// two colours.
void flatMap(const TempDir& dir, uint32_t width, uint32_t height) {
  std::vector<uint32_t> rgba;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      rgba.push_back((x / 8 + y / 8) % 2 ? 0xFF0000FFu : 0x0000FFFFu);
  }
  test::writeFile(dir / "flat.png", test::makeRgbaPng(width, height, rgba));
  const test::RunResult made = test::runTarn(
      {"gfx", "-m", "map", "--map-layout", "flat", "-o", "flat", "flat.png"}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
}

struct LimitCase {
  const char* name;
  std::function<void(const TempDir&)> make;
  std::vector<std::string> args;
  std::string message;  ///< the end of the one line on standard error
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<LimitCase> kLimits = {
    {"SparseBinaryOf8GiB",
     packed("bin", "p.bin", sparse(uint64_t{8} << 30)),
     {"unpack", "-v", "p.h"},
     "tarn unpack: cannot read ./p.bin: 8589934592 bytes, more than the 432 that the section of "
     "428 bytes may hold\n"},
    {"SparseSourceOf1GiB",
     packed("c", "p.c", sparse(uint64_t{1} << 30)),
     {"unpack", "-v", "p.h"},
     "tarn unpack: cannot read p.c: 1073741824 bytes, more than the 68960 that a source of these "
     "sections may hold\n"},
    {"SparseHeaderOf2MiB",
     packed("c", "p.h", sparse(uint64_t{2} << 20)),
     {"unpack", "-v", "p.h"},
     "tarn unpack: cannot read p.h: 2097152 bytes, more than the 1048576 that a header may hold\n"},
    {"DevZeroAsHeader",
     packed("c", "p.h", kDevZero),
     {"unpack", "-v", "p.h"},
     "tarn unpack: cannot read p.h: a device, not a regular file\n"},
    {"DevZeroAsSource",
     packed("c", "p.c", kDevZero),
     {"unpack", "-v", "p.h"},
     "tarn unpack: cannot read p.c: a device, not a regular file\n"},
    {"DevZeroAsBinary",
     packed("bin", "p.bin", kDevZero),
     {"unpack", "-v", "p.h"},
     "tarn unpack: cannot read ./p.bin: a device, not a regular file\n"},
    // A FIFO without a writer would block whoever opens it: never opened.
    {"FifoAsHeader",
     packed("c", "p.h", kFifo),
     {"unpack", "-v", "p.h"},
     "tarn unpack: cannot read p.h: a FIFO, not a regular file\n"},
    {"FifoAsSource",
     packed("asm", "p.s", kFifo),
     {"unpack", "-v", "p.h"},
     "tarn unpack: cannot read p.s: a FIFO, not a regular file\n"},
    {"FifoAsBinary",
     packed("bin", "p.bin", kFifo),
     {"unpack", "p.h", "-o", "back.dat"},
     "tarn unpack: cannot read ./p.bin: a FIFO, not a regular file\n"},
    {"HugePreview",
     kHugeFlatMap,
     {"unpack", "m.h"},
     "tarn unpack: m.h: a preview of 16384x16384 pixels passes the limit of 16777216 pixels a run "
     "(--preview-limit N allows more)\n"},
    {"HugePreviewUnderVerify",
     kHugeFlatMap,
     {"unpack", "-v", "m.h"},
     "tarn unpack: m.h: a preview of 16384x16384 pixels passes the limit of 16777216 pixels a run "
     "(--preview-limit N allows more)\n"},
    // 260 KB that would draw 32768 x 32760 pixels: no affine map is that large.
    {"AffineMapOf4096By4095",
     [](const TempDir& d) { bigMap(d, "affine", 4096, 4095); },
     {"unpack", "--preview-limit", "4294967296", "m.h"},
     "tarn unpack: m.h: the map MAP: an affine map needs a square of 128, 256, 512 or 1024 pixels; "
     "this one is 32768x32760\n"},
    // Geometry a layout does not have, which a screenblock index would
    // read past, and the one number whose negation overflows.
    {"FlatMapReadAsScreenblock",
     [](const TempDir& d) { flatMap(d, 128, 64); },
     {"unpack", "--map-layout", "screenblock", "flat.h"},
     "tarn unpack: flat.h: the map MAP: a screenblock map needs sides of 256 or 512 pixels; this "
     "one is 128x64 (the flat layout takes any size)\n"},
    {"HeaderEditedToScreenblock",
     [](const TempDir& d) {
       flatMap(d, 128, 512);
       setMacro(d / "flat.h", "FLAT_MAP_LAYOUT", "\"screenblock\"");
     },
     {"unpack", "flat.h"},
     "tarn unpack: flat.h: the map MAP: a screenblock map needs sides of 256 or 512 pixels; this "
     "one is 128x512 (the flat layout takes any size)\n"},
    {"SizeOfInt64Min",
     [](const TempDir& d) {
       flatMap(d, 128, 64);
       setMacro(d / "flat.h", "FLAT_TILES_SIZE", "--9223372036854775808");
     },
     {"unpack", "-v", "flat.h"},
     "FLAT_TILES_SIZE is no size: --9223372036854775808\n"},
    // Chains longer than any that reads back are not written.
    {"ChainOf17Stages",
     [](const TempDir& d) { test::writeFile(d / "d.dat", test::randomBytes(64, 1)); },
     {"pack", "-z", "rle,rle,rle,rle,rle,rle,rle,rle,rle,rle,rle,rle,rle,rle,rle,rle,rle", "-o",
      "p", "d.dat"},
     ""},
    {"OptionsFileOf150000Stages",
     [](const TempDir& d) {
       test::writeFile(d / "s.png",
                       test::makeRgbaPng(8, 8, std::vector<uint32_t>(64, 0xFF0000FFu)));
       std::string chain = "compress = diff8";
       for (int i = 1; i < 150000; ++i) chain += ",diff8";
       test::writeText(d / "s.png.tarn", chain + "\n");
     },
     {"gfx", "-o", "s", "s.png"},
     "a chain holds at most 16 stages\n"},
};

// The bounds of a refusal. The sanitizers' shadow memory and slower code
// are no cost of the tool's: under them the bounds are wider.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSeconds = 4.0;
constexpr long kPeakKib = 512 * 1024;
#else
constexpr double kSeconds = 1.0;
constexpr long kPeakKib = 64 * 1024;
#endif

class unpackLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(unpackLimits, RefusedAtOnceWithOneMessage) {
  const LimitCase& c = GetParam();
  TempDir dir;
  c.make(dir);
  if (testing::Test::HasFatalFailure()) return;
  const std::vector<std::string> before = dir.entries();
  const Measured run = runMeasured(dir.path(), c.args);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(run.err.ends_with(c.message)) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_LT(run.seconds, kSeconds);
  EXPECT_LT(run.peakKib, kPeakKib);
  EXPECT_EQ(dir.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, unpackLimits, testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// The preview limit counts the pixels of every preview of a run; a limit
// of exactly the picture's pixels lets it through.
TEST(unpackLimits, PreviewLimitIsInclusive) {
  TempDir dir;
  test::writeFile(dir / "s.png",
                  test::makeRgbaPng(16, 16, std::vector<uint32_t>(256, 0xFF0000FFu)));
  ASSERT_EQ(
      test::runTarn({"gfx", "-m", "map", "--map-layout", "flat", "-o", "m", "s.png"}, dir.path())
          .status,
      0);
  const struct {
    const char* limit;
    int status;
  } cases[] = {{"255", 1}, {"256", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const test::RunResult run =
        test::runTarn({"unpack", "-v", "--preview-limit", c.limit, "m.h"}, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_NE(run.err.find("a preview of 16x16 pixels passes the limit of 255"),
                std::string::npos)
          << run.err;
    }
  }
}

// The numbers of the options, each refused past its range before anything
// is read.
TEST(unpackLimits, OptionNumbersOutOfRange) {
  TempDir dir;
  const struct {
    std::vector<std::string> option;
    const char* message;
  } cases[] = {
      {{"--preview-limit", "0"}, "--preview-limit: a number from 1 to 4294967296, not 0\n"},
      {{"--preview-limit", "4294967297"},
       "--preview-limit: a number from 1 to 4294967296, not 4294967297\n"},
      {{"--preview-limit", "1e9"}, "--preview-limit: a number from 1 to 4294967296, not 1e9\n"},
      {{"--tile-base", "1024"}, "--tile-base: a number from 0 to 1023, not 1024\n"},
      {{"--tile-base", "-1"}, "--tile-base: a number from 0 to 1023, not -1\n"},
      {{"--bank-base", "16"}, "--bank-base: a number from 0 to 15, not 16\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option[0] + " " + c.option[1]);
    std::vector<std::string> args = {"unpack", "m.h"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const test::RunResult run = test::runTarn(args, dir.path());
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
  }
}

}  // namespace
}  // namespace tarn
