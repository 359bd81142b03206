// Character conversion and its text forms, on images made by the BMP writer.

#include "image/characters.h"

#include <gtest/gtest.h>

#include <cstdio>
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

struct Converted {
  BmpInfo info;
  Bytes data;
  std::string text;  // the C array, line ends as "\n"
};

// Converts the image of `layout` into characters and their text form. The
// buffer starts filled with 0xEE, so bytes the conversion leaves out show.
Converted convert(const BmpFixture& layout, const ConversionOptions& settings) {
  const Bytes file = test::makeBmp(layout);
  const BmpHeaderResult header = readBmpHeader(file);
  EXPECT_EQ(header.status, HeaderStatus::ok) << header.reason;
  std::vector<uint8_t> decoded;
  const PixelRowsResult rows = readPixelRows(file, header.info, decoded);
  EXPECT_TRUE(rows.ok) << rows.reason;
  const ImageModel image = bmpImageModel(header.info, rows.rows, readColorTable(file, header.info));
  Converted result{header.info, Bytes(characterDataSize(image, settings), 0xEE), ""};
  convertCharacters(image, settings, result.data);
  result.text = test::captureLines(
      [&](ArrayWriter& out) { writeCharacters(out, "img_Char", image, settings, result.data); });
  // The binary form holds exactly the buffer.
  EXPECT_EQ(test::bytesOf(test::captureBinary([&](ArrayWriter& out) {
              writeCharacters(out, "img_Char", image, settings, result.data);
            })),
            result.data);
  return result;
}

// The 4 bpp image of 16 x 8 pixels whose top row holds the values 0 to 15.
BmpFixture workedExample() {
  BmpFixture layout;
  layout.width = 16;
  layout.height = 8;
  layout.bitsPerPixel = 4;
  layout.palette = test::greyPalette(16);
  layout.rows = {hexBytes("01 23 45 67 89 ab cd ef")};
  return layout;
}

// A character of `lines` rows: `first` with its comment, then `other` repeated.
std::string character(const std::string& first, const std::string& other, int lines = 8) {
  std::string text = first + "\n";
  for (int i = 1; i < lines; ++i) text += other + "\n";
  return text + "\n";
}

ConversionOptions with(const std::function<void(ConversionOptions&)>& change) {
  ConversionOptions settings;
  change(settings);
  return settings;
}

struct TextCase {
  const char* name;
  std::function<void(ConversionOptions&)> options;
  std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class CharacterText : public testing::TestWithParam<TextCase> {};

TEST_P(CharacterText, WorkedExample) {
  const TextCase& c = GetParam();
  EXPECT_EQ(convert(workedExample(), with(c.options)).text, c.expected);
}

const std::string kZeroRow = "0x00,0x00,0x00,0x00,";

INSTANTIATE_TEST_SUITE_P(
    Variants, CharacterText,
    testing::Values(
        TextCase{"Plain", [](ConversionOptions&) {},
                 "const u8 img_Char[32*16/8*8/8 + 0] = {\n" +
                     character("0x10,0x32,0x54,0x76, // 0  0", kZeroRow) +
                     character("0x98,0xba,0xdc,0xfe, // 1", kZeroRow) + "};\n"},
        TextCase{"OffsetOne", [](ConversionOptions& s) { s.pixelOffset = 1; },
                 "const u8 img_Char[32*16/8*8/8 + 0] = {\n" +
                     character("0x21,0x43,0x65,0x87, // 0  0", "0x11,0x11,0x11,0x11,") +
                     character("0xa9,0xcb,0xed,0x0f, // 1", "0x11,0x11,0x11,0x11,") + "};\n"},
        TextCase{"Flip", [](ConversionOptions& s) { s.flip = true; },
                 "const u8 img_Char[32*16/8*8/8 + 0] = {\n" +
                     character("0xef,0xcd,0xab,0x89, // 0  0", "0xff,0xff,0xff,0xff,") +
                     character("0x67,0x45,0x23,0x01, // 1", "0xff,0xff,0xff,0xff,") + "};\n"},
        TextCase{"TwoBitReduction", [](ConversionOptions& s) { s.depthDivisor = 2; },
                 "const u8 img_Char[16*16/8*8/8 + 0] = {\n" +
                     character("0x95,0xaa, // 0", "0x55,0x55,") +
                     character("0xff,0x03, // 1", "0x55,0x55,") + "};\n"},
        TextCase{"TwoBitReductionIgnoresOffset",
                 [](ConversionOptions& s) {
                   s.depthDivisor = 2;
                   s.pixelOffset = 9;
                 },
                 "const u8 img_Char[16*16/8*8/8 + 0] = {\n" +
                     character("0x95,0xaa, // 0", "0x55,0x55,") +
                     character("0xff,0x03, // 1", "0x55,0x55,") + "};\n"},
        TextCase{"RawHeader", [](ConversionOptions& s) { s.rawHeader = true; },
                 "const u8 img_Char[32*16/8*8/8 + 4] = {\n"
                 "0x00,0x44,0x00,0x00,\n\n" +
                     character("0x10,0x32,0x54,0x76, // 0  0", kZeroRow) +
                     character("0x98,0xba,0xdc,0xfe, // 1", kZeroRow) + "};\n"},
        TextCase{"Words", [](ConversionOptions& s) { s.word32 = true; },
                 "const u32 img_Char[8*16/8*8/8 + 0] = {\n" +
                     character("0x76543210, // 0  0", "0x00000000,") +
                     character("0xfedcba98, // 1", "0x00000000,") + "};\n"},
        TextCase{"WordsWithRawHeader",
                 [](ConversionOptions& s) {
                   s.word32 = true;
                   s.rawHeader = true;
                 },
                 "const u32 img_Char[8*16/8*8/8 + 1] = {\n"
                 "0x00004400,\n\n" +
                     character("0x76543210, // 0  0", "0x00000000,") +
                     character("0xfedcba98, // 1", "0x00000000,") + "};\n"},
        // Words are taken per character: 16 bytes give four words, each on
        // the line of the row where it begins (rows 0, 2, 4, 6).
        TextCase{"WordsOfTwoBitCharacters",
                 [](ConversionOptions& s) {
                   s.word32 = true;
                   s.depthDivisor = 2;
                 },
                 "const u32 img_Char[4*16/8*8/8 + 0] = {\n" +
                     character("0x5555aa95, // 0", "0x55555555,", 4) +
                     character("0x555503ff, // 1", "0x55555555,", 4) + "};\n"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(Characters, RawHeaderBinaryBytes) {
  const Converted c =
      convert(workedExample(), with([](ConversionOptions& s) { s.rawHeader = true; }));
  Bytes expected = hexBytes("00 44 00 00 10 32 54 76");
  expected.resize(4 + 32, 0);
  const Bytes second = hexBytes("98 ba dc fe");
  expected.insert(expected.end(), second.begin(), second.end());
  expected.resize(4 + 64, 0);
  EXPECT_EQ(c.data, expected);
}

// 8 bpp, pixel (x, r) = r * 16 + x: the value tells where a byte came from.
BmpFixture eightBit(int32_t width, int32_t height) {
  BmpFixture layout;
  layout.width = width;
  layout.height = height;
  layout.bitsPerPixel = 8;
  layout.palette = test::greyPalette(256);
  for (int r = 0; r < height; ++r) {
    Bytes row;
    for (int x = 0; x < width; ++x) row.push_back(static_cast<uint8_t>(r * 16 + x));
    layout.rows.push_back(row);
  }
  return layout;
}

TEST(Characters, NarrowRightColumnAndShortBand) {
  // Width 12: a full character and one of 4 bytes a row; 2 rows: one short band.
  const Converted c = convert(eightBit(12, 2), ConversionOptions{});
  EXPECT_EQ(c.data, hexBytes("00 01 02 03 04 05 06 07 10 11 12 13 14 15 16 17 "
                             "08 09 0a 0b 18 19 1a 1b"));
  EXPECT_EQ(c.text,
            "const u8 img_Char[64*12/8*2/8 + 0] = {\n"
            "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07, // 0  0\n"
            "0x10,0x11,0x12,0x13,0x14,0x15,0x16,0x17,\n"
            "\n"
            "0x08,0x09,0x0a,0x0b, // 1\n"
            "0x18,0x19,0x1a,0x1b,\n"
            "\n"
            "};\n");
}

TEST(Characters, RowBelowOneStepHasNoBandNumber) {
  const Converted c = convert(eightBit(4, 1), ConversionOptions{});
  EXPECT_EQ(c.text,
            "const u8 img_Char[64*4/8*1/8 + 0] = {\n"
            "0x00,0x01,0x02,0x03, // 0\n"
            "\n"
            "};\n");
}

TEST(Characters, EightBitWithDivisorTakesHalfOfEachStep) {
  const Converted c =
      convert(eightBit(16, 1), with([](ConversionOptions& s) { s.depthDivisor = 2; }));
  EXPECT_EQ(c.data, hexBytes("00 01 02 03 08 09 0a 0b"));
  EXPECT_EQ(c.text,
            "const u8 img_Char[32*16/8*1/8 + 0] = {\n"
            "0x00,0x01,0x02,0x03, // 0  0\n"
            "\n"
            "0x08,0x09,0x0a,0x0b, // 1\n"
            "\n"
            "};\n");
}

TEST(Characters, NumbersRunOnAcrossBands) {
  // 1 bpp, 16 x 16: two characters in each of two bands. Row r holds the
  // byte r on the left and the leftmost pixel alone on the right.
  BmpFixture layout;
  layout.width = 16;
  layout.height = 16;
  layout.bitsPerPixel = 1;
  layout.palette = test::greyPalette(2);
  for (int r = 0; r < 16; ++r) layout.rows.push_back({static_cast<uint8_t>(r), 0x80});
  const Converted c = convert(layout, ConversionOptions{});
  const char* reversed[16] = {"0x00", "0x80", "0x40", "0xc0", "0x20", "0xa0", "0x60", "0xe0",
                              "0x10", "0x90", "0x50", "0xd0", "0x30", "0xb0", "0x70", "0xf0"};
  std::string expected = "const u8 img_Char[8*16/8*16/8 + 0] = {\n";
  for (int band = 0; band < 2; ++band) {
    expected += std::string(reversed[band * 8]) + ", // " + std::to_string(band * 2) + "  " +
                std::to_string(band) + "\n";
    for (int r = 1; r < 8; ++r) expected += std::string(reversed[band * 8 + r]) + ",\n";
    expected += "\n" + character("0x01, // " + std::to_string(band * 2 + 1), "0x01,");
  }
  expected += "};\n";
  EXPECT_EQ(c.text, expected);
}

TEST(Characters, OneBitNarrowerThanEightPixelsGivesNoBytes) {
  BmpFixture layout;
  layout.width = 7;
  layout.height = 8;
  layout.bitsPerPixel = 1;
  layout.palette = test::greyPalette(2);
  layout.rows = {{0xFE}};
  const Converted plain = convert(layout, ConversionOptions{});
  EXPECT_TRUE(plain.data.empty());
  EXPECT_EQ(plain.text, "const u8 img_Char[8*7/8*8/8 + 0] = {\n};\n");
  const Converted headed = convert(layout, with([](ConversionOptions& s) { s.rawHeader = true; }));
  EXPECT_EQ(headed.data, hexBytes("00 04 00 00"));
  EXPECT_EQ(headed.text, "const u8 img_Char[8*7/8*8/8 + 4] = {\n0x00,0x04,0x00,0x00,\n\n};\n");
}

TEST(Characters, OneBitWithDivisorKeepsEmptyCharacters) {
  BmpFixture layout;
  layout.width = 16;
  layout.height = 8;
  layout.bitsPerPixel = 1;
  layout.palette = test::greyPalette(2);
  layout.rows = {{0xFF, 0xFF}};
  const Converted c = convert(layout, with([](ConversionOptions& s) { s.depthDivisor = 2; }));
  EXPECT_TRUE(c.data.empty());
  // Each of the two characters still closes with its empty line.
  EXPECT_EQ(c.text, "const u8 img_Char[4*16/8*8/8 + 0] = {\n\n\n};\n");
}

TEST(Characters, TwoBitPairTakesTheHalfUsedLastByte) {
  // 4 bpp, width 3: rowBytes is 1, and the pair's second byte is the half-used
  // byte holding pixel 2 (value 3) and the unused nibble (0).
  BmpFixture layout;
  layout.width = 3;
  layout.height = 1;
  layout.bitsPerPixel = 4;
  layout.palette = test::greyPalette(16);
  layout.rows = {hexBytes("12 30")};
  const Converted c = convert(layout, with([](ConversionOptions& s) { s.depthDivisor = 2; }));
  // Pixels 1, 2, 3, 0 reduce to 1, 1, 2, 1.
  EXPECT_EQ(c.data, hexBytes("65"));
  EXPECT_EQ(c.text, "const u8 img_Char[16*3/8*1/8 + 0] = {\n0x65, // 0  0\n\n};\n");
}

TEST(Characters, TwoBitPairReadsMissingPaddingAsZero) {
  // 4 bpp, width 2: rowBytes is 1, and the pair's second byte is padding.
  BmpFixture layout;
  layout.width = 2;
  layout.height = 1;
  layout.bitsPerPixel = 4;
  layout.palette = test::greyPalette(16);
  layout.rows = {hexBytes("8d 77")};  // the 77 lies in the padding
  const ConversionOptions settings = with([](ConversionOptions& s) { s.depthDivisor = 2; });
  // Pixels 8, 13, then the padding nibbles 7, 7: 3, 0, 2, 2.
  EXPECT_EQ(convert(layout, settings).data, Bytes{3 | 0 << 2 | 2 << 4 | 2 << 6});
  // With the padding cut off the file it reads as 0: 3, 0, 1, 1.
  layout.truncateTo = test::bmpPixelOffset(layout) + 1;
  EXPECT_EQ(convert(layout, settings).data, Bytes{3 | 0 << 2 | 1 << 4 | 1 << 6});
}

TEST(Characters, OneBitWordsSpanRows) {
  // One 1 bpp character: 8 bytes, so two words, begun in rows 0 and 4.
  BmpFixture layout;
  layout.width = 8;
  layout.height = 8;
  layout.bitsPerPixel = 1;
  layout.palette = test::greyPalette(2);
  for (int r = 0; r < 8; ++r) layout.rows.push_back({static_cast<uint8_t>(0x80 >> r)});
  const Converted c = convert(layout, with([](ConversionOptions& s) { s.word32 = true; }));
  EXPECT_EQ(c.data, hexBytes("01 02 04 08 10 20 40 80"));
  EXPECT_EQ(c.text,
            "const u32 img_Char[2*8/8*8/8 + 0] = {\n"
            "0x08040201, // 0  0\n"
            "0x80402010,\n"
            "\n"
            "};\n");
}

TEST(Characters, WordsOfANarrowCharacterEndWithAPartialWord) {
  // 8 bpp, width 11: the right character has rows of 3 bytes, 24 bytes in
  // all: six words, begun in rows 0, 1, 2, 4, 5 and 6.
  const Converted c = convert(eightBit(11, 8), with([](ConversionOptions& s) { s.word32 = true; }));
  std::string expected = "const u32 img_Char[16*11/8*8/8 + 0] = {\n";
  for (int r = 0; r < 8; ++r) {
    char line[64];
    std::snprintf(line, sizeof line, "0x%02x%02x%02x%02x,0x%02x%02x%02x%02x,", r * 16 + 3,
                  r * 16 + 2, r * 16 + 1, r * 16, r * 16 + 7, r * 16 + 6, r * 16 + 5, r * 16 + 4);
    expected += std::string(line) + (r == 0 ? " // 0  0" : "") + "\n";
  }
  expected +=
      "\n"
      "0x180a0908, // 1\n"
      "0x29281a19,\n"
      "0x3a39382a,\n"
      "0x584a4948,\n"
      "0x69685a59,\n"
      "0x7a79786a,\n"
      "\n"
      "};\n";
  EXPECT_EQ(c.text, expected);
}

TEST(Characters, WordsOfAThreeByteCharacterStopAtItsData) {
  // A lone narrow character of 3 bytes a row over 3 rows: 9 bytes, so the
  // third word holds one data byte and three zero bytes.
  const Converted c = convert(eightBit(3, 3), with([](ConversionOptions& s) { s.word32 = true; }));
  EXPECT_EQ(c.data, hexBytes("00 01 02 10 11 12 20 21 22"));
  EXPECT_EQ(c.text,
            "const u32 img_Char[16*3/8*3/8 + 0] = {\n"
            "0x10020100, // 0\n"
            "0x21201211,\n"
            "0x00000022,\n"
            "\n"
            "};\n");
}

TEST(Characters, SizeCountsEveryCharacterByte) {
  struct SizeCase {
    uint16_t bpp;
    int32_t width;
    int32_t height;
    int32_t divisor;
    uint64_t bytes;
  };
  const SizeCase cases[] = {
      {1, 127, 64, 1, 15 * 64},    // 15 whole bytes a row
      {4, 127, 64, 1, 63 * 64},    // odd width drops its last pixel
      {4, 127, 64, 2, 32 * 64},    // 16 columns of 2 bytes; the last pair takes the half-used byte
      {8, 12, 9, 1, 12 * 9},       // partial column and band
      {8, 12, 9, 2, (4 + 4) * 9},  // half of each step
      {1, 16, 8, 2, 0},
  };
  for (const SizeCase& c : cases) {
    BmpFixture layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.bitsPerPixel = c.bpp;
    layout.palette = test::greyPalette(size_t{1} << c.bpp);
    ConversionOptions settings;
    settings.depthDivisor = c.divisor;
    EXPECT_EQ(convert(layout, settings).data.size(), c.bytes)
        << c.bpp << " bpp " << c.width << "x" << c.height << " /" << c.divisor;
    settings.rawHeader = true;
    EXPECT_EQ(convert(layout, settings).data.size(), c.bytes + 4);
  }
}

}  // namespace
}  // namespace tarn
