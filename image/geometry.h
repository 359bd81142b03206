#pragma once
// Where the pixels of an image go in the three layouts the image converter
// writes, as sizes and counts from plain numbers: the depth, the width and
// height in pixels and the depth divisor (1, or 2 for the 2-bit reduction of
// 4 bpp and the half rows of 8 bpp characters). The converter sizes and fills
// its buffers with these rules and the unpacker reads them back with the same
// ones, so the two cannot drift apart.
//
// Row units. A row contributes width / 8 bytes at 1 bpp and width / 2 bytes
// at 4 bpp (a partial last byte is dropped), and width units at every other
// depth: bytes at 8 bpp, pixels at 24 bpp.
//
// Characters (1, 4, 8 bpp). Bands of 8 image rows from the top, the last of
// which may hold fewer; within a band, character columns from the left. A
// column covers a step of bitsPerPixel row units (8 pixels), the last column
// only what is left of the row. A character row stores up to
// bitsPerPixel / depthDivisor bytes: with the 2-bit reduction every two
// source bytes give one (a pair that starts at the last unit of a row counts
// once); at 1 and 8 bpp the divisor only shortens the row (to 0 bytes at
// 1 bpp, to the first 4 of 8 bytes at 8 bpp).
//
// Index bitmap (1, 4, 8 bpp). Each row keeps its first row units rounded
// down to a multiple of 8, halved with the 2-bit reduction.
//
// Raw bitmap (24 bpp). Each row keeps its first width / 8 x 8 pixels as
// 16-bit colours of 2 bytes each.
//
// Sizes here never include a raw header word: a producer adds its 4 bytes.

#include <cstdint>

namespace tarn {

/// The three layouts of an image's data.
enum class ImageLayout : uint8_t { characters, indexBitmap, rawBitmap };

/// Image rows of a band and pixels of a character row.
inline constexpr uint32_t kCharacterSide = 8;

/// Row units that bitmap screens convert together.
inline constexpr uint32_t kBitmapGroup = 8;

/// Units each image row contributes: width / 8 at 1 bpp, width / 2 at 4 bpp,
/// width at every other depth.
uint32_t rowUnits(uint32_t bitsPerPixel, uint32_t width);

/// True for the 2-bit reduction: 4 bpp with the depth divisor 2.
bool reducesTo2Bit(uint32_t bitsPerPixel, uint32_t depthDivisor);

/// One row of one character column.
struct CharacterRow {
  uint32_t bytes = 0;      ///< bytes the row stores
  uint64_t endColumn = 0;  ///< row unit reached after it (a reduced pair counts both units)
};

/// The division of an image of 1, 4 or 8 bpp into characters.
struct CharacterGeometry {
  uint32_t step = 0;       ///< row units per character row: bitsPerPixel
  uint32_t rowOutput = 0;  ///< bytes of a full character row: bitsPerPixel / depthDivisor
  bool reduce = false;     ///< 2-bit reduction: every two source bytes give one
  uint32_t rowBytes = 0;   ///< row units of an image row (rowUnits)
  uint32_t rows = 0;       ///< image rows
  uint32_t columns = 0;    ///< characters per band: ceil(rowBytes / step)
  uint32_t bands = 0;      ///< ceil(rows / 8)

  /// Rows of band `band`: 8, or fewer in the last band.
  uint32_t bandRows(uint32_t band) const;
  /// The row of character column `column`, the same in every band.
  CharacterRow rowOf(uint32_t column) const;
  /// Bytes one image row adds over all columns.
  uint64_t bytesPerImageRow() const;
  /// Bytes of all characters: rows x bytesPerImageRow.
  uint64_t dataSize() const;
  /// Characters of the image: columns x bands.
  uint64_t characterCount() const;
};

/// The character geometry of an image of `bitsPerPixel` (1, 4 or 8) with the
/// depth divisor 1 or 2.
CharacterGeometry characterGeometry(uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                                    uint32_t depthDivisor);

/// The index bitmap of an image of 1, 4 or 8 bpp.
struct IndexBitmapGeometry {
  uint64_t sourceBytes = 0;  ///< row units converted per row: rowUnits rounded down to 8
  uint64_t rowBytes = 0;     ///< bytes stored per row: sourceBytes, halved when reduced
  uint64_t declaredRow = 0;  ///< row size its C declaration states: bitsPerPixel x width / 8,
                             ///< or rowBytes when reduced (the declaration then counts exactly)
  uint32_t rows = 0;         ///< image rows
  bool reduce = false;       ///< 2-bit reduction

  /// Bytes of all rows.
  uint64_t dataSize() const { return rowBytes * rows; }
};

IndexBitmapGeometry indexBitmapGeometry(uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                                        uint32_t depthDivisor);

/// The raw bitmap of a 24 bpp image.
struct RawBitmapGeometry {
  uint64_t rowPixels = 0;  ///< pixels stored per row: width rounded down to 8
  uint32_t rows = 0;       ///< image rows

  /// Bytes stored per row: 2 per pixel.
  uint64_t rowBytes() const { return rowPixels * 2; }
  /// Bytes of all rows.
  uint64_t dataSize() const { return rowBytes() * rows; }
};

RawBitmapGeometry rawBitmapGeometry(uint32_t width, uint32_t height);

}  // namespace tarn
