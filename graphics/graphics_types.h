#pragma once
// The options and the results of the image conversions of the modern tool,
// shared by the whole conversion (conversion.h) and its map mode
// (background.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/map_layouts.h"
#include "graphics/bank_fitting.h"
#include "graphics/quantize.h"
#include "graphics/tile_map.h"

namespace tarn {

enum class GraphicsMode { tiles, sprite, bitmap, map };

struct GraphicsModeName {
  GraphicsMode mode;
  std::string_view name;
};
inline constexpr std::array<GraphicsModeName, 4> kGraphicsModeNames = {
    {{GraphicsMode::tiles, "tiles"},
     {GraphicsMode::sprite, "sprite"},
     {GraphicsMode::bitmap, "bitmap"},
     {GraphicsMode::map, "map"}}};

struct GraphicsOptions {
  GraphicsMode mode = GraphicsMode::tiles;
  /// 0: the default (tiles, sprites, maps: 4 when every index is below 16
  /// or palette banks are asked for, else 8; affine maps 8; bitmap 16).
  /// Tiles, sprites, maps: 4 or 8. Bitmap: 8 or 16.
  uint32_t bpp = 0;
  /// Sprite mode: the sprite's size in tiles. The image is padded with
  /// index 0 to whole sprites (one warning), never cut.
  uint32_t metatileWidth = 1;
  uint32_t metatileHeight = 1;
  /// 0xRRGGBB; see indexed_image.h. A 16 bpp bitmap takes colours as they
  /// are (alpha 0 gives 0) and refuses both transparent options.
  std::optional<uint32_t> transparentColor;
  std::optional<uint32_t> transparentIndex;
  /// 0: the default, all the entries the depth has (16 at 4 bpp, 16 per
  /// bank with palette banks, 256 at 8 bpp). Fewer may be asked (a warning
  /// when pixels use entries cut off); more not. A 16 bpp bitmap has no
  /// palette and refuses a size.
  uint32_t paletteSize = 0;
  /// Pictures with more colours than the mode holds are reduced until they
  /// fit (reduce_colours.h); pictures that fit are converted as without it.
  bool quantize = false;
  /// How a reduced picture's pixels choose among its palette's entries;
  /// anything but none needs `quantize`.
  Dither dither = Dither::none;
  /// Set by the colour reduction, never by a user: in map mode with palette
  /// banks each tile's bank is the one its indices lie in (index / 16), as
  /// the reduction chose it, instead of banks assigned by colours.
  bool banksByIndex = false;
  /// A given palette (15-bit colours, 1 to 256 entries; not in 16 bpp
  /// bitmaps): its entries are used in their order, 16 a bank at 4 bpp with
  /// entry 0 of every bank transparent, and pixels are matched by colour.
  /// The palette written is this one. The default depth is 4 where every
  /// tile (sprite) finds a bank holding its colours, else 8.
  std::optional<std::vector<uint16_t>> givenPalette;
  /// Indexed pictures: entries equal in 15 bits become the first of them.
  bool mergeColors = false;
  /// How the colour sets of tiles or sprites are fitted into banks.
  BankRule bankRule = BankRule::fewest;
  /// Several pictures (tiles, sprite, 8 bpp bitmap or map mode), each
  /// converted on its own but all to one palette (shared_palette.h).
  bool sharedPalette = false;

  // Map mode, unless said otherwise; refused in the other modes. Several pictures need `shared`.
  std::optional<Reduction> reduce;  ///< default flips where the layout has flip bits, else tiles
  MapLayout layout = MapLayout::screenblock;
  uint32_t tileBase = 0;
  bool blankTile = false;
  /// Palette banks (also tiles and sprite mode, where every tile or sprite
  /// takes one): at most this many are used (numbered on from
  /// `bankBase`, which tiles and sprite mode take too), and the palette
  /// holds the ones used; with `exactBanks` (map mode)
  /// it holds exactly this many, the unused ones with only the backdrop
  /// colour, for games that reserve the slots.
  uint32_t paletteBanks = 1;
  bool exactBanks = false;
  uint32_t bankBase = 0;
  bool shared = false;
};

/// One map of map mode.
struct MapSection {
  std::vector<uint8_t> bytes;  ///< the layout's map entries, little-endian
  uint32_t width = 0;          ///< entries
  uint32_t height = 0;         ///< entries
};

struct GraphicsOutput {
  uint32_t bpp = 0;              ///< the depth used: 4 or 8 (tiles), 8 or 16 (bitmap)
  uint32_t width = 0;            ///< pixels after padding (first image in map mode)
  uint32_t height = 0;           ///< pixels after padding
  std::vector<uint8_t> tiles;    ///< tiles, sprites, map: the packed tiles
  std::vector<uint8_t> palette;  ///< little-endian 15-bit colours; empty for bitmap 16
  std::vector<uint8_t> bitmap;   ///< bitmap mode
  std::vector<MapSection> maps;  ///< map mode: one per picture, in order
  uint32_t tileCount = 0;
  /// Tiles cut from the pictures before reduction; tileCount when there is none.
  uint32_t cellCount = 0;
  uint32_t spriteTiles = 0;   ///< tiles a sprite (sprite mode), 1 for plain tiles, 0 else
  uint32_t paletteCount = 0;  ///< entries in `palette`
  /// Map mode, and tiles or sprites with banks (several asked, or a given
  /// palette at 4 bpp): banks in `palette` (used, or as asked exactly); else 0.
  uint32_t paletteBanks = 0;
  uint32_t banksUsed = 0;  ///< the same modes: banks the tiles use (1 without banks); else 0
  /// Tiles and sprite mode with banks: per tile (per sprite in sprite mode)
  /// its bank, the bank base included; empty otherwise.
  std::vector<uint8_t> unitBanks;
  /// Pixels use entries past the palette written (--palette-size; warned).
  bool paletteCut = false;
  /// Per picture, in order: the PSNR5 of its reduced colours (quantize.h),
  /// when its colours were reduced; empty when they were not.
  std::vector<double> psnr5;
  /// Lines for standard error (no line ends), e.g. padding. Each warning
  /// for picture k of several starts with "image k+1: ".
  std::vector<std::string> warnings;
  /// With `sharedPalette`: one output per picture, in order, holding its
  /// tiles, bitmap or map, its sizes, counts and banks; the palette is in
  /// the outer output alone.
  std::vector<GraphicsOutput> pictures;
};

/// The long names of the options (as "palette-banks") whose values a
/// refusal concerns, so that the tool can say where each value came from.
/// Names only options a user gives; a default of one is named too, and the
/// tool names only those that were given.
using OptionNames = std::vector<std::string_view>;

struct GraphicsResult {
  bool ok = false;
  GraphicsOutput output;
  std::string reason;   ///< when !ok: one clause, no path, no line end
  OptionNames options;  ///< when !ok: the options at fault; empty when the picture alone is
  /// When !ok: refused only because the pictures have more colours than the
  /// mode holds, which a reduction of the colours can mend.
  bool tooManyColors = false;
};

/// A refusal that concerns `options`.
inline GraphicsResult refuseFor(std::string reason, OptionNames options) {
  GraphicsResult result;
  result.reason = std::move(reason);
  result.options = std::move(options);
  return result;
}

/// A refusal for more colours than the mode holds: the reason names the
/// colour reduction as one more way out.
inline GraphicsResult refuseColors(std::string reason, OptionNames options) {
  GraphicsResult result =
      refuseFor(std::move(reason) + "; --quantize reduces them", std::move(options));
  result.tooManyColors = true;
  return result;
}

/// A refusal for colours a given palette lacks (the `palette` option at
/// fault): the reason names the reduction to its nearest entries as the
/// way out.
inline GraphicsResult refuseGivenColors(std::string reason) {
  GraphicsResult result =
      refuseFor(std::move(reason) + "; --quantize takes the nearest entries", {"palette"});
  result.tooManyColors = true;
  return result;
}

}  // namespace tarn
