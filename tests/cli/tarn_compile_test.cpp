// Compiles what `tarn pack` and `tarn gfx` write, C and assembly alike, with
// the host's compiler at -Os and links it into a C++ program that checks every
// array: aligned to 4 bytes, the size its header states, the bytes expected.
// The arrays are smaller than 16 bytes, which compilers leave unaligned
// unless told, and each sits in an object of its own, so the linker would
// pack them back to back. Where the cross-compiler for the handheld is
// installed, the objects it builds are checked for 4-byte alignment too.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "support/png_writer.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::runTarn;
using test::TempDir;

struct Packed {
  std::string base;    // output base and symbol
  std::string format;  // c or asm
  Bytes data;          // stored as it is (-z none)
};

std::vector<Packed> packedArrays() {
  return {
      {"one", "c", {0x11}},
      {"two", "asm", {0x21, 0x22}},
      {"three", "c", {0x31, 0x32, 0x33}},
      {"five", "asm", {0x51, 0x52, 0x53, 0x54, 0x55}},
      {"six", "c", {0x61, 0x62, 0x63, 0x64, 0x65, 0x66}},
      {"seven", "asm", {1, 2, 3, 4, 5, 6, 7}},
      // C has no empty arrays: one zero byte stands in, while the size says 0.
      {"empty", "c", {}},
      {"nothing", "asm", {}},
      // Keywords of C and of C++ as names: the array is NAME_, the macros NAME_DATA_...
      {"int", "c", {0x71, 0x72}},
      {"class", "asm", {0x81}},
  };
}

// The array's name: the base, with a '_' after the keywords above.
std::string symbolOf(const Packed& p) {
  return p.base == "int" || p.base == "class" ? p.base + "_" : p.base;
}

std::string byteList(const Bytes& bytes) {
  std::string text;
  for (const uint8_t b : bytes) text += std::to_string(b) + ",";
  return text;
}

// The checking program: C++, so that the headers' extern "C" is needed to link.
std::string checkProgram(const std::vector<Packed>& packed) {
  std::string text = "#include <cstdint>\n#include <cstdio>\n#include <cstring>\n";
  for (const Packed& p : packed) text += "#include \"" + p.base + ".h\"\n";
  text += "#include \"tiny.h\"\n";
  text +=
      "static int check(const char* name, const uint8_t* array, unsigned long size,\n"
      "                 const uint8_t* expected, unsigned long expectedSize) {\n"
      "  int bad = 0;\n"
      "  if ((uintptr_t)array % 4 != 0) { std::printf(\"%s is not aligned to 4\\n\", name); bad = "
      "1; }\n"
      "  if (size != expectedSize) { std::printf(\"%s has %lu bytes\\n\", name, size); bad = 1; }\n"
      "  else if (std::memcmp(array, expected, size) != 0) { std::printf(\"%s differs\\n\", name); "
      "bad = 1; }\n"
      "  return bad;\n"
      "}\n"
      "int main() {\n  int bad = 0;\n";
  for (const Packed& p : packed) {
    std::string upper = p.base;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    const std::string symbol = symbolOf(p);
    if (p.data.empty()) {
      text += "  bad |= " + upper + "_DATA_SIZE != 0 || (uintptr_t)" + symbol + " % 4 != 0;\n";
      continue;
    }
    text += "  { static const uint8_t e[] = {" + byteList(p.data) + "};\n    bad |= check(\"" +
            symbol + "\", " + symbol + ", " + upper + "_DATA_SIZE, e, sizeof e); }\n";
  }
  // A palette of two entries (4 bytes) beside a tile of 32: both aligned.
  text +=
      "  { static const uint8_t e[] = {0x00, 0x00, 0x1f, 0x00};\n"
      "    bad |= check(\"tiny_palette\", tiny_palette, TINY_PALETTE_SIZE, e, sizeof e); }\n"
      "  bad |= (uintptr_t)tiny_tiles % 4 != 0;\n"
      "  bad |= TINY_TILES_SIZE != 32 || TINY_WIDTH != 8 || TINY_BPP != 4;\n"
      "  return bad;\n}\n";
  return text;
}

class TarnCompileTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const Packed& p : packedArrays()) {
      test::writeFile(dir_ / (p.base + ".dat"), p.data);
      const test::RunResult run =
          runTarn({"pack", "-z", "none", "-f", p.format, p.base + ".dat"}, dir_.path());
      ASSERT_EQ(run.status, 0) << run.err;
      sources_.push_back(p.base + (p.format == "c" ? ".c" : ".s"));
    }
    std::vector<uint8_t> indices(64, 1);
    test::writeFile(dir_ / "tiny.png",
                    test::makePalettePng(8, 8, 8, {{0, 0, 0}, {255, 0, 0}}, indices));
    const test::RunResult run = runTarn({"gfx", "--palette-size", "2", "tiny.png"}, dir_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    sources_.push_back("tiny.c");
  }

  /// Compiles every generated source to an object with `compiler`; returns the objects.
  std::vector<std::string> compileAll(const std::string& compiler) {
    std::vector<std::string> objects;
    for (const std::string& source : sources_) {
      const std::string object = source + ".o";
      const test::RunResult run = test::runTool(
          compiler, {"-Os", "-Wall", "-Wextra", "-c", source, "-o", object}, dir_.path());
      EXPECT_EQ(run.status, 0) << compiler << " " << source << ": " << run.err;
      objects.push_back(object);
    }
    return objects;
  }

  TempDir dir_;
  std::vector<std::string> sources_;
};

TEST_F(TarnCompileTest, ArraysAreAlignedAtMinusOsOnTheHost) {
  const fs::path cc = test::findProgram("cc");
  const fs::path cxx = test::findProgram("c++");
  if (cc.empty() || cxx.empty()) GTEST_SKIP() << "no host C and C++ compiler";
  std::vector<std::string> args = compileAll(cc.string());
  test::writeText(dir_ / "check.cpp", checkProgram(packedArrays()));
  args.insert(args.begin(), {"-Os", "-Wall", "-Wextra", "-o", "check", "check.cpp"});
  const test::RunResult link = test::runTool(cxx.string(), args, dir_.path());
  ASSERT_EQ(link.status, 0) << link.err;
  const test::RunResult check = test::runTool((dir_ / "check").string(), {}, dir_.path());
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "");
}

TEST_F(TarnCompileTest, ArraysAreAlignedForTheHandheld) {
  const fs::path gcc = test::findProgram("arm-none-eabi-gcc");
  const fs::path objdump = test::findProgram("arm-none-eabi-objdump");
  const fs::path nm = test::findProgram("arm-none-eabi-nm");
  if (gcc.empty() || objdump.empty() || nm.empty()) {
    GTEST_SKIP() << "no arm-none-eabi-gcc, objdump and nm";
  }
  for (const std::string& object : compileAll(gcc.string())) {
    // Section headers: "  N .rodata  size vma lma offset 2**k".
    const test::RunResult headers = test::runTool(objdump.string(), {"-h", object}, dir_.path());
    ASSERT_EQ(headers.status, 0) << headers.err;
    const size_t rodata = headers.out.find(".rodata");
    ASSERT_NE(rodata, std::string::npos) << object << ":\n" << headers.out;
    const size_t power = headers.out.find("2**", rodata);
    ASSERT_NE(power, std::string::npos) << headers.out;
    EXPECT_GE(std::stoi(headers.out.substr(power + 3)), 2) << object << ":\n" << headers.out;
    // Each symbol's offset in the section, "00000020 R tiny_palette".
    const test::RunResult symbols =
        test::runTool(nm.string(), {"--defined-only", object}, dir_.path());
    ASSERT_EQ(symbols.status, 0) << symbols.err;
    std::istringstream lines(symbols.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" R ") == std::string::npos) continue;
      EXPECT_EQ(std::stoul(line.substr(0, line.find(' ')), nullptr, 16) % 4, 0u)
          << object << ": " << line;
    }
  }
}

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
