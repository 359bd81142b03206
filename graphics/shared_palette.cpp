#include "graphics/shared_palette.h"

#include <algorithm>

#include "format/refusal.h"
#include "graphics/conversion.h"
#include "graphics/indexed_image.h"
#include "graphics/tile_banks.h"
#include "graphics/tiles.h"

namespace tarn {
namespace {

constexpr uint32_t kBanks = 16;

// An indexed image as an indexed picture, so that the conversion of one
// picture keeps its indices as they stand. The 5-bit components widen back
// to the same 15-bit colours.
Picture asPicture(const IndexedImage& image) {
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.kind = PictureKind::indexed;
  picture.sourceBits = 8;
  picture.indices = image.indices;
  const auto widen = [](uint32_t five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
  for (const uint16_t c : image.palette)
    picture.palette.push_back({widen(c & 31u), widen(c >> 5 & 31u), widen(c >> 10 & 31u), 255});
  return picture;
}

// The banks of every picture's tiles (sprites) fitted together: the fitted
// palette, which each picture is then matched to as to a given palette, so
// every tile takes the first bank holding all its colours.
GraphicsResult fitAcross(const std::vector<IndexedImage>& images, const GraphicsOptions& options,
                         std::vector<uint16_t>& fitted) {
  const bool sprite = options.mode == GraphicsMode::sprite;
  const uint32_t mw = sprite ? options.metatileWidth : 1, mh = sprite ? options.metatileHeight : 1;
  std::vector<uint8_t> cells;
  std::vector<CellPlace> places;
  for (uint32_t i = 0; i < images.size(); ++i) {
    const IndexedImage& image = images[i];
    const TileSet cut = cutSprites(image.indices, image.width, image.height, 8, mw, mh);
    cells.insert(cells.end(), cut.bytes.begin(), cut.bytes.end());
    for (CellPlace place : spriteCellPlaces(cut.width, cut.height, mw, mh)) {
      place.image = i;
      places.push_back(place);
    }
  }
  const uint32_t room = kBanks - std::min(options.bankBase, kBanks - 1);
  const CellBanks banks =
      fitCellBanks(cells, size_t{mw} * mh, images.front().palette, places, images.size(),
                   options.bankRule, std::min(options.paletteBanks, room));
  if (!banks.ok) return refuseFor(banks.reason, {"palette-banks", "bank-base", "bank-rule"});
  fitted = banks.palette;
  GraphicsResult fine;
  fine.ok = true;
  return fine;
}

// The options each picture is converted with once the colours are shared:
// indexed already (transparency settled, equal colours merged), at the
// depth every picture takes.
GraphicsOptions eachPictureOptions(const GraphicsOptions& options) {
  GraphicsOptions each = options;
  each.sharedPalette = false;
  each.quantize = false;
  each.dither = Dither::none;
  each.banksByIndex = false;
  return each;
}

GraphicsResult refuseTooMany(const IndexedResult& indexed) {
  if (!indexed.tooManyColors)
    return refuseFor(indexed.reason, {"transparent", "transparent-index"});
  return refuseColors("together the pictures have " + std::to_string(indexed.colorCount) +
                          " colours after conversion to 15 bits; one palette holds 255 beside "
                          "the transparent index 0",
                      {});
}

// Converts each picture with `each`, gathering the outputs; the palette of
// the first stands for all, which the shared indexing makes equal.
GraphicsResult convertEach(std::span<const Picture> pictures, const GraphicsOptions& each) {
  GraphicsResult result;
  GraphicsOutput& out = result.output;
  for (size_t i = 0; i < pictures.size(); ++i) {
    GraphicsResult one = convertGraphics(pictures.subspan(i, 1), each);
    const std::string prefix = imagePrefix(i, pictures.size());
    if (!one.ok) {
      one.reason = prefix + one.reason;
      return one;
    }
    for (std::string& warning : one.output.warnings) out.warnings.push_back(prefix + warning);
    one.output.warnings.clear();
    out.paletteCut = out.paletteCut || one.output.paletteCut;
    if (i == 0) {
      out.bpp = one.output.bpp;
      out.palette = one.output.palette;
      out.paletteCount = one.output.paletteCount;
      out.paletteBanks = one.output.paletteBanks;
    }
    out.banksUsed = std::max(out.banksUsed, one.output.banksUsed);
    out.tileCount += one.output.tileCount;
    out.cellCount += one.output.cellCount;
    one.output.palette.clear();
    out.pictures.push_back(std::move(one.output));
  }
  result.ok = true;
  return result;
}

}  // namespace

GraphicsResult convertSharedPalette(std::span<const Picture> pictures,
                                    const GraphicsOptions& options) {
  if (options.shared)
    return refuseFor("--shared already gives maps one palette; --shared-palette is refused with it",
                     {"shared"});
  const bool bitmap = options.mode == GraphicsMode::bitmap;
  if (bitmap && options.bpp == 16)
    return refuseFor("a 16 bpp bitmap has no palette to share (-b 8 has one)", {"bpp"});
  GraphicsOptions each = eachPictureOptions(options);
  if (bitmap) each.bpp = 8;
  if (options.givenPalette) return convertEach(pictures, each);

  IndexedResult indexed =
      indexPictures(pictures, IndexOptions{options.transparentColor, options.transparentIndex});
  if (!indexed.ok) return refuseTooMany(indexed);
  if (options.mergeColors) {
    for (IndexedImage& image : indexed.images) mergeEqualColors(image);
  }
  each.transparentColor.reset();
  each.transparentIndex.reset();
  each.mergeColors = false;
  if (!bitmap && options.paletteBanks > 1) {
    if (options.bpp == 8)
      return refuseFor("palette banks need 4 bpp tiles", {"palette-banks", "bpp"});
    std::vector<uint16_t> fitted;
    if (GraphicsResult refused = fitAcross(indexed.images, options, fitted); !refused.ok)
      return refused;
    each.givenPalette = std::move(fitted);
    each.paletteBanks = 1;
    each.bankRule = BankRule::fewest;
    each.bpp = 4;
  } else if (!bitmap && options.bpp == 0) {
    // One depth for all: the one the most colourful picture needs.
    uint8_t highest = 0;
    for (const IndexedImage& image : indexed.images) highest = std::max(highest, image.maxIndex());
    each.bpp = defaultTileDepth(highest);
  }
  std::vector<Picture> shared;
  for (const IndexedImage& image : indexed.images) shared.push_back(asPicture(image));
  GraphicsResult result = convertEach(shared, each);
  // Fitting opens a bank only for a tile that needs it: the call uses them all.
  if (result.ok && each.givenPalette) result.output.banksUsed = result.output.paletteBanks;
  return result;
}

}  // namespace tarn
