// Colour reduction: checks the options, gathers the units' histograms over
// the 15-bit colours, fits (or takes) the banks, maps the pixels.
//
// 8 bpp is the case of one bank of maxColors entries that every pixel uses,
// written from index 1; 4 bpp has banks of 15 entries written from index
// bank x 16 + 1. At 8 bpp each picture is a single unit, which only matters
// for the grouping of the histograms.

#include "graphics/quantize.h"

#include <cmath>
#include <limits>
#include <new>

#include "graphics/bank_clusters.h"
#include "graphics/dither.h"
#include "graphics/palette_banks.h"

namespace tarn {

namespace {

constexpr uint32_t kBankSize = kBankColors + 1;  // with the transparent entry 0
constexpr uint32_t kMaxPalette = 256;
constexpr uint32_t kMaxBanks = 16;
constexpr uint32_t kPaletteIterations = 24;

QuantizeResult refuse(std::string reason) {
  QuantizeResult result;
  result.reason = std::move(reason);
  return result;
}

// Alpha 0 is transparent, any other alpha opaque: the rule of indexing.
bool opaque(const Rgba& c) {
  return c.alpha != 0;
}

Color5 truncated(const Rgba& c) {
  return {c.red >> 3, c.green >> 3, c.blue >> 3};
}

std::string optionsProblem(std::span<const QuantizeInput> pictures,
                           const QuantizeOptions& options) {
  if (options.bitsPerPixel != 4 && options.bitsPerPixel != 8) {
    return "colour reduction gives 4 or 8 bits per pixel, not " +
           std::to_string(options.bitsPerPixel);
  }
  if (options.givenPalette.size() > kMaxPalette) {
    return "a given palette holds at most 256 colours, this one " +
           std::to_string(options.givenPalette.size());
  }
  if (options.givenPalette.empty() && options.bitsPerPixel == 8 &&
      (options.maxColors < 1 || options.maxColors > kMaxPalette - 1)) {
    return "an 8 bpp palette holds 1 to 255 colours beside index 0, not " +
           std::to_string(options.maxColors);
  }
  if (options.givenPalette.empty() && options.bitsPerPixel == 4 &&
      (options.maxBanks < 1 || options.maxBanks > kMaxBanks)) {
    return "4 bpp uses 1 to 16 palette banks, not " + std::to_string(options.maxBanks);
  }
  if (options.bitsPerPixel == 4 && (options.unitWidth == 0 || options.unitHeight == 0)) {
    return "a unit of one bank needs a width and a height of at least 1";
  }
  for (const QuantizeInput& picture : pictures) {
    if (picture.pixels.size() != uint64_t{picture.width} * picture.height) {
      return "a picture of " + std::to_string(picture.width) + "x" +
             std::to_string(picture.height) + " pixels comes with " +
             std::to_string(picture.pixels.size()) + " colours";
    }
  }
  return {};
}

// The units of all pictures, and per picture per pixel its unit (global
// number) or kNoBank for a transparent pixel.
struct Gathered {
  UnitHistograms units;
  std::vector<std::vector<uint32_t>> pixelUnits;
  std::vector<uint32_t> firstUnits;  ///< per picture, and one past the last unit
};

Gathered gather(std::span<const QuantizeInput> pictures, uint32_t unitWidth, uint32_t unitHeight,
                bool wholePictures) {
  Gathered g;
  std::vector<uint32_t> idOf(32768, kNoBank);
  // Per colour id: the unit that last counted it and its slot in that unit.
  std::vector<uint32_t> lastUnit, slot;
  for (const QuantizeInput& picture : pictures) {
    const uint32_t uw = wholePictures ? std::max(picture.width, 1u) : unitWidth;
    const uint32_t uh = wholePictures ? std::max(picture.height, 1u) : unitHeight;
    const uint32_t across = (picture.width + uw - 1) / uw, down = (picture.height + uh - 1) / uh;
    const uint32_t first = static_cast<uint32_t>(g.units.unitCount());
    g.firstUnits.push_back(first);
    std::vector<uint32_t>& pixelUnits = g.pixelUnits.emplace_back(picture.pixels.size(), kNoBank);
    for (uint32_t uy = 0; uy < down; ++uy) {
      for (uint32_t ux = 0; ux < across; ++ux) {
        const uint32_t unit = first + uy * across + ux;
        for (uint32_t y = uy * uh; y < std::min(picture.height, (uy + 1) * uh); ++y) {
          for (uint32_t x = ux * uw; x < std::min(picture.width, (ux + 1) * uw); ++x) {
            const size_t i = size_t{y} * picture.width + x;
            const Rgba& c = picture.pixels[i];
            if (!opaque(c)) continue;
            pixelUnits[i] = unit;
            const Color5 c5 = truncated(c);
            uint32_t& id = idOf[toColor15(c5)];
            if (id == kNoBank) {
              id = static_cast<uint32_t>(g.units.colors.size());
              g.units.colors.push_back(c5);
              lastUnit.push_back(kNoBank);
              slot.push_back(0);
            }
            if (lastUnit[id] != unit) {
              lastUnit[id] = unit;
              slot[id] = static_cast<uint32_t>(g.units.colorIds.size());
              g.units.colorIds.push_back(id);
              g.units.counts.push_back(0);
            }
            ++g.units.counts[slot[id]];
          }
        }
        g.units.start.push_back(static_cast<uint32_t>(g.units.colorIds.size()));
      }
    }
  }
  g.firstUnits.push_back(static_cast<uint32_t>(g.units.unitCount()));
  return g;
}

// The banks of a given palette: entries 1 onwards at 8 bpp, at 4 bpp each
// run of 16 without its entry 0. Banks without entries are kept empty so
// that bank numbers stay those of the palette.
std::vector<BankEntries> givenBanks(std::span<const uint16_t> palette, uint32_t bitsPerPixel) {
  const size_t size = bitsPerPixel == 8 ? kMaxPalette : kBankSize;
  std::vector<BankEntries> banks((palette.size() + size - 1) / size);
  for (size_t i = 0; i < palette.size(); ++i) {
    if (i % size == 0) continue;
    banks[i / size].colors.push_back(toColor5(palette[i] & 0x7FFF));
    banks[i / size].indices.push_back(static_cast<uint8_t>(i));
  }
  return banks;
}

// Per unit its bank for given banks: the least error among those that have
// entries.
std::vector<uint32_t> chooseGivenBanks(const UnitHistograms& units,
                                       std::span<const BankEntries> banks) {
  std::vector<std::vector<Color5>> candidates;
  std::vector<uint32_t> number;
  for (uint32_t b = 0; b < banks.size(); ++b) {
    if (banks[b].colors.empty()) continue;
    candidates.push_back(banks[b].colors);
    number.push_back(b);
  }
  const std::vector<int32_t> table = bankErrorTable(units.colors, candidates);
  std::vector<uint32_t> chosen = bestBanks(units, table, candidates.size());
  for (uint32_t& b : chosen) b = number[b];
  return chosen;
}

struct Fitted {
  std::vector<BankEntries> banks;
  std::vector<uint32_t> unitBanks;
  std::vector<uint16_t> palette;
};

Fitted fitEightBits(const UnitHistograms& units, uint32_t maxColors) {
  std::vector<WeightedColor> histogram(units.colors.size());
  for (size_t i = 0; i < units.colors.size(); ++i) histogram[i].color = units.colors[i];
  for (size_t i = 0; i < units.colorIds.size(); ++i)
    histogram[units.colorIds[i]].weight += units.counts[i];
  Fitted fitted;
  BankEntries& bank = fitted.banks.emplace_back();
  bank.colors = fitPalette(histogram, maxColors, kPaletteIterations);
  fitted.palette.push_back(0);
  for (size_t i = 0; i < bank.colors.size(); ++i) {
    bank.indices.push_back(static_cast<uint8_t>(i + 1));
    fitted.palette.push_back(toColor15(bank.colors[i]));
  }
  fitted.unitBanks.assign(units.unitCount(), 0);
  return fitted;
}

// Banks fitted to the units (some with opaque pixels); banks no unit uses
// are left out and the others numbered in their order. A unit without
// opaque pixels may sit in a bank without colours: it takes bank 0.
Fitted fitFourBits(const UnitHistograms& units, uint32_t maxBanks) {
  const BankFit fit = fitBanks(units, maxBanks, kBankColors);
  // Marks a bank in use until it is numbered; a bank without colours keeps
  // it, so its units (without opaque pixels) land in bank 0.
  constexpr uint32_t kUsed = 0;
  std::vector<uint32_t> renumber(fit.banks.size(), kNoBank);
  for (uint32_t b : fit.unitBanks) renumber[b] = kUsed;
  Fitted fitted;
  for (size_t b = 0; b < fit.banks.size(); ++b) {
    if (renumber[b] == kNoBank || fit.banks[b].empty()) continue;
    const uint32_t number = static_cast<uint32_t>(fitted.banks.size());
    renumber[b] = number;
    BankEntries& bank = fitted.banks.emplace_back();
    bank.colors = fit.banks[b];
    fitted.palette.push_back(0);
    for (size_t i = 0; i < kBankColors; ++i) {
      const bool used = i < bank.colors.size();
      if (used) bank.indices.push_back(static_cast<uint8_t>(number * kBankSize + i + 1));
      fitted.palette.push_back(used ? toColor15(bank.colors[i]) : 0);
    }
  }
  for (uint32_t b : fit.unitBanks) {
    fitted.unitBanks.push_back(renumber[b]);
  }
  return fitted;
}

QuantizeResult reduce(std::span<const QuantizeInput> pictures, const QuantizeOptions& options) {
  const bool eightBits = options.bitsPerPixel == 8;
  const Gathered g = gather(pictures, options.unitWidth, options.unitHeight, eightBits);
  Fitted fitted;
  if (!options.givenPalette.empty()) {
    fitted.banks = givenBanks(options.givenPalette, options.bitsPerPixel);
    bool any = false;
    for (const BankEntries& bank : fitted.banks) any |= !bank.colors.empty();
    if (!any) return refuse("the given palette has no entry beside the transparent ones");
    fitted.unitBanks = chooseGivenBanks(g.units, fitted.banks);
    fitted.palette = options.givenPalette;
  } else if (g.units.colors.empty()) {
    fitted.palette.assign(eightBits ? 1 : kBankSize, 0);
    fitted.unitBanks.assign(g.units.unitCount(), 0);
  } else if (eightBits) {
    fitted = fitEightBits(g.units, options.maxColors);
  } else {
    fitted = fitFourBits(g.units, options.maxBanks);
  }

  QuantizeResult result;
  result.palette = std::move(fitted.palette);
  for (size_t p = 0; p < pictures.size(); ++p) {
    const QuantizeInput& picture = pictures[p];
    std::vector<Color5> colors(picture.pixels.size());
    std::vector<uint32_t> pixelBanks(picture.pixels.size(), kNoBank);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      colors[i] = truncated(picture.pixels[i]);
      const uint32_t unit = g.pixelUnits[p][i];
      if (unit != kNoBank) pixelBanks[i] = fitted.unitBanks[unit];
    }
    QuantizedPicture& out = result.pictures.emplace_back();
    out.indices =
        mapPixels(picture.width, picture.height, colors, pixelBanks, fitted.banks, options.dither);
    if (!eightBits) {
      for (uint32_t u = g.firstUnits[p]; u < g.firstUnits[p + 1]; ++u) {
        out.unitBanks.push_back(static_cast<uint8_t>(fitted.unitBanks[u]));
      }
    }
  }
  result.ok = true;
  return result;
}

}  // namespace

QuantizeResult quantize(std::span<const QuantizeInput> pictures, const QuantizeOptions& options) {
  if (const std::string problem = optionsProblem(pictures, options); !problem.empty()) {
    return refuse(problem);
  }
  try {
    return reduce(pictures, options);
  } catch (const std::bad_alloc&) {
    return refuse("not enough memory to reduce the colours");
  }
}

double psnr5(const QuantizeInput& source, std::span<const uint8_t> indices,
             std::span<const uint16_t> palette) {
  uint64_t error = 0, samples = 0;
  for (size_t i = 0; i < source.pixels.size() && i < indices.size(); ++i) {
    if (!opaque(source.pixels[i])) continue;
    const Color5 result =
        indices[i] < palette.size() ? toColor5(palette[indices[i]] & 0x7FFF) : Color5{};
    error += static_cast<uint64_t>(colorError(truncated(source.pixels[i]), result));
    samples += 3;
  }
  if (error == 0) return std::numeric_limits<double>::infinity();
  const double mse = static_cast<double>(error) / static_cast<double>(samples);
  return 10 * std::log10(31.0 * 31.0 / mse);
}

}  // namespace tarn
