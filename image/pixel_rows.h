#pragma once
// Where the pixel rows of an image lie: in the file itself for uncompressed
// data, or in a buffer of rows decoded from run-length data. Either way the
// rows are stored `rowStride` bytes apart, bottom row first unless the image
// is top down, and the conversions read them through PixelRows.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bmp_header.h"

namespace tarn {

/// The stored rows of an image. Row k counts from the top of the picture.
struct PixelRows {
  std::span<const uint8_t> data;  ///< from the first stored row to the end of the storage
  uint64_t stride = 0;
  uint32_t rows = 0;
  bool topDown = false;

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

/// Refuses what the converter cannot convert: a depth other than 1, 4, 8 and
/// 24; a compression other than none, run-length at 8 bpp (1) and run-length
/// at 4 bpp (2); run-length with top-down rows. Returns an empty text when the
/// format is converted, else the reason (one clause, no path, no line end).
/// A compression value that replaces the pixel rows altogether (anything but
/// 0 to 3 and the bit-field kind 6) is named before the depth, since such
/// files carry a meaningless depth field.
std::string checkPixelFormat(const BmpInfo& info);

struct PixelRowsResult {
  bool ok = false;
  PixelRows rows;
  std::string reason;  ///< when !ok: one clause, no path, no line end
};

/// Locates the pixel rows of `file` (whose format passed checkPixelFormat).
/// The pixel data must begin after the headers and after the colour table
/// that the colours-used field describes (not checked when that field is
/// above the maximum). Uncompressed rows must lie inside the file up to their
/// last pixel byte;
/// the padding of the last stored row may be missing. Run-length data is
/// decoded into `decoded`, which then holds the rows, and which the result
/// refers to: keep it alive as long as the result is used.
PixelRowsResult readPixelRows(std::span<const uint8_t> file, const BmpInfo& info,
                              std::vector<uint8_t>& decoded);

}  // namespace tarn
