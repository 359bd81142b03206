// Reading the BMP headers: fields, refusals, geometry and the summary line.

#include "image/bmp_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/bmp_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using test::BmpFixture;
using test::Bytes;

// Writes the low byte first, so 0x80000000 at offset 22 becomes 00 00 00 80 in bytes 22 to 25.
// Nothing checks the range: the file must already hold offset + 4 bytes.
void putU32(Bytes& file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(ReadBmpHeader, ReadsTheFieldsOfEveryReadHeaderSize) {
  for (const uint32_t headerSize : {40u, 52u, 56u, 108u, 124u}) {
    BmpFixture layout;
    layout.headerSize = headerSize;
    layout.width = 21;
    layout.height = 5;
    layout.bitsPerPixel = 4;
    layout.palette = test::greyPalette(16);
    // Differs from the 16 palette entries, so the check below can tell the stored field from a
    // count derived from the depth.
    layout.colorsUsed = 9;
    layout.gapBeforePixels = 6;
    const BmpHeaderResult result = readBmpHeader(test::makeBmp(layout));
    ASSERT_EQ(result.status, HeaderStatus::ok) << headerSize << ": " << result.reason;
    const BmpInfo& info = result.info;
    EXPECT_EQ(info.headerSize, headerSize);
    EXPECT_EQ(info.colorTableOffset(), 14u + headerSize);
    // Sixteen palette entries of 4 bytes make the 64, and the 6 is the gap. With a 40-byte header
    // the pixels start at 124.
    EXPECT_EQ(info.pixelDataOffset, 14 + headerSize + 64 + 6);
    EXPECT_EQ(info.width, 21u);
    EXPECT_EQ(info.height, 5u);
    EXPECT_FALSE(info.topDown);
    EXPECT_EQ(info.bitsPerPixel, 4);
    EXPECT_EQ(info.compression, 0u);
    EXPECT_EQ(info.colorsUsed, 9u);
  }
}

TEST(ReadBmpHeader, NegativeHeightMeansTopDownRows) {
  BmpFixture layout;
  layout.height = 3;
  layout.topDown = true;
  const BmpHeaderResult result = readBmpHeader(test::makeBmp(layout));
  ASSERT_EQ(result.status, HeaderStatus::ok);
  EXPECT_TRUE(result.info.topDown);
  // The sign moves into topDown, and height keeps only the magnitude.
  EXPECT_EQ(result.info.height, 3u);
}

TEST(ReadBmpHeader, SmallestHeightHasAMagnitude) {
  Bytes file = test::makeBmp(BmpFixture{});
  // As a signed value this is -2147483648, whose magnitude does not fit in an int32_t; the
  // unsigned height can hold it. Patching the finished file avoids asking the writer for that many
  // rows, and the header still reads as ok without them.
  putU32(file, 22, 0x80000000u);
  const BmpHeaderResult result = readBmpHeader(file);
  ASSERT_EQ(result.status, HeaderStatus::ok);
  EXPECT_TRUE(result.info.topDown);
  EXPECT_EQ(result.info.height, 0x80000000u);
}

struct RefusalCase {
  const char* name;
  // Called in the test body, so each file is built only when its case runs.
  std::function<Bytes()> file;
  HeaderStatus status;
  // Compared only when the status is refused; a notBmp case says nothing about its reason.
  std::string inReason;  // a part of the reason
};

// GoogleTest finds this overload through the namespace of RefusalCase, so it must stay in the same
// one.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class BmpHeaderRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(BmpHeaderRefusal, IsReported) {
  const RefusalCase& c = GetParam();
  const BmpHeaderResult result = readBmpHeader(c.file());
  EXPECT_EQ(result.status, c.status);
  if (c.status == HeaderStatus::refused) {
    EXPECT_NE(result.reason.find(c.inReason), std::string::npos) << result.reason;
    // A reason has to fit on one line, whatever value it quotes.
    EXPECT_EQ(result.reason.find('\n'), std::string::npos);
  }
}

// Offsets count from the start of the file: 18 is the width and 22 the height. Negative values go
// in as their two's complement bits.
Bytes withField(size_t offset, uint32_t value) {
  Bytes file = test::makeBmp(BmpFixture{});
  putU32(file, offset, value);
  return file;
}

// Sets the size before the file is made, so the writer can place what follows the header by it,
// which patching the field would not do.
Bytes withHeaderSize(uint32_t size) {
  BmpFixture layout;
  layout.headerSize = size;
  return test::makeBmp(layout);
}

// The last argument turns each case name into part of a test name, so names must be unique and
// made of letters, digits or underscores. A negative width is refused, unlike a negative height,
// which means top-down rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpHeaderRefusal,
    testing::Values(
        RefusalCase{"Empty", [] { return Bytes{}; }, HeaderStatus::notBmp, ""},
        RefusalCase{"OneByte", [] { return Bytes{'B'}; }, HeaderStatus::notBmp, ""},
        RefusalCase{"WrongSecondLetter",
                    [] {
                      Bytes file = test::makeBmp(BmpFixture{});
                      file[1] = 'A';
                      return file;
                    },
                    HeaderStatus::notBmp, ""},
        RefusalCase{"LowerCase",
                    [] {
                      Bytes file = test::makeBmp(BmpFixture{});
                      file[0] = 'b';
                      file[1] = 'm';
                      return file;
                    },
                    HeaderStatus::notBmp, ""},
        RefusalCase{"OnlyTheSignature", [] { return test::bytesOf("BM"); }, HeaderStatus::refused,
                    "ends inside its headers"},
        RefusalCase{"EndsBeforeTheHeaderSize",
                    [] {
                      Bytes file = test::makeBmp(BmpFixture{});
                      // The header size fills bytes 14 to 17, so this cut removes just its last
                      // byte.
                      file.resize(17);
                      return file;
                    },
                    HeaderStatus::refused, "ends inside its headers"},
        RefusalCase{"EndsInsideALongHeader",
                    [] {
                      Bytes file = withHeaderSize(124);
                      // The declared header would end at byte 138. The 114 bytes left still
                      // include the width, height and depth, yet the file is refused.
                      file.resize(14 + 100);
                      return file;
                    },
                    HeaderStatus::refused, "ends inside its headers"},
        RefusalCase{"CoreHeader", [] { return withHeaderSize(12); }, HeaderStatus::refused,
                    "12 bytes"},
        RefusalCase{"SixteenByteHeader", [] { return withHeaderSize(16); }, HeaderStatus::refused,
                    "16 bytes"},
        RefusalCase{"SixtyFourByteHeader", [] { return withHeaderSize(64); }, HeaderStatus::refused,
                    "64 bytes"},
        RefusalCase{"OddHeaderSize", [] { return withHeaderSize(66); }, HeaderStatus::refused,
                    "66 bytes"},
        RefusalCase{"WidthZero", [] { return withField(18, 0); }, HeaderStatus::refused, "width 0"},
        RefusalCase{"WidthNegative", [] { return withField(18, static_cast<uint32_t>(-127)); },
                    HeaderStatus::refused, "width -127"},
        RefusalCase{"HeightZero", [] { return withField(22, 0); }, HeaderStatus::refused,
                    "height 0"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

struct GeometryCase {
  uint16_t bpp;
  int32_t width;
  // Below 8 bpp, the whole bytes in a row: 127 pixels of 4 bits are 63.5 bytes, giving 63. From 8
  // bpp up it equals the width, so it counts pixels there.
  uint32_t rowBytes;
  // The row's bytes rounded up to a multiple of 4: 15 becomes 16.
  uint64_t rowStride;
  // The row without padding, a part-used last byte included: 127 pixels of 1 bit take 16 bytes
  // where rowBytes says 15.
  uint64_t rowDataBytes;
  // One shifted left by the depth, with the shift count taken modulo 32: 32 bpp gives 1, and 30000
  // bpp acts as 16 and gives 65536.
  uint32_t paletteEntries;
  // Depth divided by 8, but 1 for the depths below 8.
  uint16_t bytesPerElement;
};

TEST(ReadBmpHeader, DerivesTheRowGeometry) {
  const GeometryCase cases[] = {
      {1, 8, 1, 4, 1, 2, 1},
      {1, 127, 15, 16, 16, 2, 1},
      {4, 12, 6, 8, 6, 16, 1},
      {4, 127, 63, 64, 64, 16, 1},
      {8, 6, 6, 8, 6, 256, 1},
      {24, 5, 5, 16, 15, 16777216, 3},
      {16, 3, 3, 8, 6, 65536, 2},
      {32, 3, 3, 12, 12, 1, 4},
      {30000, 1, 1, 3752, 3750, 65536, 3750},
  };
  for (const GeometryCase& c : cases) {
    BmpFixture layout;
    layout.bitsPerPixel = c.bpp;
    layout.width = c.width;
    layout.height = 1;
    // The geometry comes from header fields alone, so no rows are supplied.
    layout.pixelData = Bytes{};
    const BmpHeaderResult result = readBmpHeader(test::makeBmp(layout));
    ASSERT_EQ(result.status, HeaderStatus::ok);
    const BmpInfo& info = result.info;
    const std::string shape = std::to_string(c.bpp) + " bpp, width " + std::to_string(c.width);
    EXPECT_EQ(info.rowBytes, c.rowBytes) << shape;
    EXPECT_EQ(info.rowStride, c.rowStride) << shape;
    EXPECT_EQ(info.rowDataBytes, c.rowDataBytes) << shape;
    EXPECT_EQ(info.paletteEntries, c.paletteEntries) << shape;
    EXPECT_EQ(info.bytesPerElement, c.bytesPerElement) << shape;
  }
}

struct SummaryCase {
  uint16_t bpp;
  int32_t width;
  int32_t height;
  bool topDown;
  // Chooses between characters (0) and index bitmap (1) for the palette depths; at 24 bpp both
  // values give the raw bitmap line.
  int32_t bitmapFormat;
  // For 16, 31 and 32 bpp the line stops after the arrow, with no mode and no line end. At 31 bpp
  // the entry count 2147483648 is printed as signed, hence the minus.
  std::string line;
};

TEST(SummaryLine, NamesTheMode) {
  const SummaryCase cases[] = {
      {4, 16, 8, false, 0, "16 Palettes, 16x8 Image  ->  Palettes & Characters\n"},
      {1, 127, 64, false, 1, "2 Palettes, 127x64 Image  ->  Palettes & Index Bitmap Screen\n"},
      {8, 127, 64, true, 0, "256 Palettes, 127x64 Image  ->  Palettes & Characters\n"},
      {24, 240, 160, false, 0, "16777216 Palettes, 240x160 Image  ->  Raw Bitmap Screen\n"},
      {24, 240, 160, false, 1, "16777216 Palettes, 240x160 Image  ->  Raw Bitmap Screen\n"},
      {16, 127, 64, false, 0, "65536 Palettes, 127x64 Image  ->  "},
      {32, 127, 64, false, 1, "1 Palettes, 127x64 Image  ->  "},
      {31, 2, 2, false, 0, "-2147483648 Palettes, 2x2 Image  ->  "},
  };
  for (const SummaryCase& c : cases) {
    BmpFixture layout;
    layout.bitsPerPixel = c.bpp;
    layout.width = c.width;
    layout.height = c.height;
    // Row order leaves no trace in the line: the top-down case still prints 127x64.
    layout.topDown = c.topDown;
    layout.pixelData = Bytes{};
    const BmpHeaderResult result = readBmpHeader(test::makeBmp(layout));
    ASSERT_EQ(result.status, HeaderStatus::ok);
    EXPECT_EQ(summaryLine(result.info, c.bitmapFormat), c.line);
  }
}

}  // namespace
}  // namespace tarn
