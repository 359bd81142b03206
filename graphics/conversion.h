#pragma once
// The whole image conversion of the modern tool, data in and data out:
// pictures and options in; the tile, palette, bitmap and map sections and
// the counts a game needs out. The tool layer reads files, writes outputs
// and prints the warnings and reasons.

#include <optional>
#include <span>
#include <string_view>

#include "graphics/graphics_types.h"
#include "graphics/picture.h"

namespace tarn {

std::optional<GraphicsMode> parseGraphicsMode(std::string_view name);

/// Converts `pictures` as `options` say. Several pictures only in map mode
/// with `shared`. Every limit of the hardware and every option that does not
/// fit the others is refused here with a reason, before any output exists.
GraphicsResult convertGraphics(std::span<const Picture> pictures, const GraphicsOptions& options);

}  // namespace tarn
