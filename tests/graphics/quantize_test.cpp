// Colour reduction: the limits of each mode, the given palette against a
// brute-force nearest search, dithering within banks, exact results for
// pictures with few colours, transparency and determinism.

#include "graphics/quantize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace tarn {
namespace {

// Builds small pictures in memory, reduces them with quantize() and checks the indices, palette
// and unit banks that come back. photo() supplies noisy gradients for the lossy cases and
// stripes() a set number of colours for the exact ones; both draw the same pixels for the same
// arguments. reduce() passes one Fixture on, and fourBits() builds the options for the banked
// mode. Results are judged by expectBanksHold() for structure, by psnr5() for closeness, where
// infinity means no error, or against a search made in the test. Colours are compared in 5-bit
// channels, so color15Of() first brings 8-bit pixels to that scale.
struct Fixture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Rgba> pixels;
  QuantizeInput input() const { return {width, height, pixels}; }
};

// Soft gradients with a little noise (a fixed generator): thousands of
// 15-bit colours, as a photograph has.
Fixture photo(uint32_t width, uint32_t height, uint32_t seed = 1) {
  Fixture f{width, height, {}};
  uint32_t state = seed;
  const auto noise = [&state] {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined and depends on the
    // seed alone.
    state = state * 1664525u + 1013904223u;
    // The top four bits give 0 to 15, so the noise runs from -8 to 7.
    return static_cast<int>(state >> 28) - 8;
  };
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Needed for red and green, which start near 0 and can end near 255: a gradient value of 0
      // with noise -8 would otherwise wrap to 248. Blue stays between 92 and 234 by itself.
      const auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
      // A braced list is evaluated from left to right, so the three noise() calls reach red, green
      // and blue in a fixed order. As plain function arguments they could run in another order and
      // change the picture between compilers.
      f.pixels.push_back({clamp(static_cast<int>(x * 255 / width) + noise()),
                          clamp(static_cast<int>(y * 255 / height) + noise()),
                          clamp(static_cast<int>((x + y) * 128 / (width + height)) + 100 + noise()),
                          255});
    }
  }
  return f;
}

// `colors` distinct colours, every one in use, in diagonal stripes.
Fixture stripes(uint32_t width, uint32_t height, uint32_t colors, uint32_t offset = 0) {
  Fixture f{width, height, {}};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The offset comes after the modulo, so it shifts the whole range: 8 colours with offset 6
      // give k from 6 to 13.
      const uint32_t k = (x * 7 + y * 13) % colors + offset;
      // Steps of 32 and 64 keep the colours apart after the cut to 5 bits, and the added 7 and 3
      // vanish there. For k = 9 the pixel is (39, 32, 3), which becomes (4, 4, 0). This holds for
      // k up to 255; at 256 blue would wrap and repeat the colour of k = 0.
      f.pixels.push_back({static_cast<uint8_t>((k % 8) * 32 + 7),
                          static_cast<uint8_t>((k / 8 % 8) * 32),
                          static_cast<uint8_t>((k / 64) * 64 + 3), 255});
    }
  }
  return f;
}

uint16_t color15Of(const Rgba& c) {
  // Red takes bits 0 to 4, green 5 to 9 and blue 10 to 14. The low three bits of each channel and
  // the alpha are dropped, so callers must deal with transparency themselves.
  return static_cast<uint16_t>(c.red >> 3 | (c.green >> 3) << 5 | (c.blue >> 3) << 10);
}

// Squared distance summed over the three 5-bit channels, from 0 to 3 x 31 x 31 = 2883. Bit 15 is
// never read, so two entries that differ just there have distance 0.
int32_t error15(uint16_t a, uint16_t b) {
  int32_t total = 0;
  for (int shift : {0, 5, 10}) {
    const int32_t d = ((a >> shift) & 31) - ((b >> shift) & 31);
    total += d * d;
  }
  return total;
}

QuantizeResult reduce(const Fixture& f, const QuantizeOptions& options) {
  // A named variable because the span needs an address, and it has to stay alive until quantize()
  // returns.
  const QuantizeInput input = f.input();
  return quantize(std::span(&input, 1), options);
}

QuantizeOptions fourBits(uint32_t banks, uint32_t unit = 8, Dither dither = Dither::none) {
  QuantizeOptions options;
  options.bitsPerPixel = 4;
  options.maxBanks = banks;
  // Units are square here; a test that wants another shape changes one side afterwards.
  options.unitWidth = options.unitHeight = unit;
  options.dither = dither;
  return options;
}

// Checks a 4 bpp result: its palette holds whole banks (entry 0 of each 0),
// at most maxBanks of them; every opaque pixel's index lies in its unit's
// bank, entries 1 to 15, and every transparent pixel's index is 0.
void expectBanksHold(const Fixture& f, const QuantizeOptions& options, const QuantizeResult& r) {
  // A failed ASSERT returns from this helper alone, and the calling test carries on. The size
  // checks come first because the loops below index by those sizes.
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_EQ(r.pictures.size(), 1u);
  ASSERT_EQ(r.palette.size() % 16, 0u);
  const size_t banks = r.palette.size() / 16;
  EXPECT_GE(banks, 1u);
  EXPECT_LE(banks, options.maxBanks);
  for (size_t b = 0; b < banks; ++b) EXPECT_EQ(r.palette[b * 16], 0) << "bank " << b;
  const QuantizedPicture& p = r.pictures[0];
  // Rounds up, so a unit cut short at the edge still counts: 21x13 pixels in units of 8 give 3
  // across and 2 down, six banks in all.
  const uint32_t across = (f.width + options.unitWidth - 1) / options.unitWidth;
  const uint32_t down = (f.height + options.unitHeight - 1) / options.unitHeight;
  ASSERT_EQ(p.unitBanks.size(), size_t{across} * down);
  ASSERT_EQ(p.indices.size(), f.pixels.size());
  for (uint32_t y = 0; y < f.height; ++y) {
    for (uint32_t x = 0; x < f.width; ++x) {
      const size_t i = size_t{y} * f.width + x;
      const uint8_t index = p.indices[i];
      if (f.pixels[i].alpha == 0) {
        // Transparent pixels use plain 0, not entry 0 of their unit's bank, so a unit in bank 2
        // may hold index 0 but not 32.
        EXPECT_EQ(index, 0) << x << "," << y;
        continue;
      }
      const uint32_t bank = p.unitBanks[(y / options.unitHeight) * across + x / options.unitWidth];
      ASSERT_LT(bank, banks);
      // An index joins bank and entry as bank * 16 + entry: 37 is entry 5 of bank 2.
      EXPECT_EQ(index / 16, bank) << x << "," << y;
      EXPECT_NE(index % 16, 0) << x << "," << y;
    }
  }
}

TEST(Quantize, FourBitsEveryUnitUsesOneBankAndNoMoreBanksThanAllowed) {
  struct Case {
    const char* name;
    uint32_t width, height, banks, unit;
    Dither dither;
  };
  // The sizes reach the edge cases of the unit grid: 16x8 has two units for sixteen allowed banks,
  // and 21x13 leaves a last column 5 pixels wide and a last row 5 high.
  const Case cases[] = {
      {"one bank", 32, 24, 1, 8, Dither::none},
      {"three banks", 48, 40, 3, 8, Dither::none},
      {"sixteen banks", 64, 48, 16, 8, Dither::none},
      {"sixteen banks, fewer units than banks", 16, 8, 16, 8, Dither::none},
      {"units cut short at the edges", 21, 13, 4, 8, Dither::none},
      {"sprites of 16x16", 48, 32, 4, 16, Dither::none},
      {"ordered dither", 48, 40, 4, 8, Dither::ordered},
      {"diffusion", 48, 40, 4, 8, Dither::diffusion},
      {"diffusion over units cut short", 21, 13, 3, 8, Dither::diffusion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f = photo(c.width, c.height);
    const QuantizeOptions options = fourBits(c.banks, c.unit, c.dither);
    expectBanksHold(f, options, reduce(f, options));
  }
}

TEST(Quantize, EightBitsUsesAtMostTheColoursAllowed) {
  for (const uint32_t colors : {1u, 2u, 16u, 255u}) {
    for (const Dither dither : {Dither::none, Dither::ordered, Dither::diffusion}) {
      SCOPED_TRACE(testing::Message() << colors << " colours, dither " << static_cast<int>(dither));
      const Fixture f = photo(64, 48);
      QuantizeOptions options;
      options.maxColors = colors;
      options.dither = dither;
      const QuantizeResult r = reduce(f, options);
      ASSERT_TRUE(r.ok) << r.reason;
      // Entry 0 is kept for transparency and comes on top of the limit, so 255 colours make 256
      // entries, the most a byte can index.
      EXPECT_LE(r.palette.size(), colors + 1);
      EXPECT_EQ(r.palette[0], 0);
      EXPECT_TRUE(r.pictures[0].unitBanks.empty());
      std::set<uint16_t> shown;
      for (const uint8_t index : r.pictures[0].indices) {
        // The photo is opaque throughout, so index 0 may not appear.
        ASSERT_GE(index, 1);
        ASSERT_LT(index, r.palette.size());
        shown.insert(r.palette[index]);
      }
      // Counts distinct colours actually shown, which the palette size alone would not tell.
      EXPECT_LE(shown.size(), colors);
    }
  }
}

TEST(Quantize, ReductionBuysQualityWithColours) {
  // More banks or colours never fit worse on this picture, and a fitted
  // palette is far better than the 16 colours of no fitting at all.
  const Fixture f = photo(64, 48);
  // Each score must beat the one before it, so a tie fails too. The first has to be above 0 dB.
  double previous = 0;
  for (const uint32_t banks : {1u, 4u, 16u}) {
    const QuantizeResult r = reduce(f, fourBits(banks));
    ASSERT_TRUE(r.ok) << r.reason;
    const double psnr = psnr5(f.input(), r.pictures[0].indices, r.palette);
    EXPECT_GT(psnr, previous) << banks << " banks";
    previous = psnr;
  }
  QuantizeOptions eight;
  const QuantizeResult r = reduce(f, eight);
  // At 8 bpp a pixel is not tied to the bank of its unit, so the score must pass that of sixteen
  // banks, which previous still holds.
  EXPECT_GT(psnr5(f.input(), r.pictures[0].indices, r.palette), previous);
}

TEST(Quantize, FewColoursComeOutExact) {
  struct Case {
    const char* name;
    uint32_t colors;
    QuantizeOptions options;
  };
  QuantizeOptions eight;
  QuantizeOptions eightFew;
  eightFew.maxColors = 9;
  // Several rows leave no entry to spare: 15 colours fill entries 1 to 15 of one bank, 255 fill
  // indices 1 to 255, and 9 meet a limit of 9. Merging even two colours would make the PSNR
  // finite.
  const Case cases[] = {
      {"15 colours, one bank", 15, fourBits(1)},
      {"3 colours, sixteen banks", 3, fourBits(16)},
      {"15 colours, 16x16 sprites", 15, fourBits(2, 16)},
      {"255 colours at 8 bpp", 255, eight},
      {"9 colours in 9", 9, eightFew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f = stripes(48, 32, c.colors);
    const QuantizeResult r = reduce(f, c.options);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(std::isinf(psnr5(f.input(), r.pictures[0].indices, r.palette)));
  }
}

TEST(Quantize, UnitsWithDisjointColourSetsFindTheirBanksExactly) {
  // Four quarters of 8 colours each, no colour shared: four banks show all
  // of them.
  Fixture f{32, 32, {}};
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      // Any 8 neighbours in a row run through all values of k, so each 8x8 unit holds all 8
      // colours of its quarter. A bank shared by two quarters would need 16 colours but has room
      // for 15, so all four banks are needed, one for each quarter.
      const uint32_t quarter = (y / 16) * 2 + x / 16, k = (x + 3 * y) % 8;
      const uint8_t base = static_cast<uint8_t>(quarter * 64);
      // In 5 bits red is quarter * 8 + k, from 0 to 31, so red alone tells all 32 colours apart.
      f.pixels.push_back({static_cast<uint8_t>(base + k * 8), static_cast<uint8_t>(255 - base),
                          static_cast<uint8_t>(k * 24), 255});
    }
  }
  const QuantizeOptions options = fourBits(4);
  const QuantizeResult r = reduce(f, options);
  expectBanksHold(f, options, r);
  EXPECT_TRUE(std::isinf(psnr5(f.input(), r.pictures[0].indices, r.palette)));
}

TEST(Quantize, TransparentPixelsStayZeroAndNeverCountAsColours) {
  // Three opaque colours and, under alpha 0, a fourth that must not reach
  // the palette; alpha 1 is opaque.
  Fixture f{16, 16, {}};
  const Rgba red{248, 0, 0, 255}, green{0, 248, 0, 1}, blue{0, 0, 248, 128};
  const Rgba hidden{255, 0, 255, 0};
  for (uint32_t i = 0; i < 256; ++i) {
    const Rgba choices[] = {red, green, blue, hidden};
    // i * 5 steps through the four choices and i / 16 shifts them by one on each row, so every 8x8
    // unit mixes all three opaque colours with the hidden one.
    f.pixels.push_back(choices[(i * 5 + i / 16) % 4]);
  }
  for (const QuantizeOptions& options :
       {QuantizeOptions{}, fourBits(1), fourBits(2, 8, Dither::diffusion)}) {
    SCOPED_TRACE(options.bitsPerPixel);
    const QuantizeResult r = reduce(f, options);
    ASSERT_TRUE(r.ok) << r.reason;
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      const uint8_t index = r.pictures[0].indices[i];
      if (f.pixels[i].alpha == 0) {
        EXPECT_EQ(index, 0) << i;
      } else {
        // Stricter than 8 bpp asks, where index 0 alone is transparent, but three colours need no
        // index as high as 16. One check can so serve both modes.
        ASSERT_NE(index % 16, 0) << i;
        // Equality is expected with diffusion as well, since all three colours fit the palette
        // exactly.
        EXPECT_EQ(r.palette[index], color15Of(f.pixels[i])) << i;
      }
    }
    for (uint16_t c : r.palette) EXPECT_NE(c, color15Of(hidden));
  }
  // Nothing opaque at all: every index 0, one bank of transparency.
  Fixture empty{8, 8, std::vector<Rgba>(64, hidden)};
  const QuantizeResult r = reduce(empty, fourBits(4));
  ASSERT_TRUE(r.ok) << r.reason;
  // One full bank comes back although four are allowed and no colour is needed, so the palette is
  // not empty even here.
  EXPECT_EQ(r.palette, std::vector<uint16_t>(16, 0));
  EXPECT_EQ(r.pictures[0].indices, std::vector<uint8_t>(64, 0));
}

TEST(Quantize, GivenPaletteMapsEveryPixelToTheNearestEntryOfTheBestBank) {
  // Two banks: warm colours in bank 0, cool in bank 1 (a short one), with
  // one colour in both so that a unit of only that colour ties (lower bank
  // wins). Bank 0's unused entries repeat red, which the first red shadows.
  const auto c15 = [](int r, int g, int b) { return static_cast<uint16_t>(r | g << 5 | b << 10); };
  // Sized 21, so bank 0 is full and bank 1 ends after entry 20. Red stays at entries 1 and 4 to 15
  // once the others are set, and the lowest of equal entries must win.
  std::vector<uint16_t> palette(21, c15(31, 0, 0));
  palette[0] = palette[16] = 0;
  palette[2] = c15(31, 16, 0);
  palette[3] = c15(16, 16, 16);
  palette[17] = c15(0, 0, 31);
  palette[18] = c15(0, 31, 31);
  palette[19] = c15(16, 16, 16);
  palette[20] = 0x8000 | c15(0, 31, 0);  // bit 15 is not part of the colour
  struct Case {
    const char* name;
    Rgba color;     // the whole 8x8 unit
    uint8_t index;  // expected for every pixel
  };
  // Two rows traced in 5 bits: near orange is (30, 15, 1), at distance 3 from entry 2 and 227 from
  // red. Black is 768 from grey and at least 961 from the other colours; entries 0 and 16 hold
  // black too but are no candidates, and grey ties between the banks, so index 3 wins.
  const Case cases[] = {
      {"exact warm", {248, 0, 0, 255}, 1},
      {"near orange", {240, 120, 8, 255}, 2},
      {"exact cool", {0, 0, 248, 255}, 17},
      {"near cyan", {8, 240, 230, 255}, 18},
      {"grey in both banks: the lower", {128, 128, 128, 255}, 3},
      {"green, entry with bit 15 set", {0, 250, 0, 255}, 20},
      {"black: nearest is the grey, bank 0", {0, 0, 0, 255}, 3},
  };
  // Seven units side by side in a single row, 56x8 pixels, so the number of a case is also the
  // number of its unit.
  Fixture f{8 * static_cast<uint32_t>(std::size(cases)), 8, {}};
  for (uint32_t y = 0; y < 8; ++y) {
    for (const Case& c : cases) {
      for (int x = 0; x < 8; ++x) f.pixels.push_back(c.color);
    }
  }
  QuantizeOptions options = fourBits(2);
  options.givenPalette = palette;
  const QuantizeResult r = reduce(f, options);
  ASSERT_TRUE(r.ok) << r.reason;
  // The given palette comes back unchanged, with bit 15 kept and the short bank not filled up.
  // That is why expectBanksHold(), which wants whole banks, is not used here.
  EXPECT_EQ(r.palette, palette);
  for (size_t u = 0; u < std::size(cases); ++u) {
    SCOPED_TRACE(cases[u].name);
    EXPECT_EQ(r.pictures[0].unitBanks[u], cases[u].index / 16);
    EXPECT_EQ(r.pictures[0].indices[u * 8], cases[u].index);
    // The last pixel of the unit, as the line above checks its first: row 7, column u * 8 + 7.
    EXPECT_EQ(r.pictures[0].indices[7 * f.width + u * 8 + 7], cases[u].index);
  }
}

TEST(Quantize, GivenPaletteAgreesWithBruteForceOnAPhoto) {
  // Every unit takes the bank of least total error (the lower on a tie),
  // every pixel its nearest entry there (the lower on a tie); at 8 bpp the
  // nearest of all entries but 0.
  const Fixture f = photo(40, 24, 7);
  std::vector<uint16_t> palette;
  for (uint32_t i = 0; i < 48; ++i) {
    // The product wraps at 32 bits, which scatters the colours. The first entry of each bank stays
    // 0.
    palette.push_back(i % 16 == 0 ? 0 : static_cast<uint16_t>((i * 2654435761u >> 7) & 0x7FFF));
  }
  for (const uint32_t bits : {4u, 8u}) {
    SCOPED_TRACE(bits);
    QuantizeOptions options = fourBits(3);
    options.bitsPerPixel = bits;
    options.givenPalette = palette;
    const QuantizeResult r = reduce(f, options);
    ASSERT_TRUE(r.ok) << r.reason;
    // Entry 0, and at 4 bpp entry 0 of every bank, is never a candidate.
    const auto nearest = [&](uint16_t c, size_t first, size_t end) {
      std::optional<size_t> best;
      for (size_t e = first; e < end; ++e) {
        // At 8 bpp just entry 0 is skipped, so entries 16 and 32 are ordinary black there.
        if (e == 0 || (bits == 4 && e % 16 == 0)) continue;
        // Strictly less, so the first of equal entries is kept. Every range passed in holds at
        // least one candidate, so best is set when it is read.
        if (!best || error15(c, palette[e]) < error15(c, palette[*best])) best = e;
      }
      return *best;
    };
    // 40x24 pixels make 5x3 whole units, so the loops need no edge handling.
    for (uint32_t uy = 0; uy < 3; ++uy) {
      for (uint32_t ux = 0; ux < 5; ++ux) {
        size_t bank = 0;
        if (bits == 4) {
          int64_t bestError = std::numeric_limits<int64_t>::max();
          for (size_t b = 0; b < 3; ++b) {
            int64_t error = 0;
            for (uint32_t y = uy * 8; y < uy * 8 + 8; ++y) {
              for (uint32_t x = ux * 8; x < ux * 8 + 8; ++x) {
                const uint16_t c = color15Of(f.pixels[y * f.width + x]);
                // A bank is scored by the sum over the unit with each pixel at its own best entry.
                // The bank must therefore be settled before any single index can be predicted.
                error += error15(c, palette[nearest(c, b * 16, b * 16 + 16)]);
              }
            }
            // Strictly less again, so a later bank with the same total does not replace a lower
            // one.
            if (error < bestError) bestError = error, bank = b;
          }
          EXPECT_EQ(r.pictures[0].unitBanks[uy * 5 + ux], bank) << ux << "," << uy;
        }
        for (uint32_t y = uy * 8; y < uy * 8 + 8; ++y) {
          for (uint32_t x = ux * 8; x < ux * 8 + 8; ++x) {
            const uint16_t c = color15Of(f.pixels[y * f.width + x]);
            const size_t expected =
                bits == 4 ? nearest(c, bank * 16, bank * 16 + 16) : nearest(c, 0, 48);
            ASSERT_EQ(r.pictures[0].indices[y * f.width + x], expected) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(Quantize, GivenPaletteWithDitheringStaysInTheChosenBanks) {
  const Fixture f = photo(40, 24, 3);
  std::vector<uint16_t> palette(64, 0);
  for (size_t i = 0; i < palette.size(); ++i) {
    // Leaves entry 0 of each bank at 0, which expectBanksHold() demands of the palette it gets.
    if (i % 16) palette[i] = static_cast<uint16_t>((i * 40503u) & 0x7FFF);
  }
  for (const Dither dither : {Dither::ordered, Dither::diffusion}) {
    QuantizeOptions options = fourBits(4, 8, dither);
    options.givenPalette = palette;
    const QuantizeResult r = reduce(f, options);
    // Dithering may pick an entry other than the nearest, so the test checks that indices stay in
    // their unit's bank and does not predict them.
    expectBanksHold(f, options, r);
  }
}

TEST(Quantize, SeveralPicturesShareOnePalette) {
  // Colours 0-9 in the first picture, 6-13 in the second: one palette shows
  // both exactly, also the colours only the second one has.
  const Fixture a = stripes(24, 16, 10);
  // The two pictures together use k from 0 to 13, 14 colours, which fit even a single bank of 15.
  const Fixture b = stripes(16, 8, 8, 6);
  const QuantizeInput inputs[] = {a.input(), b.input()};
  for (const QuantizeOptions& options : {QuantizeOptions{}, fourBits(4)}) {
    SCOPED_TRACE(options.bitsPerPixel);
    const QuantizeResult r = quantize(inputs, options);
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(r.pictures.size(), 2u);
    ASSERT_EQ(r.pictures[0].indices.size(), a.pixels.size());
    ASSERT_EQ(r.pictures[1].indices.size(), b.pixels.size());
    if (options.bitsPerPixel == 4) {
      // Banks are listed per picture: 24x16 has 3 x 2 units of 8 and 16x8 has 2 x 1.
      EXPECT_EQ(r.pictures[0].unitBanks.size(), 6u);
      EXPECT_EQ(r.pictures[1].unitBanks.size(), 2u);
    }
    EXPECT_TRUE(std::isinf(psnr5(inputs[0], r.pictures[0].indices, r.palette)));
    EXPECT_TRUE(std::isinf(psnr5(inputs[1], r.pictures[1].indices, r.palette)));
  }
}

TEST(Quantize, SameInputGivesTheSameResult) {
  const Fixture f = photo(64, 40, 5);
  // Covers the default mode, plain banks and both kinds of dithering, so a result that hangs on
  // anything but the input can show up in each of them.
  for (const QuantizeOptions& options :
       {QuantizeOptions{}, fourBits(16), fourBits(5, 8, Dither::diffusion),
        fourBits(3, 8, Dither::ordered)}) {
    const QuantizeResult first = reduce(f, options);
    const QuantizeResult second = reduce(f, options);
    ASSERT_TRUE(first.ok) << first.reason;
    EXPECT_EQ(first.palette, second.palette);
    EXPECT_EQ(first.pictures[0].indices, second.pictures[0].indices);
    EXPECT_EQ(first.pictures[0].unitBanks, second.pictures[0].unitBanks);
  }
}

TEST(Quantize, RefusesOptionsOutsideTheModes) {
  const Fixture f = photo(8, 8);
  struct Case {
    const char* name;
    QuantizeOptions options;
  };
  // Each set of options starts from one the other tests accept and breaks a single rule, so a
  // refusal points to that rule.
  QuantizeOptions bits = fourBits(1);
  bits.bitsPerPixel = 2;
  QuantizeOptions noColors;
  noColors.maxColors = 0;
  QuantizeOptions tooManyColors;
  // With entry 0 this would make 257 entries, one more than a byte can index.
  tooManyColors.maxColors = 256;
  QuantizeOptions noUnit = fourBits(1);
  noUnit.unitHeight = 0;
  QuantizeOptions longPalette;
  longPalette.givenPalette.assign(257, 1);
  QuantizeOptions onlyTransparent = fourBits(2);
  // Its single entry is the transparent one, so no opaque pixel could be given a colour.
  onlyTransparent.givenPalette = {0x1234};
  const Case cases[] = {
      {"2 bpp", bits},
      {"no colours", noColors},
      {"256 colours beside 0", tooManyColors},
      {"no banks", fourBits(0)},
      {"17 banks", fourBits(17)},
      {"unit without height", noUnit},
      {"257 palette entries", longPalette},
      {"a given palette of entry 0 only", onlyTransparent},
  };
  for (const Case& c : cases) {
    const QuantizeResult r = reduce(f, c.options);
    EXPECT_FALSE(r.ok) << c.name;
    // Any text will do here; the wording is free as long as a reason is given.
    EXPECT_FALSE(r.reason.empty()) << c.name;
  }
  // Claims 72 pixels but brings the 64 of an 8x8 picture. The reason must name the claimed size.
  const QuantizeInput shortPixels{8, 9, f.pixels};
  const QuantizeResult r = quantize(std::span(&shortPixels, 1), QuantizeOptions{});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.reason.find("8x9"), std::string::npos) << r.reason;
}

TEST(Psnr5, ComparesFiveBitChannelsOfOpaquePixels) {
  const auto psnrOf = [](std::vector<Rgba> pixels, std::vector<uint8_t> indices,
                         std::vector<uint16_t> palette) {
    // Lays the pixels out as one row, so the width is simply their number.
    const QuantizeInput input{static_cast<uint32_t>(pixels.size()), 1, pixels};
    return psnr5(input, indices, palette);
  };
  // 8-bit values that truncate to the palette's 5-bit ones are exact.
  EXPECT_TRUE(std::isinf(psnrOf({{15, 255, 64, 255}}, {1}, {0, 1 | 31 << 5 | 8 << 10})));
  // One level off in one channel of one pixel: MSE 1/3.
  EXPECT_NEAR(psnrOf({{8, 0, 0, 255}}, {0}, {0}), 10 * std::log10(961.0 * 3), 1e-9);
  // Transparent pixels do not count; a channel off by 31 in one of two
  // opaque pixels: MSE 961 / 6.
  EXPECT_NEAR(psnrOf({{255, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 0}}, {0, 0, 0}, {0}),
              10 * std::log10(6.0), 1e-9);
  // An index past the palette counts as black.
  EXPECT_NEAR(psnrOf({{8, 0, 0, 255}}, {3}, {0x7FFF}), 10 * std::log10(961.0 * 3), 1e-9);
}

}  // namespace
}  // namespace tarn
