// Pixel mapping. All arithmetic is in integers: colours in sixteenths of a
// 5-bit level (0 to 496) while dithering, so every machine gives the same
// indices.

#include "graphics/dither.h"

#include <algorithm>
#include <array>

namespace tarn {

namespace {

constexpr int32_t kScale = 16;
constexpr int32_t kTop = 31 * kScale;

// The nearest entry of `bank` to a colour given in sixteenths of a level.
size_t nearestScaled(const std::array<int32_t, 3>& c, const BankEntries& bank) {
  size_t best = 0;
  int64_t bestError = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < bank.colors.size(); ++i) {
    const Color5& e = bank.colors[i];
    const int64_t r = e.red * kScale - c[0], g = e.green * kScale - c[1],
                  b = e.blue * kScale - c[2];
    const int64_t error = r * r + g * g + b * b;
    if (error < bestError) {
      bestError = error;
      best = i;
    }
  }
  return best;
}

std::vector<uint8_t> mapNearest(std::span<const Color5> pixels,
                                std::span<const uint32_t> pixelBanks,
                                std::span<const BankEntries> banks) {
  // One lookup per (bank, 15-bit colour) already seen; -1 when not yet.
  std::vector<int16_t> seen(banks.size() * 32768, -1);
  std::vector<uint8_t> indices(pixels.size(), 0);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t bank = pixelBanks[i];
    if (bank == kNoBank) continue;
    int16_t& entry = seen[size_t{bank} * 32768 + toColor15(pixels[i])];
    if (entry < 0) entry = static_cast<int16_t>(nearestEntry(pixels[i], banks[bank].colors));
    indices[i] = banks[bank].indices[static_cast<size_t>(entry)];
  }
  return indices;
}

// Per bank, the spacing of its entries as its error suggests: a uniform
// quantiser of step d has a mean squared error of d^2 / 12 a channel, so
// d = sqrt(12 x error / (3 x pixels)), in sixteenths of a level, at least
// one level and at most eight.
std::vector<int32_t> ditherSpans(std::span<const Color5> pixels,
                                 std::span<const uint32_t> pixelBanks,
                                 std::span<const BankEntries> banks) {
  std::vector<uint64_t> error(banks.size(), 0), count(banks.size(), 0);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t bank = pixelBanks[i];
    if (bank == kNoBank) continue;
    const BankEntries& b = banks[bank];
    error[bank] +=
        static_cast<uint64_t>(colorError(pixels[i], b.colors[nearestEntry(pixels[i], b.colors)]));
    ++count[bank];
  }
  std::vector<int32_t> spans(banks.size(), kScale);
  for (size_t b = 0; b < banks.size(); ++b) {
    if (count[b] == 0) continue;
    // 12 / 3 = 4, and sixteenths square to 256: d16^2 = 1024 x error / count.
    const uint64_t squared = 1024 * error[b] / count[b];
    int32_t d = 0;
    while (static_cast<uint64_t>(d + 1) * static_cast<uint64_t>(d + 1) <= squared) ++d;
    spans[b] = std::clamp(d, kScale, 8 * kScale);
  }
  return spans;
}

std::vector<uint8_t> mapOrdered(uint32_t width, std::span<const Color5> pixels,
                                std::span<const uint32_t> pixelBanks,
                                std::span<const BankEntries> banks) {
  // The 4x4 matrix of thresholds 0..15, each visited once in every 4x4 block.
  static constexpr std::array<int32_t, 16> kMatrix{0, 8,  2, 10, 12, 4, 14, 6,
                                                   3, 11, 1, 9,  15, 7, 13, 5};
  const std::vector<int32_t> spans = ditherSpans(pixels, pixelBanks, banks);
  std::vector<uint8_t> indices(pixels.size(), 0);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t bank = pixelBanks[i];
    if (bank == kNoBank) continue;
    const size_t x = i % width, y = i / width;
    // Offset in (-span/2, span/2): (2t + 1 - 16) / 32 of the span.
    const int32_t offset = (2 * kMatrix[(y % 4) * 4 + x % 4] + 1 - 16) * spans[bank] / 32;
    const Color5& p = pixels[i];
    const std::array<int32_t, 3> c{std::clamp(p.red * kScale + offset, 0, kTop),
                                   std::clamp(p.green * kScale + offset, 0, kTop),
                                   std::clamp(p.blue * kScale + offset, 0, kTop)};
    indices[i] = banks[bank].indices[nearestScaled(c, banks[bank])];
  }
  return indices;
}

std::vector<uint8_t> mapDiffused(uint32_t width, uint32_t height, std::span<const Color5> pixels,
                                 std::span<const uint32_t> pixelBanks,
                                 std::span<const BankEntries> banks) {
  // Error carried into each pixel, in 1/256 of a level (sixteenths times
  // the sixteenths of the weights); two rows are enough.
  std::vector<std::array<int32_t, 3>> current(width + 2), next(width + 2);
  std::vector<uint8_t> indices(pixels.size(), 0);
  for (uint32_t y = 0; y < height; ++y) {
    std::fill(next.begin(), next.end(), std::array<int32_t, 3>{});
    for (uint32_t x = 0; x < width; ++x) {
      const size_t i = size_t{y} * width + x;
      const uint32_t bank = pixelBanks[i];
      if (bank == kNoBank) continue;
      const Color5& p = pixels[i];
      const std::array<int32_t, 3> carried = current[x + 1];
      const std::array<int32_t, 3> c{std::clamp(p.red * kScale + carried[0] / kScale, 0, kTop),
                                     std::clamp(p.green * kScale + carried[1] / kScale, 0, kTop),
                                     std::clamp(p.blue * kScale + carried[2] / kScale, 0, kTop)};
      const size_t entry = nearestScaled(c, banks[bank]);
      indices[i] = banks[bank].indices[entry];
      const Color5& e = banks[bank].colors[entry];
      const std::array<int32_t, 3> error{c[0] - e.red * kScale, c[1] - e.green * kScale,
                                         c[2] - e.blue * kScale};
      const auto pass = [&](uint32_t nx, uint32_t ny, std::array<int32_t, 3>& into,
                            int32_t weight) {
        if (nx >= width || ny >= height) return;
        if (pixelBanks[size_t{ny} * width + nx] != bank) return;
        for (int k = 0; k < 3; ++k) into[k] += error[k] * weight;
      };
      pass(x + 1, y, current[x + 2], 7);
      pass(x - 1, y + 1, next[x], 3);
      pass(x, y + 1, next[x + 1], 5);
      pass(x + 1, y + 1, next[x + 2], 1);
    }
    std::swap(current, next);
  }
  return indices;
}

}  // namespace

std::vector<uint8_t> mapPixels(uint32_t width, uint32_t height, std::span<const Color5> pixels,
                               std::span<const uint32_t> pixelBanks,
                               std::span<const BankEntries> banks, Dither dither) {
  switch (dither) {
    case Dither::ordered:
      return mapOrdered(width, pixels, pixelBanks, banks);
    case Dither::diffusion:
      return mapDiffused(width, height, pixels, pixelBanks, banks);
    case Dither::none:
      break;
  }
  return mapNearest(pixels, pixelBanks, banks);
}

}  // namespace tarn
