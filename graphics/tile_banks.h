#pragma once
// Palette banks of cut tiles: fitting the tiles' (or sprites') colour sets
// into banks, matching them to a given palette, and merging palette entries
// that are equal in 15 bits. Tiles come as cells of 64 source indices in
// storing order; a unit is `cellsPerUnit` consecutive cells that take one
// bank together (one tile, or a sprite's tiles).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/graphics_types.h"
#include "graphics/indexed_image.h"

namespace tarn {

/// Where a stored cell came from, for messages: the picture and the pixel
/// of the cell's top left corner.
struct CellPlace {
  uint32_t image = 0;
  uint32_t x = 0;
  uint32_t y = 0;
};

/// "image K: " for picture k of several, "" for one picture.
std::string imagePrefix(size_t image, size_t images);

struct CellBanks {
  bool ok = false;
  std::string reason;  ///< when !ok: one clause
  /// Per unit its bank, counted from 0 (the bank base not added).
  std::vector<uint8_t> unitBank;
  /// The palette: 16 entries a bank for fitted banks, entry 0 of each the
  /// source's entry 0; the given palette as it is.
  std::vector<uint16_t> palette;
  uint32_t banks = 0;      ///< banks the palette holds
  uint32_t banksUsed = 0;  ///< distinct banks the units take
  uint32_t highest = 0;    ///< the entry furthest into the palette that a pixel uses
};

/// Fits the units' colour sets into at most `maxBanks` banks by `rule` and
/// rewrites the cells to bank-local indices. Refused when a unit has more
/// than 15 colours or the banks needed exceed `maxBanks` (the reason gives
/// the count needed).
CellBanks fitCellBanks(std::span<uint8_t> cells, size_t cellsPerUnit,
                       std::span<const uint16_t> sourcePalette, std::span<const CellPlace> places,
                       size_t images, BankRule rule, uint32_t maxBanks);

/// Matches the cells' colours (source index -> sourcePalette, index 0
/// transparent) to `given` and rewrites them: at 8 bpp to the first entry
/// from 1 of that colour, at 4 bpp to the local index in the first bank of
/// 16 entries that holds all of the unit's colours (entry 0 of each bank is
/// transparent and matches nothing). Refused with the picture, the pixel
/// position, its colour and the nearest entry when a colour is not in the
/// palette, or when no bank holds all of a unit's colours.
CellBanks matchGivenPalette(std::span<uint8_t> cells, size_t cellsPerUnit,
                            std::span<const uint16_t> sourcePalette,
                            std::span<const uint16_t> given, uint32_t bpp,
                            std::span<const CellPlace> places, size_t images);

/// An 8 bpp bitmap matched to `given`: each pixel but index 0 takes the
/// first entry from 1 of its colour, and the palette becomes `given`.
/// Returns "" or the reason (the pixel, its colour, the nearest entry).
std::string matchGivenBitmap(IndexedImage& image, std::span<const uint16_t> given);

/// Makes the entries of `image`'s palette from 1 on that are equal in 15
/// bits one: each pixel takes the first entry of its colour. Index 0 keeps
/// its meaning (transparent), so no entry merges into it.
void mergeEqualColors(IndexedImage& image);

/// The places of the tiles of an image of `width` x `height` pixels (sides
/// multiples of the sprite) cut into sprites of mw x mh tiles, in the order
/// cutSprites stores them.
std::vector<CellPlace> spriteCellPlaces(uint32_t width, uint32_t height, uint32_t mw, uint32_t mh);

}  // namespace tarn
