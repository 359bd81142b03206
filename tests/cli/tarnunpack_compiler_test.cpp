// TarnUnpack's C reader against the host's C compiler: generated arrays with
// every spelling the reader takes (hexadecimal, octal and decimal items,
// dimensions as expressions, comments, spliced lines, directives and
// conditional groups, qualifiers, CR LF) are compiled and their bytes dumped
// by a small program; TarnUnpack must read the same bytes from the same text
// and verify it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::TempDir;

class SampleWriter {
 public:
  explicit SampleWriter(uint32_t seed) : random_(seed) {}

  // A C file that declares one array named `name`.
  std::string sample(const std::string& name) {
    newline_ = pick(3) == 0 ? "\r\n" : "\n";
    static const char* const kTypes[] = {"u8", "u16", "u32"};
    static const uint64_t kMax[] = {0xFF, 0xFFFF, 0xFFFFFFFF};
    const uint32_t type = pick(3);
    const uint32_t count = 1 + pick(12);
    std::string text = "#include <TarnTypes.h>" + newline_ + newline_;
    if (pick(2) == 0) text += "#define " + name + "_NOTE \\" + newline_ + "  0x11, 0x22" + newline_;
    static const char* const kQualifiers[] = {"const ", "static const ", "const volatile ",
                                              "static volatile const "};
    text += kQualifiers[pick(4)];
    text += std::string(kTypes[type]) + " " + name + "[" + dimension(count) + "] = {";
    for (uint32_t i = 0; i < count; ++i) {
      text += gap();
      text += item(random_() & kMax[type]);
      text += ",";
    }
    text += gap() + "};" + newline_;
    return text;
  }

 private:
  uint32_t pick(uint32_t n) { return static_cast<uint32_t>(random_() % n); }

  std::string format(const char* form, uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, form, static_cast<unsigned long long>(value));
    return text;
  }

  // Hexadecimal (either case), octal or decimal, now and then with a line
  // spliced into its middle.
  std::string item(uint64_t value) {
    std::string text;
    switch (pick(4)) {
      case 0:
        text = format("0x%llx", value);
        break;
      case 1:
        text = format("0X%llX", value);
        break;
      case 2:
        text = format("0%llo", value);
        break;
      default:
        text = format("%llu", value);
        break;
    }
    if (text.size() > 2 && pick(6) == 0) text.insert(text.size() - 1, "\\" + newline_);
    return text;
  }

  std::string dimension(uint32_t count) {
    switch (pick(8)) {
      case 0:
        return format("0x%llx", count);
      case 5:
        // Unsigned int arithmetic wraps: 2^32 - 1 + (count + 1) is count.
        return "0xFFFFFFFF + (" + std::to_string(count) + " + 1)";
      case 6:
        return "-(-" + std::to_string(count * 6) + ") / 6 % 1000";
      case 7:
        // A negative int meets an unsigned int: it becomes 2^32 - 4096 + count,
        // which divided by 2^31 is 1.
        return "(" + std::to_string(count) + " - 4096) / 0x80000000 + " + std::to_string(count) +
               " - 1";
      case 1:
        return format("0%llo", count);
      case 2:
        return "(" + std::to_string(count + 3) + " - 3)";
      case 3:
        return std::to_string(count * 4) + "/4*1";
      default:
        return std::to_string(count);
    }
  }

  // What may stand between two tokens: blanks, comments (a line comment
  // that a backslash continues swallows the item on its next line), and
  // directives on lines of their own, with groups a condition leaves out.
  std::string gap() {
    switch (pick(9)) {
      case 0:
        return " ";
      case 1:
        return newline_ + "  ";
      case 2:
        return " /* note, 0x55, */ ";
      case 3:
        return " // note 0x66," + newline_;
      case 4:
        return " // note \\" + newline_ + " 0x77," + newline_;
      case 5:
        return newline_ + "#if 0" + newline_ + " 0x88," + newline_ + "#endif" + newline_;
      case 6:
        return newline_ + "#if 2 * 3 - 6" + newline_ + " 9," + newline_ + "#elif 1" + newline_ +
               "#else" + newline_ + " 10," + newline_ + "#endif" + newline_;
      case 7:
        return newline_ + "  #pragma note" + newline_;
      default:
        return "\t";
    }
  }

  std::mt19937 random_;
  std::string newline_ = "\n";
};

TEST(tarnunpackCompiler, ReadsWhatTheCompilerReads) {
  const fs::path compiler = test::findProgram("cc");
  if (compiler.empty()) GTEST_SKIP() << "no C compiler on PATH";
  TempDir dir;
  test::writeText(dir / "TarnTypes.h",
                  "#ifndef TARN_TYPES\n#define TARN_TYPES\ntypedef unsigned char u8;\n"
                  "typedef unsigned short u16;\ntypedef unsigned int u32;\n#endif\n");
  constexpr int kSamples = 60;
  SampleWriter writer(20261225);
  std::string harness = "#include <stdio.h>\n";
  std::string dumps;
  for (int k = 0; k < kSamples; ++k) {
    const std::string name = "a" + std::to_string(k);
    test::writeText(dir / (name + ".c"), writer.sample(name));
    harness += "#include \"" + name + ".c\"\n";
    dumps += "  DUMP(" + name + ", \"" + name + ".cc\");\n";
  }
  // Every item stored little-endian, as TarnUnpack writes it.
  harness +=
      "#define DUMP(array, path) do { FILE* f = fopen(path, \"wb\"); \\\n"
      "  for (size_t i = 0; i < sizeof array / sizeof array[0]; ++i) \\\n"
      "    for (size_t b = 0; b < sizeof array[0]; ++b) \\\n"
      "      fputc((int)((array[i] >> (8 * b)) & 255), f); \\\n"
      "  fclose(f); } while (0)\n"
      "int main(void) {\n" +
      dumps + "  return 0;\n}\n";
  test::writeText(dir / "harness.c", harness);
  const RunResult built = test::runTool(
      compiler.string(),
      {"-std=c11", "-I", dir.path().string(), "-o", (dir / "harness").string(), "harness.c"},
      dir.path());
  ASSERT_EQ(built.status, 0) << built.err;
  const RunResult dumped = test::runTool((dir / "harness").string(), {}, dir.path());
  ASSERT_EQ(dumped.status, 0) << dumped.err;

  for (int k = 0; k < kSamples; ++k) {
    const std::string name = "a" + std::to_string(k);
    SCOPED_TRACE(test::readText(dir / (name + ".c")));
    const RunResult verified = test::runTool(TARNUNPACK_PATH, {"-v", name + ".c"}, dir.path());
    EXPECT_EQ(verified.status, 0) << verified.err;
    const RunResult read =
        test::runTool(TARNUNPACK_PATH, {"-O", name + ".tu", name + ".c"}, dir.path());
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(test::toHex(test::readFile(dir / (name + ".tu"))),
              test::toHex(test::readFile(dir / (name + ".cc"))));
  }
}

}  // namespace
}  // namespace tarn
