#pragma once
// A picture turned into palette indices and a palette of 15-bit colours,
// with index 0 as the transparent index of the target hardware.
//
// Indexed pictures keep their indices and palette order, index 0 included
// (a transparent palette entry stays where it stands), unless a transparent
// index N or colour is given: then N and 0 swap places in the indices and
// the palette.
//
// True-colour pictures: pixels with alpha 0, and pixels whose 15-bit colour
// equals the transparent colour when one is given, take index 0. Every other
// distinct 15-bit colour gets the next index in order of first appearance,
// scanning rows from the top, each from the left, starting at 1. Colours are
// compared after the conversion to 15 bits, so two 8-bit colours that
// convert alike share one index. Palette entry 0 is the transparent colour
// when one is given, else black (0), which no pixel uses: no colour turns
// transparent by accident.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/picture.h"

namespace tarn {

/// A 15-bit colour: red in bits 0-4, green in 5-9, blue in 10-14, each the
/// upper 5 bits of the 8-bit component; bit 15 clear. The same conversion
/// as the compatible tool's palette.
constexpr uint16_t color15(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
}
constexpr uint16_t color15(const Rgba& c) {
  return color15(c.red, c.green, c.blue);
}

struct IndexedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> indices;   ///< y * width + x, rows from the top
  std::vector<uint16_t> palette;  ///< 15-bit colours; every index is below its size
  /// Highest index a pixel uses (0 for an all-transparent image).
  uint8_t maxIndex() const;
};

/// Highest of `indices` (0 for none).
uint8_t maxIndexOf(std::span<const uint8_t> indices);

/// The palette of an indexed picture as 15-bit colours: what indexPicture
/// gives an indexed picture when no transparent option is set, for callers
/// that then read the picture's own indices instead of a copy.
std::vector<uint16_t> palette15(const Picture& picture);

struct IndexOptions {
  /// 0xRRGGBB: the colour that becomes index 0 (compared in 15 bits). For an
  /// indexed picture, the first palette entry of that 15-bit colour is the
  /// one swapped with 0; no such entry is an error.
  std::optional<uint32_t> transparentColor;
  /// Indexed pictures only: the source index swapped with 0 (an error for
  /// true colour, and when it is not below the palette's size).
  std::optional<uint32_t> transparentIndex;
};

struct IndexedResult {
  bool ok = false;
  std::vector<IndexedImage> images;  ///< one per picture, in order, sharing one palette
  std::string reason;                ///< when !ok: one clause, no line end
  /// When !ok: refused for more colours than a palette holds, the one
  /// refusal the transparent options have no part in.
  bool tooManyColors = false;
  /// When tooManyColors: the distinct 15-bit colours counted, index 0 apart.
  uint32_t colorCount = 0;
};

/// Indexes one picture (images holds one image).
IndexedResult indexPicture(const Picture& picture, const IndexOptions& options);

/// Indexes several pictures into one shared palette. When every picture is
/// indexed and their palettes convert to the same 15-bit colours (the
/// shorter one padded with black), indices are kept as for one picture.
/// Otherwise every picture is read as true colour (indexed pixels through
/// their palette, alpha included) and colours are numbered in order of
/// first appearance over the pictures in order.
///
/// Refused: more than 256 palette entries would be needed (the reason says
/// how many colours the pictures have and that 255 fit beside index 0);
/// both transparent options given; the cases named in IndexOptions.
IndexedResult indexPictures(std::span<const Picture> pictures, const IndexOptions& options);

}  // namespace tarn
