#include "graphics/conversion.h"

#include <new>

#include "format/refusal.h"
#include "graphics/background.h"
#include "graphics/indexed_image.h"
#include "graphics/reduce_colours.h"
#include "graphics/tiles.h"

namespace tarn {

namespace {

constexpr uint32_t kScreenWidth = 240;
constexpr uint32_t kScreenHeight = 160;

// Options that belong to another mode are refused rather than ignored, so a
// mistaken mode shows at once. Returns a refusal, or a result with ok set.
GraphicsResult checkModeOptions(std::span<const Picture> pictures, const GraphicsOptions& options) {
  const bool map = options.mode == GraphicsMode::map;
  if (pictures.empty()) return refuse<GraphicsResult>("no image given");
  if (pictures.size() > 1 && !(map && options.shared)) {
    // In map mode the fault is the --shared not given, which has no origin.
    return refuseFor("several images are converted together only in map mode with --shared",
                     map ? OptionNames{} : OptionNames{"mode"});
  }
  if (options.mode != GraphicsMode::sprite &&
      (options.metatileWidth != 1 || options.metatileHeight != 1)) {
    return refuseFor("--metatile is for sprite mode", {"metatile"});
  }
  if (options.metatileWidth == 0 || options.metatileHeight == 0)
    return refuseFor("a metatile side of 0 tiles", {"metatile"});
  if (!map) {
    const struct {
      std::string_view name;
      bool given;
    } mapOnly[] = {{"reduce", options.reduce.has_value()},
                   {"map-layout", options.layout != MapLayout::screenblock},
                   {"tile-base", options.tileBase != 0},
                   {"blank-tile", options.blankTile},
                   {"palette-banks", options.paletteBanks != 1},
                   {"palette-banks-exact", options.exactBanks},
                   {"bank-base", options.bankBase != 0},
                   {"shared", options.shared}};
    OptionNames given;
    std::string names;
    for (const auto& option : mapOnly) {
      if (!option.given) continue;
      if (!given.empty()) names += ", ";
      names += "--" + std::string(option.name);
      given.push_back(option.name);
    }
    if (!given.empty()) {
      return refuseFor(names + (given.size() == 1 ? " is" : " are") + " for map mode", given);
    }
  }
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
// transparent options.
GraphicsResult indexingRefused(const IndexedResult& indexed) {
  if (indexed.tooManyColors) return refuseColors(indexed.reason, {});
  return refuseFor(indexed.reason, {"transparent", "transparent-index"});
}

void warnCutPalette(uint8_t maxIndex, uint32_t count, GraphicsOutput& out) {
  if (std::string warning = cutPaletteWarning(maxIndex, count); !warning.empty()) {
    out.warnings.push_back(std::move(warning));
    out.paletteCut = true;
  }
}

// An indexed picture without a transparent option keeps its indices as
// they stand, so its tiles are cut from the picture itself, not a copy.
GraphicsResult convertTiles(const Picture& picture, const GraphicsOptions& options) {
  const bool keep = picture.kind == PictureKind::indexed && !options.transparentColor &&
                    !options.transparentIndex;
  IndexedResult indexed;
  if (!keep) {
    indexed = indexPicture(picture, indexOptions(options));
    if (!indexed.ok) return indexingRefused(indexed);
  }
  const std::span<const uint8_t> indices =
      keep ? std::span<const uint8_t>(picture.indices) : indexed.images.front().indices;
  const std::vector<uint16_t> palette = keep ? palette15(picture) : indexed.images.front().palette;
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
    out.bitmap = colorBitmap(picture);
    result.ok = true;
    return result;
  }
  IndexedResult indexed = indexPicture(picture, indexOptions(options));
  if (indexed.tooManyColors)
    return refuseColors(indexed.reason + "; -b 16 keeps them all", {"bpp"});
  if (!indexed.ok) return indexingRefused(indexed);
  const IndexedImage& image = indexed.images.front();
  if (std::string reason = settlePaletteCount(options.paletteSize, 256, out.paletteCount);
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
  if (!indexed.ok) return indexingRefused(indexed);
  return convertBackground(std::move(indexed.images), options);
}

GraphicsResult convertMode(std::span<const Picture> pictures, const GraphicsOptions& options) {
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
