/*
 * Converts pictures of palette indices into packed tiles, bitmaps and palette bytes, and words the
 * messages about sizes, depths and palettes. The functions share no state: results are returned or
 * appended to a caller's buffer, and in the message functions an empty string means there is
 * nothing to report. Tiles pass one at a time through a 64-byte buffer, unpacked first and packed
 * after. Padding has two routes: cutSprites fills in zeros while reading, whereas padImage builds
 * a whole padded image, which readTile can then read without edge checks.
 */
#include "graphics/tiles.h"

#include <algorithm>
#include <cstring>

namespace tarn {

namespace {

// Integer division drops the remainder, so 250 with unit 8 gives 257 / 8 * 8 = 256, and 256 stays
// 256. `unit` must not be 0.
uint32_t roundUp(uint32_t value, uint32_t unit) {
  return (value + unit - 1) / unit * unit;
}

// Tile (column, row) of an image of width x height indices, with index 0
// past the right and bottom edges.
void readPaddedTile(std::span<const uint8_t> indices, uint32_t width, uint32_t height,
                    uint32_t column, uint32_t row, uint8_t* out64) {
  const uint32_t left = column * 8;
  const uint32_t top = row * 8;
  // Pixels of each tile row that lie within the image: at width 250, column 31 starts at 248 and
  // has 2. The test for a tile wholly past the edge comes first because the unsigned subtraction
  // would wrap.
  const uint32_t inside = left >= width ? 0 : std::min<uint32_t>(8, width - left);
  for (uint32_t y = 0; y < 8; ++y) {
    uint8_t* out = out64 + y * 8;
    // Rows below the image are settled before any source pointer is formed, since there are no
    // indices to point at.
    if (top + y >= height) {
      std::memset(out, 0, 8);
      continue;
    }
    const uint8_t* in = indices.data() + size_t{top + y} * width + left;
    if (inside == 8) {
      std::memcpy(out, in, 8);
      continue;
    }
    std::memset(out, 0, 8);
    if (inside > 0) std::memcpy(out, in, inside);
  }
}

}  // namespace

uint32_t defaultTileDepth(uint8_t maxIndex) {
  return maxIndex < 16 ? 4 : 8;
}

std::string checkTileDepth(uint8_t maxIndex, uint32_t bpp) {
  // Any depth other than 4 is measured against 256, which an 8-bit index cannot exceed, so only 4
  // bpp can be refused.
  const uint32_t fit = bpp == 4 ? 16 : 256;
  const uint32_t colors = uint32_t{maxIndex} + 1;
  if (colors <= fit) return {};
  return "the image has " + std::to_string(colors) + " colours (index 0 counted, up to index " +
         std::to_string(colors - 1) + "); " + std::to_string(fit) + " fit at " +
         std::to_string(bpp) + " bpp";
}

PaddedImage padImage(IndexedImage image, uint32_t unitWidth, uint32_t unitHeight) {
  PaddedImage padded;
  const uint32_t width = roundUp(image.width, unitWidth);
  const uint32_t height = roundUp(image.height, unitHeight);
  if (width == image.width && height == image.height) {
    padded.image = std::move(image);
    return padded;
  }
  padded.image.width = width;
  padded.image.height = height;
  padded.image.palette = image.palette;
  padded.image.indices.assign(size_t{width} * height, 0);
  // Source and target rows have different lengths, so each row is copied to its own offset; the
  // right and bottom margins keep the zeros from assign.
  for (uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(padded.image.indices.data() + size_t{y} * width,
                image.indices.data() + size_t{y} * image.width, image.width);
  }
  padded.warning = paddingWarning(image.width, image.height, width, height);
  return padded;
}

std::string paddingWarning(uint32_t width, uint32_t height, uint32_t paddedWidth,
                           uint32_t paddedHeight) {
  if (width == paddedWidth && height == paddedHeight) return {};
  return "the image is " + std::to_string(width) + "x" + std::to_string(height) +
         " pixels; padded with index 0 to " + std::to_string(paddedWidth) + "x" +
         std::to_string(paddedHeight);
}

// Nothing is checked here: the tile must lie wholly inside the image, or the copies read past the
// indices.
void readTile(const IndexedImage& image, uint32_t column, uint32_t row, uint8_t* out64) {
  const uint8_t* start =
      image.indices.data() + (size_t{row} * 8) * image.width + size_t{column} * 8;
  for (uint32_t y = 0; y < 8; ++y) std::memcpy(out64 + y * 8, start + size_t{y} * image.width, 8);
}

void packTile(const uint8_t* indices64, uint32_t bpp, std::vector<uint8_t>& out) {
  if (bpp == 8) {
    out.insert(out.end(), indices64, indices64 + 64);
    return;
  }
  // Two pixels a byte, the left one in the low nibble.
  for (uint32_t i = 0; i < 64; i += 2) {
    // The masks keep a too large index from spilling into its neighbour's nibble. Pixels 3 and 10
    // give 0xA3.
    out.push_back(static_cast<uint8_t>((indices64[i] & 0xF) | (indices64[i + 1] & 0xF) << 4));
  }
}

TileSet cutSprites(std::span<const uint8_t> indices, uint32_t width, uint32_t height, uint32_t bpp,
                   uint32_t metatileWidth, uint32_t metatileHeight) {
  TileSet set;
  set.width = roundUp(width, 8 * metatileWidth);
  set.height = roundUp(height, 8 * metatileHeight);
  set.warning = paddingWarning(width, height, set.width, set.height);
  const uint32_t columns = set.width / 8;
  const uint32_t rows = set.height / 8;
  set.tileCount = columns * rows;
  set.bytes.reserve(size_t{set.tileCount} * 8 * bpp);
  uint8_t tile[64];
  // The rounding above makes columns and rows whole multiples of the sprite, so no sprite crosses
  // the padded edge. With 2 x 2 sprites on 4 columns, the tiles come out as 0, 1, 4, 5, then 2, 3,
  // 6, 7.
  for (uint32_t spriteRow = 0; spriteRow < rows; spriteRow += metatileHeight) {
    for (uint32_t spriteColumn = 0; spriteColumn < columns; spriteColumn += metatileWidth) {
      for (uint32_t y = 0; y < metatileHeight; ++y) {
        for (uint32_t x = 0; x < metatileWidth; ++x) {
          readPaddedTile(indices, width, height, spriteColumn + x, spriteRow + y, tile);
          packTile(tile, bpp, set.bytes);
        }
      }
    }
  }
  return set;
}

std::vector<uint8_t> indexBitmap(const IndexedImage& image) {
  return image.indices;
}

std::vector<uint8_t> colorBitmap(const Picture& picture) {
  const size_t count = size_t{picture.width} * picture.height;
  std::vector<uint8_t> out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    const Rgba c = picture.kind == PictureKind::trueColor ? picture.pixels[i]
                                                          : picture.palette[picture.indices[i]];
    const uint16_t value = c.alpha == 0 ? 0 : color15(c);
    // Splitting by shifts puts the low byte first whatever the host's byte order.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
  }
  return out;
}

std::vector<uint8_t> paletteBytes(std::span<const uint16_t> palette, uint32_t count) {
  std::vector<uint8_t> out;
  out.reserve(size_t{count} * 2);
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t value = i < palette.size() ? palette[i] : 0;
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
  }
  return out;
}

std::string settlePaletteCount(uint32_t asked, uint32_t capacity, uint32_t& count) {
  // On refusal `count` is left untouched, so the caller must look at the returned text before
  // using it.
  if (asked > capacity) {
    return "a palette of " + std::to_string(asked) + " entries is asked; " +
           std::to_string(capacity) + " fit";
  }
  count = asked != 0 ? asked : capacity;
  return {};
}

std::string cutPaletteWarning(uint32_t highestEntry, uint32_t count) {
  // An index is compared with a number of entries: index 15 fits in 16 entries, index 16 does not.
  if (highestEntry < count) return {};
  return "the palette is cut to " + std::to_string(count) +
         " entries while pixels use indices up to " + std::to_string(highestEntry);
}

}  // namespace tarn
