/*
 * Reads the headers at the start of a BMP file held in memory into a BmpInfo, and words the
 * summary line printed from it. readBmpHeader checks signature, length and header size before it
 * reads the fields that depend on them, then derives the row sizes from width and depth. Failures
 * come back as a status, with a reason when the header is refused; no exception is thrown for
 * them.
 */
#include "image/bmp_header.h"

#include <array>
#include <cstdio>
#include <utility>

namespace tarn {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr std::array<uint32_t, 5> kReadHeaderSizes = {40, 52, 56, 108, 124};

uint32_t readU32(std::span<const uint8_t> file, size_t offset) {
  // The offset is not checked here, so callers must ensure four bytes are present. Widening each
  // byte first keeps the shift by 24 out of the sign bit of an int.
  return uint32_t{file[offset]} | uint32_t{file[offset + 1]} << 8 |
         uint32_t{file[offset + 2]} << 16 | uint32_t{file[offset + 3]} << 24;
}

uint16_t readU16(std::span<const uint8_t> file, size_t offset) {
  return static_cast<uint16_t>(file[offset] | file[offset + 1] << 8);
}

BmpHeaderResult refuse(std::string reason) {
  BmpHeaderResult result;
  result.status = HeaderStatus::refused;
  result.reason = std::move(reason);
  return result;
}

// Fills the fields derived from width and depth. Strides are 64-bit: a width
// near 2^31 at a 16-bit depth field gives rows of up to 2^46 bits.
void deriveGeometry(BmpInfo& info) {
  const uint16_t bpp = info.bitsPerPixel;
  // The modulo keeps the shift below 32, since a larger one is undefined; depth 32 therefore gives
  // 1.
  info.paletteEntries = uint32_t{1} << (bpp % 32);
  info.bytesPerElement = static_cast<uint16_t>((bpp + 7) / 8);
  switch (bpp) {
    case 1:
      // Rounds down, unlike rowDataBytes: 12 pixels at 1 bpp give 1 here and 2 there.
      info.rowBytes = info.width / 8;
      break;
    case 4:
      info.rowBytes = info.width / 2;
      break;
    default:
      info.rowBytes = info.width;
      break;
  }
  const uint64_t rowBits = uint64_t{info.width} * bpp;
  // Rounds up to whole 32-bit words. Five pixels at 24 bpp are 120 bits, so the stride is 16
  // bytes, of which 15 hold pixels.
  info.rowStride = (rowBits + 31) / 32 * 4;
  info.rowDataBytes = (rowBits + 7) / 8;
}

}  // namespace

bool isConvertedDepth(uint16_t bitsPerPixel) {
  return hasPalette(bitsPerPixel) || bitsPerPixel == 24;
}

bool hasPalette(uint16_t bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

BmpHeaderResult readBmpHeader(std::span<const uint8_t> file) {
  // The size test comes first so that an empty or one-byte file is reported as notBmp without
  // being indexed.
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
    BmpHeaderResult result;
    result.status = HeaderStatus::notBmp;
    return result;
  }
  // The extra 4 bytes cover the header size field read next.
  if (file.size() < kFileHeaderSize + 4) return refuse("the file ends inside its headers");

  BmpInfo info;
  info.headerSize = readU32(file, 14);
  bool known = false;
  for (const uint32_t size : kReadHeaderSizes) known = known || size == info.headerSize;
  if (!known) {
    return refuse("an information header of " + std::to_string(info.headerSize) +
                  " bytes is not read; only 40, 52, 56, 108 and 124 bytes are");
  }
  // The smallest accepted header is 40 bytes, so passing this guarantees 54 bytes and covers the
  // field reads below, which end at byte 49.
  if (file.size() < kFileHeaderSize + info.headerSize) {
    return refuse("the file ends inside its headers");
  }

  info.pixelDataOffset = readU32(file, 10);
  const int32_t width = static_cast<int32_t>(readU32(file, 18));
  const int32_t height = static_cast<int32_t>(readU32(file, 22));
  info.bitsPerPixel = readU16(file, 28);
  info.compression = readU32(file, 30);
  info.colorsUsed = readU32(file, 46);

  // Must precede the unsigned cast, which would turn a negative width into a huge one.
  if (width <= 0) return refuse("width " + std::to_string(width) + " is not above 0");
  if (height == 0) return refuse("height 0");
  info.width = static_cast<uint32_t>(width);
  info.topDown = height < 0;
  // -2^31 has no positive int32 counterpart; its magnitude fits a uint32.
  info.height = info.topDown ? 0u - static_cast<uint32_t>(height) : static_cast<uint32_t>(height);
  // Needs width and bitsPerPixel already set.
  deriveGeometry(info);

  BmpHeaderResult result;
  result.status = HeaderStatus::ok;
  result.info = info;
  return result;
}

std::string summaryLine(const BmpInfo& info, bool indexBitmap) {
  // The longest text is 55 characters, with an 11-character count and two 10-digit sizes, so
  // nothing is cut off.
  char text[96];
  // paletteEntries prints as a signed 32-bit number: 2^31 (depth 31) shows as
  // a negative count, as the field's declared width implies.
  std::snprintf(text, sizeof text, "%d Palettes, %ux%u Image  ->  ",
                static_cast<int32_t>(info.paletteEntries), info.width, info.height);
  std::string line = text;
  // The indexBitmap flag matters at palette depths alone; 24 bpp has a single mode.
  if (hasPalette(info.bitsPerPixel)) {
    line += indexBitmap ? "Palettes & Index Bitmap Screen\n" : "Palettes & Characters\n";
  } else if (info.bitsPerPixel == 24) {
    line += "Raw Bitmap Screen\n";
  }
  return line;
}

}  // namespace tarn
