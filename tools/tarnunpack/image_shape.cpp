/*
 * Sizes image data and spreads its packed pixels over a width x height grid, one int32_t per
 * pixel. The depth divisor and the layout's geometry give the bytes per row, from which the data
 * size follows. placePixels fills the grid with -1 and hands it to one placer, which walks the
 * data once from front to back. The placers check no data length, so the caller must supply
 * imageDataSize bytes, with a raw header word already taken off.
 */
#include "tools/tarnunpack/image_shape.h"

namespace tarn {
namespace {

CharacterGeometry charactersOf(const ImageShape& shape) {
  return characterGeometry(shape.bitsPerPixel, shape.width, shape.height, depthDivisor(shape));
}

IndexBitmapGeometry indexBitmapOf(const ImageShape& shape) {
  return indexBitmapGeometry(shape.bitsPerPixel, shape.width, shape.height, depthDivisor(shape));
}

// Pixel value `j` (from the left) of a stored byte.
int32_t pixelOf(uint8_t byte, uint32_t bits, uint32_t j, bool leftmostHigh) {
  // With 4 bits, byte 0x21 gives 1 for j = 0 and 2 for j = 1. With 1 bit and leftmostHigh, byte
  // 0x80 gives 1 for j = 0, since slot is then 7.
  const uint32_t perByte = 8 / bits;
  const uint32_t slot = leftmostHigh ? perByte - 1 - j : j;
  return static_cast<int32_t>((byte >> (slot * bits)) & ((1u << bits) - 1));
}

// Leftmost pixel in the lowest bits; a stored byte of a character row covers
// 8 / bits pixels, whatever the source depth.
void placeCharacters(const ImageShape& shape, std::span<const uint8_t> data,
                     std::vector<int32_t>& pixels) {
  const CharacterGeometry g = charactersOf(shape);
  const uint64_t width = shape.width;
  const uint32_t bits = storedBits(shape);
  const uint32_t perByte = 8 / bits;
  size_t at = 0;
  for (uint32_t band = 0; band < g.bands; ++band) {
    const uint32_t top = band * kCharacterSide;
    const uint32_t rows = g.bandRows(band);
    for (uint32_t c = 0; c < g.columns; ++c) {
      const uint32_t rowBytes = g.rowOf(c).bytes;
      for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t i = 0; i < rowBytes; ++i) {
          const uint8_t byte = data[at++];
          for (uint32_t j = 0; j < perByte; ++j) {
            // The place comes from the column, not from the bytes read so far. With half rows a
            // character row stores fewer bytes than it has pixels, and the pixels in the gap keep
            // their -1.
            const uint64_t x = uint64_t{c} * kCharacterSide + uint64_t{i} * perByte + j;
            if (x < width) pixels[(top + r) * width + x] = pixelOf(byte, bits, j, false);
          }
        }
      }
    }
  }
}

// The file's bit order at 1 bpp (leftmost pixel in bit 7); nibbles and 2-bit
// pixels leftmost in the lowest bits.
void placeIndexBitmap(const ImageShape& shape, std::span<const uint8_t> data,
                      std::vector<int32_t>& pixels) {
  const uint64_t rowBytes = indexBitmapOf(shape).rowBytes;
  const uint64_t width = shape.width;
  const uint32_t bits = storedBits(shape);
  const uint32_t perByte = 8 / bits;
  size_t at = 0;
  for (uint32_t y = 0; y < shape.height; ++y) {
    for (uint64_t i = 0; i < rowBytes; ++i) {
      const uint8_t byte = data[at++];
      for (uint32_t j = 0; j < perByte; ++j) {
        const uint64_t x = i * perByte + j;
        // Padding pixels past the right edge must be skipped: at x = width the index would already
        // be the first pixel of the next row.
        if (x < width) pixels[y * width + x] = pixelOf(byte, bits, j, bits == 1);
      }
    }
  }
}

void placeRawBitmap(const ImageShape& shape, std::span<const uint8_t> data,
                    std::vector<int32_t>& pixels) {
  const uint64_t rowPixels = rawBitmapGeometry(shape.width, shape.height).rowPixels;
  const uint64_t width = shape.width;
  size_t at = 0;
  for (uint32_t y = 0; y < shape.height; ++y) {
    // There is no check against width here, so rowPixels must not exceed it.
    for (uint64_t x = 0; x < rowPixels; ++x) {
      // Clearing bit 15 keeps the value within 15 bits: bytes 0x1F 0x80 read as 0x801F and are
      // stored as 0x001F.
      pixels[y * width + x] = (data[at] | data[at + 1] << 8) & 0x7FFF;
      at += 2;
    }
  }
}

}  // namespace

uint32_t storedBits(const ImageShape& shape) {
  return shape.reduced ? 2 : shape.bitsPerPixel;
}

uint32_t depthDivisor(const ImageShape& shape) {
  // Half rows leave storedBits at 8, so their halving reaches the placer only through the
  // geometry's row bytes.
  return shape.reduced || shape.halfRows ? 2 : 1;
}

uint64_t bytesPerImageRow(const ImageShape& shape) {
  switch (shape.layout) {
    case ImageLayout::characters:
      return charactersOf(shape).bytesPerImageRow();
    case ImageLayout::indexBitmap:
      return indexBitmapOf(shape).rowBytes;
    case ImageLayout::rawBitmap:
      return rawBitmapGeometry(shape.width, shape.height).rowBytes();
  }
  return 0;
}

uint64_t imageDataSize(const ImageShape& shape) {
  return bytesPerImageRow(shape) * shape.height;
}

uint64_t characterCount(const ImageShape& shape) {
  return charactersOf(shape).characterCount();
}

std::vector<uint32_t> characterSizes(const ImageShape& shape) {
  const CharacterGeometry g = charactersOf(shape);
  std::vector<uint32_t> sizes;
  for (uint32_t band = 0; band < g.bands; ++band) {
    // Same band and column order as placeCharacters, so a running sum of the sizes gives each
    // character's offset in the data.
    for (uint32_t c = 0; c < g.columns; ++c) sizes.push_back(g.bandRows(band) * g.rowOf(c).bytes);
  }
  return sizes;
}

std::vector<int32_t> placePixels(const ImageShape& shape, std::span<const uint8_t> data) {
  // Widening first keeps the product from wrapping at 32 bits: 65536 x 65536 would otherwise
  // become 0.
  std::vector<int32_t> pixels(uint64_t{shape.width} * shape.height, -1);
  switch (shape.layout) {
    case ImageLayout::characters:
      placeCharacters(shape, data, pixels);
      break;
    case ImageLayout::indexBitmap:
      placeIndexBitmap(shape, data, pixels);
      break;
    case ImageLayout::rawBitmap:
      placeRawBitmap(shape, data, pixels);
      break;
  }
  return pixels;
}

}  // namespace tarn
