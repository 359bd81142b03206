// The errors the palette fitting reports must be those of the palettes it
// leaves: the bank fitting keeps or drops palettes by them without
// measuring again.

#include "graphics/color_clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace tarn {
namespace {

// Distinct colours around `centres` (spread ±spread a channel), weights 1 to
// 40, from a fixed linear congruential sequence.
std::vector<WeightedColor> histogram(std::span<const Color5> centres, int spread, size_t count) {
  std::array<bool, 32768> seen{};
  std::vector<WeightedColor> items;
  uint32_t state = 12345;
  const auto next = [&state](uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  const auto clamp = [](int32_t v) { return std::min(31, std::max(0, v)); };
  for (size_t tries = 0; items.size() < count && tries < count * 20; ++tries) {
    const Color5& centre = centres[next(static_cast<uint32_t>(centres.size()))];
    const auto offset = [&] { return static_cast<int32_t>(next(2 * spread + 1)) - spread; };
    const Color5 c{clamp(centre.red + offset()), clamp(centre.green + offset()),
                   clamp(centre.blue + offset())};
    if (seen[toColor15(c)]) continue;
    seen[toColor15(c)] = true;
    items.push_back({c, 1 + next(40)});
  }
  return items;
}

struct Case {
  std::string name;
  std::vector<Color5> centres;
  int spread;
  size_t colors;
  uint32_t entries;
  uint32_t iterations;  // 1: the Lloyd passes end on their limit, not settled
};

const std::vector<Case> kCases = {
    {"spread over the cube", {{16, 16, 16}}, 15, 2000, 15, 12},
    {"three clusters, one pass", {{3, 4, 5}, {28, 2, 10}, {12, 25, 30}}, 3, 600, 15, 1},
    {"fewer colours than entries", {{10, 10, 10}}, 1, 12, 15, 12},
    {"many entries", {{5, 20, 8}, {25, 25, 25}}, 6, 1500, 255, 4},
    // Banks of up to 16 entries are searched in 16-bit lanes, larger
    // palettes otherwise: the largest of the one and the smallest of the other.
    {"sixteen entries", {{16, 16, 16}}, 15, 2000, 16, 12},
    {"seventeen entries", {{16, 16, 16}}, 15, 2000, 17, 12},
    {"the corners of the cube", {{0, 0, 0}, {31, 31, 31}, {0, 31, 0}, {31, 0, 31}}, 2, 800, 16, 12},
};

TEST(ColorClusters, ReportedErrorsAreThoseOfThePalettesLeft) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<WeightedColor> items = histogram(c.centres, c.spread, c.colors);
    const PaletteFit fit = fitPaletteWithError(items, c.entries, c.iterations);
    EXPECT_EQ(fit.error, paletteError(items, fit.colors));
    EXPECT_EQ(fit.colors, fitPalette(items, c.entries, c.iterations));

    // Lloyd passes from a palette with repeated entries: all but one of
    // each repeat are left empty and take other colours.
    std::vector<Color5> palette(std::min<size_t>(c.entries, items.size()), items[0].color);
    const uint64_t refined = refinePalette(items, palette, c.iterations);
    EXPECT_EQ(refined, paletteError(items, palette));

    const uint64_t swapped = swapEntries(items, palette, refined, 4, c.iterations);
    EXPECT_EQ(swapped, paletteError(items, palette));
    EXPECT_LE(swapped, refined);
  }
}

// A colour as near to two entries goes to the lower one, whichever search
// the palette's size takes. Entries A (0,0,0) and B (2,0,0) share the colour
// (1,0,0) and each has its own colour on it; the tie decides whether A moves
// to (1,0,0) (the tie to A) or stays (the tie to B, whose mean of 2 and 1
// rounds back to 2). Further entries sit each on a colour of its own, far
// away, so that none is left empty.
TEST(ColorClusters, ATieGoesToTheLowerEntryInSmallAndLargePalettes) {
  for (const size_t extra : {size_t{0}, size_t{14}, size_t{15}, size_t{40}}) {
    SCOPED_TRACE(extra);
    std::vector<WeightedColor> items{{{0, 0, 0}, 1}, {{1, 0, 0}, 1}, {{2, 0, 0}, 1}};
    std::vector<Color5> palette{{0, 0, 0}, {2, 0, 0}};
    for (size_t i = 0; i < extra; ++i) {
      const Color5 far{31, static_cast<int32_t>(i % 8) * 4, static_cast<int32_t>(i / 8) * 4};
      items.push_back({far, 1});
      palette.push_back(far);
    }
    refinePalette(items, palette, 1);
    EXPECT_EQ(palette[0], (Color5{1, 0, 0}));
    EXPECT_EQ(palette[1], (Color5{2, 0, 0}));
  }
}

}  // namespace
}  // namespace tarn
