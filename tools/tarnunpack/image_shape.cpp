#include "tools/tarnunpack/image_shape.h"

#include <algorithm>

namespace tarn {
namespace {

// Source bytes of an image row that the conversions take: pixels at 24 bpp.
uint32_t sourceRowBytes(const ImageShape& shape) {
  switch (shape.bitsPerPixel) {
    case 1:
      return shape.width / 8;
    case 4:
      return shape.width / 2;
    default:
      return shape.width;
  }
}

struct CharacterGrid {
  uint32_t step = 0;       // source bytes of a full character row
  uint32_t rowOutput = 0;  // stored bytes of a full character row
  uint32_t rowBytes = 0;   // source bytes of an image row
  uint32_t columns = 0;
};

CharacterGrid characterGrid(const ImageShape& shape) {
  CharacterGrid grid;
  grid.step = shape.bitsPerPixel;
  grid.rowOutput = shape.bitsPerPixel / (shape.reduced || shape.halfRows ? 2 : 1);
  grid.rowBytes = sourceRowBytes(shape);
  grid.columns = (grid.rowBytes + grid.step - 1) / grid.step;
  return grid;
}

// Stored bytes of one row of character column c: the source bytes left in
// the row, each reduced pair counting once, up to rowOutput.
uint32_t columnRowBytes(const CharacterGrid& grid, const ImageShape& shape, uint32_t column) {
  const uint32_t source = std::min(grid.step, grid.rowBytes - column * grid.step);
  const uint32_t stored = shape.reduced ? (source + 1) / 2 : source;
  return std::min(grid.rowOutput, stored);
}

uint32_t indexRowBytes(const ImageShape& shape) {
  const uint32_t groups = sourceRowBytes(shape) / 8;
  return groups * (shape.reduced ? 4 : 8);
}

// Pixel value `j` (from the left) of a stored byte.
int32_t pixelOf(uint8_t byte, uint32_t bits, uint32_t j, bool leftmostHigh) {
  const uint32_t perByte = 8 / bits;
  const uint32_t slot = leftmostHigh ? perByte - 1 - j : j;
  return static_cast<int32_t>((byte >> (slot * bits)) & ((1u << bits) - 1));
}

}  // namespace

uint32_t storedBits(const ImageShape& shape) {
  return shape.reduced ? 2 : shape.bitsPerPixel;
}

uint64_t bytesPerImageRow(const ImageShape& shape) {
  switch (shape.layout) {
    case Layout::kCharacters: {
      const CharacterGrid grid = characterGrid(shape);
      uint64_t total = 0;
      for (uint32_t c = 0; c < grid.columns; ++c) total += columnRowBytes(grid, shape, c);
      return total;
    }
    case Layout::kIndexBitmap:
      return indexRowBytes(shape);
    case Layout::kRawBitmap:
      return uint64_t{shape.width / 8} * 8 * 2;
  }
  return 0;
}

uint64_t imageDataSize(const ImageShape& shape) {
  return bytesPerImageRow(shape) * shape.height;
}

uint64_t characterCount(const ImageShape& shape) {
  return uint64_t{characterGrid(shape).columns} * ((uint64_t{shape.height} + 7) / 8);
}

std::vector<uint32_t> characterSizes(const ImageShape& shape) {
  const CharacterGrid grid = characterGrid(shape);
  std::vector<uint32_t> sizes;
  for (uint32_t top = 0; top < shape.height; top += 8) {
    const uint32_t rows = std::min<uint32_t>(8, shape.height - top);
    for (uint32_t c = 0; c < grid.columns; ++c) {
      sizes.push_back(rows * columnRowBytes(grid, shape, c));
    }
  }
  return sizes;
}

std::vector<int32_t> placePixels(const ImageShape& shape, std::span<const uint8_t> data) {
  const uint64_t width = shape.width;
  std::vector<int32_t> pixels(width * shape.height, -1);
  const uint32_t bits = storedBits(shape);
  size_t at = 0;
  switch (shape.layout) {
    case Layout::kCharacters: {
      // Leftmost pixel in the lowest bits; a stored byte of a character row
      // covers 8 / bits pixels, whatever the source depth.
      const CharacterGrid grid = characterGrid(shape);
      const uint32_t perByte = 8 / bits;
      for (uint32_t top = 0; top < shape.height; top += 8) {
        const uint32_t rows = std::min<uint32_t>(8, shape.height - top);
        for (uint32_t c = 0; c < grid.columns; ++c) {
          const uint32_t rowBytes = columnRowBytes(grid, shape, c);
          for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t i = 0; i < rowBytes; ++i) {
              const uint8_t byte = data[at++];
              for (uint32_t j = 0; j < perByte; ++j) {
                const uint64_t x = uint64_t{c} * 8 + uint64_t{i} * perByte + j;
                if (x < width) pixels[(top + r) * width + x] = pixelOf(byte, bits, j, false);
              }
            }
          }
        }
      }
      break;
    }
    case Layout::kIndexBitmap: {
      // The file's bit order at 1 bpp (leftmost pixel in bit 7); nibbles and
      // 2-bit pixels leftmost in the lowest bits.
      const uint32_t rowBytes = indexRowBytes(shape);
      const uint32_t perByte = 8 / bits;
      for (uint32_t y = 0; y < shape.height; ++y) {
        for (uint32_t i = 0; i < rowBytes; ++i) {
          const uint8_t byte = data[at++];
          for (uint32_t j = 0; j < perByte; ++j) {
            const uint64_t x = uint64_t{i} * perByte + j;
            if (x < width) pixels[y * width + x] = pixelOf(byte, bits, j, bits == 1);
          }
        }
      }
      break;
    }
    case Layout::kRawBitmap: {
      const uint32_t rowPixels = shape.width / 8 * 8;
      for (uint32_t y = 0; y < shape.height; ++y) {
        for (uint32_t x = 0; x < rowPixels; ++x) {
          pixels[y * width + x] = (data[at] | data[at + 1] << 8) & 0x7FFF;
          at += 2;
        }
      }
      break;
    }
  }
  return pixels;
}

}  // namespace tarn
