#pragma once
// BMP files read into a Picture (see picture.h for the variants read).
// The headers come from image/bmp_header.h's readBmpHeader and run-length
// data from image/bmp_run_length.h; the rest (colour table as stored, whole
// rows, 16 and 32 bpp, bit fields) is read here.

#include <cstdint>
#include <span>

#include "graphics/picture.h"

namespace tarn {

/// Reads a BMP file (the caller has seen "BM").
PictureResult readBmpPicture(std::span<const uint8_t> file, const PictureLimits& limits);

}  // namespace tarn
