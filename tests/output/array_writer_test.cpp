// The array writer's two forms, and the block arrays written through them.

#include "output/array_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "output/block_arrays.h"
#include "support/test_support.h"
#include "support/text_capture.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;

// One row drives both forms: the test calls write twice, once for text and once for binary, so a
// callback must give the same result on each run and keep no state between them.
struct WriterCase {
  const char* name;
  std::function<void(ArrayWriter&)> write;
  std::string text;    // the C text, line ends as "\n"
  std::string binary;  // the binary form, as hex
};

// The dimension reaches the C text as written and need not match the items: the row with "16/2"
// declares eight words but lists two. twoBlanks puts a second blank before the opening brace.
ArrayDeclaration declaration(const char* name, unsigned elementBytes, const char* dimension,
                             bool twoBlanks = false) {
  ArrayDeclaration d;
  d.name = name;
  d.elementBytes = elementBytes;
  d.dimension = dimension;
  d.twoBlanks = twoBlanks;
  return d;
}

// An odd length, so that both halfwords and words end in an incomplete element.
const Bytes kFive = hexBytes("01 02 03 04 05");

const WriterCase kCases[] = {
    {"BytesWithComment",
     [](ArrayWriter& out) {
       out.beginArray(declaration("a", 1, "0x5"));
       out.items(kFive);
       out.comment("0  0");
       out.endLine();
       out.endArray();
     },
     "const u8 a[0x5] = {\n0x01,0x02,0x03,0x04,0x05, // 0  0\n};\n", "01 02 03 04 05"},
    {"HalfwordsCompleteTheLastOne",
     [](ArrayWriter& out) {
       out.beginArray(declaration("h", 2, "3*1 + 0", true));
       // Bytes join low byte first, so 01 02 becomes 0x0201. The lone 05 is filled up with zero to
       // 0x0005 in the text, while the binary form stays at five bytes.
       out.items(kFive);
       out.endLine();
       out.endArray();
     },
     "const u16 h[3*1 + 0] =  {\n0x0201,0x0403,0x0005,\n};\n", "01 02 03 04 05"},
    {"WordsCompleteTheLastOne",
     [](ArrayWriter& out) {
       out.beginArray(declaration("w", 4, "16/2"));
       out.items(kFive);
       out.endLine();
       out.endArray();
     },
     "const u32 w[16/2] = {\n0x04030201,0x00000005,\n};\n", "01 02 03 04 05"},
    {"UnlistedOnlyInBinary",
     [](ArrayWriter& out) {
       out.beginArray(declaration("p", 2, "2"));
       // The text keeps empty braces, yet the binary form still gets all four bytes, which is two
       // elements of two bytes.
       out.unlisted(hexBytes("00 00 00 00"));
       out.endArray();
       out.blankLine();
     },
     "const u16 p[2] = {\n};\n\n", "00 00 00 00"},
    {"ItemLinesOfSixteen",
     [](ArrayWriter& out) {
       out.beginArray(declaration("l", 1, "0x12"));
       Bytes bytes(18);
       for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
       // 18 bytes split into a full line of 16 and a short one of 2. itemLines ends its last line
       // itself, so no endLine follows, unlike after items.
       out.itemLines(bytes, 16);
       out.endArray();
     },
     "const u8 l[0x12] = {\n"
     "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0a,0x0b,0x0c,0x0d,0x0e,0x0f,\n"
     "0x10,0x11,\n};\n",
     "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11"},
    {"PrologueOnlyInText", [](ArrayWriter& out) { out.beginFile("#include <T.h>"); },
     "#include <T.h>\n\n\n", ""},
    {"RawArrayWithHeader",
     [](ArrayWriter& out) { writeRawArray(out, "r", hexBytes("00 05 00 00 aa"), true); },
     "const u8 r[0x5] =  {\n0x00,0x05,0x00,0x00,\n\n0xaa,\n};\n", "00 05 00 00 aa"},
    {"RawArrayWithoutHeader",
     [](ArrayWriter& out) { writeRawArray(out, "r", hexBytes("00 05"), false); },
     "const u8 r[0x2] =  {\n0x00,0x05,\n};\n", "00 05"},
    {"StageBlock",
     [](ArrayWriter& out) {
       writeBlockArray(out, "s_RL", hexBytes("30 02 00 00 00 41 00 00"), false, 0);
     },
     "const u8 s_RL[0x8] = {\n0x30,0x02,0x00,0x00,\n\n0x00,0x41,0x00,0x00,\n};\n",
     "30 02 00 00 00 41 00 00"},
    {"HuffmanBlockKeepsItsTreeTableOnTheHeaderLines",
     [](ArrayWriter& out) {
       // The last argument counts the bytes after the four-byte header that stay above the blank
       // line: here 01 c0 41 42. With 0, as in StageBlock, the blank line comes right after the
       // header.
       writeBlockArray(out, "s_Huff", hexBytes("28 01 00 00 01 c0 41 42 80 00 00 00"), true, 4);
     },
     "const u8 s_Huff[0xc] = {\n0x28,0x01,0x00,0x00,\n0x01,0xc0,0x41,0x42,\n\n"
     "0x80,0x00,0x00,0x00,\n};\n",
     "28 01 00 00 01 c0 41 42 80 00 00 00"},
};

TEST(ArrayWriter, BothForms) {
  for (const WriterCase& c : kCases) {
    EXPECT_EQ(test::captureLines(c.write), c.text) << c.name;
    // Compared as hex, so that a mismatch prints readable bytes.
    EXPECT_EQ(test::toHex(test::bytesOf(test::captureBinary(c.write))), c.binary) << c.name;
  }
}

TEST(ArrayWriter, HexNumber) {
  EXPECT_EQ(hexNumber(0), "0x0");
  EXPECT_EQ(hexNumber(0xffffff), "0xffffff");
  // The operand is widened before the shift, since shifting a 32-bit int by 40 is undefined. The
  // result shows that digits above 32 bits are kept.
  EXPECT_EQ(hexNumber(uint64_t{1} << 40), "0x10000000000");
}

}  // namespace
}  // namespace tarn
