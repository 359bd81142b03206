#include "graphics/reduce_colours.h"

#include <algorithm>
#include <optional>

#include "graphics/indexed_image.h"

namespace tarn {

namespace {

constexpr uint32_t kBankEntries = 16;
constexpr uint32_t kCellPixels = 64;
constexpr Rgba kClear{0, 0, 0, 0};

// What the mode holds: one palette of `entries` (index 0 included), or
// banks of 16 for 8x8 tiles.
struct Target {
  bool banked = false;
  uint32_t entries = 256;
};

Target targetOf(const GraphicsOptions& options) {
  if (options.mode == GraphicsMode::map && options.paletteBanks > 1) return {true, 0};
  uint32_t bpp = options.bpp;
  if (bpp == 0 && options.mode == GraphicsMode::map) bpp = mapLayoutInfo(options.layout).depth;
  return {false, bpp == 4 ? 16u : 256u};
}

Rgba expanded(uint16_t color) {
  return {static_cast<uint8_t>((color & 31) << 3), static_cast<uint8_t>((color >> 5 & 31) << 3),
          static_cast<uint8_t>((color >> 10 & 31) << 3), 255};
}

uint16_t color15Of(uint32_t rrggbb) {
  return color15(static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8),
                 static_cast<uint8_t>(rrggbb));
}

// The index that stands for transparency in an indexed picture, as
// indexing swaps it with 0.
uint32_t zeroIndexOf(const Picture& picture, const GraphicsOptions& options) {
  if (options.transparentIndex) return *options.transparentIndex;
  if (options.transparentColor) {
    const uint16_t wanted = color15Of(*options.transparentColor);
    for (size_t i = 0; i < picture.palette.size(); ++i) {
      if (color15(picture.palette[i]) == wanted) return static_cast<uint32_t>(i);
    }
  }
  return 0;
}

// The picture as opaque or fully transparent colours, transparency settled.
std::vector<Rgba> settledPixels(const Picture& picture, const GraphicsOptions& options) {
  std::vector<Rgba> pixels;
  pixels.reserve(size_t{picture.width} * picture.height);
  if (picture.kind == PictureKind::indexed) {
    const uint32_t zero = zeroIndexOf(picture, options);
    for (const uint8_t index : picture.indices) {
      Rgba c = picture.palette[index];
      c.alpha = 255;
      pixels.push_back(index == zero ? kClear : c);
    }
    return pixels;
  }
  const int transparent = options.transparentColor ? color15Of(*options.transparentColor) : -1;
  for (Rgba c : picture.pixels) {
    const bool clear = c.alpha == 0 || color15(c) == transparent;
    c.alpha = 255;
    pixels.push_back(clear ? kClear : c);
  }
  return pixels;
}

ReducedColours refused(GraphicsResult refusal) {
  ReducedColours reduced;
  reduced.refusal = std::move(refusal);
  return reduced;
}

// A given palette takes the place of the fitting: at 4 bpp its runs of 16
// entries are the banks and every unit (an 8x8 tile, a sprite in sprite
// mode) takes the one of least error; at 8 bpp the whole palette is one
// bank. Entries past --palette-size are not written, so they are no
// candidates either.
QuantizeOptions givenQuantizing(const GraphicsOptions& options, const Target& target) {
  QuantizeOptions quantizing;
  quantizing.dither = options.dither;
  const std::vector<uint16_t>& given = *options.givenPalette;
  const size_t entries =
      options.paletteSize != 0 ? std::min<size_t>(options.paletteSize, given.size()) : given.size();
  quantizing.givenPalette.assign(given.begin(), given.begin() + static_cast<ptrdiff_t>(entries));
  quantizing.bitsPerPixel = target.entries == kBankEntries ? 4 : 8;
  if (options.mode == GraphicsMode::sprite) {
    quantizing.unitWidth = 8 * options.metatileWidth;
    quantizing.unitHeight = 8 * options.metatileHeight;
  }
  return quantizing;
}

// The one place where the conversion's options become the reducer's.
// Refused: a palette size of 1, which leaves one palette no colour.
std::optional<QuantizeOptions> quantizeOptionsFor(const GraphicsOptions& options) {
  const Target target = targetOf(options);
  if (options.givenPalette) return givenQuantizing(options, target);
  QuantizeOptions quantizing;
  quantizing.dither = options.dither;
  if (target.banked) {
    // Only whole banks within the palette's size hold colours a tile shows.
    const uint32_t held = options.paletteSize != 0 ? options.paletteSize / kBankEntries : 16;
    quantizing.bitsPerPixel = 4;
    quantizing.maxBanks = std::clamp(held, 1u, options.paletteBanks);
    return quantizing;
  }
  const uint32_t entries =
      options.paletteSize != 0 ? std::min(options.paletteSize, target.entries) : target.entries;
  if (entries < 2) return std::nullopt;
  quantizing.maxColors = entries - 1;
  return quantizing;
}

}  // namespace

ReducedColours reduceColours(std::span<const Picture> pictures, const GraphicsOptions& options) {
  const std::optional<QuantizeOptions> quantizing = quantizeOptionsFor(options);
  if (!quantizing) {
    return refused(refuseFor("a palette of 1 entry leaves no colour beside the transparent index 0",
                             {"palette-size"}));
  }

  std::vector<std::vector<Rgba>> settled;
  std::vector<QuantizeInput> inputs;
  for (const Picture& picture : pictures) settled.push_back(settledPixels(picture, options));
  for (size_t i = 0; i < pictures.size(); ++i)
    inputs.push_back({pictures[i].width, pictures[i].height, settled[i]});
  QuantizeResult quantized = quantize(inputs, *quantizing);
  if (!quantized.ok) return refused(refuseFor(quantized.reason, {}));

  // Entry 0 shows where nothing is drawn: the transparent colour when one
  // is given, as indexing makes it.
  std::vector<Rgba> palette;
  for (const uint16_t color : quantized.palette) palette.push_back(expanded(color));
  if (options.transparentColor && !palette.empty()) {
    palette.front() = expanded(color15Of(*options.transparentColor));
  }

  ReducedColours reduced;
  for (size_t i = 0; i < pictures.size(); ++i) {
    reduced.psnr5.push_back(psnr5(inputs[i], quantized.pictures[i].indices, quantized.palette));
    Picture& made = reduced.pictures.emplace_back();
    made.width = pictures[i].width;
    made.height = pictures[i].height;
    made.kind = PictureKind::indexed;
    made.sourceBits = 8;
    made.indices = std::move(quantized.pictures[i].indices);
    made.palette = palette;
  }
  reduced.options = options;
  reduced.options.transparentColor.reset();
  reduced.options.transparentIndex.reset();
  reduced.options.quantize = false;
  reduced.options.banksByIndex = quantizing->bitsPerPixel == 4;
  // The depth of the reduction is the depth written: without it the
  // conversion would try a given palette's banks at 4 bpp first.
  if (options.givenPalette && options.mode != GraphicsMode::bitmap)
    reduced.options.bpp = quantizing->bitsPerPixel;
  reduced.ok = true;
  return reduced;
}

BankAssignment banksOfIndices(std::span<const uint8_t> cells) {
  BankAssignment banks;
  const size_t count = cells.size() / kCellPixels;
  std::vector<uint32_t> highest;  // per bank: its highest entry used
  for (size_t c = 0; c < count; ++c) {
    uint32_t bank = 0;
    bool seen = false;
    for (size_t i = 0; i < kCellPixels; ++i) {
      const uint8_t index = cells[c * kCellPixels + i];
      if (index == 0) continue;
      const uint32_t own = index / kBankEntries;
      if (seen && own != bank) {
        banks.firstFailed = static_cast<uint32_t>(c);
        banks.cellTooColorful = true;
        return banks;
      }
      bank = own;
      seen = true;
      if (highest.size() <= bank) highest.resize(bank + 1, 0);
      highest[bank] = std::max(highest[bank], uint32_t{index} % kBankEntries);
    }
    banks.cellBank.push_back(static_cast<uint8_t>(bank));
  }
  if (highest.empty()) highest.push_back(0);
  for (uint32_t b = 0; b < highest.size(); ++b) {
    std::vector<uint8_t>& colors = banks.bankColors.emplace_back();
    for (uint32_t entry = 1; entry <= highest[b]; ++entry)
      colors.push_back(static_cast<uint8_t>(b * kBankEntries + entry));
  }
  banks.banksNeeded = static_cast<uint32_t>(highest.size());
  banks.ok = true;
  return banks;
}

}  // namespace tarn
