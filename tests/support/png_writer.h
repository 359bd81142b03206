#pragma once
// A small PNG writer for test fixtures, built on libpng: every colour type
// and depth, palette and tRNS, interlaced or not; and helpers that break a
// file in the ways a reader must survive (chunks patched with a correct CRC,
// extra chunks inserted).

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace tarn::test {

enum class PngColor { grey, rgb, palette, greyAlpha, rgba };

struct PngColorEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

struct PngFixture {
  uint32_t width = 8;
  uint32_t height = 8;
  PngColor color = PngColor::rgba;
  int bitDepth = 8;  ///< 1, 2, 4, 8 or 16 as the colour type allows
  bool interlaced = false;
  std::vector<PngColorEntry> palette;  ///< PLTE entries (palette images)
  /// tRNS: palette images, alpha of the first entries; grey, one value
  /// (first element); rgb, three values red, green, blue.
  std::vector<uint16_t> transparency;
  /// Samples row by row from the top, each pixel's channels in PNG order
  /// (grey; grey, alpha; red, green, blue; red, green, blue, alpha; or the
  /// palette index), width x height x channels values of up to bitDepth bits.
  std::vector<uint16_t> samples;
};

/// Channels a pixel of that colour type has.
int pngChannels(PngColor color);

/// The whole file.
Bytes makePng(const PngFixture& fixture);

/// An RGBA picture from 8-bit colours given as 0xRRGGBBAA, row by row.
Bytes makeRgbaPng(uint32_t width, uint32_t height, const std::vector<uint32_t>& rgba);

/// A palette picture at `bitDepth` from indices row by row.
Bytes makePalettePng(uint32_t width, uint32_t height, int bitDepth,
                     const std::vector<PngColorEntry>& palette, const std::vector<uint8_t>& indices,
                     const std::vector<uint16_t>& alphas = {});

/// The CRC-32 of PNG chunks over `bytes`.
uint32_t pngCrc(const uint8_t* bytes, size_t size);

/// Offset of the first chunk of that type (its length field), or 0.
size_t findPngChunk(const Bytes& file, std::string_view type);

/// Rewrites the CRC of the chunk whose length field is at `offset` after
/// its data was changed in place.
void fixPngCrc(Bytes& file, size_t offset);

/// Inserts a chunk before the first chunk of type `before`.
void insertPngChunk(Bytes& file, std::string_view before, std::string_view type, const Bytes& data);

}  // namespace tarn::test
