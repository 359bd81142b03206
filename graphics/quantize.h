#pragma once
// Colour reduction: true-colour pictures into palette indices that fit the
// console's modes, over the 32,768 15-bit colours.
//
// Every colour is first truncated to 5 bits a channel (what the console
// shows) and all the work is done on those values, with the squared
// difference summed over red, green and blue as the error. Pixels with
// alpha 0 are transparent: they take index 0 and never count as colours;
// every other alpha counts as opaque, the rule indexing follows too.
//
// 8 bpp: one palette of at most maxColors colours beside index 0. A
// variance-based box split of the colour histogram gives the first palette,
// Lloyd iterations on the histogram and entry swaps refine it.
//
// 4 bpp: the pictures are cut into units (8x8 tiles, or sprites); every unit
// takes one bank of 16 entries, entry 0 transparent, so a unit shows at most
// 15 colours, from at most maxBanks banks. Banks are split off one by one
// (the bank whose cut gains most) to three times maxBanks, and merged back (the
// bank whose loss costs least) to maxBanks; passes in between move every
// unit to the bank of least error and re-fit the banks that changed.
//
// A given palette replaces the fitting: each unit takes the bank with the
// least error and each pixel the nearest entry of that bank.
//
// The result depends only on the input and the options: integer arithmetic,
// except doubles summed in a fixed order where splits weigh their error; no
// threads, no randomness; every tie goes to the lower entry, bank or unit.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/picture.h"

namespace tarn {

enum class Dither {
  none,      ///< each pixel the nearest entry
  ordered,   ///< a 4x4 threshold matrix added before the nearest entry is taken
  diffusion  ///< error diffusion, spread only among pixels that share a bank
};

struct QuantizeOptions {
  uint32_t bitsPerPixel = 8;  ///< 8: one palette; 4: a bank of 16 entries per unit
  /// 8 bpp: colours beside the transparent index 0, 1 to 255.
  uint32_t maxColors = 255;
  /// 4 bpp: banks the units may use, 1 to 16.
  uint32_t maxBanks = 1;
  /// The unit of one bank at 4 bpp (8x8 tiles, or the sprite size); units at
  /// the right and bottom edges may be cut short by the picture's size.
  /// Units are numbered row by row from the top left, per picture. At 8 bpp
  /// the unit size is not used.
  uint32_t unitWidth = 8;
  uint32_t unitHeight = 8;
  /// When not empty: the palette to map to (15-bit colours, bit 15 ignored).
  /// At 8 bpp entries 1 onwards are the candidates; at 4 bpp the entries
  /// form banks of 16 (a short last bank has fewer), entry 0 of each bank
  /// being transparent. At most 256 entries.
  std::vector<uint16_t> givenPalette;
  Dither dither = Dither::none;
};

/// One picture to reduce: width x height RGBA pixels, rows from the top.
struct QuantizeInput {
  uint32_t width = 0;
  uint32_t height = 0;
  std::span<const Rgba> pixels;
};

struct QuantizedPicture {
  /// Per pixel, y * width + x: the index into the whole palette (at 4 bpp
  /// bank * 16 + entry); 0 for transparent pixels only.
  std::vector<uint8_t> indices;
  /// 4 bpp: per unit, its bank. Empty at 8 bpp.
  std::vector<uint8_t> unitBanks;
};

struct QuantizeResult {
  bool ok = false;
  /// 15-bit colours. 8 bpp: entry 0 (transparent, 0) and the colours found,
  /// at most maxColors + 1 entries. 4 bpp: 16 entries per bank used, entry 0
  /// of each bank 0 and entries a bank does not fill 0 too. A given palette
  /// is returned as given.
  std::vector<uint16_t> palette;
  std::vector<QuantizedPicture> pictures;  ///< one per input, in order
  std::string reason;                      ///< when !ok: one clause, no line end
};

/// Reduces `pictures` together into one palette.
QuantizeResult quantize(std::span<const QuantizeInput> pictures, const QuantizeOptions& options);

/// The quality of a result: source and result both truncated to 5 bits a
/// channel, the mean squared error over the three channels of every pixel
/// with alpha other than 0, as 10 * log10(31^2 / MSE) dB. Infinity when the
/// two are equal (also when no pixel is opaque). `indices` index `palette`;
/// an index past its end counts as black.
double psnr5(const QuantizeInput& source, std::span<const uint8_t> indices,
             std::span<const uint16_t> palette);

}  // namespace tarn
