#pragma once
// Palettes fitted to a histogram of 15-bit colours: the part of colour
// reduction that knows nothing of tiles or banks.
//
// Colours are kept as 5-bit channels; the error between two colours is the
// squared difference summed over the three channels, and the error of a
// histogram under a palette is each colour's weight times its error to the
// nearest entry. Ties between entries go to the lower entry, so every
// result depends only on the input. Palettes hold at most 256 entries.

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

/// A 15-bit colour split into its 5-bit channels.
struct Color5 {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  friend bool operator==(const Color5&, const Color5&) = default;
};

constexpr Color5 toColor5(uint16_t color15) {
  return {color15 & 31, (color15 >> 5) & 31, (color15 >> 10) & 31};
}
constexpr uint16_t toColor15(const Color5& c) {
  return static_cast<uint16_t>(c.red | c.green << 5 | c.blue << 10);
}
constexpr int32_t colorError(const Color5& a, const Color5& b) {
  const int32_t r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return r * r + g * g + bl * bl;
}

/// One distinct colour of a histogram and the number of pixels that have it.
struct WeightedColor {
  Color5 color;
  uint64_t weight = 0;
};

/// The index of the entry of `palette` nearest to `c` (the lower on a tie);
/// `palette` must not be empty.
uint32_t nearestEntry(const Color5& c, std::span<const Color5> palette);

/// At most `count` colours for `histogram`: when it has no more distinct
/// colours than that, exactly its colours; otherwise a variance-based box
/// split (the box of the largest error is cut along its widest channel where
/// the two halves' error is least) refined by at most `iterations` Lloyd
/// passes. Entries are distinct; the histogram's colours must be distinct.
std::vector<Color5> fitPalette(std::span<const WeightedColor> histogram, uint32_t count,
                               uint32_t iterations);

/// A palette of fitPalette and the histogram's total error under it.
struct PaletteFit {
  std::vector<Color5> colors;
  uint64_t error = 0;
};
PaletteFit fitPaletteWithError(std::span<const WeightedColor> histogram, uint32_t count,
                               uint32_t iterations);

/// Lloyd passes on `palette` for `histogram`, at most `iterations` of them,
/// stopping when no colour changes entry: each colour goes to its nearest
/// entry, each entry moves to the rounded mean of its colours (which is the
/// best 5-bit value for them, channel by channel). An entry left without
/// colours takes the colour of the largest weighted error. The histogram's
/// total error never grows; returns it under the palette as left (0 when
/// the palette or the histogram is empty).
uint64_t refinePalette(std::span<const WeightedColor> histogram, std::vector<Color5>& palette,
                       uint32_t iterations);

/// Moves that leave Lloyd's local optimum: at most `trials` times, the
/// entry whose loss costs least takes the colour of the largest weighted
/// error, Lloyd passes follow, and the change is kept only when the total
/// error falls (else the moves stop). `error` is the palette's error on
/// entry; returns its error as left.
uint64_t swapEntries(std::span<const WeightedColor> histogram, std::vector<Color5>& palette,
                     uint64_t error, uint32_t trials, uint32_t iterations);

/// The total weighted error of `histogram` under `palette` (not empty).
uint64_t paletteError(std::span<const WeightedColor> histogram, std::span<const Color5> palette);

}  // namespace tarn
