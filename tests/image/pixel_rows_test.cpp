// Locating pixel rows: format checks, rows inside the file, and run-length
// decoding.

#include "image/pixel_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "image/bmp_run_length.h"
#include "support/bmp_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using test::BmpFixture;
using test::Bytes;
using test::hexBytes;

// The header must parse even for depths and compressions that are not converted. Refusals in these
// tests thus come from the pixel checks and not from the header reader.
BmpInfo infoOf(const Bytes& file) {
  const BmpHeaderResult header = readBmpHeader(file);
  EXPECT_EQ(header.status, HeaderStatus::ok) << header.reason;
  return header.info;
}

struct FormatCase {
  uint16_t bpp;
  uint32_t compression;
  bool topDown;
  std::string inReason;  // empty: converted
};

// Run-length data passes only as compression 1 at 8 bits or 2 at 4 bits, and only bottom-up. When
// depth and compression are both unsupported, the table fixes what the reason must mention: the
// depth for 16 bits with compression 3, the compression for 0 bits with compression 4.
TEST(CheckPixelFormat, AcceptsOnlyWhatIsConverted) {
  const FormatCase cases[] = {
      {1, 0, false, ""},
      {4, 0, true, ""},
      {8, 0, false, ""},
      {24, 0, true, ""},
      {8, 1, false, ""},
      {4, 2, false, ""},
      {8, 1, true, "top-down"},
      {4, 2, true, "top-down"},
      {4, 1, false, "compression 1 is not supported at 4 bits"},
      {8, 2, false, "compression 2 is not supported at 8 bits"},
      {24, 1, false, "compression 1"},
      {1, 3, false, "compression 3"},
      {16, 0, false, "16 bits per pixel"},
      {16, 3, false, "16 bits per pixel"},
      {32, 6, false, "32 bits per pixel"},
      {2, 0, false, "2 bits per pixel"},
      {0, 4, false, "compression 4"},
      {0, 5, false, "compression 5"},
      {8, 7, false, "compression 7"},
  };
  for (const FormatCase& c : cases) {
    BmpFixture layout;
    layout.bitsPerPixel = c.bpp;
    layout.compression = c.compression;
    layout.topDown = c.topDown;
    layout.pixelData = Bytes{};
    const std::string reason = checkPixelFormat(infoOf(test::makeBmp(layout)));
    const std::string shape = std::to_string(c.bpp) + " bpp, compression " +
                              std::to_string(c.compression) + (c.topDown ? ", top down" : "");
    if (c.inReason.empty()) {
      EXPECT_EQ(reason, "") << shape;
    } else {
      // Only a fragment is compared, so the wording around it may change, but the number or term
      // that explains the refusal must stay.
      EXPECT_NE(reason.find(c.inReason), std::string::npos) << shape << ": " << reason;
    }
  }
}

// 8 bpp, 3 x 3, row r holding r * 16 + x: stride 4, so every row has one pad byte.
BmpFixture threeByThree() {
  BmpFixture layout;
  layout.width = 3;
  layout.height = 3;
  layout.bitsPerPixel = 8;
  layout.palette = test::greyPalette(256);
  // Rows are listed from the top whatever order the file stores them in. The high digit is the row
  // and the low digit the column, so 0x21 is row 2, column 1.
  layout.rows = {hexBytes("00 01 02"), hexBytes("10 11 12"), hexBytes("20 21 22")};
  return layout;
}

// Bytes are fetched through rowByte, so a caller may ask for more than the row's span holds; those
// past its end come back as 0.
Bytes rowOf(const PixelRows& rows, uint32_t k, size_t bytes) {
  const std::span<const uint8_t> row = rows.row(k);
  Bytes out;
  for (size_t i = 0; i < bytes; ++i) out.push_back(rowByte(row, i));
  return out;
}

TEST(ReadPixelRows, FindsRowsFromTheTopInEitherOrder) {
  for (const bool topDown : {false, true}) {
    // A gap of 5 moves the pixels away from the end of the colour table and off a multiple of 4,
    // so the rows are found only by using the offset in the header.
    for (const uint32_t gap : {0u, 5u}) {
      BmpFixture layout = threeByThree();
      layout.topDown = topDown;
      layout.gapBeforePixels = gap;
      const Bytes file = test::makeBmp(layout);
      std::vector<uint8_t> decoded;
      // row() hands out spans, not copies, so the file and the decoded buffer must both stay alive
      // while the rows are compared.
      const PixelRowsResult result = readPixelRows(file, infoOf(file), decoded);
      ASSERT_TRUE(result.ok) << result.reason;
      for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(rowOf(result.rows, k, 3), layout.rows[k]) << "row " << k << (topDown ? " td" : "");
      }
    }
  }
}

TEST(ReadPixelRows, LastRowMayLackItsPaddingButNotItsPixels) {
  for (const bool topDown : {false, true}) {
    BmpFixture layout = threeByThree();
    layout.topDown = topDown;
    // Two full strides and three pixels: 11 bytes of pixel data where whole rows would take 12.
    const size_t end = test::bmpPixelOffset(layout) + 2 * 4 + 3;  // the last pad byte cut off
    layout.truncateTo = end;
    Bytes file = test::makeBmp(layout);
    std::vector<uint8_t> decoded;
    const PixelRowsResult result = readPixelRows(file, infoOf(file), decoded);
    ASSERT_TRUE(result.ok) << result.reason;
    // Bottom-up files store the top row last, so the shortened row is row 0 there and row 2 in a
    // top-down file.
    const uint32_t lastStored = topDown ? 2 : 0;
    // The missing pad byte reads as 0.
    Bytes expected = layout.rows[lastStored];
    expected.push_back(0);
    EXPECT_EQ(result.rows.row(lastStored).size(), 3u);
    EXPECT_EQ(rowOf(result.rows, lastStored, 4), expected);

    // Now 10 bytes remain where 11 are needed: the last stored row has lost a pixel, not just
    // padding, and the file is refused.
    file.resize(end - 1);
    const PixelRowsResult cut = readPixelRows(file, infoOf(file), decoded);
    EXPECT_FALSE(cut.ok);
    EXPECT_NE(cut.reason.find("ends before the pixel rows"), std::string::npos) << cut.reason;
  }
}

TEST(ReadPixelRows, RefusesAPixelOffsetPastTheEnd) {
  Bytes file = test::makeBmp(threeByThree());
  const uint32_t offset = static_cast<uint32_t>(file.size() + 1);
  // Bytes 10 to 13 of a BMP hold the pixel offset, low byte first. For a file of 1090 bytes the
  // offset 1091 = 0x443 is written as 43 04 00 00.
  for (int i = 0; i < 4; ++i) file[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  std::vector<uint8_t> decoded;
  EXPECT_FALSE(readPixelRows(file, infoOf(file), decoded).ok);
}

TEST(ReadPixelRows, PixelDataBeginsAfterHeadersAndColourTable) {
  struct OverlapCase {
    uint32_t headerSize;
    size_t tableEntries;  // entries written
    uint32_t colorsUsed;
    int64_t offsetShift;  // added to the offset the writer gives
    bool ok;
  };
  // With 0 colours used at 8 bpp the full 256 entries count, so pixels may not begin before 14 +
  // 40 + 1024 = 1078. With 16 used the limit is 54 + 64 = 118, and 117 is refused. Counts above
  // 256 are accepted with 252 entries written, where the pixels begin at 54 + 1008 = 1062.
  const OverlapCase cases[] = {
      {40, 256, 0, 0, true},          {124, 256, 0, 0, true},  {40, 256, 0, -4, false},
      {40, 16, 16, 0, true},          {40, 16, 16, -1, false}, {40, 16, 0, 0, false},
      {40, 0, 0, 0, false},           {108, 0, 0, -1, false},  {40, 252, 300, 0, true},
      {40, 252, 0xFFFFFFFF, 0, true},
  };
  for (const OverlapCase& c : cases) {
    BmpFixture layout = threeByThree();
    layout.headerSize = c.headerSize;
    layout.palette = test::greyPalette(c.tableEntries);
    layout.colorsUsed = c.colorsUsed;
    Bytes file = test::makeBmp(layout);
    // Only the header field moves; the bytes of the file stay put. A negative shift works because
    // the sum, cut to 32 bits, is still the offset minus that amount.
    const uint32_t offset = static_cast<uint32_t>(test::bmpPixelOffset(layout) + c.offsetShift);
    for (int i = 0; i < 4; ++i) file[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
    std::vector<uint8_t> decoded;
    const PixelRowsResult result = readPixelRows(file, infoOf(file), decoded);
    EXPECT_EQ(result.ok, c.ok) << c.headerSize << "-byte header, " << c.tableEntries
                               << " entries, colours used " << c.colorsUsed << ", offset " << offset
                               << ": " << result.reason;
  }
}

TEST(ReadPixelRows, RefusesHugeClaimsOfATinyFile) {
  struct Claim {
    int32_t width;
    int32_t height;
    uint16_t bpp;
  };
  // The sizes strain the arithmetic in different ways. 65535 x 65535 at 8 bpp has a stride of
  // 65536 and needs 4294901760 bytes, just within 32 bits; a width of 0x7FFFFFFF at 24 bpp
  // overflows 32 bits in the stride alone.
  const Claim claims[] = {{65535, 65535, 8},
                          {3000000, 2000000, 24},
                          {0x7FFFFFFF, 0x7FFFFFFF, 24},
                          {1, 0x7FFFFFFF, 1},
                          {0x7FFFFFFF, 1, 30000}};
  for (const Claim& claim : claims) {
    for (const uint32_t compression : {0u, 1u}) {
      BmpFixture layout;
      layout.width = claim.width;
      layout.height = claim.height;
      layout.bitsPerPixel = claim.bpp;
      // The shift is made only for depths up to 8: shifting by 30000 bits would be undefined.
      if (claim.bpp <= 8) layout.palette = test::greyPalette(size_t{1} << claim.bpp);
      layout.compression = compression;
      // As run-length data these two bytes are a complete stream, the end code alone, so the 8 bpp
      // claim cannot be refused for a broken stream.
      layout.pixelData = hexBytes("00 01");
      const Bytes file = test::makeBmp(layout);
      std::vector<uint8_t> decoded;
      const PixelRowsResult result = readPixelRows(file, infoOf(file), decoded);
      EXPECT_FALSE(result.ok) << claim.width << "x" << claim.height;
      // Capacity is checked instead of size because a buffer that was allocated and then cleared
      // would still show here.
      EXPECT_EQ(decoded.capacity(), 0u) << "nothing may be allocated";
    }
  }
}

struct RunLengthCase {
  const char* name;
  uint16_t bpp;
  int32_t width;
  int32_t height;
  // Written as hex text, like the rows below. Expected rows cover the whole stride, so they
  // include the padding: 5 pixels at 4 bpp fill 2.5 bytes but take 4.
  std::string stream;
  std::vector<std::string> rows;  // expected, from the top; empty when refused
  std::string inReason = "";
};

// gtest finds this by argument lookup, so it must stay in the namespace of RunLengthCase. Failures
// then show the case name instead of a dump of the struct.
void PrintTo(const RunLengthCase& c, std::ostream* os) {
  *os << c.name;
}

class BmpRunLength : public testing::TestWithParam<RunLengthCase> {};

TEST_P(BmpRunLength, Decodes) {
  const RunLengthCase& c = GetParam();
  BmpFixture layout;
  layout.width = c.width;
  layout.height = c.height;
  layout.bitsPerPixel = c.bpp;
  layout.palette = test::greyPalette(size_t{1} << c.bpp);
  layout.compression = c.bpp == 8 ? kCompressionRle8 : kCompressionRle4;
  layout.pixelData = hexBytes(c.stream);
  const Bytes file = test::makeBmp(layout);
  const BmpInfo info = infoOf(file);
  // Every case must pass the format check, the broken ones too, so that their refusal comes from
  // the decoder.
  ASSERT_EQ(checkPixelFormat(info), "");
  std::vector<uint8_t> decoded;
  const PixelRowsResult result = readPixelRows(file, info, decoded);
  if (c.rows.empty()) {
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find(c.inReason), std::string::npos) << result.reason;
    return;
  }
  ASSERT_TRUE(result.ok) << result.reason;
  // Decoding fills a buffer of whole strides. This is an ASSERT because the loop below reads every
  // row up to its full stride.
  ASSERT_EQ(decoded.size(), info.rowStride * info.height);
  for (uint32_t k = 0; k < info.height; ++k) {
    // Both sides are turned into hex, so a failure prints readable bytes and the spacing in the
    // case table does not matter.
    EXPECT_EQ(test::toHex(rowOf(result.rows, k, info.rowStride)), test::toHex(hexBytes(c.rows[k])))
        << "row " << k;
  }
}

// A count and a value make a run. After 00 comes 00 for end of line, 01 for the end, 02 for a
// delta with its x and y steps, or a literal count. Literals are padded to an even number of
// bytes: 00 03 01 02 03 takes one more 00 at 8 bpp, while 00 03 ab c0 at 4 bpp needs none. The
// position may rest on the right edge or just above the top row, as in DeltaToTheTopEdge; drawing
// there or moving further is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpRunLength,
    testing::Values(
        // 8 bpp, 4 x 2 (stride 4). The stream starts at the bottom row.
        RunLengthCase{
            "Runs", 8, 4, 2, "02 05 02 06 00 00 04 07 00 01", {"07 07 07 07", "05 05 06 06"}},
        RunLengthCase{"LiteralWithPadByte",
                      8,
                      4,
                      2,
                      "00 03 01 02 03 00 01 09 00 01",
                      {"00 00 00 00", "01 02 03 09"}},
        RunLengthCase{
            "DeltaSkipsPixels", 8, 4, 2, "00 02 01 01 01 05 00 01", {"00 05 00 00", "00 00 00 00"}},
        RunLengthCase{
            "EarlyEndLeavesZeros", 8, 4, 2, "01 05 00 01", {"00 00 00 00", "05 00 00 00"}},
        RunLengthCase{"EndOfLineAfterTheTopRow",
                      8,
                      4,
                      2,
                      "04 01 00 00 04 02 00 00 00 01",
                      {"02 02 02 02", "01 01 01 01"}},
        RunLengthCase{
            "DeltaToTheTopEdge", 8, 4, 2, "00 02 04 02 00 01", {"00 00 00 00", "00 00 00 00"}},
        // 4 bpp, 5 x 1 (stride 4): the high nibble is the left pixel.
        RunLengthCase{"NibbleRunAlternates", 4, 5, 1, "05 12 00 01", {"12 12 10 00"}},
        RunLengthCase{"NibbleLiteralOddCount", 4, 5, 1, "00 03 ab c0 02 34 00 01", {"ab c3 40 00"}},
        RunLengthCase{"NibbleLiteralPadded", 4, 5, 1, "00 05 12 34 50 00 00 01", {"12 34 50 00"}},
        // Broken streams.
        RunLengthCase{"RunPastTheRightEdge", 8, 4, 2, "05 01 00 01", {}, "a run leaves"},
        RunLengthCase{"LiteralPastTheRightEdge",
                      8,
                      4,
                      2,
                      "00 05 01 02 03 04 05 00 00 01",
                      {},
                      "literal run leaves"},
        RunLengthCase{"NibbleRunPastTheRightEdge", 4, 5, 1, "06 12 00 01", {}, "a run leaves"},
        RunLengthCase{"DeltaPastTheRightEdge", 8, 4, 2, "00 02 05 00 00 01", {}, "delta leaves"},
        RunLengthCase{"DeltaPastTheTop", 8, 4, 2, "00 02 00 03 00 01", {}, "delta leaves"},
        RunLengthCase{"EndOfLinePastTheTop", 8, 4, 2, "00 00 00 00 00 00 00 01", {}, "end of line"},
        RunLengthCase{"RunAboveTheTopRow", 8, 4, 2, "00 00 00 00 01 05 00 01", {}, "a run leaves"},
        RunLengthCase{"NoEndCode", 8, 4, 2, "04 01", {}, "ends before its end code"},
        RunLengthCase{"EmptyStream", 8, 4, 2, "", {}, "ends before its end code"},
        RunLengthCase{"HalfACode", 8, 4, 2, "04 01 00", {}, "ends before its end code"},
        RunLengthCase{"LiteralCutShort", 8, 4, 2, "00 04 01 02", {}, "inside a literal"},
        RunLengthCase{"DeltaCutShort", 8, 4, 2, "00 02 01", {}, "inside a delta"}),
    [](const testing::TestParamInfo<RunLengthCase>& info) { return info.param.name; });

TEST(BmpRunLength, CapsTheDecodedSize) {
  BmpFixture layout;
  layout.bitsPerPixel = 8;
  layout.compression = kCompressionRle8;
  layout.pixelData = hexBytes("00 01");
  // 8192 x 8192 at 8 bpp is exactly 64 MiB; one row more is too much.
  layout.width = 8192;
  // 8192 x 8193 is 67117056 bytes, 8192 more than 64 MiB.
  layout.height = 8193;
  const Bytes file = test::makeBmp(layout);
  std::vector<uint8_t> rows;
  // The decoder is called directly with the stream; the file serves only to give the BmpInfo with
  // the large size.
  EXPECT_NE(decodeRunLengthRows(hexBytes("00 01"), infoOf(file), rows).find("64 MiB"),
            std::string::npos);
  // The limit must be checked before the buffer is sized, so a refusal leaves the vector without
  // storage.
  EXPECT_EQ(rows.capacity(), 0u);
}

}  // namespace
}  // namespace tarn
