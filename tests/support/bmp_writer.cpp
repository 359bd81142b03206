/*
 * Builds a BMP file in memory by appending little-endian fields to byte vectors. The pixel block
 * is made first, because the header states its length. The headers, colour table, gap and pixels
 * then follow in file order. Truncation comes last, so a shortened file still carries the size
 * fields of the whole one.
 */
#include "support/bmp_writer.h"

#include <algorithm>

namespace tarn::test {

namespace {

void putU16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes pixelBytes(const BmpFixture& layout) {
  if (layout.pixelData) return *layout.pixelData;
  const size_t stride = bmpRowStride(layout.width, layout.bitsPerPixel);
  const size_t rows = static_cast<size_t>(layout.height);
  Bytes data(stride * rows, 0);
  for (size_t k = 0; k < rows && k < layout.rows.size(); ++k) {
    // A bottom-up file stores the lowest picture row first: with 8 rows, picture row 0 goes to
    // stored row 7.
    const size_t stored = layout.topDown ? k : rows - 1 - k;
    const Bytes& row = layout.rows[k];
    // A row longer than the stride is cut, so it cannot spill into its neighbour.
    std::copy_n(row.begin(), std::min(row.size(), stride), data.begin() + stored * stride);
  }
  return data;
}

}  // namespace

size_t bmpRowStride(int32_t width, uint16_t bitsPerPixel) {
  // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
  // 32 = 3 words, so 12 bytes.
  return (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

uint32_t bmpPixelOffset(const BmpFixture& layout) {
  return static_cast<uint32_t>(14 + layout.headerSize + 4 * layout.palette.size() +
                               layout.gapBeforePixels);
}

Bytes makeBmp(const BmpFixture& layout) {
  const Bytes pixels = pixelBytes(layout);
  const uint32_t offset = bmpPixelOffset(layout);
  Bytes file{'B', 'M'};
  putU32(file, offset + static_cast<uint32_t>(pixels.size()));
  putU32(file, 0);  // reserved
  putU32(file, offset);

  Bytes info;
  putU32(info, layout.headerSize);
  putU32(info, static_cast<uint32_t>(layout.width));
  putU32(info, static_cast<uint32_t>(layout.topDown ? -layout.height : layout.height));
  putU16(info, 1);  // planes
  putU16(info, layout.bitsPerPixel);
  putU32(info, layout.compression);
  putU32(info, static_cast<uint32_t>(pixels.size()));
  putU32(info, 2835);  // 72 dots per inch
  putU32(info, 2835);
  putU32(info, layout.colorsUsed);
  putU32(info, 0);  // important colours
  // Resizing a separate vector leaves the 14 bytes already in the file untouched.
  info.resize(layout.headerSize, 0);
  file.insert(file.end(), info.begin(), info.end());

  for (const BmpColor& color : layout.palette) {
    file.push_back(color.blue);
    file.push_back(color.green);
    file.push_back(color.red);
    file.push_back(0);
  }
  file.resize(file.size() + layout.gapBeforePixels, 0);
  file.insert(file.end(), pixels.begin(), pixels.end());
  if (layout.truncateTo && *layout.truncateTo < file.size()) file.resize(*layout.truncateTo);
  return file;
}

std::vector<BmpColor> greyPalette(size_t count) {
  std::vector<BmpColor> palette;
  for (size_t i = 0; i < count; ++i) {
    // With 16 entries, entry 1 is 255 / 15 = 17 and entry 15 is 255. A single entry is black,
    // which also avoids dividing by 0.
    const uint8_t level = static_cast<uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
    palette.push_back({level, level, level});
  }
  return palette;
}

}  // namespace tarn::test
