// The palette: colour conversion, loading with rotation and the short-table
// mend, and its text and binary forms.

#include "image/palette.h"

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

using test::BmpColor;
using test::BmpFixture;
using test::Bytes;
using test::hexBytes;

// Entry i has red (i mod 32) x 8 and green (i / 32) x 8: a distinct 15-bit
// colour for every i below 256.
std::vector<BmpColor> distinctColors(size_t count) {
  std::vector<BmpColor> colors;
  for (size_t i = 0; i < count; ++i) {
    // Blue stays 0, so entry i converts to the number i itself: entry 33 has green 8 and red 8,
    // which gives 1 << 5 | 1 = 33. A wrong value in a failed check therefore tells which entry was
    // read.
    colors.push_back({0, static_cast<uint8_t>(i / 32 * 8), static_cast<uint8_t>(i % 32 * 8)});
  }
  return colors;
}

// Expected colours go through the same conversion as loaded ones, so the loading tests check
// position only. The conversion is pinned by the literals in PaletteColor.
uint16_t colorOf(const BmpColor& c) {
  return paletteColor(c.blue, c.green, c.red);
}

PaletteResult load(const BmpFixture& layout, uint8_t offset) {
  const Bytes file = test::makeBmp(layout);
  const BmpHeaderResult header = readBmpHeader(file);
  // EXPECT, because gtest's ASSERT macros need a function returning void. After a bad header the
  // load still runs, so look at this failure first.
  EXPECT_EQ(header.status, HeaderStatus::ok) << header.reason;
  return loadPalette(readColorTable(file, header.info), header.info.bitsPerPixel, offset);
}

// The bytes after the table are 0xAB so that an entry read too far shows: four of them would
// convert to 21 << 10 | 21 << 5 | 21 = 0x56b5 and not to 0.
BmpFixture paletteImage(uint16_t bpp, std::vector<BmpColor> table, uint32_t colorsUsed = 0) {
  BmpFixture layout;
  layout.bitsPerPixel = bpp;
  layout.width = 8;
  layout.height = 1;
  layout.palette = std::move(table);
  layout.colorsUsed = colorsUsed;
  layout.rows = {Bytes(8, 0xAB)};  // non-zero bytes right after the table
  return layout;
}

TEST(PaletteColor, TakesTheUpperFiveBits) {
  // Green 0x80 >> 3 is 16, and 16 << 5 is 0x200; red 0xFF >> 3 is 0x1f. Red takes the low five
  // bits, green the next five, blue the five above, and bit 15 stays clear.
  EXPECT_EQ(paletteColor(0x00, 0x80, 0xFF), 0x021f);
  EXPECT_EQ(paletteColor(0xFF, 0xFF, 0xFF), 0x7fff);
  // The low three bits are dropped, not rounded: 7 gives 0, and 8 is the first value to give 1.
  EXPECT_EQ(paletteColor(0x07, 0x07, 0x07), 0x0000);
  EXPECT_EQ(paletteColor(0x08, 0x10, 0x18), 1 << 10 | 2 << 5 | 3);
}

TEST(LoadPalette, RotatesByTheOffset) {
  const std::vector<BmpColor> table = distinctColors(16);
  // Table entry i lands at (i + offset) mod 16. With offset 2, entry 14 wraps to 0, entry 15 to 1,
  // and entry 13 ends up last.
  const PaletteResult two = load(paletteImage(4, table), 2);
  ASSERT_TRUE(two.ok) << two.reason;
  EXPECT_EQ(two.palette.entries, 16u);
  EXPECT_EQ(two.palette.colors[0], colorOf(table[14]));
  EXPECT_EQ(two.palette.colors[1], colorOf(table[15]));
  EXPECT_EQ(two.palette.colors[2], colorOf(table[0]));
  EXPECT_EQ(two.palette.colors[15], colorOf(table[13]));
  // Offsets act modulo the entry count.
  EXPECT_EQ(load(paletteImage(4, table), 20).palette.colors,
            load(paletteImage(4, table), 4).palette.colors);
}

TEST(LoadPalette, EightBitOffsetNeverWrapsTheStart) {
  const std::vector<BmpColor> table = distinctColors(256);
  // 255 is the largest offset a uint8_t holds, one below the entry count, so entry 0 still moves.
  // Entry 1 lands at (1 + 255) mod 256 = 0.
  const PaletteResult loaded = load(paletteImage(8, table), 255);
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.palette.colors[255], colorOf(table[0]));
  EXPECT_EQ(loaded.palette.colors[0], colorOf(table[1]));
  EXPECT_EQ(loaded.palette.colors[254], colorOf(table[255]));
}

TEST(LoadPalette, OneBitReadsNoEntry) {
  for (const uint8_t offset : {0, 1, 7}) {
    // Both table entries are white, which would convert to 0x7fff, so the zeros below show that
    // the table was not copied.
    const PaletteResult loaded = load(paletteImage(1, {{255, 255, 255}, {255, 255, 255}}), offset);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.palette.entries, 2u);
    EXPECT_EQ(loaded.palette.colors[0], 0);
    EXPECT_EQ(loaded.palette.colors[1], 0);
  }
}

TEST(LoadPalette, ShortTableLeavesTheRestZero) {
  // Two entries stored, colours used 2: the 14 entries after them would be
  // pixel bytes (0xAB), but stay 0.
  const std::vector<BmpColor> table = distinctColors(2);
  // Rotation counts in the 16 entries of the depth, not in the 2 stored. Entries 0 and 1 go to 3
  // and 4; modulo 2 they would land at 1 and 0.
  const PaletteResult loaded = load(paletteImage(4, table, 2), 3);
  ASSERT_TRUE(loaded.ok) << loaded.reason;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint16_t expected = i == 3 ? colorOf(table[0]) : i == 4 ? colorOf(table[1]) : 0;
    EXPECT_EQ(loaded.palette.colors[i], expected) << i;
  }
}

TEST(LoadPalette, ColoursUsedZeroOrAboveTheMaximumMeansTheFullTable) {
  const std::vector<BmpColor> table = distinctColors(256);
  for (const uint32_t used : {0u, 256u, 300u, 0xFFFFFFFFu}) {
    const PaletteResult loaded = load(paletteImage(8, table, used), 0);
    ASSERT_TRUE(loaded.ok);
    // The last entry converts to 255, so a load that stopped early would leave 0 here.
    EXPECT_EQ(loaded.palette.colors[255], colorOf(table[255])) << used;
  }
}

TEST(LoadPalette, TableFollowsALongerHeader) {
  // The table starts at 14 + headerSize, for example at byte 138 for a 124-byte header. A fixed
  // start at 54 would take header fields for colours.
  for (const uint32_t headerSize : {52u, 56u, 108u, 124u}) {
    BmpFixture layout = paletteImage(4, distinctColors(16));
    layout.headerSize = headerSize;
    const PaletteResult loaded = load(layout, 0);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.palette.colors[0], colorOf(layout.palette[0])) << headerSize;
    EXPECT_EQ(loaded.palette.colors[15], colorOf(layout.palette[15])) << headerSize;
  }
}

TEST(LoadPalette, RefusesATableCutShort) {
  BmpFixture layout = paletteImage(4, distinctColors(16));
  // 117 bytes, one less than the headers and 16 four-byte entries need, so only the last entry is
  // incomplete.
  layout.truncateTo = 14 + 40 + 16 * 4 - 1;
  const PaletteResult loaded = load(layout, 0);
  EXPECT_FALSE(loaded.ok);
  EXPECT_FALSE(loaded.reason.empty());
  // A short table needs only its stored entries.
  BmpFixture shortTable = paletteImage(4, distinctColors(2), 2);
  // The file ends exactly at byte 62, after the second entry. Loading a palette asks for no pixel
  // bytes.
  shortTable.truncateTo = 14 + 40 + 2 * 4;
  EXPECT_TRUE(load(shortTable, 0).ok);
  // 1 bpp reads no entry, so needs none.
  BmpFixture oneBit = paletteImage(1, {});
  oneBit.truncateTo = 14 + 40;
  EXPECT_TRUE(load(oneBit, 0).ok);
}

// Only two colours are set; the output tests expect the other 14 to be 0, so they rely on a new
// Palette starting out zeroed.
Palette workedPalette() {
  Palette palette;
  palette.entries = 16;
  palette.colors[0] = 0x021f;
  palette.colors[1] = 0x7fff;
  return palette;
}

TEST(PaletteText, HalfwordForm) {
  EXPECT_EQ(test::captureText(
                [](ArrayWriter& out) { writePalette(out, "img_Palette", workedPalette(), false); }),
            test::crlf("const u16 img_Palette[16] = {\n"
                       "0x021f,0x7fff,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,\n"
                       "0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,0x0000,\n"
                       "};\n\n\n"));
}

// Each word holds two colours, the earlier one in the low half: 0x7fff << 16 | 0x021f. Stored
// little-endian, this gives the same bytes as the halfword form.
TEST(PaletteText, WordForm) {
  EXPECT_EQ(test::captureText(
                [](ArrayWriter& out) { writePalette(out, "img_Palette", workedPalette(), true); }),
            test::crlf("const u32 img_Palette[16/2] = {\n"
                       "0x7fff021f,0x00000000,0x00000000,0x00000000,\n"
                       "0x00000000,0x00000000,0x00000000,0x00000000,\n"
                       "};\n\n\n"));
}

TEST(PaletteText, OneBitHasNoValueLine) {
  Palette palette;
  palette.entries = 2;
  EXPECT_EQ(test::captureText(
                [&](ArrayWriter& out) { writePalette(out, "gfx/a_Palette", palette, false); }),
            test::crlf("const u16 gfx/a_Palette[2] = {\n};\n\n\n"));
}

TEST(PaletteBinary, LittleEndianHalfwords) {
  Bytes expected = hexBytes("1f 02 ff 7f");
  expected.resize(32, 0);
  EXPECT_EQ(test::bytesOf(test::captureBinary([](ArrayWriter& out) {
              writePalette(out, "img_Palette", workedPalette(), false);
            })),
            expected);
  // The binary form still writes both 1 bpp entries, 2 x 2 zero bytes, although the text form has
  // no value line for them.
  Palette oneBit;
  oneBit.entries = 2;
  EXPECT_EQ(test::bytesOf(test::captureBinary(
                [&](ArrayWriter& out) { writePalette(out, "img_Palette", oneBit, false); })),
            Bytes(4, 0));
}

}  // namespace
}  // namespace tarn
