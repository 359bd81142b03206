#include "graphics/conversion.h"

#include <algorithm>
#include <new>

#include "format/refusal.h"
#include "graphics/background.h"
#include "graphics/indexed_image.h"
#include "graphics/reduce_colours.h"
#include "graphics/shared_palette.h"
#include "graphics/tile_banks.h"
#include "graphics/tiles.h"

namespace tarn {

namespace {

constexpr uint32_t kScreenWidth = 240;
constexpr uint32_t kScreenHeight = 160;
constexpr uint32_t kMaxBankNumber = 15;

// Options that belong to another mode are refused rather than ignored, so a
// mistaken mode shows at once: the map's options outside map mode, the
// banks' options in bitmap mode. Returns a refusal, or a result with ok set.
GraphicsResult checkModeOnly(const GraphicsOptions& options) {
  const bool map = options.mode == GraphicsMode::map;
  const bool bitmap = options.mode == GraphicsMode::bitmap;
  const struct {
    std::string_view name;
    bool given;
    bool tilesToo;  ///< tiles and sprite mode take it as well
  } modeOnly[] = {{"reduce", options.reduce.has_value(), false},
                  {"map-layout", options.layout != MapLayout::screenblock, false},
                  {"tile-base", options.tileBase != 0, false},
                  {"blank-tile", options.blankTile, false},
                  {"palette-banks", options.paletteBanks != 1, true},
                  {"palette-banks-exact", options.exactBanks, false},
                  {"bank-base", options.bankBase != 0, true},
                  {"bank-rule", options.bankRule != BankRule::fewest, true},
                  {"shared", options.shared, false}};
  for (const bool tilesToo : {false, true}) {
    if (map || (tilesToo && !bitmap)) continue;
    OptionNames given;
    std::string names;
    for (const auto& option : modeOnly) {
      if (!option.given || option.tilesToo != tilesToo) continue;
      if (!given.empty()) names += ", ";
      names += "--" + std::string(option.name);
      given.push_back(option.name);
    }
    if (given.empty()) continue;
    return refuseFor(names + (given.size() == 1 ? " is" : " are") + " for " +
                         (tilesToo ? "tiles, sprite and map modes" : "map mode"),
                     given);
  }
  if (options.givenPalette && (options.paletteBanks != 1 || options.bankRule != BankRule::fewest)) {
    return refuseFor(
        "a given palette fixes the banks: --palette-banks and --bank-rule are refused with it",
        {"palette", "palette-banks", "palette-banks-exact", "bank-rule"});
  }
  GraphicsResult fine;
  fine.ok = true;
  return fine;
}

GraphicsResult checkModeOptions(std::span<const Picture> pictures, const GraphicsOptions& options) {
  const bool map = options.mode == GraphicsMode::map;
  if (pictures.empty()) return refuse<GraphicsResult>("no image given");
  if (pictures.size() > 1 && !(map && options.shared) && !options.sharedPalette) {
    // In map mode the fault is the --shared not given, which has no origin.
    return refuseFor(
        "several images are converted together only with --shared-palette, or in map mode "
        "with --shared",
        map ? OptionNames{} : OptionNames{"mode"});
  }
  if (options.mode != GraphicsMode::sprite &&
      (options.metatileWidth != 1 || options.metatileHeight != 1)) {
    return refuseFor("--metatile is for sprite mode", {"metatile"});
  }
  if (options.metatileWidth == 0 || options.metatileHeight == 0)
    return refuseFor("a metatile side of 0 tiles", {"metatile"});
  if (GraphicsResult refused = checkModeOnly(options); !refused.ok) return refused;
  if (options.dither != Dither::none && !options.quantize)
    return refuseFor("--dither needs --quantize", {"dither"});
  const bool bitmap = options.mode == GraphicsMode::bitmap;
  if (options.bpp != 0) {
    const bool fine =
        bitmap ? options.bpp == 8 || options.bpp == 16 : options.bpp == 4 || options.bpp == 8;
    if (!fine) {
      return refuseFor(std::to_string(options.bpp) + " bpp is not offered; " +
                           (bitmap ? "bitmaps take 8 or 16" : "tiles take 4 or 8"),
                       {"bpp"});
    }
  }
  GraphicsResult fine;
  fine.ok = true;
  return fine;
}

IndexOptions indexOptions(const GraphicsOptions& options) {
  return IndexOptions{options.transparentColor, options.transparentIndex};
}

// Every refusal of the indexing but too many colours comes from the
// transparent options. The indexing counts against the 255 colours of an
// 8 bpp palette; at -b 4 the limit that counts is the bank's.
GraphicsResult indexingRefused(const IndexedResult& indexed, const GraphicsOptions& options) {
  const bool banked = options.bpp == 0 && options.paletteBanks > 1;
  if (indexed.tooManyColors && (options.bpp == 4 || banked)) {
    return refuseColors("the picture has " + std::to_string(indexed.colorCount) +
                            " colours after conversion to 15 bits; at 4 bpp a bank holds 15 "
                            "beside the transparent index 0, 16 banks 240",
                        {banked ? "palette-banks" : "bpp"});
  }
  if (indexed.tooManyColors) return refuseColors(indexed.reason, {});
  return refuseFor(indexed.reason, {"transparent", "transparent-index"});
}

void warnCutPalette(uint8_t maxIndex, uint32_t count, GraphicsOutput& out) {
  if (std::string warning = cutPaletteWarning(maxIndex, count); !warning.empty()) {
    out.warnings.push_back(std::move(warning));
    out.paletteCut = true;
  }
}

// Tiles and sprites whose colours go through banks: fitted into the fewest
// (or first-fit) banks, or matched to a given palette. Each unit (a tile,
// or a sprite in sprite mode) takes one bank; the units' banks, with the
// bank base, are the bank table of the output.
GraphicsResult convertBankedTiles(std::span<const uint8_t> indices, uint32_t width, uint32_t height,
                                  std::span<const uint16_t> palette,
                                  const GraphicsOptions& options) {
  const bool given = options.givenPalette.has_value();
  if (!given && options.bpp == 8)
    return refuseFor("palette banks need 4 bpp tiles", {"palette-banks", "bpp"});
  const uint32_t mw = options.metatileWidth, mh = options.metatileHeight;
  TileSet cut = cutSprites(indices, width, height, 8, mw, mh);
  std::vector<uint8_t>& cells = cut.bytes;
  const std::vector<CellPlace> places = spriteCellPlaces(cut.width, cut.height, mw, mh);
  const size_t cellsPerUnit = options.mode == GraphicsMode::sprite ? size_t{mw} * mh : 1;
  const uint32_t room = kMaxBankNumber + 1 - options.bankBase;
  uint32_t bpp = options.bpp != 0 ? options.bpp : 4;
  CellBanks banks;
  if (given) {
    // The default depth is 4 where every unit finds a bank of the palette
    // holding its colours, else 8 (the whole palette one bank).
    const std::vector<uint8_t> source = cells;
    banks = matchGivenPalette(cells, cellsPerUnit, palette, *options.givenPalette, bpp, places, 1);
    if (!banks.ok && options.bpp == 0) {
      cells = source;
      bpp = 8;
      banks =
          matchGivenPalette(cells, cellsPerUnit, palette, *options.givenPalette, bpp, places, 1);
    }
  } else {
    banks = fitCellBanks(cells, cellsPerUnit, palette, places, 1, options.bankRule,
                         std::min(options.paletteBanks, room));
  }
  if (!banks.ok && given) return refuseGivenColors(banks.reason);
  if (!banks.ok) return refuseFor(banks.reason, {"palette-banks", "bank-base", "bank-rule"});
  GraphicsResult result;
  GraphicsOutput& out = result.output;
  if (bpp == 4) {
    const uint32_t highestBank =
        banks.unitBank.empty() ? 0
                               : *std::max_element(banks.unitBank.begin(), banks.unitBank.end());
    if (options.bankBase + highestBank > kMaxBankNumber) {
      return refuseFor("bank base " + std::to_string(options.bankBase) + " puts bank " +
                           std::to_string(highestBank) + " past bank 15",
                       {"bank-base", "palette"});
    }
    for (const uint8_t bank : banks.unitBank)
      out.unitBanks.push_back(static_cast<uint8_t>(options.bankBase + bank));
    out.paletteBanks = banks.banks;
    out.banksUsed = banks.banksUsed;
  }
  if (std::string reason = settlePaletteCount(
          options.paletteSize, static_cast<uint32_t>(banks.palette.size()), out.paletteCount);
      !reason.empty()) {
    return refuseFor(reason, {"palette-size"});
  }
  warnCutPalette(static_cast<uint8_t>(std::min<uint32_t>(banks.highest, 255)), out.paletteCount,
                 out);
  out.palette = paletteBytes(banks.palette, out.paletteCount);
  if (!cut.warning.empty()) out.warnings.push_back(cut.warning);
  out.bpp = bpp;
  out.width = cut.width;
  out.height = cut.height;
  out.tileCount = cut.tileCount;
  out.cellCount = cut.tileCount;
  out.spriteTiles = mw * mh;
  out.tiles.reserve(size_t{cut.tileCount} * 8 * bpp);
  for (size_t t = 0; t < cut.tileCount; ++t) packTile(cells.data() + t * 64, bpp, out.tiles);
  result.ok = true;
  return result;
}

// An indexed picture without a transparent option keeps its indices as
// they stand, so its tiles are cut from the picture itself, not a copy.
GraphicsResult convertTiles(const Picture& picture, const GraphicsOptions& options) {
  const bool keep = picture.kind == PictureKind::indexed && !options.transparentColor &&
                    !options.transparentIndex && !options.mergeColors;
  IndexedResult indexed;
  if (!keep) {
    indexed = indexPicture(picture, indexOptions(options));
    if (!indexed.ok) return indexingRefused(indexed, options);
    if (options.mergeColors) mergeEqualColors(indexed.images.front());
  }
  const std::span<const uint8_t> indices =
      keep ? std::span<const uint8_t>(picture.indices) : indexed.images.front().indices;
  const std::vector<uint16_t> palette = keep ? palette15(picture) : indexed.images.front().palette;
  if (options.givenPalette || options.paletteBanks > 1)
    return convertBankedTiles(indices, picture.width, picture.height, palette, options);
  const uint8_t maxIndex = maxIndexOf(indices);
  const uint32_t bpp = options.bpp != 0 ? options.bpp : defaultTileDepth(maxIndex);
  // Only a depth given as 4 can be too small: the default takes 8 when needed.
  if (std::string reason = checkTileDepth(maxIndex, bpp); !reason.empty())
    return refuseColors(reason + "; -b 8 takes 256", {"bpp"});
  GraphicsResult result;
  GraphicsOutput& out = result.output;
  if (std::string reason =
          settlePaletteCount(options.paletteSize, bpp == 4 ? 16 : 256, out.paletteCount);
      !reason.empty()) {
    return refuseFor(reason, {"palette-size"});
  }
  warnCutPalette(maxIndex, out.paletteCount, out);
  out.palette = paletteBytes(palette, out.paletteCount);
  TileSet set = cutSprites(indices, picture.width, picture.height, bpp, options.metatileWidth,
                           options.metatileHeight);
  if (!set.warning.empty()) out.warnings.push_back(set.warning);
  out.bpp = bpp;
  out.width = set.width;
  out.height = set.height;
  out.tiles = std::move(set.bytes);
  out.tileCount = set.tileCount;
  out.cellCount = set.tileCount;
  out.spriteTiles = options.metatileWidth * options.metatileHeight;
  result.ok = true;
  return result;
}

// A bitmap screen larger than the screen is still converted (a game may
// scroll it or show a part), but the console shows only the top-left part.
void warnOffScreen(const Picture& picture, GraphicsOutput& out) {
  if (picture.width <= kScreenWidth && picture.height <= kScreenHeight) return;
  out.warnings.push_back("the bitmap of " + std::to_string(picture.width) + "x" +
                         std::to_string(picture.height) + " pixels does not fit the screen of " +
                         std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight));
}

GraphicsResult convertBitmap(const Picture& picture, const GraphicsOptions& options) {
  GraphicsResult result;
  GraphicsOutput& out = result.output;
  out.bpp = options.bpp != 0 ? options.bpp : 16;
  out.width = picture.width;
  out.height = picture.height;
  warnOffScreen(picture, out);
  if (out.bpp == 16) {
    if (options.paletteSize != 0)
      return refuseFor("a 16 bpp bitmap has no palette", {"palette-size", "bpp"});
    // Its colours are stored as they are, so no colour or index can become
    // the transparent index 0; ignoring the option would hide the mistake.
    if (options.transparentColor || options.transparentIndex) {
      return refuseFor("a 16 bpp bitmap has no index 0 to make transparent (-b 8 has one)",
                       {"transparent", "transparent-index", "bpp"});
    }
    if (options.givenPalette)
      return refuseFor("a 16 bpp bitmap has no palette to give (-b 8 takes one)",
                       {"palette", "bpp"});
    out.bitmap = colorBitmap(picture);
    result.ok = true;
    return result;
  }
  IndexedResult indexed = indexPicture(picture, indexOptions(options));
  if (indexed.tooManyColors)
    return refuseColors(indexed.reason + "; -b 16 keeps them all", {"bpp"});
  if (!indexed.ok) return indexingRefused(indexed, options);
  IndexedImage& image = indexed.images.front();
  if (options.mergeColors) mergeEqualColors(image);
  if (options.givenPalette) {
    if (std::string reason = matchGivenBitmap(image, *options.givenPalette); !reason.empty())
      return refuseGivenColors(reason);
  }
  const uint32_t capacity =
      options.givenPalette ? static_cast<uint32_t>(options.givenPalette->size()) : 256;
  if (std::string reason = settlePaletteCount(options.paletteSize, capacity, out.paletteCount);
      !reason.empty()) {
    return refuseFor(reason, {"palette-size"});
  }
  warnCutPalette(image.maxIndex(), out.paletteCount, out);
  out.palette = paletteBytes(image.palette, out.paletteCount);
  out.bitmap = indexBitmap(image);
  result.ok = true;
  return result;
}

GraphicsResult convertMap(std::span<const Picture> pictures, const GraphicsOptions& options) {
  IndexedResult indexed = indexPictures(pictures, indexOptions(options));
  if (!indexed.ok) return indexingRefused(indexed, options);
  if (options.mergeColors) {
    for (IndexedImage& image : indexed.images) mergeEqualColors(image);
  }
  return convertBackground(std::move(indexed.images), options);
}

GraphicsResult convertMode(std::span<const Picture> pictures, const GraphicsOptions& options) {
  if (options.sharedPalette) return convertSharedPalette(pictures, options);
  switch (options.mode) {
    case GraphicsMode::tiles:
    case GraphicsMode::sprite:
      return convertTiles(pictures.front(), options);
    case GraphicsMode::bitmap:
      return convertBitmap(pictures.front(), options);
    case GraphicsMode::map:
      return convertMap(pictures, options);
  }
  return refuse<GraphicsResult>("unknown mode");
}

// The exact colours first: a picture that fits its mode is converted as
// without the reduction, byte for byte; only a refusal for too many colours,
// or pixels past the palette's size, send the pictures through the
// reduction and the conversion again.
GraphicsResult convertReducing(std::span<const Picture> pictures, const GraphicsOptions& options) {
  GraphicsResult exact = convertMode(pictures, options);
  const bool fits = exact.ok ? !exact.output.paletteCut : !exact.tooManyColors;
  if (fits || !options.quantize) return exact;
  ReducedColours reduced = reduceColours(pictures, options);
  if (!reduced.ok) return reduced.refusal;
  GraphicsResult result = convertMode(reduced.pictures, reduced.options);
  if (result.ok) result.output.psnr5 = std::move(reduced.psnr5);
  return result;
}

}  // namespace

std::optional<GraphicsMode> parseGraphicsMode(std::string_view name) {
  return valueByName(kGraphicsModeNames, name, &GraphicsModeName::mode);
}

GraphicsResult convertGraphics(std::span<const Picture> pictures, const GraphicsOptions& options) {
  if (GraphicsResult refused = checkModeOptions(pictures, options); !refused.ok) return refused;
  try {
    return convertReducing(pictures, options);
  } catch (const std::bad_alloc&) {
    return refuse<GraphicsResult>("out of memory while converting the image");
  }
}

}  // namespace tarn
