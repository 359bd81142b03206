#pragma once
// The image model the conversions read: the picture's size and depth, each
// row's stored bytes from the top row down (padding included, since the
// 2-bit reduction reads the padding and the half-used last byte of a row),
// the colour table as stored, and 24-bit rows as stored (blue, green, red).
// A reader (today the BMP reader) produces it; the details of the file
// (offsets, the order rows are stored in, run-length coding, header
// variants) stay in the reader.

#include <cstdint>
#include <span>

namespace tarn {

/// Rows of stored bytes, `stride` bytes apart in `data`. Row k counts from
/// the top of the picture; `bottomUp` storage holds the bottom row first.
struct PixelRows {
  std::span<const uint8_t> data;  ///< from the first stored row to the end of the storage
  uint64_t stride = 0;
  uint32_t rows = 0;
  bool topDown = false;  ///< false: the bottom row is stored first

  /// The stored bytes of row k: `stride` bytes, or fewer when the storage
  /// ends inside the row's padding (possible only for the last stored row).
  std::span<const uint8_t> row(uint32_t k) const {
    const uint64_t index = topDown ? k : rows - 1 - k;
    const uint64_t start = index * stride;
    if (start >= data.size()) return {};
    const uint64_t left = data.size() - start;
    return data.subspan(start, left < stride ? left : stride);
  }
};

/// Byte `column` of a row, 0 past the bytes stored (missing padding).
inline uint8_t rowByte(std::span<const uint8_t> row, uint64_t column) {
  return column < row.size() ? row[column] : 0;
}

/// The colour table as stored: 4 bytes per entry (blue, green, red, unused).
struct ColorTable {
  /// The entries present, at most `count`; fewer when the file ends inside
  /// the table.
  std::span<const uint8_t> bytes;
  /// The entries the table holds by its description.
  uint32_t count = 0;
};

struct ImageModel {
  uint32_t width = 0;   ///< pixels, above 0
  uint32_t height = 0;  ///< rows, above 0
  uint16_t depth = 0;   ///< bits per pixel: 1, 4, 8 or 24
  PixelRows rows;
  ColorTable colors;
};

}  // namespace tarn
