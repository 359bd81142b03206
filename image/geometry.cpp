/*
 * Turns an image's depth and size into the row, column and byte counts of its stored layouts. The
 * three factory functions fill plain structs from rowUnits, and the size methods compute their
 * totals from those fields on demand. Totals are 64-bit, since products of 32-bit sides can exceed
 * 32 bits.
 */
#include "image/geometry.h"

#include <algorithm>

namespace tarn {

uint32_t rowUnits(uint32_t bitsPerPixel, uint32_t width) {
  switch (bitsPerPixel) {
    case 1:
      return width / 8;
    case 4:
      return width / 2;
    default:
      return width;
  }
}

bool reducesTo2Bit(uint32_t bitsPerPixel, uint32_t depthDivisor) {
  return bitsPerPixel == 4 && depthDivisor == 2;
}

// `band` must be below `bands`, or the subtraction can wrap and report 8 rows. With 20 rows, band
// 2 leaves 20 - 16 = 4.
uint32_t CharacterGeometry::bandRows(uint32_t band) const {
  const uint32_t left = rows - band * kCharacterSide;
  return left < kCharacterSide ? left : kCharacterSide;
}

CharacterRow CharacterGeometry::rowOf(uint32_t column) const {
  const uint64_t start = uint64_t{column} * step;
  // A column past the row's end gets no bytes instead of a wrapped count.
  const uint64_t available = rowBytes > start ? rowBytes - start : 0;
  CharacterRow row;
  if (reduce) {
    // Each stored byte consumes a pair of source bytes; a pair that starts at
    // the last unit of the row takes its second byte from beyond rowBytes.
    row.bytes = static_cast<uint32_t>(std::min<uint64_t>(rowOutput, (available + 1) / 2));
    // 4 bpp at width 18, reduced: rowBytes is 9, so column 2 starts at 8 with one unit available,
    // stores (1 + 1) / 2 = 1 byte and ends at 10.
    row.endColumn = start + 2 * uint64_t{row.bytes};
  } else {
    row.bytes = static_cast<uint32_t>(std::min<uint64_t>(rowOutput, available));
    row.endColumn = start + row.bytes;
  }
  return row;
}

uint64_t CharacterGeometry::bytesPerImageRow() const {
  if (columns == 0) return 0;
  // Every column but the last is full.
  return uint64_t{columns - 1} * rowOf(0).bytes + rowOf(columns - 1).bytes;
}

uint64_t CharacterGeometry::dataSize() const {
  // Counts real rows, not bands x 8, so a short last band gets no padding.
  return bytesPerImageRow() * rows;
}

uint64_t CharacterGeometry::characterCount() const {
  return uint64_t{columns} * bands;
}

CharacterGeometry characterGeometry(uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                                    uint32_t depthDivisor) {
  CharacterGeometry geometry;
  geometry.step = bitsPerPixel;
  geometry.rowOutput = bitsPerPixel / depthDivisor;
  geometry.reduce = reducesTo2Bit(bitsPerPixel, depthDivisor);
  geometry.rowBytes = rowUnits(bitsPerPixel, width);
  geometry.rows = height;
  geometry.columns =
      static_cast<uint32_t>((uint64_t{geometry.rowBytes} + geometry.step - 1) / geometry.step);
  geometry.bands = static_cast<uint32_t>((uint64_t{height} + kCharacterSide - 1) / kCharacterSide);
  return geometry;
}

IndexBitmapGeometry indexBitmapGeometry(uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                                        uint32_t depthDivisor) {
  IndexBitmapGeometry geometry;
  geometry.reduce = reducesTo2Bit(bitsPerPixel, depthDivisor);
  geometry.sourceBytes = rowUnits(bitsPerPixel, width) / kBitmapGroup * kBitmapGroup;
  geometry.rowBytes = geometry.reduce ? geometry.sourceBytes / 2 : geometry.sourceBytes;
  // Without reduction the declared row keeps units that the rounding drops: 4 bpp at width 20
  // declares 10 bytes but stores 8.
  geometry.declaredRow = geometry.reduce ? geometry.rowBytes : uint64_t{bitsPerPixel} * width / 8;
  geometry.rows = height;
  return geometry;
}

RawBitmapGeometry rawBitmapGeometry(uint32_t width, uint32_t height) {
  RawBitmapGeometry geometry;
  geometry.rowPixels = rowUnits(24, width) / kBitmapGroup * kBitmapGroup;
  geometry.rows = height;
  return geometry;
}

}  // namespace tarn
