// Reading Aseprite files written by the test support's writer into
// documents, and compositing their frames: every frame compared pixel by
// pixel with a reference composited here from the fixture itself; the
// palette forms, tags and durations; the refusals of damaged files.

#include "graphics/aseprite_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "graphics/aseprite_compositor.h"
#include "support/aseprite_writer.h"

namespace tarn {
namespace {

using test::AseCel;
using test::AseCelKind;
using test::AseFile;
using test::AseFrame;
using test::AseLayer;
using test::Bytes;
using test::linkedCel;

// Bits of a layer's flags word. They can be combined with |, as the fixture does for an opaque
// bottom layer that is also visible.
constexpr uint16_t kVisible = 1;
constexpr uint16_t kBackground = 8;
constexpr uint16_t kReference = 64;

// The depth is in bits, so 8, 16 and 32 give 1 (index), 2 (gray, alpha) and 4 (RGBA) bytes.
size_t bytesPerPixel(const AseFile& file) {
  return file.depth / 8;
}

// A cel of w x h pixels whose bytes follow a pattern of the seed; every
// fourth pixel of RGBA and grayscale cels is clear, some are opaque, the
// rest partly transparent.
AseCel patternCel(const AseFile& file, uint16_t layer, int16_t x, int16_t y, uint16_t w, uint16_t h,
                  uint32_t seed, AseCelKind kind = AseCelKind::raw) {
  Bytes pixels;
  for (uint32_t i = 0; i < uint32_t{w} * h; ++i) {
    // The seed shifts the pattern so that stacked cels differ at the same pixel. A cel drawn from
    // the wrong layer or frame then shows up in the comparison.
    const uint32_t v = i * 37 + seed * 101;
    if (file.depth == 8) {
      // 37 leaves 1 when divided by 6, so the indices step through 0 to 5 in turn: seed 1 gives 5,
      // 0, 1, 2 and so on. They stay inside the six-entry palette of the indexed test and meet
      // both transparent indices it tries, 0 and 3.
      pixels.push_back(static_cast<uint8_t>(v % 6));
      continue;
    }
    const uint8_t alphas[] = {0, 255, 128, 37, 200, 255, 1, 90};
    // The alpha pattern moves with the seed as well: pixel 0 takes 255 for seed 1 and 128 for seed
    // 2.
    const uint8_t alpha = alphas[(i + seed) % 8];
    // The loop stops one byte short of the pixel's end, because alpha comes last: three colour
    // bytes for RGBA, one for grayscale. The factor and the offset depend on the channel, so
    // swapped channels would not compare equal.
    for (size_t c = 0; c + 1 < bytesPerPixel(file); ++c) {
      pixels.push_back(static_cast<uint8_t>(v * (c + 3) + c * 50));
    }
    pixels.push_back(alpha);
  }
  return test::imageCel(layer, x, y, w, h, std::move(pixels), kind);
}

// ---- The reference: straight from the fixture, one canvas pixel at a time.

// The stored bytes of the cel's pixel at canvas (x, y), or null outside it.
const uint8_t* pixelAt(const AseFile& file, const AseCel& cel, int x, int y) {
  // Canvas coordinates become cel coordinates. They are signed because a cel may start left of or
  // above the canvas: with cel.x = -3, canvas column 0 is the cel's column 3.
  const int cx = x - cel.x;
  const int cy = y - cel.y;
  if (cx < 0 || cy < 0 || cx >= cel.width || cy >= cel.height) return nullptr;
  return &cel.pixels[(size_t(cy) * cel.width + cx) * bytesPerPixel(file)];
}

using Taken = std::function<bool(size_t layer)>;

// The layers a composite takes when none is named: shown, of type 0 (neither group nor tilemap)
// and not a reference layer. The returned function keeps a reference to the file, so it must not
// outlive it.
Taken shownLayers(const AseFile& file) {
  return [&file](size_t l) {
    return test::aseLayerShown(file, l) && file.layers[l].type == 0 &&
           !(file.layers[l].flags & kReference);
  };
}

// Blends one canvas pixel at a time from the bottom layer up, in plain source-over with colours
// that are not premultiplied. It takes layers in index order and ignores z-indices, so it serves
// only fixtures that leave those at zero.
std::vector<Rgba> referenceTrueColor(const AseFile& file, size_t frame, const Taken& taken) {
  std::vector<Rgba> out;
  for (int y = 0; y < file.height; ++y) {
    for (int x = 0; x < file.width; ++x) {
      double r = 0, g = 0, b = 0, alpha = 0;
      for (size_t l = 0; l < file.layers.size(); ++l) {
        const AseCel* cel = test::aseCelOf(file, frame, l);
        if (!taken(l) || !cel) continue;
        const uint8_t* p = pixelAt(file, *cel, x, y);
        if (!p) continue;
        const bool gray = file.depth == 16;
        // A grayscale pixel is a value and an alpha; the value stands for red, green and blue
        // alike.
        const double sr = p[0], sg = gray ? p[0] : p[1], sb = gray ? p[0] : p[2];
        const double sa = gray ? p[1] : p[3];
        // When the file says its layer opacities are not valid, they count as fully opaque
        // whatever the layers store.
        const double layerOpacity = file.layerOpacityValid ? file.layers[l].opacity : 255;
        // The pixel's alpha is scaled by both opacities in one step and rounded once. An opaque
        // pixel in a cel of opacity 160 on a layer of opacity 200 gives 255 * 160 * 200 / 65025 =
        // 125.49, so 125. Rounding after each factor could give another result.
        const double a = std::floor(sa * cel->opacity * layerOpacity / (255.0 * 255.0) + 0.5);
        // A clear pixel leaves the result as it was. The skip also keeps n from being 0 when
        // nothing has been drawn below, which would divide by zero.
        if (a == 0) continue;
        const double below = alpha * (255 - a);
        // n is the resulting alpha times 255, and each colour is the mean of the two sides
        // weighted by their share of it. With a = 128 over an opaque pixel, below is 255 * 127 =
        // 32385 and n is 65025; a red of 200 over 100 gives 150.2, so 150, and alpha stays 255.
        const double n = a * 255 + below;
        r = std::floor((sr * a * 255 + r * below) / n + 0.5);
        g = std::floor((sg * a * 255 + g * below) / n + 0.5);
        b = std::floor((sb * a * 255 + b * below) / n + 0.5);
        // Colours and alpha are rounded to whole numbers after each layer, not once at the end, so
        // the compositor has to round at the same steps to match exactly.
        alpha = std::floor(n / 255 + 0.5);
      }
      out.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                     static_cast<uint8_t>(alpha)});
    }
  }
  return out;
}

// Indices as the file means them, before the transparent index moves to 0.
std::vector<uint8_t> referenceIndices(const AseFile& file, size_t frame, const Taken& taken) {
  // Indexed layers do not blend: the topmost pixel that counts replaces what is below. Alpha and
  // opacity play no part here, even though the fixture sets opacities on some layers and cels.
  std::vector<uint8_t> out;
  for (int y = 0; y < file.height; ++y) {
    for (int x = 0; x < file.width; ++x) {
      // A canvas pixel that no layer covers keeps the transparent index.
      uint8_t index = file.transparentIndex;
      for (size_t l = 0; l < file.layers.size(); ++l) {
        const AseCel* cel = test::aseCelOf(file, frame, l);
        if (!taken(l) || !cel) continue;
        const uint8_t* p = pixelAt(file, *cel, x, y);
        if (p && (*p != file.transparentIndex || (file.layers[l].flags & kBackground))) index = *p;
      }
      out.push_back(index);
    }
  }
  return out;
}

// A failed read is reported but does not stop the caller, since the function returns a value and
// so cannot use ASSERT. The caller then goes on with whatever document the result holds.
AsepriteDocument readOk(const Bytes& bytes, const PictureLimits& limits = {}) {
  AsepriteResult result = readAseprite(bytes, limits);
  EXPECT_TRUE(result.ok) << result.reason;
  return result.document;
}

// With no layer names, the tests expect the frame as the file shows it; with names, just the
// layers those names stand for.
Picture compositeOk(const AsepriteDocument& doc, uint32_t frame,
                    std::span<const std::string> layers = {}) {
  PictureResult result = compositeAsepriteFrame(doc, frame, layers);
  EXPECT_TRUE(result.ok) << result.reason;
  return result.picture;
}

// Stops at the first pixel that differs, to keep the output short. The ASSERTs leave this function
// only, so a calling loop goes on to its next frame. The width serves just the message: at width
// 13, pixel 20 is reported as (7, 1).
void expectPixels(const std::vector<Rgba>& got, const std::vector<Rgba>& want, uint32_t width,
                  const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    const Rgba& g = got[i];
    const Rgba& w = want[i];
    ASSERT_EQ(g, w) << what << " pixel (" << i % width << ", " << i / width << "): got "
                    << int(g.red) << "," << int(g.green) << "," << int(g.blue) << ","
                    << int(g.alpha) << " want " << int(w.red) << "," << int(w.green) << ","
                    << int(w.blue) << "," << int(w.alpha);
  }
}

// Layers: 0 back (opaque background), 1 group "body", 2 "arm" in it (half
// opacity), 3 "hidden" in it (not visible), 4 hidden group "ghost", 5 "eye"
// in it (visible itself), 6 "top", 7 a reference layer. Frame 0 draws every
// layer; frame 1 links some cels to frame 0 and moves others past the
// canvas's edges; frame 2 links to frame 1 and leaves layers empty.
AseFile layeredFile(uint16_t depth) {
  // The sides are odd and differ from each other, so a mix-up of width and height or a wrong row
  // stride changes the picture.
  AseFile file;
  file.width = 13;
  file.height = 9;
  file.depth = depth;
  // The fields are name, flags, type (0 image, 1 group, 2 tilemap), child level, blend mode and
  // opacity.
  file.layers = {{"back", kVisible | kBackground},
                 {"body", kVisible, 1},
                 {"arm", kVisible, 0, 1, 0, 128},
                 {"hidden", 0, 0, 1},
                 {"ghost", 0, 1},
                 {"eye", kVisible, 0, 1},
                 {"top", kVisible, 0, 0, 0, 200},
                 {"guide", kVisible | kReference}};
  AseCel back = patternCel(file, 0, 0, 0, 13, 9, 1);
  // Starts at the first pixel's alpha byte and moves a whole pixel at a time: bytes 3, 7, 11 for
  // RGBA. Indexed cels have no alpha byte and are left alone.
  for (size_t i = bytesPerPixel(file) - 1; depth != 8 && i < back.pixels.size();
       i += bytesPerPixel(file)) {
    back.pixels[i] = 255;  // a background layer is opaque
  }
  // The group layers 1 and 4 have no cels of their own. Compressed and raw cels are mixed so that
  // one frame goes through both ways of reading pixels.
  AseFrame f0{100,
              {back, patternCel(file, 2, 2, 1, 7, 5, 2, AseCelKind::compressed),
               patternCel(file, 3, 0, 0, 5, 5, 3), patternCel(file, 5, 4, 4, 4, 4, 4),
               patternCel(file, 6, 1, 2, 6, 6, 5), patternCel(file, 7, 0, 0, 13, 9, 6)}};
  // cels[4] is the cel on layer 6, "top", since positions in this list are not layer numbers. That
  // layer has opacity 200, so both opacities act on the same pixels.
  f0.cels[4].opacity = 160;
  // The cel on "arm" starts at (-3, -2) and reaches the canvas only in its top left 3x3 pixels;
  // the one on "eye" starts at (10, 6) and is cut at the right and bottom. "eye" is in a hidden
  // group, so its cut is compared only when "ghost" is named.
  AseFrame f1{250,
              {linkedCel(0, 0), patternCel(file, 2, -3, -2, 6, 5, 7, AseCelKind::compressed),
               linkedCel(6, 0), patternCel(file, 5, 10, 6, 9, 9, 8)}};
  // linkedCel takes the layer, then the frame linked to. Layer 0 links to frame 1, whose cel is
  // itself a link to frame 0, so a link to a link has to be followed to the end.
  AseFrame f2{40, {linkedCel(0, 1), linkedCel(2, 1)}};
  file.frames = {f0, f1, f2};
  return file;
}

// Only entry 4 is partly transparent, which shows whether a palette's alpha survives. Larger
// palettes wrap around in the casts to bytes: entry 7 has red 280 - 256 = 24.
std::vector<Rgba> smallPalette(size_t n) {
  std::vector<Rgba> palette;
  for (size_t i = 0; i < n; ++i) {
    palette.push_back({static_cast<uint8_t>(i * 40), static_cast<uint8_t>(255 - i * 30),
                       static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i == 4 ? 128 : 255)});
  }
  return palette;
}

TEST(AsepriteFrames, TrueColourFramesMatchTheReference) {
  struct Case {
    std::string name;
    uint16_t depth;
    bool layerOpacityValid;
  };
  const Case cases[] = {
      {"rgba", 32, true}, {"rgba, layer opacity not valid", 32, false}, {"grayscale", 16, true}};
  for (const Case& c : cases) {
    AseFile file = layeredFile(c.depth);
    // Without valid layer opacities, the 128 of "arm" and the 200 of "top" must have no effect,
    // while the cel opacity of 160 still has.
    file.layerOpacityValid = c.layerOpacityValid;
    const AsepriteDocument doc = readOk(test::makeAseprite(file));
    ASSERT_EQ(doc.frames.size(), 3u) << c.name;
    for (uint32_t f = 0; f < 3; ++f) {
      const Picture picture = compositeOk(doc, f);
      EXPECT_EQ(picture.kind, PictureKind::trueColor);
      EXPECT_EQ(picture.width, 13u);
      EXPECT_EQ(picture.height, 9u);
      expectPixels(picture.pixels, referenceTrueColor(file, f, shownLayers(file)), 13,
                   c.name + " frame " + std::to_string(f));
    }
  }
}

TEST(AsepriteFrames, IndexedFramesKeepIndicesWithTheTransparentIndexAtZero) {
  // With 0 nothing has to move; with 3 the indices 0 and 3 trade places.
  for (const uint8_t transparent : {uint8_t{0}, uint8_t{3}}) {
    AseFile file = layeredFile(8);
    file.transparentIndex = transparent;
    file.palette = smallPalette(6);
    const AsepriteDocument doc = readOk(test::makeAseprite(file));
    for (uint32_t f = 0; f < 3; ++f) {
      const Picture picture = compositeOk(doc, f);
      ASSERT_EQ(picture.kind, PictureKind::indexed);
      std::vector<uint8_t> want = referenceIndices(file, f, shownLayers(file));
      // The expected swap: for transparent index 3, a 3 becomes 0, a 0 becomes 3 and the rest
      // stay. The test for the transparent index comes first, so with index 0 nothing changes.
      for (uint8_t& i : want) i = i == transparent ? 0 : i == 0 ? transparent : i;
      EXPECT_EQ(picture.indices, want) << "transparent " << int(transparent) << " frame " << f;
      ASSERT_EQ(picture.palette.size(), 6u);
      for (size_t i = 0; i < 6; ++i) {
        // The palette entries swap like the indices, so each pixel keeps its colour. Entry 0 is
        // then made clear whatever alpha the file gave it.
        const size_t from = i == 0 ? transparent : i == transparent ? 0 : i;
        const Rgba& c = file.palette[from];
        const Rgba expected{c.red, c.green, c.blue, i == 0 ? uint8_t{0} : c.alpha};
        EXPECT_EQ(picture.palette[i], expected) << "entry " << i;
      }
    }
  }
}

// An indexed file one pixel high, without layers or frames yet.
AseFile indexedRow(uint16_t width, uint8_t transparentIndex, size_t paletteSize) {
  AseFile file;
  file.width = width;
  file.height = 1;
  file.depth = 8;
  file.transparentIndex = transparentIndex;
  file.palette = smallPalette(paletteSize);
  return file;
}

// The file's palette has 2 entries, but its pixels use indices 1 and 9 and its transparent index
// is 5, so the picture needs 9 + 1 = 10 entries. The file's entry 0 ends up at 5, and neither
// pixel is touched by the swap.
TEST(AsepriteFrames, IndexedPaletteGrowsToEveryIndexUsed) {
  AseFile file = indexedRow(2, 5, 2);
  file.layers = {{"only"}};
  file.frames = {{100, {test::imageCel(0, 0, 0, 2, 1, {1, 9})}}};
  const Picture picture = compositeOk(readOk(test::makeAseprite(file)), 0);
  EXPECT_EQ(picture.indices, (std::vector<uint8_t>{1, 9}));
  ASSERT_EQ(picture.palette.size(), 10u);
  EXPECT_EQ(picture.palette[0], (Rgba{0, 0, 0, 0}));  // index 5, black until set, now clear
  EXPECT_EQ(picture.palette[5], (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(picture.palette[9], (Rgba{0, 0, 0, 255}));
}

// The transparent index lets the layer below show through, except in a
// background layer, whose pixels of that index cover what is below.
TEST(AsepriteFrames, TransparentIndexIsClearOutsideBackgroundLayers) {
  for (const bool background : {false, true}) {
    AseFile file = indexedRow(3, 2, 4);
    file.layers = {{"under"},
                   {"over", static_cast<uint16_t>(kVisible | (background ? kBackground : 0))}};
    file.frames = {
        {100,
         {test::imageCel(0, 0, 0, 3, 1, {1, 1, 1}), test::imageCel(1, 0, 0, 3, 1, {2, 3, 0})}}};
    const Picture picture = compositeOk(readOk(test::makeAseprite(file)), 0);
    // Index 2 is 0 now and 0 is 2.
    const std::vector<uint8_t> want = {background ? uint8_t{0} : uint8_t{1}, 3, 2};
    EXPECT_EQ(picture.indices, want) << background;
  }
}

// Naming a layer takes it even if it is hidden, and naming a group takes the layers inside it even
// if the group is hidden. A reference layer stays out even when named, so "back" and "guide"
// together give layer 0 alone.
TEST(AsepriteFrames, NamedLayersOnlyVisibleOrNotAndGroupsTakeTheirChildren) {
  struct Case {
    std::vector<std::string> names;
    std::vector<size_t> layers;
  };
  const Case cases[] = {
      {{"hidden"}, {3}}, {{"ghost"}, {5}}, {{"body", "top"}, {2, 3, 6}}, {{"back", "guide"}, {0}}};
  const AseFile file = layeredFile(32);
  const AsepriteDocument doc = readOk(test::makeAseprite(file));
  for (const Case& c : cases) {
    // Tests only the row's list, not visibility, so the reference draws the named layers whether
    // or not they are shown.
    const Taken taken = [&](size_t l) {
      return std::find(c.layers.begin(), c.layers.end(), l) != c.layers.end();
    };
    for (uint32_t f = 0; f < 3; ++f) {
      expectPixels(compositeOk(doc, f, c.names).pixels, referenceTrueColor(file, f, taken), 13,
                   c.names[0] + " frame " + std::to_string(f));
    }
  }
}

// A cel's place is its layer's number plus its z-index. "high" is on layer 1, so -1 brings it
// level with "low" at 0, where the lower z-index goes underneath. With -5 it falls below the
// bottom layer and must still be drawn in order.
TEST(AsepriteFrames, ZIndexMovesACelAmongTheLayers) {
  AseFile file;
  file.width = 1;
  file.height = 1;
  file.layers = {{"low"}, {"high"}};
  AseCel low;
  low.width = low.height = 1;
  low.pixels = {10, 20, 30, 255};
  AseCel high = low;
  high.layer = 1;
  high.pixels = {200, 100, 50, 255};
  struct Case {
    int16_t highZ;
    Rgba want;
  };
  const Case cases[] = {{0, {200, 100, 50, 255}}, {-1, {10, 20, 30, 255}}, {-5, {10, 20, 30, 255}}};
  for (const Case& c : cases) {
    high.zIndex = c.highZ;
    file.frames = {{100, {low, high}}};
    EXPECT_EQ(compositeOk(readOk(test::makeAseprite(file)), 0).pixels[0], c.want) << c.highZ;
  }
}

// These files read without error and are refused only when a frame is composited. That way a
// document whose other layers are usable can still be opened.
TEST(AsepriteFrames, RefusedLayersAndFrames) {
  struct Case {
    std::string name;
    std::function<void(AseFile&)> change;
    std::vector<std::string> names;
    uint32_t frame;
    std::string reason;
  };
  const Case cases[] = {
      {"visible layer with a blend mode",
       [](AseFile& f) { f.layers[6].blendMode = 1; },
       {},
       0,
       "layer \"top\" has the blend mode multiply; only normal is composited"},
      {"a newer blend mode",
       [](AseFile& f) { f.layers[2].blendMode = 18; },
       {},
       0,
       "layer \"arm\" has the blend mode divide"},
      {"named layer with a blend mode",
       [](AseFile& f) { f.layers[3].blendMode = 4; },
       {"body"},
       0,
       "layer \"hidden\" has the blend mode darken"},
      {"visible tilemap layer",
       [](AseFile& f) {
         // The fixture has layers 0 to 7, so the added tilemap layer is number 8, the number its
         // cel has to carry.
         f.layers.push_back({"tiles", kVisible, 2});
         f.frames[0].cels.push_back({});
         f.frames[0].cels.back().layer = 8;
         f.frames[0].cels.back().kind = AseCelKind::tilemap;
       },
       {},
       0,
       "layer \"tiles\" is a tilemap layer"},
      {"unknown layer name", [](AseFile&) {}, {"top", "legs"}, 0, "no layer is named \"legs\""},
      {"frame past the last", [](AseFile&) {}, {}, 3, "frame 3 is not below the file's 3 frames"},
  };
  for (const Case& c : cases) {
    AseFile file = layeredFile(32);
    c.change(file);
    const AsepriteDocument doc = readOk(test::makeAseprite(file));
    const PictureResult result = compositeAsepriteFrame(doc, c.frame, c.names);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.name << ": " << result.reason;
  }
  // A hidden layer's blend mode and a hidden tilemap layer do not matter.
  AseFile file = layeredFile(32);
  // Layer 3 is "hidden", so its blend mode is never needed. The tilemap layer added next has no
  // flags set and is not visible either.
  file.layers[3].blendMode = 2;
  file.layers.push_back({"tiles", 0, 2});
  EXPECT_TRUE(compositeAsepriteFrame(readOk(test::makeAseprite(file)), 0).ok);
}

TEST(AsepriteDocument, DurationsTagsAndLayers) {
  AseFile file = layeredFile(32);
  // A tag's fields are name, first frame, last frame, direction and repeat count. The rows cover
  // the four directions, a tag of a single frame and the largest repeat count that 16 bits hold.
  file.tags = {{"walk", 0, 2, 0, 0},
               {"back", 1, 2, 1, 3},
               {"bounce", 0, 1, 2, 1},
               {"bounce back", 2, 2, 3, 65535}};
  const AsepriteDocument doc = readOk(test::makeAseprite(file));
  EXPECT_EQ(doc.width, 13u);
  EXPECT_EQ(doc.height, 9u);
  EXPECT_EQ(doc.colorMode, AsepriteColorMode::rgba);
  ASSERT_EQ(doc.frames.size(), 3u);
  EXPECT_EQ(doc.frames[0].durationMs, 100u);
  EXPECT_EQ(doc.frames[1].durationMs, 250u);
  EXPECT_EQ(doc.frames[2].durationMs, 40u);
  const std::vector<AnimationTag> tags = {
      {"walk", 0, 2, AnimationDirection::forward, 0},
      {"back", 1, 2, AnimationDirection::reverse, 3},
      {"bounce", 0, 1, AnimationDirection::pingPong, 1},
      {"bounce back", 2, 2, AnimationDirection::pingPongReverse, 65535}};
  EXPECT_EQ(doc.tags, tags);
  ASSERT_EQ(doc.layers.size(), 8u);
  // A parent is an index into the layer list, or -1 at the top level. "eye" is visible itself but
  // not shown, because its group "ghost" is hidden. "guide" counts as shown: leaving out reference
  // layers is the compositor's work, not the reader's.
  const int parents[] = {-1, -1, 1, 1, -1, 4, -1, -1};
  const bool shown[] = {true, true, true, false, false, false, true, true};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(doc.layers[i].name, file.layers[i].name);
    EXPECT_EQ(doc.layers[i].parent, parents[i]) << i;
    EXPECT_EQ(doc.layers[i].shown, shown[i]) << i;
  }
  EXPECT_EQ(doc.layers[2].opacity, 128);
  EXPECT_TRUE(doc.frames[2].cels[0].linked);
}

// A layer is inside the nearest earlier group of a smaller child level, and
// shown only when every group around it is visible.
TEST(AsepriteDocument, GroupNesting) {
  struct Row {
    AseLayer layer;
    int parent;
    bool shown;
  };
  // Child levels may skip numbers. "g" at level 3 follows the group "E" at level 0 with no group
  // between, so "E", index 4, is its parent; "k" at level 5 belongs to "H", index 7. "d" at level
  // 1 is not inside "B", which has the same level, but in "A". "c" is hidden because "B" is.
  const Row rows[] = {
      {{"A", kVisible, 1, 0}, -1, true}, {{"B", 0, 1, 1}, 0, false},
      {{"c", kVisible, 0, 2}, 1, false}, {{"d", kVisible, 0, 1}, 0, true},
      {{"E", kVisible, 1, 0}, -1, true}, {{"f", kVisible, 0, 1}, 4, true},
      {{"g", kVisible, 0, 3}, 4, true},  {{"H", kVisible, 1, 1}, 4, true},
      {{"i", kVisible, 0, 2}, 7, true},  {{"j", kVisible, 0, 0}, -1, true},
      {{"k", kVisible, 0, 5}, 7, true},
  };
  AseFile file;
  for (const Row& row : rows) file.layers.push_back(row.layer);
  // One empty frame, since a file without frames is refused.
  file.frames = {{}};
  const AsepriteDocument doc = readOk(test::makeAseprite(file));
  ASSERT_EQ(doc.layers.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(doc.layers[i].parent, rows[i].parent) << rows[i].layer.name;
    EXPECT_EQ(doc.layers[i].shown, rows[i].shown) << rows[i].layer.name;
  }
}

TEST(AsepriteDocument, PaletteForms) {
  // The middle colour tells the forms apart. Both old forms hold no alpha, so its 78 comes back as
  // 255. The six-bit form also loses precision: 12, 34 and 56 are kept as 3, 8 and 14 and come
  // back as v * 255 / 63 rounded, which is 12, 32 and 57.
  const std::vector<Rgba> colors = {{255, 0, 0, 255}, {12, 34, 56, 78}, {0, 0, 255, 255}};
  struct Case {
    test::AsePaletteForm form;
    std::vector<Rgba> want;
  };
  const Case cases[] = {
      {test::AsePaletteForm::current, {{255, 0, 0, 255}, {12, 34, 56, 78}, {0, 0, 255, 255}}},
      {test::AsePaletteForm::old256, {{255, 0, 0, 255}, {12, 34, 56, 255}, {0, 0, 255, 255}}},
      // Six bits: 8 -> 32, 13 -> 53, 14 -> 57, 63 -> 255.
      {test::AsePaletteForm::old64, {{255, 0, 0, 255}, {12, 32, 57, 255}, {0, 0, 255, 255}}},
  };
  for (const Case& c : cases) {
    AseFile file;
    file.depth = 8;
    file.layers = {{"a"}};
    file.palette = colors;
    file.paletteForm = c.form;
    file.frames = {{}};
    EXPECT_EQ(readOk(test::makeAseprite(file)).palette, c.want) << static_cast<int>(c.form);
  }
}

// An old chunk's count byte 0 means 256 entries; an indexed picture keeps
// at most 256 entries of a longer palette.
TEST(AsepriteDocument, PaletteSizes) {
  struct Case {
    test::AsePaletteForm form;
    size_t entries;
    size_t documentSize;
    size_t pictureSize;
  };
  // 255 is the largest count an old chunk's byte states directly, next to the 256 that it writes
  // as 0. In the last row the palette has one entry but the pixels use index 1, so the picture's
  // palette grows to two.
  const Case cases[] = {{test::AsePaletteForm::old256, 256, 256, 256},
                        {test::AsePaletteForm::old64, 255, 255, 255},
                        {test::AsePaletteForm::current, 300, 300, 256},
                        {test::AsePaletteForm::current, 1, 1, 2}};
  for (const Case& c : cases) {
    AseFile file = indexedRow(2, 1, c.entries);
    file.paletteForm = c.form;
    file.layers = {{"a"}};
    file.frames = {{100, {test::imageCel(0, 0, 0, 2, 1, {0, 1})}}};
    const AsepriteDocument doc = readOk(test::makeAseprite(file));
    EXPECT_EQ(doc.palette.size(), c.documentSize) << c.entries;
    EXPECT_EQ(compositeOk(doc, 0).palette.size(), c.pictureSize) << c.entries;
  }
}

TEST(AsepriteDocument, OldChunkCountAndSkippedChunks) {
  AseFile file = layeredFile(32);
  // Has the writer state the number of chunks in the frame header's older 16-bit field, the one
  // raised by hand below.
  for (AseFrame& frame : file.frames) frame.useOldChunkCount = true;
  Bytes bytes = test::makeAseprite(file);
  // A colour profile chunk of a type the reader skips, inserted before the
  // first cel, with the frame's sizes and counts updated.
  const size_t cel = test::findAseChunk(bytes, 0x2005);
  // Little-endian: the chunk's size of 14 with its header, then type 0x2007, then 8 bytes of
  // content.
  const Bytes profile = {14, 0, 0, 0, 0x07, 0x20, 1, 0, 0, 0, 0, 0, 0, 0};
  bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(cel), profile.begin(), profile.end());
  const size_t frame = test::findAseFrame(bytes, 0);
  // The new chunk lies inside frame 0, so the frame's size has to grow by its 14 bytes or the next
  // frame would be looked for too early. Reading two bytes of the old size is enough because this
  // small frame is far below 65536 bytes.
  test::putDword(bytes, frame, static_cast<uint32_t>(bytes[frame] | bytes[frame + 1] << 8) + 14);
  // Without the raised count the reader would stop one chunk early and miss the frame's last cel.
  test::putWord(bytes, frame + 6, static_cast<uint16_t>(bytes[frame + 6] + 1));
  test::putDword(bytes, 0, static_cast<uint32_t>(bytes.size()));
  const AsepriteDocument doc = readOk(bytes);
  expectPixels(compositeOk(doc, 0).pixels, referenceTrueColor(file, 0, shownLayers(file)), 13,
               "with a profile chunk");
  // Frame 2 is found only by stepping over the frames before it, so this also checks the enlarged
  // size of frame 0.
  expectPixels(compositeOk(doc, 2).pixels, referenceTrueColor(file, 2, shownLayers(file)), 13,
               "frame 2");
}

// ---- Damaged files: each row breaks a good file in one place.

struct Damage {
  std::string name;
  std::function<void(Bytes&)> change;
  // A part of the expected message, not the whole of it. Many rows include the frame and chunk
  // number, so they check where the reader places the fault too.
  std::string reason;
  PictureLimits limits = {};
};

// Offsets of a cel chunk's fields.
constexpr size_t kCelType = 6 + 7;
// The height follows at +2 and the pixel data at +4. In a linked cel this same position holds the
// number of the frame linked to.
constexpr size_t kCelWidth = 6 + 16;

// Several rows depend on this layout. In frame 0 the palette is chunk 0, the layers start at chunk
// 1, the tags are chunk 5 and the cels are chunks 6 (compressed, 8x4, 128 bytes) and 7 (raw, 4x4,
// 64 bytes). Layer "c" has no cel, which the row with a link to a missing cel needs.
AseFile damageBase() {
  AseFile file;
  file.width = 8;
  file.height = 4;
  file.layers = {{"a"}, {"b"}, {"c"}};
  file.palette = smallPalette(3);
  file.tags = {{"t", 0, 1, 0, 0}};
  file.frames = {{100,
                  {patternCel(file, 0, 0, 0, 8, 4, 1, AseCelKind::compressed),
                   patternCel(file, 1, 0, 0, 4, 4, 2)}},
                 {100, {linkedCel(0, 0)}}};
  return file;
}

TEST(AsepriteDamage, RefusedWithFrameAndChunk) {
  using test::findAseChunk;
  using test::putDword;
  using test::putWord;
  PictureLimits tight;
  // At 4 bytes a pixel the bound is 188 bytes, so the first cel's 128 pass and the second cel's 64
  // go over it.
  tight.maxPixels = 47;  // the canvas fits (32), the cels together (192 bytes) do not
  PictureLimits narrow;
  narrow.maxSide = 7;
  PictureLimits side8;
  // The 8x4 canvas just fits, so only the cel that its row widens to 9 is refused.
  side8.maxSide = 8;
  PictureLimits smallChunks;
  smallChunks.maxChunkBytes = 40;
  // Rows that change a cel's height make its stated size disagree with its data. The compressed
  // 8x4 cel inflates to 128 bytes, so height 5 wants 160 and comes up short, while height 3 wants
  // 96 and is overrun. The raw 4x4 cel holds 64 bytes, and height 5 asks for 80.
  const Damage cases[] = {
      {"truncated header", [](Bytes& b) { b.resize(100); },
       "the file ends within its 128-byte header (100 bytes)"},
      {"bad magic", [](Bytes& b) { b[4] = 0; }, "not an Aseprite file"},
      {"file size past the end", [](Bytes& b) { b.resize(b.size() - 1); }, "but its header says"},
      {"colour depth", [](Bytes& b) { putWord(b, 12, 24); }, "colour depth 24"},
      {"no pixels", [](Bytes& b) { putWord(b, 10, 0); }, "the canvas is 8x0"},
      {"sides over the limit", [](Bytes&) {}, "a 8x4 picture is larger than", narrow},
      {"no frames", [](Bytes& b) { putWord(b, 6, 0); }, "no frames"},
      {"missing frame", [](Bytes& b) { putWord(b, 6, 3); },
       "frame 2: the file ends within the frame header"},
      {"frame magic", [](Bytes& b) { b[128 + 4] = 0; }, "frame 0: no 0xf1fa magic"},
      {"frame size past the file", [](Bytes& b) { putDword(b, 128, 1u << 20); },
       "frame 0: its size 1048576 reaches past"},
      {"chunk size past the frame",
       [](Bytes& b) { putDword(b, findAseChunk(b, 0x2005, 0, 1), 5000); },
       "frame 0, chunk 7 (0x2005 cel): its size 5000 reaches past the frame"},
      {"chunk size below its header", [](Bytes& b) { putDword(b, findAseChunk(b, 0x2004), 5); },
       "frame 0, chunk 1 (0x2004 layer): its size 5"},
      {"more chunks than the frame holds", [](Bytes& b) { putDword(b, 128 + 12, 10); },
       "frame 0, chunk 8: the frame ends before the chunk's header"},
      {"chunk over the limit", [](Bytes&) {},
       "frame 0, chunk 0 (0x2019 palette): its size 54 is over the limit of 40", smallChunks},
      {"inflates short", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005) + kCelWidth + 2, 5); },
       "frame 0, chunk 6 (0x2005 cel): the compressed cel inflates to 128 bytes, not 160"},
      {"inflates past", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005) + kCelWidth + 2, 3); },
       "frame 0, chunk 6 (0x2005 cel): the compressed cel inflates past its 96 bytes"},
      {"not a zlib stream", [](Bytes& b) { b[findAseChunk(b, 0x2005) + kCelWidth + 4] ^= 0xFF; },
       "frame 0, chunk 6 (0x2005 cel): the compressed cel is not a valid zlib stream"},
      {"raw cel past the chunk",
       [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005, 0, 1) + kCelWidth + 2, 5); },
       "frame 0, chunk 7 (0x2005 cel): the chunk ends within the raw cel's 80 bytes"},
      {"cel sides over the limit",
       [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005, 0, 1) + kCelWidth, 9); },
       "frame 0, chunk 7 (0x2005 cel): the cel: a 9x4 picture is larger than", side8},
      {"cels over the memory bound", [](Bytes&) {},
       "frame 0, chunk 7 (0x2005 cel): the cels' pixels together are more than the 188 bytes",
       tight},
      {"cel without pixels",
       [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005, 0, 1) + kCelWidth, 0); },
       "the cel is 0x4: no pixels"},
      {"cel on a missing layer", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005) + 6, 3); },
       "frame 0, chunk 6 (0x2005 cel): the cel is on layer 3 but the file has 3 layers"},
      {"two cels on a layer", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005, 0, 1) + 6, 0); },
       "a second cel on layer \"a\""},
      {"unknown cel type", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005) + kCelType, 7); },
       "cel type 7"},
      {"tilemap cel on an image layer",
       [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005) + kCelType, 3); },
       "a tilemap cel on layer \"a\""},
      {"link to a frame without the layer's cel",
       [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005, 1) + 6, 2); },
       "frame 1, chunk 0 (0x2005 cel): the cel links to frame 0, which has no cel on layer \"c\""},
      {"link to itself", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2005, 1) + kCelWidth, 1); },
       "the cel links to frame 1, which is not an earlier one"},
      {"cel on a group layer", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2004, 0, 1) + 8, 1); },
       "the cel is on layer \"b\", a group"},
      {"unknown layer type", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2004) + 8, 3); },
       "frame 0, chunk 1 (0x2004 layer): layer type 3"},
      {"layer name past the chunk",
       [](Bytes& b) { putWord(b, findAseChunk(b, 0x2004) + 6 + 16, 40); },
       "frame 0, chunk 1 (0x2004 layer): the chunk ends within the layer's fields"},
      {"tag past the frames", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2018) + 6 + 12, 2); },
       "frame 0, chunk 5 (0x2018 tags): tag 0 \"t\": frames 0 to 2 are not within the file's 2"},
      {"tag backwards", [](Bytes& b) { putWord(b, findAseChunk(b, 0x2018) + 6 + 10, 2); },
       "frames 2 to 1"},
      {"tag direction", [](Bytes& b) { b[findAseChunk(b, 0x2018) + 6 + 14] = 4; },
       "tag 0 \"t\": direction 4"},
      {"more tags than the chunk holds",
       [](Bytes& b) { putWord(b, findAseChunk(b, 0x2018) + 6, 2); },
       "tag 1: the chunk ends within the tag"},
      {"palette entries past its size",
       [](Bytes& b) { putDword(b, findAseChunk(b, 0x2019) + 6, 2); },
       "frame 0, chunk 0 (0x2019 palette): entries 0 to 2 do not fit a palette of 2"},
      {"palette entries past the chunk",
       [](Bytes& b) {
         // Raises the palette's size first, so that entries up to 39 are within it. The refusal
         // then has to come from the chunk, which holds only three entries. The last entry's
         // number is at +14.
         putDword(b, findAseChunk(b, 0x2019) + 6, 40);
         putDword(b, findAseChunk(b, 0x2019) + 14, 39);
       },
       "entries 0 to 39 do not fit"},
  };
  const Bytes good = test::makeAseprite(damageBase());
  // The undamaged file must read, or the refusals below would prove nothing about the damage.
  ASSERT_TRUE(readAseprite(good).ok) << readAseprite(good).reason;
  for (const Damage& c : cases) {
    // Each row damages a fresh copy, so changes do not add up. Rows that leave the bytes alone are
    // refused for their limits only.
    Bytes bytes = good;
    c.change(bytes);
    const AsepriteResult result = readAseprite(bytes, c.limits);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.name << ": " << result.reason;
  }
}

}  // namespace
}  // namespace tarn
