#pragma once
// Mapping reduced pixels to the entries of their banks, with or without
// dithering. Every pixel is given an entry of its own bank only, whatever
// the mode.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "graphics/color_clusters.h"
#include "graphics/quantize.h"

namespace tarn {

/// A bank's colours and the palette index each of them is written as.
struct BankEntries {
  std::vector<Color5> colors;    ///< not empty
  std::vector<uint8_t> indices;  ///< one per colour
};

/// The bank of a transparent pixel.
inline constexpr uint32_t kNoBank = std::numeric_limits<uint32_t>::max();

/// The palette index of every pixel of a width x height picture: `pixels`
/// are its 5-bit colours and `pixelBanks` the bank of each (kNoBank: index
/// 0). Without dithering each pixel takes its bank's nearest entry (the
/// first of equals). Ordered: a 4x4 threshold matrix, scaled per bank to
/// the spacing its error suggests, is added to all three channels first.
/// Diffusion: each pixel's error (in sixteenths of a level) is passed on,
/// 7/16 right, 3/16, 5/16 and 1/16 to the row below, only to opaque pixels
/// of the same bank.
std::vector<uint8_t> mapPixels(uint32_t width, uint32_t height, std::span<const Color5> pixels,
                               std::span<const uint32_t> pixelBanks,
                               std::span<const BankEntries> banks, Dither dither);

}  // namespace tarn
