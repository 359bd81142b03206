#pragma once
// PNG files read through libpng into a Picture (see picture.h for what the
// picture holds). readPicture dispatches here; tests call it directly.

#include <cstdint>
#include <span>

#include "graphics/picture.h"

namespace tarn {

/// True when `file` starts with the 8-byte PNG signature.
bool isPng(std::span<const uint8_t> file);

/// Reads a PNG file. libpng's errors end in its error callback, which
/// records the message and jumps back (setjmp/longjmp): no C++ object lives
/// in the frames that the jump crosses.
PictureResult readPngPicture(std::span<const uint8_t> file, const PictureLimits& limits);

}  // namespace tarn
