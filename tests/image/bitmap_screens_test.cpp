// Index bitmap and raw bitmap: buffers and text forms.

#include "image/bitmap_screens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/bmp_header.h"
#include "image/pixel_rows.h"
#include "support/bmp_writer.h"
#include "support/test_support.h"
#include "support/text_capture.h"

namespace tarn {
namespace {

using test::BmpFixture;
using test::Bytes;
using test::hexBytes;

// What one conversion yields: the parsed header, the raw bytes and the text listing. Keeping them
// together lets a test compare the buffer and the printed form of the same run.
struct Converted {
  BmpInfo info;
  Bytes data;
  std::string text;
};

// Picks which of the two converter and writer pairs convert() drives.
enum class Screen { index, raw };

// Converts `layout` into the screen; the buffer starts as 0xEE so that bytes
// the conversion does not write show.
Converted convert(Screen screen, const BmpFixture& layout, const ConversionOptions& settings) {
  const Bytes file = test::makeBmp(layout);
  const BmpHeaderResult header = readBmpHeader(file);
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and this
  // function returns one. A failed check is reported and the conversion still goes on.
  EXPECT_EQ(header.status, HeaderStatus::ok) << header.reason;
  std::vector<uint8_t> decoded;
  const PixelRowsResult rows = readPixelRows(file, header.info, decoded);
  EXPECT_TRUE(rows.ok) << rows.reason;
  const ImageModel image = bmpImageModel(header.info, rows.rows, readColorTable(file, header.info));
  Converted c{header.info, {}, ""};
  // The lambda holds c by reference and reads c.data only when called, so the buffer has to be
  // filled before either capture below.
  const auto write = [&](ArrayWriter& out) {
    if (screen == Screen::index) {
      writeIndexBitmap(out, "img_IndexBitmap", image, settings, c.data);
    } else {
      writeRawBitmap(out, "img_RawBitmap", image, settings, c.data);
    }
  };
  if (screen == Screen::index) {
    // The size covers the optional four header bytes as well as the pixels, so the converter gets
    // one buffer for both.
    c.data.assign(indexBitmapDataSize(image, settings), 0xEE);
    convertIndexBitmap(image, settings, c.data);
  } else {
    c.data.assign(rawBitmapDataSize(image, settings), 0xEE);
    convertRawBitmap(image, settings, c.data);
  }
  c.text = test::captureLines(write);
  // The binary form holds exactly the buffer.
  EXPECT_EQ(test::bytesOf(test::captureBinary(write)), c.data);
  return c;
}

// Starts from the default options and applies change, so a test names only what differs. Calling
// an empty std::function throws, which is why cases without options still pass a lambda that does
// nothing.
ConversionOptions with(const std::function<void(ConversionOptions&)>& change) {
  ConversionOptions settings;
  change(settings);
  return settings;
}

// Builds a fixture from packed rows, top row first. The width is in pixels and is not checked
// against the row bytes: 16 pixels at 4 bpp need 8 bytes.
BmpFixture image(uint16_t bpp, int32_t width, std::vector<Bytes> rows) {
  BmpFixture layout;
  layout.bitsPerPixel = bpp;
  layout.width = width;
  // Read the row count before rows is moved from on the next line.
  layout.height = static_cast<int32_t>(rows.size());
  layout.rows = std::move(rows);
  // Indexed depths get a full palette, 16 entries at 4 bpp and 256 at 8 bpp; 24 bpp gets none.
  if (bpp <= 8) layout.palette = test::greyPalette(size_t{1} << bpp);
  return layout;
}

const BmpFixture kTwoRows =
    image(8, 8, {hexBytes("00 01 02 03 04 05 06 07"), hexBytes("08 09 0a 0b 0c 0d 0e 0f")});

const std::string kTwoRowsBody =
    "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07, // 0\n"
    "\n"
    "0x08,0x09,0x0a,0x0b,0x0c,0x0d,0x0e,0x0f, // 1\n"
    "\n"
    "};\n";

TEST(IndexBitmap, WorkedExample) {
  const Converted c = convert(Screen::index, kTwoRows, ConversionOptions{});
  EXPECT_EQ(c.data, hexBytes("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"));
  EXPECT_EQ(c.text, "const u8 img_IndexBitmap[8*2 + 0] =  {\n" + kTwoRowsBody);
}

// The header holds the total size, itself included, from its second byte on: 16 pixel bytes + 4 =
// 20 = 0x14. The declaration shows the same 4 as its last term.
TEST(IndexBitmap, WorkedExampleWithRawHeader) {
  const Converted c =
      convert(Screen::index, kTwoRows, with([](ConversionOptions& s) { s.rawHeader = true; }));
  EXPECT_EQ(c.data, hexBytes("00 14 00 00 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"));
  EXPECT_EQ(c.text,
            "const u8 img_IndexBitmap[8*2 + 4] =  {\n0x00,0x14,0x00,0x00,\n\n" + kTwoRowsBody);
}

TEST(IndexBitmap, TopDownRowsGiveTheSamePicture) {
  BmpFixture layout = kTwoRows;
  layout.topDown = true;
  EXPECT_EQ(convert(Screen::index, layout, ConversionOptions{}).data,
            convert(Screen::index, kTwoRows, ConversionOptions{}).data);
}

struct BufferCase {
  // Also becomes the gtest case name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  BmpFixture layout;
  std::function<void(ConversionOptions&)> options;
  Bytes expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of BufferCase.
// Without it a failure would dump the struct as raw bytes.
void PrintTo(const BufferCase& c, std::ostream* os) {
  *os << c.name;
}

class IndexBitmapBuffer : public testing::TestWithParam<BufferCase> {};

TEST_P(IndexBitmapBuffer, Bytes) {
  const BufferCase& c = GetParam();
  // Compared as hex strings so that a mismatch reads in the same notation as the cases.
  EXPECT_EQ(test::toHex(convert(Screen::index, c.layout, with(c.options)).data),
            test::toHex(c.expected));
}

// Pixels 0 to 15 in order, exactly one group of 8 source bytes. BMP keeps the left pixel in the
// high nibble and the output in the low one, so 0x01 becomes 0x10.
const BmpFixture kSixteenNibbles = image(4, 16, {hexBytes("01 23 45 67 89 ab cd ef")});
const BmpFixture kOneBit64 = image(1, 64, {hexBytes("80 01 02 04 08 10 20 40")});

// In TwoBitReduction the first pixel sits in the lowest two bits: 0x95 reads 1, 1, 1, 2. Over the
// four bytes, values 0 to 2 give 1, 3 to 7 give 2, 8 to 12 give 3 and 13 to 15 give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexBitmapBuffer,
    testing::Values(BufferCase{"FourBitNibblesSwap", kSixteenNibbles, [](ConversionOptions&) {},
                               hexBytes("10 32 54 76 98 ba dc fe")},
                    BufferCase{"FourBitFlipThenOffset", kSixteenNibbles,
                               [](ConversionOptions& s) {
                                 // Flipping puts pixels 15 and 14 first; adding 1 wraps 15 to 0
                                 // and makes 14 into 15, so the first byte is 0xf0. Pixel value 0
                                 // is offset too and ends as 1.
                                 s.flip = true;
                                 s.pixelOffset = 1;
                               },
                               hexBytes("f0 de bc 9a 78 56 34 12")},
                    BufferCase{"OneBitKeepsBitOrder", kOneBit64, [](ConversionOptions&) {},
                               hexBytes("80 01 02 04 08 10 20 40")},
                    BufferCase{"OneBitAnyOffsetComplements", kOneBit64,
                               [](ConversionOptions& s) { s.pixelOffset = 5; },
                               hexBytes("7f fe fd fb f7 ef df bf")},
                    BufferCase{"EightBitOffsetWraps",
                               image(8, 8, {hexBytes("fa 00 01 02 03 04 05 06")}),
                               [](ConversionOptions& s) { s.pixelOffset = 10; },
                               hexBytes("04 0a 0b 0c 0d 0e 0f 10")},
                    BufferCase{"EightBitIgnoresDivisor", kTwoRows,
                               [](ConversionOptions& s) { s.depthDivisor = 2; },
                               hexBytes("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f")},
                    BufferCase{"EightBitDropsPixelsPastMultipleOfEight",
                               image(8, 12, {hexBytes("00 01 02 03 04 05 06 07 08 09 0a 0b")}),
                               [](ConversionOptions&) {}, hexBytes("00 01 02 03 04 05 06 07")},
                    BufferCase{"TwoBitReduction", kSixteenNibbles,
                               [](ConversionOptions& s) { s.depthDivisor = 2; },
                               hexBytes("95 aa ff 03")}),
    [](const testing::TestParamInfo<BufferCase>& info) { return info.param.name; });

// A group of 8 source bytes is 64 pixels at 1 bpp, so 63 pixels fill none. The declaration still
// says 63 / 8 = 7 bytes a row, and each row leaves one blank line.
TEST(IndexBitmap, OneBitNarrowerThan64PixelsListsEmptyRows) {
  const BmpFixture layout = image(1, 63, {hexBytes("ff"), hexBytes("ff")});
  const Converted c = convert(Screen::index, layout, ConversionOptions{});
  EXPECT_TRUE(c.data.empty());
  EXPECT_EQ(c.text, "const u8 img_IndexBitmap[7*2 + 0] =  {\n\n\n};\n");
}

TEST(IndexBitmap, DeclarationCountsTheFullRow) {
  const BmpFixture layout = image(8, 12, {hexBytes("00 01 02 03 04 05 06 07 08 09 0a 0b")});
  EXPECT_EQ(convert(Screen::index, layout, ConversionOptions{}).text,
            "const u8 img_IndexBitmap[12*1 + 0] =  {\n"
            "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07, // 0\n"
            "\n"
            "};\n");
}

TEST(IndexBitmap, TwoBitTextDeclaresTheBytesItLists) {
  // 4 bpp, 48 pixels: 24 source bytes, three groups of 8, 12 bytes a row:
  // a line of 8 and a line of 4. Values 0 reduce to 1, values 15 to 0.
  const BmpFixture layout = image(4, 48, {Bytes(24, 0x00), Bytes(24, 0xff)});
  const Converted c = convert(Screen::index, layout, with([](ConversionOptions& s) {
                                s.depthDivisor = 2;
                                s.rawHeader = true;
                              }));
  // Header plus two rows of 12 bytes: 28, which is the 0x1c in the header line.
  EXPECT_EQ(c.data.size(), 4u + 24u);
  EXPECT_EQ(c.text,
            "const u8 img_IndexBitmap[12*2 + 4] =  {\n"
            "0x00,0x1c,0x00,0x00,\n"
            "\n"
            "0x55,0x55,0x55,0x55,0x55,0x55,0x55,0x55, // 0\n"
            "0x55,0x55,0x55,0x55,\n"
            "\n"
            "0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00, // 1\n"
            "0x00,0x00,0x00,0x00,\n"
            "\n"
            "};\n");
}

// Packs pixels in the blue, green, red order of 24-bit BMP rows. It adds no padding; rows of 8
// pixels are 24 bytes, already a multiple of four.
Bytes bgr(std::initializer_list<test::BmpColor> pixels) {
  Bytes row;
  for (const test::BmpColor& p : pixels) {
    row.push_back(p.blue);
    row.push_back(p.green);
    row.push_back(p.red);
  }
  return row;
}

// The members run blue, green, red, so the last value is the red one.
const test::BmpColor kRed{0, 0, 255};
const test::BmpColor kBlue{255, 0, 0};
const BmpFixture kRedBlue = image(24, 8, {bgr({kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue})});
const std::string kRedBlueRow =
    "0x801f,0x801f,0x801f,0x801f,0xfc00,0xfc00,0xfc00,0xfc00, // 0\n"
    "\n"
    "};\n";

// Red fills the low five bits and blue bits 10 to 14, with bit 15 set: 0x801f and 0xfc00. The
// buffer holds them low byte first, as 1f 80 and 00 fc.
TEST(RawBitmap, WorkedExample) {
  const Converted c = convert(Screen::raw, kRedBlue, ConversionOptions{});
  EXPECT_EQ(c.data, hexBytes("1f 80 1f 80 1f 80 1f 80 00 fc 00 fc 00 fc 00 fc"));
  EXPECT_EQ(c.text, "const u16 img_RawBitmap[8*1 + 0] =  {\n" + kRedBlueRow);
}

// The size is in 16-bit units here: 16 pixel bytes + 4 header bytes = 20 bytes = 10 halfwords, or
// 0x0a.
TEST(RawBitmap, RawHeaderCountsHalfwords) {
  const Converted c =
      convert(Screen::raw, kRedBlue, with([](ConversionOptions& s) { s.rawHeader = true; }));
  EXPECT_EQ(c.data, hexBytes("00 0a 00 00 1f 80 1f 80 1f 80 1f 80 00 fc 00 fc 00 fc 00 fc"));
  EXPECT_EQ(c.text, "const u16 img_RawBitmap[8*1 + 2] =  {\n0x0a00,0x0000,\n\n" + kRedBlueRow);
}

// The picture is red on the left and blue on the right, so a flip that took effect would change
// the text.
TEST(RawBitmap, ImageOptionsHaveNoEffect) {
  const ConversionOptions options = with([](ConversionOptions& s) {
    s.flip = true;
    s.pixelOffset = 3;
    s.depthDivisor = 2;
    s.word32 = true;
  });
  EXPECT_EQ(convert(Screen::raw, kRedBlue, options).text,
            convert(Screen::raw, kRedBlue, ConversionOptions{}).text);
}

TEST(RawBitmap, RowsKeepWholeGroupsOfEightPixels) {
  // 12 pixels a row: 8 are kept, the declaration still says 12. Two rows,
  // the top one first.
  std::vector<test::BmpColor> top, bottom;
  for (int x = 0; x < 12; ++x) {
    // A step of 8 is one level of a five-bit component, so the green row climbs by 0x20 and the
    // blue row by 0x400. Using two colours shows swapped rows at once.
    top.push_back({0, static_cast<uint8_t>(x * 8), 0});
    bottom.push_back({static_cast<uint8_t>(x * 8), 0, 0});
  }
  // Same packing as bgr(), which takes an initializer list and so cannot accept these vectors.
  auto row = [](const std::vector<test::BmpColor>& pixels) {
    Bytes bytes;
    for (const auto& p : pixels) {
      bytes.push_back(p.blue);
      bytes.push_back(p.green);
      bytes.push_back(p.red);
    }
    return bytes;
  };
  const Converted c =
      convert(Screen::raw, image(24, 12, {row(top), row(bottom)}), ConversionOptions{});
  EXPECT_EQ(c.text,
            "const u16 img_RawBitmap[12*2 + 0] =  {\n"
            "0x8000,0x8020,0x8040,0x8060,0x8080,0x80a0,0x80c0,0x80e0, // 0\n"
            "\n"
            "0x8000,0x8400,0x8800,0x8c00,0x9000,0x9400,0x9800,0x9c00, // 1\n"
            "\n"
            "};\n");
}

TEST(RawBitmap, ColourComponents) {
  EXPECT_EQ(rawColor(0, 0, 0), 0x8000);
  EXPECT_EQ(rawColor(7, 7, 7), 0x8000);           // below 8 contributes 0
  EXPECT_EQ(rawColor(0xff, 0xff, 0xff), 0xffff);  // 0xff gives 31
  // Arguments run blue, green, red, and each loses its low three bits: 1, 2 and 3 here, giving
  // 0x8443.
  EXPECT_EQ(rawColor(0x08, 0x10, 0x18), 0x8000 | 1 << 10 | 2 << 5 | 3);
}

}  // namespace
}  // namespace tarn
