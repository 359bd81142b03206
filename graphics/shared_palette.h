#pragma once
// Several pictures with one palette: each picture keeps its own tiles,
// bitmap or map, and all of them index the same palette. The colours of all
// the pictures are indexed together (indexed pictures whose palettes agree
// keep their indices); at 4 bpp with palette banks the banks are fitted
// across the tiles (sprites) of every picture at once, so that pictures
// which share colours share banks, and each picture is then matched to the
// fitted palette; a given palette is used as it is.

#include <span>

#include "graphics/graphics_types.h"
#include "graphics/picture.h"

namespace tarn {

/// Converts `pictures` (one or more) to one palette and one output each in
/// `output.pictures`, in order; the palette, its count, the depth and the
/// bank count are in `output` itself, the same for every picture. A
/// refusal of one picture starts with "image K: ".
GraphicsResult convertSharedPalette(std::span<const Picture> pictures,
                                    const GraphicsOptions& options);

}  // namespace tarn
