#include "readback/preview_render.h"

#include <algorithm>
#include <span>

#include "format/map_layouts.h"

namespace tarn {
namespace {

constexpr uint32_t kTileSide = 8;
constexpr uint32_t kBankColors = 16;

// The counts the renderers read, each checked once.
class Counts {
 public:
  explicit Counts(const AssetHeader& header) : header_(header) {}

  /// The count NAME_<suffix>; sets the error when it is missing or out of
  /// [low, high].
  uint32_t need(const std::string& suffix, int64_t low, int64_t high) {
    const std::optional<int64_t> value = header_.count(suffix);
    if (!value) {
      fail("the header has no " + header_.prefix + "_" + suffix);
      return 0;
    }
    if (*value < low || *value > high) {
      fail(header_.prefix + "_" + suffix + " is " + std::to_string(*value) + ", not " +
           std::to_string(low) + " to " + std::to_string(high));
      return 0;
    }
    return static_cast<uint32_t>(*value);
  }
  std::optional<int64_t> optional(const std::string& suffix) const { return header_.count(suffix); }
  void fail(const std::string& message) {
    if (error_.empty()) error_ = message;
  }
  const std::string& error() const { return error_; }

 private:
  const AssetHeader& header_;
  std::string error_;
};

uint16_t colorAt(std::span<const uint8_t> palette, size_t index) {
  return static_cast<uint16_t>(palette[2 * index] | palette[2 * index + 1] << 8);
}

// A picture being filled: pixels start transparent black.
struct Canvas {
  PreviewImage image;
  Canvas(uint32_t width, uint32_t height) {
    image.width = width;
    image.height = height;
    image.rgba.assign(size_t{width} * height * 4, 0);
  }
  void put(uint32_t x, uint32_t y, uint16_t color, bool transparent) {
    const std::array<uint8_t, 4> rgba = rgbaOf(color);
    uint8_t* p = &image.rgba[(size_t{y} * image.width + x) * 4];
    for (int i = 0; i < 3; ++i) p[i] = rgba[i];
    p[3] = transparent ? 0 : 255;
  }
};

// Indexed pixels through a palette, or a grey ramp over the depth's values
// when the asset has no palette section.
class Colors {
 public:
  Colors(const std::vector<uint8_t>* palette, uint32_t bpp) : palette_(palette), bpp_(bpp) {}
  bool valid(uint32_t index) const {
    return palette_ ? index < palette_->size() / 2 : index < (1u << bpp_);
  }
  uint16_t color(uint32_t index) const {
    if (palette_) return colorAt(*palette_, index);
    const uint32_t grey = index * 31 / ((1u << bpp_) - 1);
    return static_cast<uint16_t>(grey | grey << 5 | grey << 10);
  }
  size_t count() const { return palette_ ? palette_->size() / 2 : 1u << bpp_; }

 private:
  const std::vector<uint8_t>* palette_;
  uint32_t bpp_;
};

// The pixel (x, y) of tile `tile` of a tile set of `bpp`.
uint32_t tilePixel(std::span<const uint8_t> tiles, uint32_t bpp, size_t tile, uint32_t x,
                   uint32_t y) {
  if (bpp == 8) return tiles[tile * 64 + y * 8 + x];
  const uint8_t pair = tiles[tile * 32 + y * 4 + x / 2];
  return x % 2 == 0 ? pair & 15u : pair >> 4u;
}

const std::vector<uint8_t>* find(const std::map<std::string, std::vector<uint8_t>>& sections,
                                 const std::string& key) {
  const auto found = sections.find(key);
  return found == sections.end() ? nullptr : &found->second;
}

std::string sizeError(const std::string& what, size_t have, uint64_t want) {
  return what + " holds " + std::to_string(have) + " bytes, the geometry needs " +
         std::to_string(want);
}

// Draws tile `tile` with its top left at (left, top); `bank` selects the 16
// colours of a 4 bpp tile. Fails on an index past the palette.
bool drawTile(Canvas& canvas, std::span<const uint8_t> tiles, uint32_t bpp, size_t tile,
              uint32_t left, uint32_t top, bool hflip, bool vflip, uint32_t bank,
              const Colors& colors, std::string& error) {
  for (uint32_t y = 0; y < kTileSide; ++y) {
    for (uint32_t x = 0; x < kTileSide; ++x) {
      const uint32_t p =
          tilePixel(tiles, bpp, tile, hflip ? kTileSide - 1 - x : x, vflip ? kTileSide - 1 - y : y);
      const uint32_t index = bpp == 4 ? bank * kBankColors + p : p;
      if (!colors.valid(index)) {
        error = "tile " + std::to_string(tile) + " uses colour " + std::to_string(index) +
                " of a palette of " + std::to_string(colors.count());
        return false;
      }
      canvas.put(left + x, top + y, colors.color(index), p == 0);
    }
  }
  return true;
}

PreviewResult fromError(const std::string& message) {
  PreviewResult result;
  result.reason = message;
  return result;
}

// The pixels of the previews drawn so far, against the limit: "" or the
// refusal, before the next picture's canvas is allocated.
class PixelBudget {
 public:
  explicit PixelBudget(uint64_t limit) : limit_(limit) {}
  std::string take(uint32_t width, uint32_t height) {
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels > limit_ - used_) {
      return "a preview of " + std::to_string(width) + "x" + std::to_string(height) +
             " pixels passes the limit of " + std::to_string(limit_) +
             " pixels a run (--preview-limit N allows more)";
    }
    used_ += pixels;
    return {};
  }

 private:
  uint64_t limit_;
  uint64_t used_ = 0;
};

PreviewResult renderBitmap(const AssetHeader& header, const std::vector<uint8_t>& bitmap,
                           const std::vector<uint8_t>* palette, PixelBudget& pixels) {
  Counts counts(header);
  const uint32_t width = counts.need("WIDTH", 1, 65535);
  const uint32_t height = counts.need("HEIGHT", 1, 65535);
  const uint32_t bpp = counts.need("BPP", 8, 16);
  if (!counts.error().empty()) return fromError(counts.error());
  if (bpp != 8 && bpp != 16) return fromError("a bitmap of " + std::to_string(bpp) + " bpp");
  const uint64_t want = uint64_t{width} * height * (bpp / 8);
  if (bitmap.size() != want) return fromError(sizeError("the bitmap", bitmap.size(), want));
  if (const std::string error = pixels.take(width, height); !error.empty()) return fromError(error);
  const Colors colors(palette, 8);
  Canvas canvas(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = size_t{y} * width + x;
      if (bpp == 16) {
        const uint16_t color = colorAt(bitmap, at);
        if (color & 0x8000)
          return fromError("the bitmap's pixel " + std::to_string(at) + " has bit 15 set");
        canvas.put(x, y, color, false);
      } else {
        if (!colors.valid(bitmap[at])) {
          return fromError("the bitmap uses colour " + std::to_string(bitmap[at]) +
                           " of a palette of " + std::to_string(colors.count()));
        }
        canvas.put(x, y, colors.color(bitmap[at]), bitmap[at] == 0);
      }
    }
  }
  PreviewResult result;
  result.images.push_back(std::move(canvas.image));
  result.ok = true;
  return result;
}

// The palette bank of each of `sprites` sprites (tiles in tiles mode), counted
// from the palette section's first: the BANKS table (one byte a sprite, each
// below 16, the bank base included) or the one BANK, less BANK_BASE; bank 0
// for all when the asset has neither. Returns "" or the reason.
std::string spriteBanks(const AssetHeader& header,
                        const std::map<std::string, std::vector<uint8_t>>& sections, size_t sprites,
                        std::vector<uint32_t>& banks) {
  Counts counts(header);
  const uint32_t base = counts.optional("BANK_BASE") ? counts.need("BANK_BASE", 0, 15) : 0;
  const uint32_t one = counts.optional("BANK") ? counts.need("BANK", 0, 15) : base;
  if (!counts.error().empty()) return counts.error();
  const std::vector<uint8_t>* table = find(sections, "BANKS");
  if (table && table->size() != sprites) return sizeError("the bank table", table->size(), sprites);
  banks.assign(sprites, 0);
  for (size_t i = 0; i < sprites; ++i) {
    const uint32_t bank = table ? (*table)[i] : one;
    if (bank < base || bank > 15) {
      return "sprite " + std::to_string(i) + " takes bank " + std::to_string(bank) +
             ", outside banks " + std::to_string(base) + " to 15";
    }
    banks[i] = bank - base;
  }
  return {};
}

// Tiles cut from the image row by row, or sprites of mw x mh tiles cut row
// by row with each sprite's tiles row by row.
PreviewResult renderTiles(const AssetHeader& header,
                          const std::map<std::string, std::vector<uint8_t>>& sections,
                          const std::vector<uint8_t>& tiles, const std::vector<uint8_t>* palette,
                          const RenderSettings& settings, PixelBudget& pixels) {
  Counts counts(header);
  const uint32_t width = counts.need("WIDTH", 8, 65535);
  const uint32_t height = counts.need("HEIGHT", 8, 65535);
  const uint32_t bpp = counts.need("BPP", 4, 8);
  const uint32_t tileCount = counts.need("TILE_COUNT", 0, 1 << 26);
  if (!counts.error().empty()) return fromError(counts.error());
  if (bpp != 4 && bpp != 8) return fromError("tiles of " + std::to_string(bpp) + " bpp");
  if (width % kTileSide || height % kTileSide) {
    return fromError("a tiled picture of " + std::to_string(width) + "x" + std::to_string(height) +
                     " pixels");
  }
  const uint32_t across = width / kTileSide, down = height / kTileSide;
  if (tileCount != uint64_t{across} * down) {
    return fromError(std::to_string(tileCount) + " tiles for a picture of " +
                     std::to_string(across) + "x" + std::to_string(down) + " tiles");
  }
  const uint64_t want = uint64_t{tileCount} * bpp * 8;
  if (tiles.size() != want) return fromError(sizeError("the tile set", tiles.size(), want));

  // The shape: --metatile when given, else the header's METATILE_WIDTH and
  // _HEIGHT (written since sprite sheets carry them), else what fits.
  uint32_t mw = settings.metatileWidth, mh = settings.metatileHeight;
  const int64_t spriteTiles = counts.optional("SPRITE_TILES").value_or(1);
  if ((mw == 0 || mh == 0) && counts.optional("METATILE_WIDTH") &&
      counts.optional("METATILE_HEIGHT")) {
    mw = counts.need("METATILE_WIDTH", 1, 64);
    mh = counts.need("METATILE_HEIGHT", 1, 64);
    if (!counts.error().empty()) return fromError(counts.error());
  }
  if (mw == 0 || mh == 0) {
    // The shape follows when only one W x H of that many tiles divides the
    // sheet (always for one tile a sprite, or a sheet of one sprite).
    unsigned fits = 0;
    for (uint32_t w = 1; w <= across && spriteTiles > 0; ++w) {
      if (spriteTiles % w || across % w || down % (spriteTiles / w)) continue;
      ++fits;
      mw = w;
      mh = static_cast<uint32_t>(spriteTiles / w);
    }
    if (fits != 1) {
      return fromError(std::to_string(spriteTiles) +
                       " tiles a sprite: give the sprite's shape with --metatile WxH");
    }
  }
  if (int64_t{mw} * mh != spriteTiles || across % mw || down % mh) {
    return fromError("sprites of " + std::to_string(mw) + "x" + std::to_string(mh) +
                     " tiles do not fit " + std::to_string(spriteTiles) + " tiles a sprite on " +
                     std::to_string(across) + "x" + std::to_string(down) + " tiles");
  }
  if (const std::string error = pixels.take(width, height); !error.empty()) return fromError(error);
  std::vector<uint32_t> banks;
  if (std::string error = spriteBanks(header, sections, tileCount / spriteTiles, banks);
      !error.empty()) {
    return fromError(error);
  }
  const Colors colors(palette, bpp);
  Canvas canvas(width, height);
  const uint32_t spritesAcross = across / mw;
  for (size_t tile = 0; tile < tileCount; ++tile) {
    const size_t sprite = tile / spriteTiles, inner = tile % spriteTiles;
    const uint32_t tx = static_cast<uint32_t>(sprite % spritesAcross * mw + inner % mw);
    const uint32_t ty = static_cast<uint32_t>(sprite / spritesAcross * mh + inner / mw);
    std::string error;
    if (!drawTile(canvas, tiles, bpp, tile, tx * kTileSide, ty * kTileSide, false, false,
                  banks[sprite], colors, error)) {
      return fromError(error);
    }
  }
  PreviewResult result;
  result.images.push_back(std::move(canvas.image));
  result.ok = true;
  return result;
}

struct MapGeometry {
  uint32_t across = 0, down = 0;
  MapLayout layout = MapLayout::flat;
};

// The layout a map's size and sides allow, for headers that do not name
// one: of the layouts whose entries fill the bytes (all, when none does),
// the converter's default, screenblock, where it takes the sides, else the
// first that takes them, else the first.
MapLayout guessLayout(uint64_t bytes, uint32_t across, uint32_t down) {
  std::vector<const MapLayoutInfo*> fitting;
  for (const MapLayoutInfo& row : kMapLayouts) {
    if (bytes == uint64_t{across} * down * row.entryBytes) fitting.push_back(&row);
  }
  if (fitting.empty()) {
    for (const MapLayoutInfo& row : kMapLayouts) fitting.push_back(&row);
  }
  const auto takes = [&](const MapLayoutInfo* row) {
    return checkMapGeometry(row->layout, across * 8, down * 8).empty();
  };
  std::stable_partition(fitting.begin(), fitting.end(), [](const MapLayoutInfo* row) {
    return row->layout == MapLayout::screenblock;
  });
  const auto taken = std::find_if(fitting.begin(), fitting.end(), takes);
  return (taken != fitting.end() ? *taken : fitting.front())->layout;
}

PreviewResult renderMaps(const AssetHeader& header,
                         const std::map<std::string, std::vector<uint8_t>>& sections,
                         const RenderSettings& settings, PixelBudget& pixels) {
  Counts counts(header);
  const uint32_t bpp = counts.need("BPP", 4, 8);
  const uint32_t tileCount = counts.need("TILE_COUNT", 0, 1024);
  if (!counts.error().empty()) return fromError(counts.error());
  if (bpp != 4 && bpp != 8) return fromError("tiles of " + std::to_string(bpp) + " bpp");
  const std::vector<uint8_t>* tiles = find(sections, "TILES");
  if (!tiles) return fromError("a map without a TILES section");
  const uint64_t wantTiles = uint64_t{tileCount} * bpp * 8;
  if (tiles->size() != wantTiles) {
    return fromError(sizeError("the tile set", tiles->size(), wantTiles));
  }
  // The options win over the header's macros; headers written before the
  // macros existed leave the numbers 0 and the layout to be guessed.
  const uint32_t tileBase =
      settings.tileBase ? *settings.tileBase
                        : (counts.optional("TILE_BASE") ? counts.need("TILE_BASE", 0, 1023) : 0);
  const uint32_t bankBase =
      settings.bankBase ? *settings.bankBase
                        : (counts.optional("BANK_BASE") ? counts.need("BANK_BASE", 0, 15) : 0);
  if (!counts.error().empty()) return fromError(counts.error());
  std::optional<MapLayout> layout = settings.layout;
  if (const std::optional<std::string> named = header.text("MAP_LAYOUT"); !layout && named) {
    layout = parseMapLayout(*named);
    if (!layout) {
      return fromError(header.prefix + "_MAP_LAYOUT is \"" + *named + "\", not one of " +
                       namesOf(kMapLayouts));
    }
  }
  const Colors colors(find(sections, "PALETTE"), bpp);

  PreviewResult result;
  for (const auto& [key, entries] : sections) {
    if (key != "MAP" && !key.ends_with("_MAP")) continue;
    const std::string stem = key == "MAP" ? "" : key.substr(0, key.size() - 4);
    // A shared tile set's maps may each have their own sides.
    const std::string sides = stem.empty() ? "MAP" : key;
    MapGeometry map;
    map.across =
        counts.need(counts.optional(sides + "_WIDTH") ? sides + "_WIDTH" : "MAP_WIDTH", 1, 65535);
    map.down = counts.need(counts.optional(sides + "_HEIGHT") ? sides + "_HEIGHT" : "MAP_HEIGHT", 1,
                           65535);
    if (!counts.error().empty()) return fromError(counts.error());
    map.layout = layout.value_or(guessLayout(entries.size(), map.across, map.down));
    const MapLayoutInfo& layout = mapLayoutInfo(map.layout);
    const uint64_t want = uint64_t{map.across} * map.down * layout.entryBytes;
    if (entries.size() != want) return fromError(sizeError("the map " + key, entries.size(), want));
    // The layout's own sides, as the converter writes them: the order of
    // the entries is defined for those alone.
    if (const std::string error =
            checkMapGeometry(map.layout, map.across * kTileSide, map.down * kTileSide);
        !error.empty()) {
      return fromError("the map " + key + ": " + error);
    }
    if (const std::string error = pixels.take(map.across * kTileSide, map.down * kTileSide);
        !error.empty()) {
      return fromError(error);
    }

    Canvas canvas(map.across * kTileSide, map.down * kTileSide);
    for (uint32_t y = 0; y < map.down; ++y) {
      for (uint32_t x = 0; x < map.across; ++x) {
        const MapEntry entry =
            readMapEntry(layout, entries, layout.storedAt(map.across, map.down, x, y));
        const uint32_t number = entry.tile;
        const uint32_t bank = !layout.banks || bpp == 8 ? bankBase : entry.bank;
        const std::string cell =
            "map " + key + " entry (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        if (number < tileBase || number - tileBase >= tileCount) {
          return fromError(cell + " names tile " + std::to_string(number) + ", not one of " +
                           std::to_string(tileBase) + " + " + std::to_string(tileCount));
        }
        if (bank < bankBase) {
          return fromError(cell + " uses bank " + std::to_string(bank) + " below the first, " +
                           std::to_string(bankBase));
        }
        std::string error;
        if (!drawTile(canvas, *tiles, bpp, number - tileBase, x * kTileSide, y * kTileSide,
                      (entry.flip & kFlipH) != 0, (entry.flip & kFlipV) != 0, bank - bankBase,
                      colors, error)) {
          return fromError(cell + ": " + error);
        }
      }
    }
    canvas.image.name = stem;
    result.images.push_back(std::move(canvas.image));
  }
  result.ok = true;
  return result;
}

// One picture's tiles, sprites, bitmap or map (or a shared tile set's maps).
PreviewResult renderPicture(const AssetHeader& header,
                            const std::map<std::string, std::vector<uint8_t>>& sections,
                            const RenderSettings& settings, PixelBudget& pixels) {
  const std::vector<uint8_t>* palette = find(sections, "PALETTE");
  for (const auto& [key, bytes] : sections) {
    if (key == "MAP" || key.ends_with("_MAP"))
      return renderMaps(header, sections, settings, pixels);
  }
  if (const std::vector<uint8_t>* bitmap = find(sections, "BITMAP")) {
    return renderBitmap(header, *bitmap, palette, pixels);
  }
  if (const std::vector<uint8_t>* tiles = find(sections, "TILES")) {
    return renderTiles(header, sections, *tiles, palette, settings, pixels);
  }
  return fromError("no picture: the asset has no TILES, BITMAP or MAP section");
}

// The picture sections' suffixes; with several pictures to one palette each
// picture's sections are <STEM>_ and one of these.
constexpr std::array<std::string_view, 4> kPictureParts{"_TILES", "_BITMAP", "_MAP", "_BANKS"};

// The stems of a shared palette's pictures, in the header's order: the
// part before _TILES or _BITMAP (every picture has one of them).
std::vector<std::string> pictureStems(const AssetHeader& header) {
  std::vector<std::string> stems;
  for (const HeaderSection& section : header.sections) {
    for (const std::string_view part : {kPictureParts[0], kPictureParts[1]}) {
      if (section.key.size() > part.size() && section.key.ends_with(part))
        stems.push_back(section.key.substr(0, section.key.size() - part.size()));
    }
  }
  return stems;
}

// Several pictures to one palette (NAME_PICTURES): each is rendered as an
// asset of its own, seeing its sections and NAME_<STEM>_ counts under the
// plain names, over the counts the pictures share, and the one palette.
PreviewResult renderSharedPalette(const AssetHeader& header,
                                  const std::map<std::string, std::vector<uint8_t>>& sections,
                                  const RenderSettings& settings, PixelBudget& pixels) {
  const std::vector<std::string> stems = pictureStems(header);
  Counts counts(header);
  const uint32_t pictures = counts.need("PICTURES", 1, 65535);
  if (!counts.error().empty()) return fromError(counts.error());
  if (stems.size() != pictures) {
    return fromError(header.prefix + "_PICTURES is " + std::to_string(pictures) +
                     ", the header has " + std::to_string(stems.size()) + " pictures");
  }
  PreviewResult result;
  for (const std::string& stem : stems) {
    AssetHeader view = header;
    view.prefix = header.prefix + "_" + stem;
    const std::string own = stem + "_";
    for (const auto& [suffix, value] : header.counts) {
      if (suffix.starts_with(own)) view.counts[suffix.substr(own.size())] = value;
    }
    std::map<std::string, std::vector<uint8_t>> viewed;
    if (const auto palette = sections.find("PALETTE"); palette != sections.end())
      viewed.insert(*palette);
    for (const std::string_view part : kPictureParts) {
      const auto found = sections.find(stem + std::string(part));
      if (found != sections.end()) viewed[std::string(part.substr(1))] = found->second;
    }
    PreviewResult one = renderPicture(view, viewed, settings, pixels);
    if (!one.ok) return fromError(stem + ": " + one.reason);
    for (PreviewImage& image : one.images) {
      image.name = stem;
      result.images.push_back(std::move(image));
    }
  }
  result.ok = true;
  return result;
}

}  // namespace

std::array<uint8_t, 4> rgbaOf(uint16_t color) {
  const auto widen = [](uint32_t five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
  return {widen(color & 31u), widen(color >> 5 & 31u), widen(color >> 10 & 31u), 255};
}

PreviewResult renderPreviews(const AssetHeader& header,
                             const std::map<std::string, std::vector<uint8_t>>& sections,
                             const RenderSettings& settings) {
  const std::vector<uint8_t>* palette = find(sections, "PALETTE");
  if (palette && palette->size() % 2) {
    return fromError("the palette holds an odd number of bytes, " +
                     std::to_string(palette->size()));
  }
  PixelBudget pixels(settings.maxPixels);
  if (header.count("PICTURES")) return renderSharedPalette(header, sections, settings, pixels);
  return renderPicture(header, sections, settings, pixels);
}

}  // namespace tarn
