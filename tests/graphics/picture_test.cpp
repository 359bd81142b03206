// Reading PNG and BMP files into pictures: every PNG colour type and depth,
// the BMP variants, and the refusals of broken or oversized files.

#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/png_picture.h"
#include "graphics/read_picture.h"
#include "support/bmp_writer.h"
#include "support/png_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::PngColor;
using test::PngFixture;

// Samples of a small picture in which every pixel differs: channel c of
// pixel i is a pattern of i and c within `bits`.
std::vector<uint16_t> patternSamples(const PngFixture& fixture) {
  std::vector<uint16_t> samples;
  const int channels = test::pngChannels(fixture.color);
  const uint32_t top = (1u << fixture.bitDepth) - 1;
  for (uint32_t i = 0; i < fixture.width * fixture.height; ++i) {
    for (int c = 0; c < channels; ++c)
      samples.push_back(static_cast<uint16_t>((i * 37 + c * 91 + 5) % (top + 1)));
  }
  return samples;
}

// What the reader must make of one sample of `bits` bits: the high byte of
// 16 bits; low grey depths scaled to 8 bits (v * 255 / top, as the format
// defines).
uint8_t expected8(uint16_t sample, int bits) {
  if (bits == 16) return static_cast<uint8_t>(sample >> 8);
  if (bits == 8) return static_cast<uint8_t>(sample);
  return static_cast<uint8_t>(sample * 255 / ((1 << bits) - 1));
}

Rgba expectedPixel(const PngFixture& fixture, size_t i) {
  const int channels = test::pngChannels(fixture.color);
  const uint16_t* s = fixture.samples.data() + i * channels;
  const int bits = fixture.bitDepth;
  switch (fixture.color) {
    case PngColor::grey:
      return {expected8(s[0], bits), expected8(s[0], bits), expected8(s[0], bits), 255};
    case PngColor::greyAlpha:
      return {expected8(s[0], bits), expected8(s[0], bits), expected8(s[0], bits),
              expected8(s[1], bits)};
    case PngColor::rgb:
      return {expected8(s[0], bits), expected8(s[1], bits), expected8(s[2], bits), 255};
    case PngColor::rgba:
      return {expected8(s[0], bits), expected8(s[1], bits), expected8(s[2], bits),
              expected8(s[3], bits)};
    case PngColor::palette:
      break;
  }
  return {};
}

struct TrueColorCase {
  PngColor color;
  int bitDepth;
};

TEST(ReadPngPicture, EveryTrueColourTypeAndDepthInterlacedOrNot) {
  const TrueColorCase cases[] = {
      {PngColor::grey, 1},       {PngColor::grey, 2},  {PngColor::grey, 4},
      {PngColor::grey, 8},       {PngColor::grey, 16}, {PngColor::greyAlpha, 8},
      {PngColor::greyAlpha, 16}, {PngColor::rgb, 8},   {PngColor::rgb, 16},
      {PngColor::rgba, 8},       {PngColor::rgba, 16}};
  for (const TrueColorCase& c : cases) {
    for (const bool interlaced : {false, true}) {
      PngFixture fixture;
      fixture.width = 11;  // not a multiple of 8: the last byte of low-depth rows is partial
      fixture.height = 5;
      fixture.color = c.color;
      fixture.bitDepth = c.bitDepth;
      fixture.interlaced = interlaced;
      fixture.samples = patternSamples(fixture);
      const PictureResult result = readPicture(test::makePng(fixture));
      const std::string what = "colour " + std::to_string(static_cast<int>(c.color)) + " depth " +
                               std::to_string(c.bitDepth) + (interlaced ? " interlaced" : "");
      ASSERT_TRUE(result.ok) << what << ": " << result.reason;
      const Picture& picture = result.picture;
      EXPECT_EQ(picture.kind, PictureKind::trueColor) << what;
      EXPECT_EQ(picture.width, 11u);
      EXPECT_EQ(picture.height, 5u);
      EXPECT_EQ(picture.sourceBits, c.bitDepth * test::pngChannels(c.color)) << what;
      ASSERT_EQ(picture.pixels.size(), 55u);
      for (size_t i = 0; i < 55; ++i) {
        ASSERT_EQ(picture.pixels[i], expectedPixel(fixture, i)) << what << " pixel " << i;
      }
    }
  }
}

TEST(ReadPngPicture, PaletteImagesKeepIndicesPaletteOrderAndTransparency) {
  for (const int depth : {1, 2, 4, 8}) {
    const uint32_t entries = 1u << std::min(depth, 5);  // 2, 4, 16, 32 entries
    std::vector<test::PngColorEntry> palette;
    for (uint32_t i = 0; i < entries; ++i) {
      palette.push_back({static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 3});
    }
    std::vector<uint8_t> indices;
    for (uint32_t i = 0; i < 13 * 3; ++i)
      indices.push_back(static_cast<uint8_t>((i * 5 + 1) % entries));
    const Bytes file = test::makePalettePng(13, 3, depth, palette, indices, {0, 128});
    const PictureResult result = readPicture(file);
    ASSERT_TRUE(result.ok) << depth << ": " << result.reason;
    const Picture& picture = result.picture;
    EXPECT_EQ(picture.kind, PictureKind::indexed);
    EXPECT_EQ(picture.sourceBits, depth);
    EXPECT_EQ(picture.indices, indices) << depth;
    ASSERT_EQ(picture.palette.size(), entries);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t alpha = i == 0 ? 0 : i == 1 ? 128 : 255;
      EXPECT_EQ(picture.palette[i], (Rgba{palette[i].red, palette[i].green, 3, alpha})) << i;
    }
  }
}

TEST(ReadPngPicture, TransparentColourOfGreyAndRgbBecomesAlphaZero) {
  PngFixture grey;
  grey.width = 3;
  grey.height = 1;
  grey.color = PngColor::grey;
  grey.samples = {10, 20, 10};
  grey.transparency = {10};
  PictureResult result = readPicture(test::makePng(grey));
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.picture.pixels[0].alpha, 0);
  EXPECT_EQ(result.picture.pixels[1], (Rgba{20, 20, 20, 255}));
  EXPECT_EQ(result.picture.pixels[2].alpha, 0);

  PngFixture rgb;
  rgb.width = 2;
  rgb.height = 1;
  rgb.color = PngColor::rgb;
  rgb.samples = {1, 2, 3, 1, 2, 4};
  rgb.transparency = {1, 2, 3};
  result = readPicture(test::makePng(rgb));
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.picture.pixels[0].alpha, 0);
  EXPECT_EQ(result.picture.pixels[1], (Rgba{1, 2, 4, 255}));
}

// Indices at or past the palette's end get opaque black entries up to the
// highest; a palette that covers every index stays as stored.
TEST(ReadPngPicture, IndexPastThePaletteGetsAnOpaqueBlackEntry) {
  struct Case {
    std::vector<uint8_t> indices;
    size_t paletteSize;
  };
  const Case cases[] = {{{1, 6}, 7}, {{1, 2}, 3}, {{0, 1}, 2}};
  for (const Case& c : cases) {
    const Bytes file = test::makePalettePng(2, 1, 4, {{9, 9, 9}, {8, 8, 8}}, c.indices);
    const PictureResult result = readPicture(file);
    const std::string what =
        "indices " + std::to_string(c.indices[0]) + "," + std::to_string(c.indices[1]);
    ASSERT_TRUE(result.ok) << what << ": " << result.reason;
    ASSERT_EQ(result.picture.palette.size(), c.paletteSize) << what;
    EXPECT_EQ(result.picture.palette[1], (Rgba{8, 8, 8, 255})) << what;
    for (size_t i = 2; i < c.paletteSize; ++i)
      EXPECT_EQ(result.picture.palette[i], (Rgba{0, 0, 0, 255})) << what << " entry " << i;
    EXPECT_EQ(result.picture.indices, c.indices) << what;
  }
}

Bytes smallRgbaPng() {
  return test::makeRgbaPng(4, 4, std::vector<uint32_t>(16, 0x11223344));
}

void setIhdrSize(Bytes& file, uint32_t width, uint32_t height) {
  const size_t at = test::findPngChunk(file, "IHDR");
  for (int i = 0; i < 4; ++i) {
    file[at + 8 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    file[at + 12 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  test::fixPngCrc(file, at);
}

TEST(ReadPngPicture, BrokenFilesAreRefusedWithLibpngsReason) {
  struct Case {
    const char* name;
    Bytes file;
    const char* reasonPart;
  };
  std::vector<Case> cases;
  Bytes truncated = smallRgbaPng();
  truncated.resize(truncated.size() - 20);
  cases.push_back({"truncated", truncated, "corrupt PNG"});
  Bytes header = smallRgbaPng();
  header.resize(20);
  cases.push_back({"cut inside the header", header, "corrupt PNG"});
  Bytes badCrc = smallRgbaPng();
  badCrc[test::findPngChunk(badCrc, "IDAT") + 9] ^= 0x55;
  cases.push_back({"IDAT byte changed", badCrc, "corrupt PNG"});
  Bytes wide = smallRgbaPng();
  setIhdrSize(wide, 100000, 1);
  cases.push_back({"wider than the limit", wide, "larger than the tool reads"});
  Bytes huge = smallRgbaPng();
  setIhdrSize(huge, 16000, 16000);
  cases.push_back({"more pixels than the limit", huge, "larger than"});
  Bytes zeroWidth = smallRgbaPng();
  setIhdrSize(zeroWidth, 0, 4);
  cases.push_back({"width 0", zeroWidth, "corrupt PNG"});
  for (const Case& c : cases) {
    const PictureResult result = readPicture(c.file);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_NE(result.reason.find(c.reasonPart), std::string::npos)
        << c.name << ": " << result.reason;
  }
}

// A zlib stream of one fixed-code deflate block: the literal `literal`,
// then `copies` copies of 258 bytes at distance 1 (13 bits each): 13 bits
// for 258 bytes of output.
Bytes deflateBomb(size_t copies, uint8_t literal = 'a') {
  Bytes out{0x78, 0x01};
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int width) {  // LSB-first bit fields
    bits |= value << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  auto putCode = [&](uint32_t code, int width) {  // Huffman codes go MSB first
    for (int i = width - 1; i >= 0; --i) put(code >> i & 1, 1);
  };
  put(1, 1);  // final block
  put(1, 2);  // fixed codes
  putCode(0x30u + literal, 8);
  for (size_t i = 0; i < copies; ++i) {
    putCode(0xC0 + 5, 8);  // length 258 (symbol 285)
    putCode(0, 5);         // distance 1
  }
  put(0, 7);                                                 // end of block
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));  // to the byte boundary
  out.insert(out.end(), 4, 0);  // Adler-32, never checked: the chunk is skipped unread
  return out;
}

TEST(ReadPngPicture, CompressedTextIsSkippedUnopened) {
  // A zTXt chunk of 1.7 MB that would inflate to 258 MiB: skipped, so the
  // picture reads as if it were not there.
  Bytes data = test::bytesOf("Comment");
  data.push_back(0);  // end of keyword
  data.push_back(0);  // compression method
  const Bytes bomb = deflateBomb(1024 * 1024);
  data.insert(data.end(), bomb.begin(), bomb.end());
  Bytes file = smallRgbaPng();
  test::insertPngChunk(file, "IDAT", "zTXt", data);
  const PictureResult result = readPicture(file);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.picture.pixels[0], (Rgba{0x11, 0x22, 0x33, 0x44}));
}

// A black grey picture of width x height whose image data is `stream`
// instead, in one chunk.
Bytes greyPngWithStream(uint32_t width, uint32_t height, const Bytes& stream) {
  test::PngFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.color = test::PngColor::grey;
  fixture.samples.assign(size_t{width} * height, 0);
  Bytes file = test::makePng(fixture);
  const size_t idat = test::findPngChunk(file, "IDAT");
  const size_t length = size_t{file[idat]} << 24 | size_t{file[idat + 1]} << 16 |
                        size_t{file[idat + 2]} << 8 | file[idat + 3];
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(idat),
             file.begin() + static_cast<std::ptrdiff_t>(idat + 12 + length));
  test::insertPngChunk(file, "IEND", "IDAT", stream);
  return file;
}

// A 16x16 grey picture whose image data is literal 0 and `copies` copies of
// 258 zero bytes: valid rows (filter 0, black), then whatever is left over.
Bytes greyPngWithImageData(size_t copies) {
  return greyPngWithStream(16, 16, deflateBomb(copies, 0));
}

TEST(ReadPngPicture, ImageDataFarPastTheRowsIsRefusedBeforeItInflates) {
  // A little more than the rows need (the 272 bytes of 16 rows of 17) reads,
  // as libpng allows; 1 MB of data that would inflate to 150 MiB behind a
  // picture of 256 pixels is refused.
  const PictureResult slightly = readPicture(greyPngWithImageData(2));
  ASSERT_TRUE(slightly.ok) << slightly.reason;
  EXPECT_EQ(slightly.picture.pixels[255], (Rgba{0, 0, 0, 255}));
  const PictureResult bomb = readPicture(greyPngWithImageData(600000));
  EXPECT_FALSE(bomb.ok);
  EXPECT_EQ(bomb.reason,
            "corrupt PNG: the compressed image data goes on far past what the rows need");
}

// A zlib stream of stored deflate blocks holding `size` zero bytes: as
// large in the file as it is inflated.
Bytes storedZeros(size_t size) {
  Bytes out{0x78, 0x01};
  do {
    const size_t block = std::min<size_t>(size, 65535);
    size -= block;
    out.push_back(size == 0 ? 1 : 0);  // final block?, stored
    out.push_back(static_cast<uint8_t>(block));
    out.push_back(static_cast<uint8_t>(block >> 8));
    out.push_back(static_cast<uint8_t>(~block));
    out.push_back(static_cast<uint8_t>(~block >> 8));
    out.insert(out.end(), block, 0);
  } while (size > 0);
  out.insert(out.end(), 4, 0);  // Adler-32, not checked for image data
  return out;
}

// A 1024x64 grey picture (rows of 1025 bytes with the filter byte) whose
// image data is one stream of `streamBytes` bytes: black rows, then zeros
// that the rows do not need.
Bytes greyPngWithStoredData(size_t streamBytes) {
  // Stored blocks cost 5 bytes each beside their data.
  const size_t payload = streamBytes - 6 - 5 * ((streamBytes + 65534) / 65535);
  return greyPngWithStream(1024, 64, storedZeros(payload));
}

TEST(ReadPngPicture, ImageDataIsReadUpToItsBoundAndNoFurther) {
  // The bound: three times the 65600 bytes of rows, and 64 KiB.
  constexpr size_t kBound = 3 * 65600 + 65536;
  struct Case {
    size_t streamBytes;
    bool ok;
  };
  const Case cases[] = {{66000, true}, {kBound - 1000, true}, {kBound + 1000, false}};
  for (const Case& c : cases) {
    const PictureResult result = readPicture(greyPngWithStoredData(c.streamBytes));
    EXPECT_EQ(result.ok, c.ok) << c.streamBytes << " bytes: " << result.reason;
    if (!c.ok) {
      EXPECT_EQ(result.reason,
                "corrupt PNG: the compressed image data goes on far past what the rows need");
    }
  }
}

TEST(ReadPngPicture, LargeChunksAfterTheImageDataAreSkipped) {
  // The bound on the image data ends with it: chunks behind it of many
  // times the picture's size are skipped, whatever their kind.
  for (const std::string_view type : {"tEXt", "prVt"}) {
    Bytes data = test::bytesOf("Comment");
    data.push_back(0);
    data.resize(300 * 1024, 'x');
    Bytes file = smallRgbaPng();
    test::insertPngChunk(file, "IEND", type, data);
    const PictureResult result = readPicture(file);
    ASSERT_TRUE(result.ok) << type << ": " << result.reason;
    EXPECT_EQ(result.picture.pixels[15], (Rgba{0x11, 0x22, 0x33, 0x44})) << type;
  }
}

TEST(ReadPicture, FormatComesFromTheFirstBytes) {
  EXPECT_EQ(pictureFormatName(smallRgbaPng()), "PNG");
  EXPECT_EQ(pictureFormatName(test::makeBmp(test::BmpFixture{})), "BMP");
  EXPECT_EQ(pictureFormatName(test::bytesOf("GIF89a")), "");
  const PictureResult result = readPicture(test::bytesOf("GIF89a...."));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("not a PNG, BMP or Aseprite file"), std::string::npos);
  EXPECT_FALSE(readPicture(Bytes{}).ok);
}

// BMP

test::BmpFixture paletteBmp(uint16_t bpp, int32_t width, int32_t height) {
  test::BmpFixture fixture;
  fixture.bitsPerPixel = bpp;
  fixture.width = width;
  fixture.height = height;
  fixture.palette = test::greyPalette(size_t{1} << bpp);
  return fixture;
}

TEST(ReadBmpPicture, PaletteDepthsReadTheWholeWidthAndTheTableAsStored) {
  // Width 13: not a whole byte at 1 bpp nor an even count at 4 bpp.
  struct Case {
    uint16_t bpp;
    Bytes row0;
    std::vector<uint8_t> expected0;
  };
  const Case cases[] = {
      {1, {0b10110000, 0b00011000}, {1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
      {4, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xD0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {8,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 200},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 200}},
  };
  for (const Case& c : cases) {
    for (const bool topDown : {false, true}) {
      test::BmpFixture fixture = paletteBmp(c.bpp, 13, 2);
      fixture.topDown = topDown;
      fixture.rows = {c.row0, Bytes(8, 0)};
      const PictureResult result = readPicture(test::makeBmp(fixture));
      ASSERT_TRUE(result.ok) << c.bpp << ": " << result.reason;
      const Picture& picture = result.picture;
      EXPECT_EQ(picture.kind, PictureKind::indexed);
      EXPECT_EQ(picture.sourceBits, c.bpp);
      const std::vector<uint8_t> first(picture.indices.begin(), picture.indices.begin() + 13);
      EXPECT_EQ(first, c.expected0) << c.bpp << (topDown ? " top down" : "");
      EXPECT_EQ(std::count(picture.indices.begin() + 13, picture.indices.end(), 0), 13);
      ASSERT_EQ(picture.palette.size(), size_t{1} << c.bpp);
      // The 1 bpp table is read too (the compatible output leaves it 0).
      const uint8_t top = 255;
      EXPECT_EQ(picture.palette.back(), (Rgba{top, top, top, 255}));
    }
  }
}

TEST(ReadBmpPicture, ShortColourTableStaysShortUnlessPixelsGoBeyondIt) {
  test::BmpFixture fixture = paletteBmp(8, 4, 1);
  fixture.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  fixture.colorsUsed = 3;
  fixture.rows = {{0, 1, 2, 1}};
  PictureResult result = readPicture(test::makeBmp(fixture));
  ASSERT_TRUE(result.ok) << result.reason;
  ASSERT_EQ(result.picture.palette.size(), 3u);
  EXPECT_EQ(result.picture.palette[2], (Rgba{9, 8, 7, 255}));  // stored blue, green, red

  fixture.rows = {{0, 1, 5, 1}};
  result = readPicture(test::makeBmp(fixture));
  ASSERT_TRUE(result.ok) << result.reason;
  ASSERT_EQ(result.picture.palette.size(), 6u);
  EXPECT_EQ(result.picture.palette[5], (Rgba{0, 0, 0, 255}));
}

TEST(ReadBmpPicture, RunLengthPixelsAreDecoded) {
  test::BmpFixture fixture = paletteBmp(8, 4, 2);
  fixture.compression = 1;
  // Bottom row: 4 x 7; end of line; top row: 2 x 9, then absolute 3 bytes
  // would overflow, so 2 x 1; end of bitmap.
  fixture.pixelData = Bytes{4, 7, 0, 0, 2, 9, 2, 1, 0, 1};
  const PictureResult result = readPicture(test::makeBmp(fixture));
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.picture.indices, (std::vector<uint8_t>{9, 9, 1, 1, 7, 7, 7, 7}));
}

void putU32(Bytes& file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A true-colour BMP of one row, its pixel bytes given; masks written at
// offset 54 when `masks` is not empty (inside headers of 52 and more bytes,
// or in the colour table's place after a 40-byte header).
Bytes trueColorBmp(uint16_t bpp, int32_t width, const Bytes& row, uint32_t compression,
                   uint32_t headerSize, const std::vector<uint32_t>& masks) {
  test::BmpFixture fixture;
  fixture.bitsPerPixel = bpp;
  fixture.width = width;
  fixture.height = 1;
  fixture.compression = compression;
  fixture.headerSize = headerSize;
  if (headerSize == 40) fixture.palette.resize(masks.size());
  fixture.rows = {row};
  Bytes file = test::makeBmp(fixture);
  for (size_t i = 0; i < masks.size(); ++i) putU32(file, 54 + 4 * i, masks[i]);
  return file;
}

TEST(ReadBmpPicture, TrueColourDepthsAndBitFields) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<Rgba> expected;
  };
  const Case cases[] = {
      {"24 bpp",
       trueColorBmp(24, 2, {1, 2, 3, 4, 5, 6}, 0, 40, {}),
       {{3, 2, 1, 255}, {6, 5, 4, 255}}},
      // 5-5-5: 0x7C00 red, 0x03E0 green, 0x001F blue; 5 bits widened by
      // repeating their top bits.
      {"16 bpp 5-5-5",
       trueColorBmp(16, 2, {0x1F, 0x7C, 0xE0, 0x03}, 0, 40, {}),
       {{255, 0, 255, 255}, {0, 255, 0, 255}}},
      {"16 bpp 5-6-5 fields",
       trueColorBmp(16, 2, {0x00, 0xF8, 0x20, 0x00}, 3, 40, {0xF800, 0x07E0, 0x001F}),
       {{255, 0, 0, 255}, {0, 4, 0, 255}}},
      {"16 bpp 4-4-4-4 alpha",
       trueColorBmp(16, 1, {0x21, 0x83}, 3, 56, {0x0F00, 0x00F0, 0x000F, 0xF000}),
       {{0x33, 0x22, 0x11, 0x88}}},
      {"32 bpp, top byte ignored", trueColorBmp(32, 1, {1, 2, 3, 0}, 0, 40, {}), {{3, 2, 1, 255}}},
      {"32 bpp fields with alpha",
       trueColorBmp(32, 1, {1, 2, 3, 4}, 3, 124, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}),
       {{1, 2, 3, 4}}},
      {"32 bpp 10-10-10",
       trueColorBmp(32, 1, {0xFF, 0x03, 0x00, 0x00}, 3, 40, {0x3FF00000, 0xFFC00, 0x3FF}),
       {{0, 0, 255, 255}}},
      {"32 bpp alpha kind, 40 bytes",
       trueColorBmp(32, 1, {1, 2, 3, 0x80}, 6, 40, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
       {{3, 2, 1, 0x80}}},
  };
  for (const Case& c : cases) {
    const PictureResult result = readPicture(c.file);
    ASSERT_TRUE(result.ok) << c.name << ": " << result.reason;
    EXPECT_EQ(result.picture.kind, PictureKind::trueColor) << c.name;
    ASSERT_EQ(result.picture.pixels.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const Rgba& got = result.picture.pixels[i];
      const Rgba& want = c.expected[i];
      EXPECT_EQ(got, want) << c.name << " pixel " << i << ": " << int{got.red} << ","
                           << int{got.green} << "," << int{got.blue} << "," << int{got.alpha};
    }
  }
}

TEST(ReadBmpPicture, RefusalsGiveReasons) {
  struct Case {
    const char* name;
    Bytes file;
    const char* reasonPart;
  };
  test::BmpFixture cut = paletteBmp(8, 16, 16);
  cut.truncateTo = 14 + 40 + 1024 + 100;
  test::BmpFixture wide = paletteBmp(8, 20000, 1);
  test::BmpFixture twoBits = paletteBmp(2, 4, 1);
  test::BmpFixture noTable = paletteBmp(8, 4, 1);
  noTable.palette.clear();
  noTable.truncateTo = 14 + 40 + 100;
  const Case cases[] = {
      {"pixels cut short", test::makeBmp(cut), "ends before the pixel rows"},
      {"wider than the limit", test::makeBmp(wide), "larger than"},
      {"2 bpp", test::makeBmp(twoBits), "2 bits per pixel is not read"},
      {"colour table cut short", test::makeBmp(noTable), "colour table"},
      {"not contiguous", trueColorBmp(16, 1, {0, 0}, 3, 40, {0x7C00, 0x0300 | 0x0020, 0x1F}),
       "not contiguous"},
      {"bit fields at 8 bpp",
       [] {
         test::BmpFixture s = paletteBmp(8, 4, 1);
         s.compression = 3;
         return test::makeBmp(s);
       }(),
       "compression 3 is not supported at 8 bits"},
  };
  for (const Case& c : cases) {
    const PictureResult result = readPicture(c.file);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_NE(result.reason.find(c.reasonPart), std::string::npos)
        << c.name << ": " << result.reason;
  }
}

TEST(ReadBmpPicture, EveryFileTheCompatibleToolConvertsReads) {
  const fs::path suite = test::bmpSuiteDir();
  if (suite.empty()) GTEST_SKIP() << "no shared BMP suite";
  int converted = 0;
  for (const auto& entry : fs::recursive_directory_iterator(suite)) {
    if (entry.path().extension() != ".bmp") continue;
    const std::string name = fs::relative(entry.path(), suite).string();
    const Bytes file = test::readFile(entry.path());
    const PictureResult result = readPicture(file);  // must not crash, whatever the file
    test::TempDir dir;
    const test::RunResult run = test::runTool(
        BMP2TARN_PATH, {"-O", (dir / "out.c").string(), entry.path().string()}, dir.path());
    if (run.status == 0) {
      ++converted;
      EXPECT_TRUE(result.ok) << name << ": " << result.reason;
    }
    // Good files at the depths only the new reader takes.
    if (name.starts_with("g/rgb16") || name.starts_with("g/rgb32")) {
      EXPECT_TRUE(result.ok) << name << ": " << result.reason;
    }
    if (result.ok) {
      EXPECT_GT(result.picture.width, 0u) << name;
      const size_t count = size_t{result.picture.width} * result.picture.height;
      EXPECT_EQ(result.picture.kind == PictureKind::indexed ? result.picture.indices.size()
                                                            : result.picture.pixels.size(),
                count)
          << name;
    }
  }
  EXPECT_GT(converted, 20);
}

TEST(ReadBmpPicture, SuiteTrueColourFilesAgreeAcrossDepths) {
  // The suite draws one picture at many depths: the 5-5-5, 5-6-5 and 32 bpp
  // files must agree with the 24 bpp one in the upper 5 bits of each channel
  // wherever the 16-bit forms can hold it (green of 5-6-5 keeps 6 bits).
  const fs::path suite = test::bmpSuiteDir();
  if (suite.empty()) GTEST_SKIP() << "no shared BMP suite";
  const PictureResult reference = readPicture(test::readFile(suite / "g/rgb24.bmp"));
  ASSERT_TRUE(reference.ok) << reference.reason;
  for (const char* name : {"g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb16-565.bmp", "g/rgb16.bmp"}) {
    const PictureResult other = readPicture(test::readFile(suite / name));
    ASSERT_TRUE(other.ok) << name << ": " << other.reason;
    ASSERT_EQ(other.picture.pixels.size(), reference.picture.pixels.size()) << name;
    size_t differing = 0;
    for (size_t i = 0; i < other.picture.pixels.size(); ++i) {
      const Rgba a = other.picture.pixels[i];
      const Rgba b = reference.picture.pixels[i];
      differing += (a.red >> 3) != (b.red >> 3) || (a.blue >> 3) != (b.blue >> 3);
    }
    // The 16-bit files are dithered versions of the picture: most pixels
    // agree, not all.
    EXPECT_LT(differing, other.picture.pixels.size() / 2) << name;
  }
}

}  // namespace
}  // namespace tarn
