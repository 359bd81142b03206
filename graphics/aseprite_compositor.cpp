/*
 * Draws one frame of an Aseprite document onto a canvas-sized picture. Control runs in a fixed
 * order: the frame number is checked, the layers to draw are chosen or refused, the frame's cels
 * on those layers are sorted, and one of two painters is picked by colour mode. Both painters
 * share the same clipping walk over a cel and differ in what they do for each pixel: one blends
 * colours, the other replaces indices and then rearranges the palette. Refusals all come before
 * the first pixel is drawn, and the document is only read.
 */
#include "graphics/aseprite_compositor.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace tarn {
namespace {

// The position in the list is the mode number, so the order must not change: entry 1 is "multiply"
// and entry 18 is "divide".
constexpr std::array<std::string_view, 19> kBlendModes{
    "normal",     "multiply",   "screen",     "overlay",    "darken",    "lighten", "color dodge",
    "color burn", "hard light", "soft light", "difference", "exclusion", "hue",     "saturation",
    "color",      "luminosity", "addition",   "subtract",   "divide"};

PictureResult refuse(std::string reason) {
  PictureResult result;
  result.reason = std::move(reason);
  return result;
}

bool listed(std::span<const std::string> names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether layer `index` or a group around it is listed.
bool named(const AsepriteDocument& doc, size_t index, std::span<const std::string> names) {
  // Climbs from the layer through its parents until a negative parent ends the walk, so the parent
  // links must not form a loop.
  for (int i = static_cast<int>(index); i >= 0; i = doc.layers[static_cast<size_t>(i)].parent) {
    if (listed(names, doc.layers[static_cast<size_t>(i)].name)) return true;
  }
  return false;
}

// taken[i]: layer i is drawn. Empty text, or the reason for refusing.
std::string takeLayers(const AsepriteDocument& doc, std::span<const std::string> names,
                       std::vector<bool>& taken) {
  // Names are looked up among all layers, groups included, so naming a group is accepted. If
  // several layers share a name, each of them matches.
  for (const std::string& name : names) {
    const bool found = std::any_of(doc.layers.begin(), doc.layers.end(),
                                   [&](const AsepriteLayer& l) { return l.name == name; });
    if (!found) return "no layer is named \"" + name + "\"";
  }
  taken.assign(doc.layers.size(), false);
  for (size_t i = 0; i < doc.layers.size(); ++i) {
    const AsepriteLayer& layer = doc.layers[i];
    // Skipping comes before the refusals below, so a tilemap layer or an unusual blend mode
    // matters only when that layer would be drawn.
    if (layer.type == AsepriteLayerType::group || layer.reference) continue;
    if (!(names.empty() ? layer.shown : named(doc, i, names))) continue;
    if (layer.type == AsepriteLayerType::tilemap) {
      return "layer \"" + layer.name + "\" is a tilemap layer, which is not read";
    }
    if (layer.blendMode != 0) {
      return "layer \"" + layer.name + "\" has the blend mode " +
             asepriteBlendModeName(layer.blendMode) + "; only normal is composited";
    }
    taken[i] = true;
  }
  return {};
}

// The frame's cels of taken layers in drawing order.
std::vector<const AsepriteCel*> drawOrder(const AsepriteFrame& frame,
                                          const std::vector<bool>& taken) {
  // The pointers refer into the frame's own cels, so the document must outlive this list.
  std::vector<const AsepriteCel*> cels;
  for (const AsepriteCel& cel : frame.cels) {
    if (taken[cel.layer] && !cel.tilemap) cels.push_back(&cel);
  }
  std::stable_sort(cels.begin(), cels.end(), [](const AsepriteCel* a, const AsepriteCel* b) {
    // Widened so that adding a z-index cannot overflow. Layer 1 with z-index 1 and layer 2 with
    // z-index 0 both give 2; the lower z-index goes first, so the cel of layer 1 ends up on top.
    const int64_t orderA = int64_t{a->layer} + a->zIndex;
    const int64_t orderB = int64_t{b->layer} + b->zIndex;
    return orderA != orderB ? orderA < orderB : a->zIndex < b->zIndex;
  });
  return cels;
}

// Calls draw(canvas index, image byte offset) for every pixel of the cel
// that lies on the canvas.
template <typename Draw>
void forCanvasPixels(const AsepriteDocument& doc, const AsepriteCel& cel, size_t bytesPerPixel,
                     Draw draw) {
  const AsepriteImage& image = doc.images[cel.image];
  // Clips the cel to the canvas. A cel 10 wide at x = -3 on a canvas 8 wide covers columns 0 to 6
  // and starts at image column 3. A cel wholly outside gives an empty range and draws nothing.
  const int64_t left = std::max<int64_t>(0, cel.x);
  const int64_t top = std::max<int64_t>(0, cel.y);
  const int64_t right = std::min<int64_t>(doc.width, int64_t{cel.x} + image.width);
  const int64_t bottom = std::min<int64_t>(doc.height, int64_t{cel.y} + image.height);
  for (int64_t y = top; y < bottom; ++y) {
    for (int64_t x = left; x < right; ++x) {
      const size_t source = static_cast<size_t>((y - cel.y) * image.width + (x - cel.x));
      draw(static_cast<size_t>(y * doc.width + x), source * bytesPerPixel);
    }
  }
}

// `src` of alpha `a` (0-255, opacities applied) drawn over `dst`.
void over(Rgba& dst, const Rgba& src, uint32_t a) {
  // Besides saving work, this keeps n above zero: with a = 0 over a clear pixel the division below
  // would be by zero.
  if (a == 0) return;
  const uint32_t below = uint32_t{dst.alpha} * (255 - a);
  // At most 65025, so the products in mix stay well inside 32 bits. For a = 128 over an opaque
  // pixel, below is 32385 and n is 65025; red 200 over red 100 then gives 150, and the alpha stays
  // 255.
  const uint32_t n = a * 255 + below;
  const auto mix = [&](uint8_t s, uint8_t d) {
    return static_cast<uint8_t>((s * a * 255 + d * below + n / 2) / n);
  };
  dst = {mix(src.red, dst.red), mix(src.green, dst.green), mix(src.blue, dst.blue),
         static_cast<uint8_t>((n + 127) / 255)};
}

Picture trueColor(const AsepriteDocument& doc, const std::vector<const AsepriteCel*>& cels) {
  const bool gray = doc.colorMode == AsepriteColorMode::grayscale;
  const size_t bytesPerPixel = gray ? 2 : 4;
  Picture picture;
  picture.width = doc.width;
  picture.height = doc.height;
  picture.kind = PictureKind::trueColor;
  picture.sourceBits = gray ? 16 : 32;
  picture.pixels.assign(size_t{doc.width} * doc.height, Rgba{0, 0, 0, 0});
  for (const AsepriteCel* cel : cels) {
    // Kept as a product up to 65025 and divided only once per pixel, so rounding happens a single
    // time.
    const uint32_t opacity = uint32_t{cel->opacity} * doc.layers[cel->layer].opacity;
    const std::vector<uint8_t>& bytes = doc.images[cel->image].bytes;
    forCanvasPixels(doc, *cel, bytesPerPixel, [&](size_t to, size_t from) {
      const uint8_t* p = bytes.data() + from;
      const Rgba src = gray ? Rgba{p[0], p[0], p[0], p[1]} : Rgba{p[0], p[1], p[2], p[3]};
      // Pixel alpha 200 with cel opacity 128 and layer opacity 255 gives (200 x 32640 + 32512) /
      // 65025 = 100.
      over(picture.pixels[to], src, (src.alpha * opacity + 65025 / 2) / 65025);
    });
  }
  return picture;
}

Picture indexed(const AsepriteDocument& doc, const std::vector<const AsepriteCel*>& cels) {
  const uint8_t clear = doc.transparentIndex;
  Picture picture;
  picture.width = doc.width;
  picture.height = doc.height;
  picture.kind = PictureKind::indexed;
  picture.sourceBits = 8;
  picture.indices.assign(size_t{doc.width} * doc.height, clear);
  for (const AsepriteCel* cel : cels) {
    const bool background = doc.layers[cel->layer].background;
    const std::vector<uint8_t>& bytes = doc.images[cel->image].bytes;
    forCanvasPixels(doc, *cel, 1, [&](size_t to, size_t from) {
      // A background pixel of the transparent index still overwrites what earlier cels left; on
      // other layers it lets them show.
      if (bytes[from] != clear || background) picture.indices[to] = bytes[from];
    });
  }
  const size_t stored = std::min<size_t>(doc.palette.size(), 256);
  picture.palette.assign(doc.palette.begin(), doc.palette.begin() + static_cast<ptrdiff_t>(stored));
  // The canvas must have at least one pixel, since the maximum of an empty range cannot be read.
  const uint8_t highest = *std::max_element(picture.indices.begin(), picture.indices.end());
  // Covers both the used indices and the transparent one, which keeps the swap below in range.
  // With transparent index 3, highest index 20 and 16 stored colours, the palette grows to 21.
  const size_t needed = size_t{std::max(clear, highest)} + 1;
  if (picture.palette.size() < needed) picture.palette.resize(needed, Rgba{0, 0, 0, 255});
  for (uint8_t& index : picture.indices) {
    // With transparent index 3, a 3 becomes 0, a 0 becomes 3 and a 5 stays. With transparent index
    // 0 nothing changes.
    index = index == clear ? uint8_t{0} : index == 0 ? clear : index;
  }
  // Mirrors the index exchange above, so pixels keep their colours. Alpha is cleared only
  // afterwards, when entry 0 holds the transparent colour.
  std::swap(picture.palette[0], picture.palette[clear]);
  picture.palette[0].alpha = 0;
  return picture;
}

}  // namespace

std::string asepriteBlendModeName(uint16_t mode) {
  return mode < kBlendModes.size() ? std::string(kBlendModes[mode]) : std::to_string(mode);
}

PictureResult compositeAsepriteFrame(const AsepriteDocument& document, uint32_t frame,
                                     std::span<const std::string> layers) {
  // Must come first, as the frame list is indexed below without a check.
  if (frame >= document.frames.size()) {
    return refuse("frame " + std::to_string(frame) + " is not below the file's " +
                  std::to_string(document.frames.size()) + " frames");
  }
  std::vector<bool> taken;
  if (std::string reason = takeLayers(document, layers, taken); !reason.empty()) {
    return refuse(reason);
  }
  const std::vector<const AsepriteCel*> cels = drawOrder(document.frames[frame], taken);
  PictureResult result;
  result.ok = true;
  result.picture = document.colorMode == AsepriteColorMode::indexed ? indexed(document, cels)
                                                                    : trueColor(document, cels);
  return result;
}

}  // namespace tarn
