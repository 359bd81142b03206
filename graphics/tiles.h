#pragma once
// Indexed images cut into 8x8 tiles, sprites and bitmaps in the target's
// pixel formats, and the palette section.
//
//   4 bpp tile: 32 bytes, rows from the top, each row 4 bytes, two pixels a
//               byte: the left pixel in the low nibble.
//   8 bpp tile: 64 bytes, one index a pixel, rows from the top.
//   sprites:    the image cut into sprites of W x H tiles, sprites row by row
//               (left to right, top to bottom); each sprite's tiles follow
//               each other row by row (the one-dimensional object order).
//               Plain tiles are sprites of 1 x 1.
//   bitmap 8:   one index a pixel, rows from the top, exact width and height.
//   bitmap 16:  one little-endian 15-bit colour a pixel, bit 15 clear.
//   palette:    little-endian 15-bit colours, entry 0 first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/indexed_image.h"
#include "graphics/picture.h"

namespace tarn {

/// 4 when every index is below 16, else 8, for an image whose highest index
/// is `maxIndex` (IndexedImage::maxIndex; passed in, so that one scan of
/// the image serves every check).
uint32_t defaultTileDepth(uint8_t maxIndex);

/// Checks that every index fits `bpp` (4 or 8). Empty text when it does,
/// else the reason: how many colours the image has (its highest index + 1,
/// index 0 counted) and how many fit.
std::string checkTileDepth(uint8_t maxIndex, uint32_t bpp);

/// An image padded on the right and bottom with index 0 so that its sides
/// are multiples of `unitWidth` x `unitHeight` pixels.
struct PaddedImage {
  IndexedImage image;
  /// Empty when no padding was needed, else one line (no line end) such as
  /// "the image is 250x100 pixels; padded with index 0 to 256x104".
  std::string warning;
};
/// The padding warning for an image of width x height padded to
/// paddedWidth x paddedHeight; empty when the sizes agree.
std::string paddingWarning(uint32_t width, uint32_t height, uint32_t paddedWidth,
                           uint32_t paddedHeight);

/// Takes the image by value: an image that needs no padding is moved, not copied.
PaddedImage padImage(IndexedImage image, uint32_t unitWidth, uint32_t unitHeight);

/// The 64 indices of the tile at tile column `column`, tile row `row` of an
/// image whose sides are multiples of 8, rows from the top.
void readTile(const IndexedImage& image, uint32_t column, uint32_t row, uint8_t* out64);

/// Appends one tile of 64 indices at `bpp` (4: indices must be below 16).
void packTile(const uint8_t* indices64, uint32_t bpp, std::vector<uint8_t>& out);

struct TileSet {
  std::vector<uint8_t> bytes;  ///< the tiles, packed
  uint32_t tileCount = 0;
  uint32_t width = 0;   ///< pixels after padding
  uint32_t height = 0;  ///< pixels after padding
  std::string warning;  ///< the padding warning, or empty
};

/// Cuts an image of width x height `indices` (rows from the top) into
/// sprites of metatileWidth x metatileHeight tiles (1 x 1 for plain tiles)
/// at `bpp`. Sides that are not whole sprites are padded on the right and
/// bottom with index 0 as the tiles are read (no padded copy is made), with
/// the padding warning. The caller has checked the depth (checkTileDepth)
/// and that the metatile sides are at least 1.
TileSet cutSprites(std::span<const uint8_t> indices, uint32_t width, uint32_t height, uint32_t bpp,
                   uint32_t metatileWidth, uint32_t metatileHeight);

/// Bitmap of indices (8 bpp).
std::vector<uint8_t> indexBitmap(const IndexedImage& image);

/// Bitmap of 15-bit colours straight from the picture, so that it is not
/// limited to 256 colours. Pixels with alpha 0 are written as 0.
std::vector<uint8_t> colorBitmap(const Picture& picture);

/// `count` entries of `palette` as little-endian halfwords; entries past
/// the palette's end are 0.
std::vector<uint8_t> paletteBytes(std::span<const uint16_t> palette, uint32_t count);

/// The entries a palette is written with: `asked` (0: the default,
/// `capacity`), within the `capacity` of the depth or the banks. Sets
/// `count` and returns "", or returns the reason when more are asked than
/// fit.
std::string settlePaletteCount(uint32_t asked, uint32_t capacity, uint32_t& count);

/// The warning when a palette of `count` entries leaves out entries up to
/// `highestEntry` that pixels use; "" when nothing used is cut.
std::string cutPaletteWarning(uint32_t highestEntry, uint32_t count);

}  // namespace tarn
