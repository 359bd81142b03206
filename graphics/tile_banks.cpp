/*
 * Gives tiles (or sprites of several tiles) their palette banks, either by building banks from the
 * colours they use or by matching them to a palette that is given. Both routes take cells of
 * source palette indices and one place per cell in the same order, the places serving only to say
 * in a refusal where the fault lies. Index 0 is transparent throughout: it fits every bank and is
 * never matched by colour. The remaining functions do the same matching for a bitmap, merge equal
 * colours beforehand and list the cell places.
 */
#include "graphics/tile_banks.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "graphics/palette_files.h"

namespace tarn {

namespace {

// A cell is 8 by 8 pixels with one byte each, at 4 bpp as well as at 8 bpp.
constexpr size_t kCellPixels = 64;
constexpr uint32_t kBankEntries = 16;

std::string hexColor(uint16_t color) {
  const Rgba wide = widenColor15(color);
  // Holds "#", six hexadecimal digits and the terminator exactly.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", wide.red, wide.green, wide.blue);
  return text;
}

// `pixel` counts from 0 to 63 within the cell, row by row: pixel 10 of a cell placed at 16,8 is
// reported as 18,9.
std::string pixelAt(const CellPlace& place, size_t pixel, size_t images) {
  return imagePrefix(place.image, images) + "the pixel at " + std::to_string(place.x + pixel % 8) +
         "," + std::to_string(place.y + pixel / 8);
}

std::string tileAt(const CellPlace& place, size_t images) {
  return imagePrefix(place.image, images) + "the tile at pixel " + std::to_string(place.x) + "," +
         std::to_string(place.y);
}

// Squared distance of two 15-bit colours over their 5-bit components.
uint32_t distance(uint16_t a, uint16_t b) {
  // Each component differs by at most 31, so the sum is at most 3 * 961 = 2883.
  uint32_t sum = 0;
  for (const uint32_t shift : {0u, 5u, 10u}) {
    const int d = int(a >> shift & 31u) - int(b >> shift & 31u);
    sum += static_cast<uint32_t>(d * d);
  }
  return sum;
}

// Entries that hold a colour: all but entry 0 of each bank (4 bpp) or of
// the palette (8 bpp).
bool holdsColor(size_t entry, uint32_t bpp) {
  // At 4 bpp entries 0, 16, 32 and so on are left out; at 8 bpp entry 16 is an ordinary colour.
  return bpp == 4 ? entry % kBankEntries != 0 : entry != 0;
}

// The entry of [first, last) nearest to `color`, ties to the lower entry;
// `last` when the range holds no colour entry.
size_t nearestEntry(std::span<const uint16_t> given, uint32_t bpp, size_t first, size_t last,
                    uint16_t color) {
  size_t best = last;
  for (size_t e = first; e < last; ++e) {
    if (!holdsColor(e, bpp)) continue;
    // `last` marks "none yet" and may lie past the end of the palette, so it is tested before
    // given[best] is read. The strict comparison keeps the lower entry on a tie.
    if (best == last || distance(given[e], color) < distance(given[best], color)) best = e;
  }
  return best;
}

std::string nearestText(std::span<const uint16_t> given, size_t entry) {
  return "entry " + std::to_string(entry) + " (" + hexColor(given[entry]) + ")";
}

// The first entry of `color` in [first, last) that holds a colour.
std::optional<size_t> entryOf(std::span<const uint16_t> given, uint32_t bpp, size_t first,
                              size_t last, uint16_t color) {
  for (size_t e = first; e < last; ++e) {
    if (holdsColor(e, bpp) && given[e] == color) return e;
  }
  return std::nullopt;
}

CellBanks refused(std::string reason) {
  CellBanks banks;
  banks.reason = std::move(reason);
  return banks;
}

// The result is at least 1, even when there are no units. A bank number is a byte, so it cannot
// run past the 256 flags.
uint32_t distinctBanks(std::span<const uint8_t> unitBank) {
  std::array<bool, 256> used{};
  uint32_t count = 0;
  for (const uint8_t bank : unitBank) {
    if (!used[bank]) ++count;
    used[bank] = true;
  }
  return std::max(count, 1u);
}

}  // namespace

// Numbers pictures from 1, and gives nothing for a single picture: picture 0 of 3 becomes "image
// 1: ".
std::string imagePrefix(size_t image, size_t images) {
  return images > 1 ? "image " + std::to_string(image + 1) + ": " : "";
}

// Checks each unit's colour count, lets fitBanks distribute the units, then lays out the palette
// the fit describes. `places` needs an entry for each cell, since a unit is located by its first
// cell.
CellBanks fitCellBanks(std::span<uint8_t> cells, size_t cellsPerUnit,
                       std::span<const uint16_t> sourcePalette, std::span<const CellPlace> places,
                       size_t images, BankRule rule, uint32_t maxBanks) {
  const std::vector<std::vector<uint16_t>> units = unitColorsOfCells(cells, cellsPerUnit);
  // No bank could take such a unit, so it is refused before the fit, while its place can still be
  // named.
  for (size_t u = 0; u < units.size(); ++u) {
    if (units[u].size() > kBankColors) {
      return refused(tileAt(places[u * cellsPerUnit], images) +
                     (cellsPerUnit > 1 ? " starts a sprite with " : " has ") +
                     std::to_string(units[u].size()) +
                     " colours, more than the 15 a bank holds besides index 0");
    }
  }
  const BankFit fit = fitBanks(units, BankFitOptions{rule, maxBanks, kDefaultStepBudget});
  if (!fit.ok) return refused(fit.reason);
  const BankAssignment assignment = asBankAssignment(fit, cellsPerUnit);
  applyBanks(assignment, cells);
  CellBanks banks;
  banks.ok = true;
  banks.unitBank = fit.unitBank;
  // Without any colours there is still one bank, so the palette has 16 entries.
  banks.banks = static_cast<uint32_t>(std::max<size_t>(fit.bankColors.size(), 1));
  banks.banksUsed = distinctBanks(fit.unitBank);
  banks.palette.assign(size_t{banks.banks} * kBankEntries, 0);
  // Every bank's entry 0 gets the source's entry 0. The bank's colours, which the fit gives as
  // source indices, follow from entry 1: the first colour of bank 1 lands in entry 1 * 16 + 1 =
  // 17.
  const uint16_t backdrop = sourcePalette.empty() ? 0 : sourcePalette[0];
  for (size_t b = 0; b < banks.banks; ++b) {
    banks.palette[b * kBankEntries] = backdrop;
    if (b >= fit.bankColors.size()) continue;
    for (size_t i = 0; i < fit.bankColors[b].size(); ++i)
      banks.palette[b * kBankEntries + 1 + i] = sourcePalette[fit.bankColors[b][i]];
  }
  if (!fit.bankColors.empty()) {
    // Colours start at entry 1, so the last one sits at the bank's start plus its colour count: 3
    // banks with 5 colours in the last give 2 * 16 + 5 = 37.
    banks.highest = static_cast<uint32_t>((fit.bankColors.size() - 1) * kBankEntries +
                                          fit.bankColors.back().size());
  }
  return banks;
}

// Looks up every source colour in every bank once, refuses colours found nowhere, then picks a
// bank for each unit and rewrites its pixels in place. Nonzero pixels must index into
// `sourcePalette`. A refusal during the bank search leaves the units before it already rewritten.
CellBanks matchGivenPalette(std::span<uint8_t> cells, size_t cellsPerUnit,
                            std::span<const uint16_t> sourcePalette,
                            std::span<const uint16_t> given, uint32_t bpp,
                            std::span<const CellPlace> places, size_t images) {
  const size_t unitPixels = kCellPixels * std::max<size_t>(cellsPerUnit, 1);
  const size_t units = cells.size() / unitPixels;
  // At 8 bpp the whole palette is one bank.
  const size_t bankSize = bpp == 4 ? kBankEntries : given.size();
  // Rounds up, so a last bank may be short: 40 entries at 4 bpp make 3 banks, the last with 8
  // entries.
  const size_t bankCount = (given.size() + bankSize - 1) / bankSize;
  const auto placeOf = [&](size_t pixel) -> const CellPlace& {
    return places[pixel / kCellPixels];
  };
  // Per bank and source index, the entry of its colour in that bank (-1:
  // none), looked up once rather than for every pixel.
  std::vector<std::array<int16_t, 256>> entryIn(bankCount);
  std::array<bool, 256> anywhere{};
  for (size_t b = 0; b < bankCount; ++b) {
    const size_t first = b * bankSize;
    const size_t last = std::min(first + bankSize, given.size());
    entryIn[b].fill(-1);
    // Starts at 1 because index 0 is transparent; its slot stays -1, and the loops below test for
    // index 0 before relying on the table.
    for (size_t index = 1; index < sourcePalette.size() && index < 256; ++index) {
      if (const std::optional<size_t> e = entryOf(given, bpp, first, last, sourcePalette[index])) {
        entryIn[b][index] = static_cast<int16_t>(*e);
        anywhere[index] = true;
      }
    }
  }

  // Every colour must be in the palette before banks are looked at: the
  // colour missing altogether is the fault to name first.
  for (size_t p = 0; p < units * unitPixels; ++p) {
    const uint8_t index = cells[p];
    if (index == 0) continue;
    const uint16_t color = sourcePalette[index];
    if (anywhere[index]) continue;
    const size_t nearest = nearestEntry(given, bpp, 0, given.size(), color);
    std::string reason = pixelAt(placeOf(p), p % kCellPixels, images) + " has colour " +
                         hexColor(color) + ", which the palette does not hold";
    // nearestEntry returns the palette size when no entry can hold a colour, and then there is no
    // nearest one to name.
    if (nearest < given.size()) reason += "; the nearest is " + nearestText(given, nearest);
    return refused(std::move(reason));
  }

  CellBanks banks;
  banks.unitBank.assign(units, 0);
  for (size_t u = 0; u < units; ++u) {
    const std::span<uint8_t> unit = cells.subspan(u * unitPixels, unitPixels);
    // Per bank, how many of the unit's pixels it holds; the first holding
    // them all is taken.
    std::optional<size_t> taken;
    // Pixels are counted, not colours, so the bank named in a refusal is the one covering most of
    // the unit; the lower bank wins a tie.
    size_t bestBank = 0, bestHeld = 0;
    for (size_t b = 0; b < bankCount && !taken; ++b) {
      size_t held = 0;
      for (const uint8_t index : unit) {
        // Transparent pixels count as held by every bank, so a fully transparent unit takes bank
        // 0.
        if (index == 0 || entryIn[b][index] >= 0) ++held;
      }
      if (held == unit.size()) taken = b;
      if (held > bestHeld) bestHeld = held, bestBank = b;
    }
    if (!taken) {
      const size_t first = bestBank * bankSize;
      const size_t last = std::min(first + bankSize, given.size());
      // As no bank held the whole unit, the best one lacks at least one of its pixels, and the
      // first such pixel is reported.
      for (size_t p = 0; p < unit.size(); ++p) {
        const uint16_t color = sourcePalette[unit[p]];
        if (unit[p] == 0 || entryIn[bestBank][unit[p]] >= 0) continue;
        const size_t pixel = u * unitPixels + p;
        const size_t nearest = nearestEntry(given, bpp, first, last, color);
        std::string reason = tileAt(places[u * cellsPerUnit], images) +
                             ": no bank of the palette holds all of " +
                             (cellsPerUnit > 1 ? "its sprite's" : "its") + " colours; " +
                             pixelAt(placeOf(pixel), pixel % kCellPixels, images) + " has colour " +
                             hexColor(color) + ", which bank " + std::to_string(bestBank) +
                             " (the one holding the most) lacks";
        if (nearest < last) reason += "; the nearest there is " + nearestText(given, nearest);
        return refused(std::move(reason));
      }
    }
    banks.unitBank[u] = static_cast<uint8_t>(*taken);
    const size_t first = *taken * bankSize;
    for (uint8_t& index : unit) {
      if (index == 0) continue;
      // The table holds entries counted over the whole palette, while a pixel stores its position
      // within the bank: entry 37 in bank 2 becomes index 5, and `highest` records 37. At 8 bpp
      // the bank starts at 0 and the entry stays as it is.
      const size_t entry = static_cast<size_t>(entryIn[*taken][index]);
      index = static_cast<uint8_t>(entry - first);
      banks.highest = std::max(banks.highest, static_cast<uint32_t>(entry));
    }
  }
  banks.ok = true;
  banks.palette.assign(given.begin(), given.end());
  banks.banks = static_cast<uint32_t>(bankCount);
  banks.banksUsed = distinctBanks(banks.unitBank);
  return banks;
}

// Finds an entry for each colour the pixels use and rewrites the image only after all are found,
// so a refusal leaves it unchanged. Palette colours that no pixel uses need no match.
std::string matchGivenBitmap(IndexedImage& image, std::span<const uint16_t> given) {
  std::vector<uint8_t> entry(image.palette.size(), 0);
  std::vector<bool> matched(image.palette.size(), false);
  for (size_t p = 0; p < image.indices.size(); ++p) {
    const uint8_t index = image.indices[p];
    // Each colour is searched for at its first pixel only; that pixel is also the one a refusal
    // names.
    if (index == 0 || matched[index]) continue;
    const uint16_t color = image.palette[index];
    if (const std::optional<size_t> found = entryOf(given, 8, 0, given.size(), color)) {
      entry[index] = static_cast<uint8_t>(*found);
      matched[index] = true;
      continue;
    }
    const size_t nearest = nearestEntry(given, 8, 0, given.size(), color);
    std::string reason = "the pixel at " + std::to_string(p % image.width) + "," +
                         std::to_string(p / image.width) + " has colour " + hexColor(color) +
                         ", which the palette does not hold";
    if (nearest < given.size()) reason += "; the nearest is " + nearestText(given, nearest);
    return reason;
  }
  for (uint8_t& index : image.indices) index = entry[index];
  image.palette.assign(given.begin(), given.end());
  return {};
}

// Points each index at the lowest entry of the same colour and leaves the palette itself alone, so
// entries keep their positions.
void mergeEqualColors(IndexedImage& image) {
  std::array<uint8_t, 256> first{};
  for (size_t i = 0; i < image.palette.size() && i < first.size(); ++i) {
    first[i] = static_cast<uint8_t>(i);
    // Starts at 1 so that an opaque colour equal to entry 0 does not become transparent: with
    // colours A, B, C, B, A, index 3 becomes 1 but index 4 stays 4.
    for (size_t j = 1; j < i; ++j) {
      if (image.palette[j] == image.palette[i]) {
        first[i] = static_cast<uint8_t>(j);
        break;
      }
    }
  }
  for (uint8_t& index : image.indices) index = first[index];
}

// Lists sprites row by row, and the cells row by row within each sprite. The order must equal that
// of the cells, since the two are paired by position. For 32 by 16 pixels in sprites of 2 by 2
// cells, places 0 to 3 are 0,0 then 8,0 then 0,8 then 8,8, and place 4 is 16,0. The image number
// is set to 0, for a caller with several pictures to fill in.
std::vector<CellPlace> spriteCellPlaces(uint32_t width, uint32_t height, uint32_t mw, uint32_t mh) {
  std::vector<CellPlace> places;
  // The divisions drop any remainder, so pixels beyond the last whole sprite get no place.
  const uint32_t across = width / 8 / mw, down = height / 8 / mh;
  places.reserve(size_t{across} * down * mw * mh);
  for (uint32_t sy = 0; sy < down; ++sy) {
    for (uint32_t sx = 0; sx < across; ++sx) {
      for (uint32_t ty = 0; ty < mh; ++ty) {
        for (uint32_t tx = 0; tx < mw; ++tx)
          places.push_back({0, (sx * mw + tx) * 8, (sy * mh + ty) * 8});
      }
    }
  }
  return places;
}

}  // namespace tarn
