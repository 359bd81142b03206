// The modern C and assembly forms of the array writer: element widths,
// alignment, lines, comments and unlisted elements.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "output/asm_array_writer.h"
#include "output/modern_c_array_writer.h"

namespace tarn {
namespace {

// Drives the C and the assembly writer through the same calls and compares each one's whole output
// with the row's text, so spacing and line ends count too. The row's bytes go in as listed or
// unlisted elements, and each writer fills a sink of its own.
struct WriterCase {
  const char* name;
  unsigned elementBytes;
  std::vector<uint8_t> listed;
  // Zeros here: C zero-fills elements that have no initializer, so the C form leaves them out,
  // while the assembly form must write them.
  std::vector<uint8_t> unlisted;
  std::string c;     // what the C form writes
  std::string asm_;  // what the assembly form writes
};

void PrintTo(const WriterCase& c, std::ostream* os) {
  *os << c.name;
}

std::string render(ArrayWriter& writer, StringSink& sink, const WriterCase& c) {
  writer.beginFile("#include <stdint.h>");
  // Counts listed and unlisted elements together: 4 + 4 bytes at 4 bytes each give arr[2], though
  // the C form prints one value.
  const uint64_t count = (c.listed.size() + c.unlisted.size()) / c.elementBytes;
  writer.beginArray({"arr", c.elementBytes, std::to_string(count), count, false});
  // Two elements a line, so the three of Bytes break after 0x02.
  writer.itemLines(c.listed, 2);
  writer.unlisted(c.unlisted);
  writer.comment("end");
  writer.endArray();
  writer.endFile();
  return sink.text();
}

class ModernWritersTest : public testing::TestWithParam<WriterCase> {};

TEST_P(ModernWritersTest, WritesTheForm) {
  const WriterCase& c = GetParam();
  StringSink cSink, asmSink;
  ModernCArrayWriter cWriter(cSink);
  AsmArrayWriter asmWriter(asmSink);
  EXPECT_EQ(render(cWriter, cSink, c), c.c);
  EXPECT_EQ(render(asmWriter, asmSink, c), c.asm_);
}

// Shared start of the expected assembly, up to the .size line that differs by row; the include
// line given to beginFile does not appear in it.
const std::string kAsmHead =
    "\n    .section .rodata\n    .balign 4\n    .global arr\n    .type arr, %object\n";

// The .size value is in bytes, not elements: two halfwords give 4 where C declares arr[2]. Bytes
// join lowest first, so 0x34, 0x12 become 0x1234.
INSTANTIATE_TEST_SUITE_P(
    Forms, ModernWritersTest,
    testing::Values(
        WriterCase{
            "Bytes",
            1,
            {1, 2, 0xab},
            {},
            "#include <stdint.h>\nconst uint8_t arr[3] __attribute__((aligned(4))) = {\n"
            "    0x01, 0x02,\n    0xab,\n /* end */};\n",
            kAsmHead + "    .size arr, 3\narr:\n    .byte 0x01, 0x02\n    .byte 0xab\n /* end */"},
        WriterCase{"HalfwordsLittleEndian",
                   2,
                   {0x34, 0x12, 0xff, 0x7f},
                   {},
                   "#include <stdint.h>\nconst uint16_t arr[2] __attribute__((aligned(4))) = {\n"
                   "    0x1234, 0x7fff,\n /* end */};\n",
                   kAsmHead + "    .size arr, 4\narr:\n    .2byte 0x1234, 0x7fff\n /* end */"},
        WriterCase{"WordsWithUnlistedZeros",
                   4,
                   {0x78, 0x56, 0x34, 0x12},
                   {0, 0, 0, 0},
                   "#include <stdint.h>\nconst uint32_t arr[2] __attribute__((aligned(4))) = {\n"
                   "    0x12345678,\n /* end */};\n",
                   kAsmHead +
                       "    .size arr, 8\narr:\n    .4byte 0x12345678\n    .4byte 0x00000000\n"
                       " /* end */"}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
