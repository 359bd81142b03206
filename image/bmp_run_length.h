#pragma once
// Run-length compressed pixel data of BMP files, decoded to plain rows.
//
// The stream is a sequence of two-byte codes, read from the bottom row up:
//   n v      (n > 0)  a run of n pixels: at 8 bpp all v; at 4 bpp the high and
//                     the low nibble of v in turn, high first
//   0 0               end of line: to the start of the next row up
//   0 1               end of bitmap
//   0 2 dx dy         delta: dx pixels right, dy rows up
//   0 n ...  (n > 2)  absolute: n pixels follow (n bytes at 8 bpp, ceil(n/2)
//                     bytes at 4 bpp, high nibble first), padded to an even
//                     byte count

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bmp_header.h"

namespace tarn {

/// Largest image that run-length data may decode to, in bytes of plain rows.
inline constexpr uint64_t kMaxDecodedImageBytes = uint64_t{64} << 20;

/// Decodes the run-length pixel data `stream` (from the pixel data offset to
/// the end of the file) of a bottom-up image at 8 bpp (kCompressionRle8) or
/// 4 bpp (kCompressionRle4) into plain rows of info.rowStride bytes, bottom
/// row first, as uncompressed data would be stored. Pixels the stream never
/// sets (skipped by deltas, or left by an early end of bitmap) are 0.
/// Returns an empty text on success, else the reason (one clause, no path, no
/// line end). Refused: an image above kMaxDecodedImageBytes (checked before
/// anything is allocated); a run, absolute run or delta that leaves the
/// picture; an end of line past the top row; a stream that ends before its
/// end-of-bitmap code.
std::string decodeRunLengthRows(std::span<const uint8_t> stream, const BmpInfo& info,
                                std::vector<uint8_t>& rows);

}  // namespace tarn
