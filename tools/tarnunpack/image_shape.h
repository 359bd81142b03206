#pragma once
// Where the pixels of Bmp2Tarn's data lie: the character, index bitmap and
// raw bitmap layouts, read back from their geometry.
//
// Characters: bands of 8 image rows from the top (the last may hold fewer);
// within a band, character columns from the left, each covering `step` =
// bitsPerPixel source bytes of a row (the last column may be narrower); a
// character's rows from the top down. A character row stores up to
// bitsPerPixel / divisor bytes: the divisor is 2 for the 2-bit reduction of
// 4 bpp (two source bytes give one) and for 8 bpp rows cut to their first 4
// bytes. Since every image row adds the same bytes to every column, the data
// of H rows is H x (the bytes of one row of every column).
//
// Index bitmap: rows from the top, each the first (rowBytes / 8) x 8 source
// bytes (x 4 with the 2-bit reduction); 1 bpp keeps the leftmost pixel in
// bit 7. Raw bitmap: rows of (width / 8) x 8 little-endian 15-bit colours.

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

enum class Layout : uint8_t { kCharacters, kIndexBitmap, kRawBitmap };

struct ImageShape {
  Layout layout = Layout::kCharacters;
  uint32_t bitsPerPixel = 4;  ///< of the source image: 1, 4 or 8; 16 for the raw bitmap
  bool reduced = false;       ///< 4 bpp pixels reduced to 2 bits (Bmp2Tarn -2)
  bool halfRows = false;      ///< 8 bpp characters that keep the left 4 of every 8 pixels
  uint32_t width = 0;         ///< pixels
  uint32_t height = 0;        ///< pixels
};

/// Bits of one stored pixel: 2 when reduced, else bitsPerPixel.
uint32_t storedBits(const ImageShape& shape);

/// Bytes of one image row of every character column, or of one bitmap row:
/// the data of the whole image is height times this.
uint64_t bytesPerImageRow(const ImageShape& shape);

/// Data bytes of the whole image, without a raw header word.
uint64_t imageDataSize(const ImageShape& shape);

/// Characters of the image: character columns x bands (characters layout only).
uint64_t characterCount(const ImageShape& shape);

/// Bytes of each character in storage order (characters layout only).
std::vector<uint32_t> characterSizes(const ImageShape& shape);

/// The stored pixel values (0 to 2^storedBits - 1, or 15-bit colours for the
/// raw bitmap) at their place in a width x height image, row by row from the
/// top. Pixels the data does not store (right-hand columns the layout drops,
/// the cut halves of 8 bpp rows) are -1. `data` holds imageDataSize bytes.
std::vector<int32_t> placePixels(const ImageShape& shape, std::span<const uint8_t> data);

}  // namespace tarn
