/*
 * Renders decoded image data as a 24-bit BMP in memory. The colour table is built first, one
 * 15-bit colour for each value a stored pixel can take, and the renderer then looks up each placed
 * pixel in it. Raw bitmaps skip the table, since their pixels already are colours.
 */
#include "tools/tarnunpack/preview_bmp.h"

#include <algorithm>

namespace tarn {
namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

// A grey of the same 5-bit level in all three components.
uint16_t grey(uint32_t value, uint32_t maxValue) {
  // Adding half of maxValue rounds to the nearest level: for 2-bit pixels, values 0 to 3 give 0,
  // 10, 21 and 31.
  const uint32_t level = (value * 31 + maxValue / 2) / maxValue;
  return static_cast<uint16_t>(level | level << 5 | level << 10);
}

constexpr size_t kHeaderBytes = 54;  // file header 14 + information header 40

}  // namespace

std::vector<uint16_t> previewColors(const ImageShape& shape, std::span<const uint16_t> palette) {
  const uint32_t bits = storedBits(shape);
  if (shape.layout == ImageLayout::rawBitmap) return {};
  const uint32_t count = 1u << bits;
  const bool usable =
      !shape.reduced && !palette.empty() &&
      std::any_of(palette.begin(), palette.end(), [&](uint16_t c) { return c != palette[0]; });
  // Starting from zero keeps values beyond a short palette black.
  std::vector<uint16_t> colors(count, 0);
  for (uint32_t v = 0; v < count; ++v) {
    if (!usable) {
      colors[v] = grey(v, count - 1);
    } else if (v < palette.size()) {
      colors[v] = palette[v];
    }
  }
  return colors;
}

std::vector<uint8_t> previewBmp(const ImageShape& shape, std::span<const uint8_t> data,
                                std::span<const uint16_t> colors) {
  const std::vector<int32_t> pixels = placePixels(shape, data);
  const uint64_t width = shape.width;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so the stride is 16.
  const uint64_t stride = (width * 3 + 3) / 4 * 4;
  const uint64_t imageBytes = stride * shape.height;
  std::vector<uint8_t> out(kHeaderBytes + imageBytes, 0);
  out[0] = 'B';
  out[1] = 'M';
  // A shape from resolveShape has at most 2^24 pixels and a row at most 4 bytes per pixel, so the
  // size fits 32 bits.
  put32(out, 2, static_cast<uint32_t>(out.size()));
  put32(out, 10, kHeaderBytes);
  put32(out, 14, 40);
  put32(out, 18, shape.width);
  // A positive height declares bottom-up rows, so the sign and the row order below must change
  // together.
  put32(out, 22, shape.height);
  put16(out, 26, 1);   // planes
  put16(out, 28, 24);  // bits per pixel
  put32(out, 34, static_cast<uint32_t>(imageBytes));
  put32(out, 38, 2835);  // 72 dots per inch, in dots per metre
  put32(out, 42, 2835);
  for (uint64_t y = 0; y < shape.height; ++y) {
    // BMP rows run from the bottom of the picture up.
    uint8_t* row = out.data() + kHeaderBytes + (shape.height - 1 - y) * stride;
    for (uint64_t x = 0; x < width; ++x) {
      const int32_t value = pixels[y * width + x];
      // A negative value marks a pixel without stored data, which keeps the buffer's zero bytes.
      if (value < 0) continue;
      const uint32_t color = shape.layout == ImageLayout::rawBitmap
                                 ? static_cast<uint32_t>(value)
                                 : colors[static_cast<uint32_t>(value)];
      row[x * 3] = expandComponent(color >> 10 & 31);  // blue
      row[x * 3 + 1] = expandComponent(color >> 5 & 31);
      row[x * 3 + 2] = expandComponent(color & 31);  // red
    }
  }
  return out;
}

}  // namespace tarn
