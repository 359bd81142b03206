#pragma once
// Map mode of the whole conversion: indexed images (one, or several with a
// shared tile set) to tiles, palette and maps. convertGraphics checks the
// options common to every mode and calls this.

#include <vector>

#include "graphics/graphics_types.h"
#include "graphics/indexed_image.h"

namespace tarn {

/// Cuts, assigns palette banks (more than one bank asked for), reduces and
/// lays out the maps. `images` share one palette (indexPictures). Refused
/// with a reason: options that do not fit the layout (its depth, flip
/// bits and banks), banks written (used, or asked exactly) that go past
/// bank 15 from the bank base, a map geometry the layout does not allow, more colours than the
/// depth or the banks hold, more tiles than the entries can number.
GraphicsResult convertBackground(std::vector<IndexedImage> images, const GraphicsOptions& options);

}  // namespace tarn
