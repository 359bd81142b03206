// The Aseprite reader on arbitrary bytes, and every frame of what it reads
// composited, from every shown layer and from the first layer by name.
//
// Limits are small (64 Ki pixels, 1024 a side, chunks of 1 MiB) so that no
// input can ask for more memory than libFuzzer allows; a refusal is a result,
// not a finding.
//
// Properties: a refusal has a reason; a document has a canvas, frames, tags
// within the frames, cels on existing non-group layers with images of the
// size their pixels need; a composited frame has the canvas's size, one
// index or colour a pixel, and every index a palette entry; index 0 of an
// indexed frame is clear.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_check.h"
#include "graphics/aseprite_compositor.h"
#include "graphics/aseprite_reader.h"

namespace {

using namespace tarn;

size_t bytesPerPixel(AsepriteColorMode mode) {
  return mode == AsepriteColorMode::rgba ? 4 : mode == AsepriteColorMode::grayscale ? 2 : 1;
}

void checkDocument(const AsepriteDocument& doc) {
  fuzz::check(doc.width > 0 && doc.height > 0, "canvas without pixels");
  fuzz::check(!doc.frames.empty(), "document without frames");
  for (const AnimationTag& tag : doc.tags) {
    fuzz::check(tag.from <= tag.to && tag.to < doc.frames.size(), "tag outside the frames");
  }
  for (size_t i = 0; i < doc.layers.size(); ++i) {
    const int parent = doc.layers[i].parent;
    fuzz::check(parent < static_cast<int>(i), "parent after its child");
    fuzz::check(
        parent < 0 || doc.layers[static_cast<size_t>(parent)].type == AsepriteLayerType::group,
        "parent is no group");
  }
  for (const AsepriteFrame& frame : doc.frames) {
    for (const AsepriteCel& cel : frame.cels) {
      fuzz::check(cel.layer < doc.layers.size(), "cel on a missing layer");
      fuzz::check(doc.layers[cel.layer].type != AsepriteLayerType::group, "cel on a group");
      if (cel.tilemap) continue;
      fuzz::check(cel.image < doc.images.size(), "cel without an image");
      const AsepriteImage& image = doc.images[cel.image];
      fuzz::check(
          image.bytes.size() == size_t{image.width} * image.height * bytesPerPixel(doc.colorMode),
          "image bytes");
    }
  }
}

void checkFrame(const AsepriteDocument& doc, const PictureResult& result) {
  if (!result.ok) {
    fuzz::check(!result.reason.empty(), "frame refused without a reason");
    return;
  }
  const Picture& picture = result.picture;
  fuzz::check(picture.width == doc.width && picture.height == doc.height, "frame size");
  const size_t count = size_t{picture.width} * picture.height;
  if (doc.colorMode == AsepriteColorMode::indexed) {
    fuzz::check(picture.kind == PictureKind::indexed, "indexed file, true-colour frame");
    fuzz::check(picture.indices.size() == count, "one index a pixel");
    fuzz::check(picture.palette.size() <= 256 && !picture.palette.empty(), "palette size");
    fuzz::check(picture.palette[0].alpha == 0, "index 0 not clear");
    for (const uint8_t index : picture.indices) {
      fuzz::check(index < picture.palette.size(), "index without a palette entry");
    }
  } else {
    fuzz::check(picture.kind == PictureKind::trueColor, "true-colour file, indexed frame");
    fuzz::check(picture.pixels.size() == count, "one colour a pixel");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PictureLimits limits;
  limits.maxSide = 1024;
  limits.maxPixels = uint64_t{1} << 16;
  limits.maxChunkBytes = uint64_t{1} << 20;
  const AsepriteResult result = readAseprite(std::span<const uint8_t>(data, size), limits);
  if (!result.ok) {
    fuzz::check(!result.reason.empty(), "refusal without a reason");
    return 0;
  }
  const AsepriteDocument& doc = result.document;
  checkDocument(doc);
  // A few frames are enough: each composite costs the canvas's size.
  const size_t frames = std::min<size_t>(doc.frames.size(), 4);
  for (uint32_t f = 0; f < frames; ++f) {
    checkFrame(doc, compositeAsepriteFrame(doc, f));
    if (!doc.layers.empty()) {
      const std::string first[] = {doc.layers[0].name};
      checkFrame(doc, compositeAsepriteFrame(doc, f, first));
    }
  }
  return 0;
}
