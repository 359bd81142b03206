// Map mode. The cells of every image are gathered in storing order (image
// by image, each in its layout's order) into one buffer of 64 indices a
// cell; palette banks rewrite them to bank-local indices before reduction,
// so that tiles are compared by the indices they store.

#include "graphics/background.h"

#include <algorithm>
#include <cstring>

#include "format/refusal.h"
#include "graphics/bank_fitting.h"
#include "graphics/palette_banks.h"
#include "graphics/reduce_colours.h"
#include "graphics/tile_banks.h"
#include "graphics/tiles.h"

namespace tarn {

namespace {

constexpr uint32_t kMaxBanks = 16;
constexpr uint32_t kBankEntries = 16;

std::string prefix(size_t image, size_t images) {
  return imagePrefix(image, images);
}

// Where each stored cell came from, for messages.
using CellOrigin = CellPlace;

// Cell n owns indices[n * 64] onward and origins[n]. The numbering runs on across images, so
// anything computed per cell later can be looked up with the same n.
struct Cells {
  std::vector<uint8_t> indices;  ///< 64 a cell
  std::vector<CellOrigin> origins;
  std::vector<size_t> firstCell;  ///< per image: its first stored cell
};

// Needs sides that are already multiples of 8: the divisions would drop a partial column or row.
Cells gatherCells(const std::vector<IndexedImage>& images, MapLayout layout) {
  Cells cells;
  size_t total = 0;
  for (const IndexedImage& image : images) total += size_t{image.width / 8} * (image.height / 8);
  cells.indices.resize(total * 64);
  cells.origins.reserve(total);
  size_t next = 0;
  for (uint32_t i = 0; i < images.size(); ++i) {
    const IndexedImage& image = images[i];
    const uint32_t columns = image.width / 8;
    cells.firstCell.push_back(next);
    // The layout yields row-major cell numbers in storing order. With 32 columns, cell 33 is
    // column 1, row 1, so its origin is pixel 8,8.
    for (const uint32_t cell : layoutOrder(layout, columns, image.height / 8)) {
      const uint32_t column = cell % columns;
      const uint32_t row = cell / columns;
      readTile(image, column, row, cells.indices.data() + next * 64);
      cells.origins.push_back({i, column * 8, row * 8});
      ++next;
    }
  }
  return cells;
}

struct Settings {
  uint32_t bpp = 0;
  Reduction reduction = Reduction::flips;
  uint32_t maxTiles = 0;
  uint32_t paletteCount = 0;
  uint32_t bankCount = 1;  ///< banks written (settleBanks)
};

// The banks the pictures would need at 4 bpp, cut as the conversion cuts
// them, or 0 when banks cannot hold them: a tile with more than 15 colours,
// or more banks than the hardware has.
uint32_t banksFor(const std::vector<IndexedImage>& images, MapLayout layout, BankRule rule) {
  std::vector<IndexedImage> padded;
  for (const IndexedImage& image : images) padded.push_back(padImage(image, 8, 8).image);
  const BankFit fit =
      fitBanks(unitColorsOfCells(gatherCells(padded, layout).indices), {rule, kMaxBanks});
  return fit.ok ? fit.banksNeeded : 0;
}

// The banks of the cells by the rule asked. A refusal names the first tile
// that first-fit leaves without a bank, and the count the rule needs.
BankAssignment fitMapBanks(const Cells& cells, const GraphicsOptions& options) {
  const BankFit fit =
      fitBanks(unitColorsOfCells(cells.indices), {options.bankRule, options.paletteBanks});
  if (fit.ok) return asBankAssignment(fit);
  BankAssignment failed = assignBanks(cells.indices, options.paletteBanks);
  failed.ok = false;
  if (!failed.cellTooColorful) failed.banksNeeded = fit.banksNeeded;
  return failed;
}

std::string bankCount(uint32_t banks) {
  return std::to_string(banks) + (banks == 1 ? " palette bank" : " palette banks") +
         " of 16 colours";
}

// What a map with more colours than its depth holds can do instead. One
// bank is asked as two: only with banks are indices renumbered per bank.
std::string wayOut(const std::vector<IndexedImage>& images, const MapLayoutInfo& layout,
                   BankRule rule) {
  const uint32_t banks = layout.banks ? banksFor(images, layout.layout, rule) : 0;
  if (banks == 0) return "; -b 8 takes 256";
  return std::string(images.size() > 1 ? "; the pictures need " : "; the picture needs ") +
         bankCount(banks) + ": --palette-banks " + std::to_string(std::max(banks, 2u)) +
         ", or -b 8 takes 256";
}

// A given palette sets the depth (4 when it holds at most 16 entries, else
// 8), the banks (16 entries each at 4 bpp) and the palette's size.
GraphicsResult settleGiven(const std::vector<uint16_t>& given, const GraphicsOptions& options,
                           const MapLayoutInfo& layout, Settings& settings) {
  const uint32_t entries = static_cast<uint32_t>(given.size());
  // Without a depth asked, 4 is tried first (givenMap falls back to 8).
  settings.bpp = options.bpp != 0 ? options.bpp : layout.depth != 0 ? layout.depth : 4;
  settings.bankCount = settings.bpp == 4 ? (entries + kBankEntries - 1) / kBankEntries : 1;
  if (settings.bankCount > 1 && !layout.banks && options.bpp == 0) {
    settings.bpp = 8;
    settings.bankCount = 1;
  } else if (settings.bankCount > 1 && !layout.banks) {
    return refuseFor(std::string(layout.name) + " maps have no palette banks; a palette of " +
                         std::to_string(entries) + " entries at 4 bpp has " +
                         std::to_string(settings.bankCount),
                     {"map-layout", "palette", "bpp"});
  }
  if (std::string reason = settlePaletteCount(options.paletteSize, entries, settings.paletteCount);
      !reason.empty()) {
    return refuseFor(reason, {"palette-size"});
  }
  GraphicsResult settled;
  settled.ok = true;
  return settled;
}

// The options that depend on the map: the depth and the reduction by the
// layout, the banks within the hardware. Returns a refusal, or a result
// with ok set.
GraphicsResult settle(const std::vector<IndexedImage>& images, const GraphicsOptions& options,
                      Settings& settings) {
  const MapLayoutInfo& layout = mapLayoutInfo(options.layout);
  const bool banked = options.paletteBanks > 1;
  if (options.paletteBanks == 0 || options.paletteBanks > kMaxBanks) {
    return refuseFor("palette banks must number 1 to 16", {"palette-banks"});
  }
  const std::string maps = std::string(layout.name) + " maps";
  if (layout.depth != 0 && options.bpp != 0 && options.bpp != layout.depth) {
    return refuseFor(maps + " use " + std::to_string(layout.depth) + " bpp tiles; " +
                         std::to_string(options.bpp) + " bpp is refused",
                     {"map-layout", "bpp"});
  }
  if (!layout.flips && options.reduce == Reduction::flips) {
    return refuseFor(
        maps + " have no flip bits; reduce flips is refused (tiles or none are allowed)",
        {"map-layout", "reduce"});
  }
  if (!layout.banks && banked) {
    return refuseFor(maps + " have no palette banks", {"map-layout", "palette-banks"});
  }
  if (banked && options.bpp == 8) {
    return refuseFor("palette banks need 4 bpp tiles", {"palette-banks", "bpp"});
  }
  std::vector<uint8_t> maxIndices;
  for (const IndexedImage& image : images) maxIndices.push_back(image.maxIndex());
  settings.reduction = options.reduce.value_or(layout.flips ? Reduction::flips : Reduction::tiles);
  settings.maxTiles = layout.maxTiles();
  if (options.givenPalette) return settleGiven(*options.givenPalette, options, layout, settings);
  if (options.bpp != 0) {
    settings.bpp = options.bpp;
  } else if (layout.depth != 0) {
    settings.bpp = layout.depth;
  } else if (banked) {
    settings.bpp = 4;
  } else {
    settings.bpp = 4;
    for (const uint8_t maxIndex : maxIndices) {
      settings.bpp = std::max(settings.bpp, defaultTileDepth(maxIndex));
    }
  }
  if (!banked) {
    for (size_t i = 0; i < images.size(); ++i) {
      // Only a depth given as 4 can be too small: the default takes 8 when needed.
      if (std::string reason = checkTileDepth(maxIndices[i], settings.bpp); !reason.empty()) {
        return refuseColors(
            prefix(i, images.size()) + reason + wayOut(images, layout, options.bankRule), {"bpp"});
      }
    }
  }
  // With banks the palette's size follows the banks written, known once
  // they are assigned (settleBanks).
  GraphicsResult settled;
  settled.ok = true;
  if (banked) return settled;
  if (std::string reason = settlePaletteCount(options.paletteSize, settings.bpp == 4 ? 16 : 256,
                                              settings.paletteCount);
      !reason.empty()) {
    return refuseFor(reason, {"palette-size"});
  }
  return settled;
}

// The banks written: the ones used, or as many as asked exactly. They are
// numbered on from the bank base, so it is their count that must stay
// within the hardware's 16 banks, and that the palette's size follows.
std::string settleBanks(const BankAssignment& banks, const GraphicsOptions& options,
                        Settings& settings) {
  const bool banked = options.paletteBanks > 1;
  settings.bankCount = !banked || options.exactBanks ? options.paletteBanks : banks.banksNeeded;
  if (options.bankBase + settings.bankCount > kMaxBanks) {
    return "bank base " + std::to_string(options.bankBase) + " with " +
           std::to_string(settings.bankCount) + " banks goes past bank 15";
  }
  if (!banked) return {};
  return settlePaletteCount(options.paletteSize, kBankEntries * settings.bankCount,
                            settings.paletteCount);
}

std::string bankFailure(const BankAssignment& banks, const Cells& cells, size_t images,
                        uint32_t maxBanks) {
  const CellOrigin& origin = cells.origins[banks.firstFailed];
  const std::string where = prefix(origin.image, images) + "the tile at pixel " +
                            std::to_string(origin.x) + "," + std::to_string(origin.y);
  // Without banks a tile holds 255 colours at 8 bpp: the way out when banks cannot do it.
  constexpr const char* kWithoutBanks = "-b 8 without --palette-banks takes 256 colours";
  if (banks.cellTooColorful) {
    return where + " has more than the 15 colours a bank holds besides index 0; " + kWithoutBanks;
  }
  const std::string needs = std::string(images > 1 ? "the pictures need " : "the picture needs ") +
                            bankCount(banks.banksNeeded);
  const std::string first = " (" + where + " is the first left without one)";
  if (banks.banksNeeded > kMaxBanks) {
    return needs + ", more than the 16 of the handheld" + first + "; " + kWithoutBanks;
  }
  return needs + "; --palette-banks allows " + std::to_string(maxBanks) + first;
}

// Bank colours are global palette indices, stored from entry 1 of their bank because entry 0
// repeats global colour 0 in every bank. Colour i = 3 of bank 2 lands at 2 * 16 + 1 + 3 = 36.
std::vector<uint16_t> bankPalette(const BankAssignment& banks, const std::vector<uint16_t>& global,
                                  uint32_t bankCount) {
  std::vector<uint16_t> palette(size_t{bankCount} * kBankEntries, 0);
  for (size_t b = 0; b < bankCount; ++b) {
    palette[b * kBankEntries] = global.empty() ? 0 : global[0];
    // The assignment may fill fewer banks than were asked for; the rest keep zeros after their
    // entry 0.
    if (b >= banks.bankColors.size()) continue;
    for (size_t i = 0; i < banks.bankColors[b].size(); ++i) {
      palette[b * kBankEntries + 1 + i] = global[banks.bankColors[b][i]];
    }
  }
  return palette;
}

MapSection mapSection(const IndexedImage& image, const TileReduction& reduced,
                      const std::vector<uint8_t>& cellBank, size_t first,
                      const GraphicsOptions& options) {
  MapSection map;
  map.width = image.width / 8;
  map.height = image.height / 8;
  const size_t count = size_t{map.width} * map.height;
  const MapLayoutInfo& layout = mapLayoutInfo(options.layout);
  map.bytes.reserve(count * layout.entryBytes);
  for (size_t i = first; i < first + count; ++i) {
    const MapEntry entry{options.tileBase + reduced.cellTile[i], reduced.cellFlip[i],
                         options.bankBase + (cellBank.empty() ? 0 : cellBank[i])};
    appendMapEntry(layout, entry, map.bytes);
  }
  return map;
}

// Packs the reduced tiles and lays out the maps, the tail every map shares.
GraphicsResult finishMap(const std::vector<IndexedImage>& images, const Cells& cells,
                         const std::vector<uint8_t>& cellBank, const Settings& settings,
                         const GraphicsOptions& options, GraphicsResult& result,
                         TileReduction& reduced) {
  GraphicsOutput& out = result.output;
  reduced = reduceTiles(cells.indices, settings.reduction, options.blankTile);
  if (options.tileBase + uint64_t{reduced.tileCount()} > settings.maxTiles) {
    return refuseFor("the map needs " + std::to_string(reduced.tileCount()) +
                         " tiles; with tile base " + std::to_string(options.tileBase) +
                         " the entries number at most " + std::to_string(settings.maxTiles),
                     {"tile-base", "reduce", "map-layout"});
  }
  out.bpp = settings.bpp;
  out.width = images.front().width;
  out.height = images.front().height;
  out.tileCount = reduced.tileCount();
  out.cellCount = static_cast<uint32_t>(cells.origins.size());
  out.tiles.reserve(size_t{out.tileCount} * 8 * settings.bpp);
  for (uint32_t t = 0; t < out.tileCount; ++t)
    packTile(reduced.tiles.data() + size_t{t} * 64, settings.bpp, out.tiles);
  for (size_t i = 0; i < images.size(); ++i) {
    out.maps.push_back(mapSection(images[i], reduced, cellBank, cells.firstCell[i], options));
  }
  GraphicsResult fine;
  fine.ok = true;
  return fine;
}

// A map matched to a given palette: each tile takes the first bank of the
// palette that holds its colours, and the palette written is the given one.
GraphicsResult givenMap(const std::vector<IndexedImage>& images, Cells& cells,
                        const std::vector<uint16_t>& source, Settings settings,
                        const GraphicsOptions& options, GraphicsResult& result) {
  const std::vector<uint8_t> sourceCells = cells.indices;
  CellBanks banks = matchGivenPalette(cells.indices, 1, source, *options.givenPalette, settings.bpp,
                                      cells.origins, images.size());
  const MapLayoutInfo& layout = mapLayoutInfo(options.layout);
  if (!banks.ok && options.bpp == 0 && layout.depth == 0) {
    cells.indices = sourceCells;
    settings.bpp = 8;
    settings.bankCount = 1;
    banks = matchGivenPalette(cells.indices, 1, source, *options.givenPalette, settings.bpp,
                              cells.origins, images.size());
  }
  if (!banks.ok) return refuseGivenColors(banks.reason);
  const uint32_t highestBank =
      banks.unitBank.empty() ? 0 : *std::max_element(banks.unitBank.begin(), banks.unitBank.end());
  if (settings.bpp == 4 && options.bankBase + highestBank >= kMaxBanks) {
    return refuseFor("bank base " + std::to_string(options.bankBase) + " puts bank " +
                         std::to_string(highestBank) + " past bank 15",
                     {"bank-base", "palette"});
  }
  const std::vector<uint8_t> cellBank = settings.bpp == 4 ? banks.unitBank : std::vector<uint8_t>{};
  TileReduction reduced;
  if (GraphicsResult refused =
          finishMap(images, cells, cellBank, settings, options, result, reduced);
      !refused.ok) {
    return refused;
  }
  GraphicsOutput& out = result.output;
  out.paletteCount = settings.paletteCount;
  out.paletteBanks = settings.bankCount;
  out.banksUsed = settings.bpp == 4 ? banks.banksUsed : 1;
  out.palette = paletteBytes(banks.palette, out.paletteCount);
  if (std::string warning = cutPaletteWarning(banks.highest, out.paletteCount); !warning.empty()) {
    out.warnings.push_back(std::move(warning));
    out.paletteCut = true;
  }
  result.ok = true;
  return std::move(result);
}

}  // namespace

GraphicsResult convertBackground(std::vector<IndexedImage> images, const GraphicsOptions& options) {
  GraphicsResult result;
  GraphicsOutput& out = result.output;
  Settings settings;
  if (GraphicsResult refused = settle(images, options, settings); !refused.ok) return refused;

  const std::vector<uint16_t> globalPalette = images.front().palette;
  for (size_t i = 0; i < images.size(); ++i) {
    PaddedImage padded = padImage(std::move(images[i]), 8, 8);
    if (!padded.warning.empty()) out.warnings.push_back(prefix(i, images.size()) + padded.warning);
    images[i] = std::move(padded.image);
    std::string reason = checkMapGeometry(options.layout, images[i].width, images[i].height);
    if (!reason.empty()) return refuseFor(prefix(i, images.size()) + reason, {"map-layout"});
  }

  Cells cells = gatherCells(images, options.layout);
  if (options.givenPalette)
    return givenMap(images, cells, globalPalette, settings, options, result);
  BankAssignment banks;
  const bool banked = options.paletteBanks > 1;
  if (banked) {
    banks = options.banksByIndex ? banksOfIndices(cells.indices) : fitMapBanks(cells, options);
    if (!banks.ok) {
      return refuseColors(bankFailure(banks, cells, images.size(), options.paletteBanks),
                          {"palette-banks"});
    }
    applyBanks(banks, cells.indices);
  }
  if (std::string reason = settleBanks(banks, options, settings); !reason.empty())
    return refuseFor(reason, {"bank-base", "palette-banks", "palette-banks-exact", "palette-size"});
  TileReduction reduced;
  if (GraphicsResult refused =
          finishMap(images, cells, banks.cellBank, settings, options, result, reduced);
      !refused.ok) {
    return refused;
  }
  const std::vector<uint16_t> palette =
      banked ? bankPalette(banks, globalPalette, settings.bankCount) : globalPalette;
  out.paletteCount = settings.paletteCount;
  out.paletteBanks = settings.bankCount;
  out.banksUsed = banked ? banks.banksNeeded : 1;
  out.palette = paletteBytes(palette, out.paletteCount);
  // The entry furthest into the palette that a pixel uses: banks fill in
  // order, each from its entry 1, so it is the last bank's last colour.
  uint32_t highest = 0;
  if (banked && !banks.bankColors.empty()) {
    highest = static_cast<uint32_t>((banks.bankColors.size() - 1) * kBankEntries +
                                    banks.bankColors.back().size());
  } else if (!banked && !reduced.tiles.empty()) {
    highest = *std::max_element(reduced.tiles.begin(), reduced.tiles.end());
  }
  if (std::string warning = cutPaletteWarning(highest, out.paletteCount); !warning.empty()) {
    out.warnings.push_back(std::move(warning));
    out.paletteCut = true;
  }
  result.ok = true;
  return result;
}

}  // namespace tarn
