// PNG and BMP readers on arbitrary bytes, into pictures, and the pictures
// through the whole conversion (indexing, tiles or a map with flips and
// banks), all in memory.
//
// Limits are small (1 Mi pixels, 4096 a side) so that no input can ask for
// more memory than libFuzzer allows; a refusal is a result, not a finding.
//
// Properties: a refusal has a reason; a picture has sides above 0 and one
// index or colour a pixel; every index has a palette entry; a conversion
// that succeeds gives sections of the sizes its counts imply.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "graphics/conversion.h"
#include "graphics/read_picture.h"

namespace {

using namespace tarn;

void checkPicture(const Picture& picture) {
  fuzz::check(picture.width > 0 && picture.height > 0, "picture without pixels");
  const size_t count = size_t{picture.width} * picture.height;
  if (picture.kind == PictureKind::indexed) {
    fuzz::check(picture.indices.size() == count, "one index a pixel");
    fuzz::check(picture.pixels.empty(), "indexed picture with colours");
    for (const uint8_t index : picture.indices) {
      fuzz::check(index < picture.palette.size(), "index without a palette entry");
    }
  } else {
    fuzz::check(picture.pixels.size() == count, "one colour a pixel");
  }
}

// The conversion the input's length selects, over every mode.
void checkConversion(const Picture& picture, size_t selector) {
  GraphicsOptions options;
  switch (selector % 4) {
    case 0:
      options.mode = GraphicsMode::tiles;
      break;
    case 1:
      options.mode = GraphicsMode::sprite;
      options.metatileWidth = 2;
      options.metatileHeight = 1;
      break;
    case 2:
      options.mode = GraphicsMode::bitmap;
      break;
    default:
      options.mode = GraphicsMode::map;
      options.layout = MapLayout::flat;
      options.paletteBanks = selector / 4 % 2 ? 4 : 1;
      break;
  }
  const GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), options);
  if (!result.ok) {
    fuzz::check(!result.reason.empty(), "conversion refused without a reason");
    return;
  }
  const GraphicsOutput& out = result.output;
  fuzz::check(out.palette.size() == size_t{out.paletteCount} * 2, "palette size");
  if (options.mode == GraphicsMode::bitmap) {
    fuzz::check(out.bitmap.size() == size_t{picture.width} * picture.height * 2, "bitmap size");
    return;
  }
  fuzz::check(out.tiles.size() == size_t{out.tileCount} * 8 * out.bpp, "tile bytes");
  fuzz::check(out.width % 8 == 0 && out.height % 8 == 0 && out.width >= picture.width &&
                  out.height >= picture.height,
              "padded sides");
  if (options.mode == GraphicsMode::map) {
    fuzz::check(out.maps.size() == 1, "one map");
    const MapSection& map = out.maps[0];
    fuzz::check(map.width * 8 == out.width && map.height * 8 == out.height, "map size");
    fuzz::check(map.bytes.size() == size_t{map.width} * map.height * 2, "map bytes");
    for (size_t i = 0; i < map.bytes.size(); i += 2) {
      const uint32_t tile = map.bytes[i] | (map.bytes[i + 1] & 3u) << 8;
      fuzz::check(tile < out.tileCount, "entry's tile");
    }
  } else {
    fuzz::check(out.tileCount == out.width / 8 * (out.height / 8), "tile count");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PictureLimits limits;
  limits.maxSide = 4096;
  limits.maxPixels = uint64_t{1} << 20;
  limits.maxChunkBytes = uint64_t{1} << 20;
  const PictureResult result = readPicture(std::span<const uint8_t>(data, size), limits);
  if (!result.ok) {
    fuzz::check(!result.reason.empty(), "refusal without a reason");
    return 0;
  }
  checkPicture(result.picture);
  if (size_t{result.picture.width} * result.picture.height <= 1u << 16) {
    checkConversion(result.picture, size);
  }
  return 0;
}
