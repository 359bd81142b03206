#pragma once
// Rendering decoded sections back into pictures, as the handheld would show
// them: tiles and sprites (8x8 tiles of 4 or 8 bpp, the left pixel of a 4 bpp
// pair in the low nibble), bitmaps (15-bit colours, or indices into the
// palette) and maps (16-bit screen entries: tile in bits 0-9, horizontal flip
// bit 10, vertical flip bit 11, palette bank bits 12-15; or one byte a tile
// in the affine layout).
//
// The picture is RGBA, 8 bits a component, each 5-bit component widened by
// repeating its top bits (0 stays 0, 31 becomes 255). Index 0 is transparent
// wherever pixels index a palette (alpha 0, the colour of entry 0 kept);
// 15-bit bitmaps are opaque.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/map_layouts.h"
#include "readback/asset_header.h"

namespace tarn {

/// Pixels the previews of one run may hold by default: 4096 x 4096.
inline constexpr uint64_t kDefaultPreviewPixels = uint64_t{1} << 24;

/// What the header may leave open; the header's own counts win.
struct RenderSettings {
  uint32_t metatileWidth = 0;   ///< sprite mode: tiles across a sprite (0: from the header)
  uint32_t metatileHeight = 0;  ///< tiles down a sprite
  std::optional<MapLayout> layout;
  std::optional<uint32_t> tileBase;  ///< first tile's number in the map entries
  std::optional<uint32_t> bankBase;  ///< first bank's number in the map entries
  /// The most pixels all the previews of a run may hold together; the
  /// geometry is refused with its size before anything is drawn past it.
  uint64_t maxPixels = kDefaultPreviewPixels;
};

struct PreviewImage {
  std::string name;  ///< "" for the asset's one picture, the map's stem for shared maps
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  ///< width x height pixels, rows from the top
};

struct PreviewResult {
  bool ok = false;
  std::string reason;
  std::vector<PreviewImage> images;
};

/// The pictures of an asset from its decoded sections (by section key).
/// Fails with a reason when a count the layout needs is missing, a section
/// has the wrong size for the geometry, a map's sides are not the layout's
/// (screenblock: 32 or 64 entries a side; affine: a square of 16 to 128;
/// flat: any), the pictures pass `maxPixels`, or a pixel or entry points
/// past the palette or the tile set. All of it is checked before an index
/// into a section is computed.
PreviewResult renderPreviews(const AssetHeader& header,
                             const std::map<std::string, std::vector<uint8_t>>& sections,
                             const RenderSettings& settings);

/// The 8-bit RGBA of a 15-bit colour (red in bits 0-4), opaque.
std::array<uint8_t, 4> rgbaOf(uint16_t color);

}  // namespace tarn
