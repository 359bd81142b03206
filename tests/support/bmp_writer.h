#pragma once
// A small BMP writer for test fixtures: any depth, header size, row order,
// colour table length and compression, with the pixel data given as rows or
// as raw bytes, and optionally cut short.

#include <cstdint>
#include <optional>
#include <vector>

#include "support/test_support.h"

namespace tarn::test {

struct BmpColor {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
};

struct BmpFixture {
  int32_t width = 8;
  int32_t height = 8;  ///< rows; written negated when topDown is set
  bool topDown = false;
  uint16_t bitsPerPixel = 8;
  uint32_t headerSize =
      40;  ///< written at offset 14; the 40 standard bytes are cut or zero-padded to it
  uint32_t compression = 0;
  std::vector<BmpColor> palette;  ///< colour table entries, as many as given
  uint32_t colorsUsed = 0;        ///< the colours-used field, as given
  /// Pixel rows from the top of the picture, each as packed bytes without
  /// padding; they are padded with zero bytes to the stride and stored in
  /// file order. Rows not given are 0.
  std::vector<Bytes> rows;
  /// When set, written verbatim as the pixel data instead of `rows`
  /// (for example a run-length stream).
  std::optional<Bytes> pixelData;
  uint32_t gapBeforePixels = 0;      ///< zero bytes between the colour table and the pixel data
  std::optional<size_t> truncateTo;  ///< cut the file to this many bytes
};

/// Bytes from one stored row to the next: the row rounded up to 4 bytes.
size_t bmpRowStride(int32_t width, uint16_t bitsPerPixel);

/// The file offset of the pixel data that makeBmp writes.
uint32_t bmpPixelOffset(const BmpFixture& layout);

/// The whole file.
Bytes makeBmp(const BmpFixture& layout);

/// A palette of `count` grey levels (entry i is i * 255 / (count - 1)).
std::vector<BmpColor> greyPalette(size_t count);

}  // namespace tarn::test
