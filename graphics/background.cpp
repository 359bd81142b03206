// Map mode. The cells of every image are gathered in storing order (image
// by image, each in its layout's order) into one buffer of 64 indices a
// cell; palette banks rewrite them to bank-local indices before reduction,
// so that tiles are compared by the indices they store.

#include "graphics/background.h"

#include <algorithm>
#include <cstring>

#include "format/refusal.h"
#include "graphics/palette_banks.h"
#include "graphics/tiles.h"

namespace tarn {

namespace {

constexpr uint32_t kMaxBanks = 16;
constexpr uint32_t kBankEntries = 16;

std::string prefix(size_t image, size_t images) {
  return images > 1 ? "image " + std::to_string(image + 1) + ": " : "";
}

// Where each stored cell came from, for messages.
struct CellOrigin {
  uint32_t image = 0;
  uint32_t x = 0;  ///< pixels
  uint32_t y = 0;
};

struct Cells {
  std::vector<uint8_t> indices;  ///< 64 a cell
  std::vector<CellOrigin> origins;
  std::vector<size_t> firstCell;  ///< per image: its first stored cell
};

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

// The options that depend on the map: the depth and the reduction by the
// layout, the banks within the hardware.
std::string settle(const std::vector<IndexedImage>& images, const GraphicsOptions& options,
                   Settings& settings) {
  const MapLayoutInfo& layout = mapLayoutInfo(options.layout);
  const bool banked = options.paletteBanks > 1;
  if (options.paletteBanks == 0 || options.paletteBanks > kMaxBanks) {
    return "palette banks must number 1 to 16";
  }
  const std::string maps = std::string(layout.name) + " maps";
  if (layout.depth != 0 && options.bpp != 0 && options.bpp != layout.depth) {
    return maps + " use " + std::to_string(layout.depth) + " bpp tiles; " +
           std::to_string(options.bpp) + " bpp is refused";
  }
  if (!layout.flips && options.reduce == Reduction::flips) {
    return maps + " have no flip bits; reduce flips is refused (tiles or none are allowed)";
  }
  if (!layout.banks && banked) return maps + " have no palette banks";
  if (banked && options.bpp == 8) return "palette banks need 4 bpp tiles";
  std::vector<uint8_t> maxIndices;
  for (const IndexedImage& image : images) maxIndices.push_back(image.maxIndex());
  settings.reduction = options.reduce.value_or(layout.flips ? Reduction::flips : Reduction::tiles);
  settings.maxTiles = layout.maxTiles();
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
      if (std::string reason = checkTileDepth(maxIndices[i], settings.bpp); !reason.empty()) {
        return prefix(i, images.size()) + reason;
      }
    }
  }
  // With banks the palette's size follows the banks written, known once
  // they are assigned (settleBanks).
  if (banked) return {};
  return settlePaletteCount(options.paletteSize, settings.bpp == 4 ? 16 : 256,
                            settings.paletteCount);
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
  if (banks.cellTooColorful) return where + " has more than 15 colours besides index 0";
  return where + " fits no palette bank: the banks rule needs " +
         std::to_string(banks.banksNeeded) + " banks, " + std::to_string(maxBanks) +
         (maxBanks == 1 ? " is" : " are") + " allowed";
}

std::vector<uint16_t> bankPalette(const BankAssignment& banks, const std::vector<uint16_t>& global,
                                  uint32_t bankCount) {
  std::vector<uint16_t> palette(size_t{bankCount} * kBankEntries, 0);
  for (size_t b = 0; b < bankCount; ++b) {
    palette[b * kBankEntries] = global.empty() ? 0 : global[0];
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

}  // namespace

GraphicsResult convertBackground(std::vector<IndexedImage> images, const GraphicsOptions& options) {
  GraphicsResult result;
  GraphicsOutput& out = result.output;
  Settings settings;
  if (std::string reason = settle(images, options, settings); !reason.empty())
    return refuse<GraphicsResult>(reason);

  const std::vector<uint16_t> globalPalette = images.front().palette;
  for (size_t i = 0; i < images.size(); ++i) {
    PaddedImage padded = padImage(std::move(images[i]), 8, 8);
    if (!padded.warning.empty()) out.warnings.push_back(prefix(i, images.size()) + padded.warning);
    images[i] = std::move(padded.image);
    std::string reason = checkMapGeometry(options.layout, images[i].width, images[i].height);
    if (!reason.empty()) return refuse<GraphicsResult>(prefix(i, images.size()) + reason);
  }

  Cells cells = gatherCells(images, options.layout);
  BankAssignment banks;
  const bool banked = options.paletteBanks > 1;
  if (banked) {
    banks = assignBanks(cells.indices, options.paletteBanks);
    if (!banks.ok)
      return refuse<GraphicsResult>(bankFailure(banks, cells, images.size(), options.paletteBanks));
    applyBanks(banks, cells.indices);
  }
  if (std::string reason = settleBanks(banks, options, settings); !reason.empty())
    return refuse<GraphicsResult>(reason);
  const TileReduction reduced = reduceTiles(cells.indices, settings.reduction, options.blankTile);
  if (options.tileBase + uint64_t{reduced.tileCount()} > settings.maxTiles) {
    return refuse<GraphicsResult>("the map needs " + std::to_string(reduced.tileCount()) +
                                  " tiles; with tile base " + std::to_string(options.tileBase) +
                                  " the entries number at most " +
                                  std::to_string(settings.maxTiles));
  }

  out.bpp = settings.bpp;
  out.width = images.front().width;
  out.height = images.front().height;
  out.tileCount = reduced.tileCount();
  out.tiles.reserve(size_t{out.tileCount} * 8 * settings.bpp);
  for (uint32_t t = 0; t < out.tileCount; ++t)
    packTile(reduced.tiles.data() + size_t{t} * 64, settings.bpp, out.tiles);
  for (size_t i = 0; i < images.size(); ++i) {
    out.maps.push_back(mapSection(images[i], reduced, banks.cellBank, cells.firstCell[i], options));
  }
  const std::vector<uint16_t> palette =
      banked ? bankPalette(banks, globalPalette, settings.bankCount) : globalPalette;
  out.paletteCount = settings.paletteCount;
  out.paletteBanks = settings.bankCount;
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
  }
  result.ok = true;
  return result;
}

}  // namespace tarn
