#pragma once
// Colour reduction as a step before the conversion: pictures with more
// colours than their mode holds become indexed pictures that fit it, which
// the conversion then takes as it takes any indexed picture.
//
// What a mode holds decides the reduction:
//   one palette (tiles, sprites, bitmaps at 8 bpp, maps without banks):
//     at most 255 colours at 8 bpp, 15 at 4 bpp, fewer when --palette-size
//     asks for fewer entries; the depth is the one given, else the
//     layout's, else 8 bpp;
//   maps with palette banks: every 8x8 tile at most 15 colours of one bank
//     of 16 entries, from at most --palette-banks banks, and no more than
//     the whole banks --palette-size holds.
// A picture whose pixels use entries past --palette-size does not fit
// either (conversion.cpp reduces it too).
// A given palette (--palette) takes the place of the fitting: at 4 bpp its
// runs of 16 entries are the banks, each unit (8x8 tile, or sprite) taking
// the one of least error, at 8 bpp (the default) it is one bank; the
// reduced picture is then converted with the given palette as any other,
// at the depth it was reduced to.
// Transparency is settled before the colours are reduced, so that the
// reduced picture needs no transparent option: a true-colour pixel with
// alpha 0 or of the transparent colour (compared in 15 bits) is
// transparent, every other one opaque; in an indexed picture the pixels of
// index 0 are transparent, or of the transparent index, or of the first
// entry of the transparent colour, as indexing swaps them.
//
// With banks, the reduction's indices are bank * 16 + entry. The map keeps
// that bank for each tile (banksByIndex): assigning banks again by colours
// could need more banks than the reduction used, since its banks share
// colours and its tiles do not use all the colours of their bank.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/graphics_types.h"
#include "graphics/palette_banks.h"
#include "graphics/picture.h"

namespace tarn {

struct DitherName {
  Dither dither;
  std::string_view name;
};
inline constexpr std::array<DitherName, 3> kDitherNames = {
    {{Dither::none, "none"}, {Dither::ordered, "ordered"}, {Dither::diffusion, "diffusion"}}};

struct ReducedColours {
  bool ok = false;
  std::vector<Picture> pictures;  ///< indexed, one per input, sharing one palette
  /// The options to convert `pictures` with: transparency already settled,
  /// banks taken from the indices where there are banks.
  GraphicsOptions options;
  std::vector<double> psnr5;  ///< per picture
  GraphicsResult refusal;     ///< when !ok: why
};

/// Reduces the colours of `pictures` so that they fit the mode `options`
/// ask for. The caller has checked the options (convertGraphics).
ReducedColours reduceColours(std::span<const Picture> pictures, const GraphicsOptions& options);

/// The banks of cells (64 indices each) whose indices are bank * 16 +
/// entry: each cell's bank is the one of its indices other than 0 (bank 0
/// when it has none), and bank b lists the indices b * 16 + 1 onwards, up
/// to the highest entry of it that a cell uses, so that applyBanks leaves
/// each entry's number in its bank. Not ok when a cell mixes two banks.
BankAssignment banksOfIndices(std::span<const uint8_t> cells);

}  // namespace tarn
