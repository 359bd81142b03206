// Compiles what the real tools write against include/TarnTypes.h and
// include/LumoTypes.h with the system's C and C++ compilers, warnings as
// errors, and runs the result: the compiled array must hold the bytes of the
// tool's binary output. Also checks the alignment wrapper that
// tarn_add_assets compiles every generated file through.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::RunResult;
using test::TempDir;

const fs::path kIncludeDir = fs::path(TARN_SOURCE_DIR) / "include";

struct Compiler {
  const char* name;  // program on PATH
  std::vector<std::string> flags;
};

const Compiler kC99{"cc", {"-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-x", "c"}};
const Compiler kCxx17{"c++",
                      {"-std=c++17", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-x", "c++"}};

// Compiles and links `sources` (the last flags go after them) into `program`.
RunResult build(const TempDir& dir, const Compiler& compiler,
                const std::vector<std::string>& sources, const std::vector<std::string>& more,
                const std::string& program) {
  const fs::path cc = test::findProgram(compiler.name);
  if (cc.empty()) return {127, "", std::string("no ") + compiler.name + " on PATH"};
  std::vector<std::string> args = compiler.flags;
  args.insert(args.end(), more.begin(), more.end());
  args.push_back("-I" + kIncludeDir.string());
  args.insert(args.end(), sources.begin(), sources.end());
  args.insert(args.end(), {"-o", program});
  return test::runTool(cc, args, dir.path());
}

// A program that writes the array of `generated` to standard output: it
// includes the generated file, so sizeof gives the declared size.
std::string dumpProgram(const std::string& generated, const std::string& symbol) {
  return "#include <stdio.h>\n#include \"" + generated + "\"\nint main(void) {\n  fwrite(" +
         symbol + ", 1, sizeof " + symbol + ", stdout);\n  return 0;\n}\n";
}

struct GeneratedCase {
  const char* name;
  bool image;                        // Bmp2Tarn instead of TarnComp
  std::vector<std::string> options;  // besides -s and the output
  std::string symbol;                // the data array, written with -s
};

void PrintTo(const GeneratedCase& c, std::ostream* os) {
  *os << c.name;
}

const GeneratedCase kGenerated[] = {
    {"Plain", false, {}, "data"},
    {"RawHeader", false, {"-h"}, "data"},
    {"RunLength", false, {"-r"}, "data_RL"},
    {"LzHuffman", false, {"-l", "1", "-h", "8"}, "data_LZ_Huff"},
    {"DiffHuffman4", false, {"-d", "16", "-h", "4"}, "data_Diff_Huff"},
    {"Characters", true, {}, "img_Char"},
    {"CharactersWords", true, {"-o3", "0"}, "img_Char"},
    {"CharactersLz", true, {"-l", "2"}, "img_Char_LZ"},
    {"IndexBitmapHead", true, {"-bm", "-h"}, "img_IndexBitmap_Head"},
};

// A 4 bpp BMP of 16x8 pixels with a 16-colour table.
Bytes smallBmp() {
  Bytes file(54 + 64 + 64, 0);
  const auto put = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()));
  put(10, 54 + 64);
  put(14, 40);
  put(18, 16);
  put(22, 8);
  file[26] = 1;
  file[28] = 4;
  const Bytes noise = test::randomBytes(128, 4);
  for (size_t i = 0; i < 64; ++i) file[54 + i] = noise[i];
  for (size_t i = 0; i < 64; ++i)
    file[118 + i] = static_cast<uint8_t>(i % 3 ? 0x12 : noise[64 + i]);
  return file;
}

class installGeneratedCode : public testing::TestWithParam<GeneratedCase> {};

TEST_P(installGeneratedCode, CompilesToTheBinaryOutput) {
  const GeneratedCase& c = GetParam();
#ifndef BMP2TARN_PATH
  if (c.image) GTEST_SKIP() << "Bmp2Tarn is not built";
  const std::string bmp2tarn;
#else
  const std::string bmp2tarn = BMP2TARN_PATH;
#endif
  TempDir dir;
  // -O names the array after this base: data_RL, img_Char_LZ, ...
  const std::string base = c.image ? "img" : "data";
  const std::string input = base + (c.image ? ".bmp" : ".bin");
  if (c.image) {
    test::writeFile(dir / input, smallBmp());
  } else {
    // Repeats and runs with some noise: every stage has work, and the
    // 8-bit Huffman table fits.
    Bytes data;
    const Bytes noise = test::randomBytes(100, 2);
    for (int i = 0; i < 700; ++i) data.push_back(i % 9 == 0 ? noise[i % 100] % 16 : i / 30 % 5);
    test::writeFile(dir / input, data);
  }
  const std::string tool = c.image ? bmp2tarn : std::string(TARNCOMP_PATH);
  std::vector<std::string> text = {"-s"};
  text.insert(text.end(), c.options.begin(), c.options.end());
  text.insert(text.end(), {"-O", base + ".c", input});
  const RunResult made = test::runTool(tool, text, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;

  // The bytes the array must hold: the binary output of the same run, for
  // images without the palette, which has an array of its own.
  std::vector<std::string> binary = c.options;
  if (c.image) {
    binary.insert(binary.end(), {"-bi", "-np"});
  } else {
    binary.push_back("-b");
  }
  binary.insert(binary.end(), {"-O", base + ".out", input});
  ASSERT_EQ(test::runTool(tool, binary, dir.path()).status, 0);
  const Bytes expected = test::readFile(dir / (base + ".out"));

  test::writeText(dir / "dump.c", dumpProgram(base + ".c", c.symbol));
  for (const Compiler& compiler : {kC99, kCxx17}) {
    SCOPED_TRACE(compiler.name);
    const RunResult built = build(dir, compiler, {"dump.c"}, {}, "dump");
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const RunResult run = test::runTool((dir / "dump").string(), {}, dir.path());
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(Bytes(run.out.begin(), run.out.end()) == expected)
        << run.out.size() << " bytes instead of " << expected.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, installGeneratedCode, testing::ValuesIn(kGenerated),
                         [](const auto& info) { return std::string(info.param.name); });

// One translation unit may include both headers, and a project with types of
// its own can keep them.
TEST(installHeaders, BothHeadersAndOwnTypes) {
  TempDir dir;
  test::writeText(
      dir / "both.c",
      "#include <TarnTypes.h>\n#include <LumoTypes.h>\n#include <TarnTypes.h>\n"
      "typedef char sizes[sizeof(u8) == 1 && sizeof(u16) == 2 && sizeof(u32) == 4 ? 1 : -1];\n"
      "int main(void) { u32 x = 0xFFFFFFFFu; u16 y = 0xFFFF; u8 z = 0xFF;\n"
      "  return (x + 1u == 0u && (u16)(y + 1) == 0 && (u8)(z + 1) == 0) ? 0 : 1; }\n");
  test::writeText(
      dir / "own.c",
      "typedef unsigned char u8;\ntypedef unsigned short u16;\ntypedef unsigned int u32;\n"
      "#define TARN_TYPES_DEFINED\n#include <LumoTypes.h>\n#include <TarnTypes.h>\n"
      "const u8 a[1] = {1};\nint main(void) { return a[0] - 1; }\n");
  for (const Compiler& compiler : {kC99, kCxx17}) {
    for (const char* source : {"both.c", "own.c"}) {
      SCOPED_TRACE(std::string(compiler.name) + " " + source);
      const RunResult built = build(dir, compiler, {source}, {"-Wpedantic"}, "prog");
      ASSERT_EQ(built.status, 0) << built.err;
      EXPECT_EQ(test::runTool((dir / "prog").string(), {}, dir.path()).status, 0);
    }
  }
}

// The wrapper of tarn_add_assets, filled in as the function does.
std::string wrapperFor(const std::string& generated, const std::string& header) {
  std::string text =
      test::readText(fs::path(TARN_SOURCE_DIR) / "cmake" / "tarn_aligned_asset.c.in");
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"@TARN_ASSET_SOURCE@", generated},
        {"@TARN_ASSET_HEADER@", header}}) {
    for (size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

// Small arrays of odd sizes, compiled for size, are packed at any byte; the
// wrapper puts every one on a word boundary, in C99 (where it uses the
// compiler's attribute) and in C11.
TEST(installAlignment, WrapperAlignsArraysCompiledForSize) {
  TempDir dir;
  const std::vector<size_t> sizes = {5, 7, 1, 3, 6, 9};
  std::string names, declared;
  std::vector<std::string> plain, wrapped;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string name = "a" + std::to_string(i);
    test::writeFile(dir / (name + ".bin"), test::randomBytes(sizes[i], static_cast<uint32_t>(i)));
    ASSERT_EQ(test::runTool(TARNCOMP_PATH, {"-s", name + ".bin"}, dir.path()).status, 0);
    test::writeText(dir / (name + "_aligned.c"), wrapperFor(name + ".c", "TarnTypes.h"));
    plain.push_back(name + ".c");
    wrapped.push_back(name + "_aligned.c");
    declared += (declared.empty() ? "" : ", ") + name + "[]";
    names += (names.empty() ? "" : ", ") + name;
  }
  std::string main =
      "#include <stdint.h>\n#include <stdio.h>\nextern const unsigned char " + declared +
      ";\nint main(void) {\n  const unsigned char* arrays[] = {" + names +
      "};\n  int off = 0;\n  for (unsigned i = 0; i < sizeof arrays / sizeof *arrays; ++i)"
      " off += (uintptr_t)arrays[i] % 4 != 0;\n  printf(\"%d\", off);\n  return 0;\n}\n";
  test::writeText(dir / "main.c", main);

  const auto misaligned = [&](const std::vector<std::string>& objects,
                              const std::string& standard) {
    std::vector<std::string> sources = objects;
    sources.push_back("main.c");
    const Compiler compiler{"cc", {"-std=" + standard, "-Os", "-Wall", "-Wextra", "-Werror"}};
    const RunResult built = build(dir, compiler, sources, {}, "prog");
    EXPECT_EQ(built.status, 0) << built.err;
    if (built.status != 0) return -1;
    return std::atoi(test::runTool((dir / "prog").string(), {}, dir.path()).out.c_str());
  };
  // Without the wrapper some arrays are off a word boundary on this compiler;
  // otherwise the checks below could not fail here.
  const int control = misaligned(plain, "c99");
  ASSERT_GE(control, 0);
  if (control == 0) GTEST_SKIP() << "this compiler aligns small arrays at -Os anyway";
  EXPECT_EQ(misaligned(wrapped, "c99"), 0);
  EXPECT_EQ(misaligned(wrapped, "c11"), 0);
}

}  // namespace
}  // namespace tarn
