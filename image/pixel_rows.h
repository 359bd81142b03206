#pragma once
// The BMP reader's pixel part: where the pixel rows of an image lie (in the
// file itself for uncompressed data, or in a buffer of rows decoded from
// run-length data), where its colour table lies, and the image model the
// conversions read, made of both.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bmp_header.h"
#include "image/image_model.h"

namespace tarn {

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

/// The colour table of `file`: it starts right after the information
/// header; when the colours-used field is above 0 and below the full count
/// (2^bitsPerPixel) it holds that many entries, else the full count. The
/// bytes end early when the file does.
ColorTable readColorTable(std::span<const uint8_t> file, const BmpInfo& info);

/// The image model of a BMP image whose rows and colour table were located.
ImageModel bmpImageModel(const BmpInfo& info, const PixelRows& rows, const ColorTable& colors);

/// The most bytes of a BMP file that the reader can use, from the headers at
/// the start of the file: uncompressed rows end at the pixel data offset plus
/// height x stride; run-length data has no such bound. 0 when the headers
/// are not complete in `prefix` or do not bound the file.
uint64_t bmpAddressedSize(std::span<const uint8_t> prefix);

}  // namespace tarn
