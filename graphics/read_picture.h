#pragma once
// The reading of a picture file of any format the tools take: the format is
// known by the file's first bytes (the PNG signature, "BM", or the Aseprite
// magic word), and that format's reader is called. Nothing here opens files, prints or exits; a
// failure is a result with a reason.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/picture.h"

namespace tarn {

/// Which picture of an Aseprite file is read: one frame, from some layers.
struct AsepriteSelection {
  uint32_t frame = 0;               ///< counted from 0
  std::vector<std::string> layers;  ///< empty: every shown layer
};

/// Reads a PNG, BMP or Aseprite file held whole in memory.
///
/// PNG: every colour type and depth of the format, interlaced or not.
/// Palette PNGs of 1, 2, 4 and 8 bits stay indexed with their indices and
/// palette order exactly as stored; grey, grey + alpha, RGB and RGBA become
/// true colour. libpng's errors (corrupt or truncated data, bad CRCs) are
/// returned as reasons.
///
/// BMP: every file the compatible image tool converts (1, 4, 8 bpp, also
/// run-length compressed, and 24 bpp; information headers of 40, 52, 56, 108
/// and 124 bytes; rows bottom up or top down), read as a picture: the whole
/// width and the colour table as stored (its length from the colours-used
/// field, the full table when that is 0 or above the maximum). Also 16 bpp
/// (5-5-5 by default, or bit fields) and 32 bpp (8-8-8 with the top byte
/// ignored by default, or bit fields; an alpha mask, where the header has
/// one and it is not 0, gives alpha).
///
/// Aseprite: the composite of frame `selection.frame` from the layers
/// `selection.layers` names (aseprite_compositor.h), of the canvas size.
///
/// Refused with a reason: any other signature, sizes beyond `limits`,
/// a file that ends before its pixels.
PictureResult readPicture(std::span<const uint8_t> file, const PictureLimits& limits = {},
                          const AsepriteSelection& selection = {});

/// The format name the first bytes announce: "PNG", "BMP", "Aseprite" or ""
/// for none of them.
std::string_view pictureFormatName(std::span<const uint8_t> file);

}  // namespace tarn
