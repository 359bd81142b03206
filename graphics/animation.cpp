/*
 * Builds one tall picture from an animation's frames, with a duration for each, and stores equal
 * frames of converted tiles once. The Aseprite path and the sheet path both check the stacked size
 * before copying any pixels, start the result from a model picture's kind and palette, then add
 * rows and durations in the same frame order, so a frame's position in the stack is also its
 * position in the durations. Shape check, tick conversion and deduplication are separate steps
 * that share no state with the stacking. A failed check returns a refusal instead of a partial
 * stack.
 */
#include "graphics/animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "format/refusal.h"
#include "graphics/aseprite_compositor.h"

namespace tarn {
namespace {

// Orientation counts: 16x8 and 8x16 are separate entries in the table below.
struct SpriteShape {
  uint32_t width;
  uint32_t height;
};

// The shapes the console's sprite attributes can give: square, wide, tall.
constexpr std::array<SpriteShape, 12> kSpriteShapes{{{8, 8},
                                                     {16, 16},
                                                     {32, 32},
                                                     {64, 64},
                                                     {16, 8},
                                                     {32, 8},
                                                     {32, 16},
                                                     {64, 32},
                                                     {8, 16},
                                                     {8, 32},
                                                     {16, 32},
                                                     {32, 64}}};

// One display frame therefore lasts about 16.74 ms.
constexpr double kDisplayFramesPerSecond = 59.7275;

std::string sizeText(uint32_t width, uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Room for `count` frames of `width` x `height` stacked; "" or the reason.
std::string checkStack(uint32_t width, uint32_t height, size_t count) {
  // The height is widened before multiplying: 65536 rows times 65536 frames would wrap to 0 in 32
  // bits and look small.
  const std::string bad = checkPictureSize(width, uint64_t{height} * count, PictureLimits{});
  return bad.empty() ? "" : std::to_string(count) + " frames stacked: " + bad;
}

// Appends the rows of `frame` below those already in `sheet`.
void appendFrame(const Picture& frame, Picture& sheet) {
  // Rows are joined without padding, so a frame must have the sheet's width and the kind the sheet
  // was started with; only the array of that kind grows.
  if (frame.kind == PictureKind::indexed) {
    sheet.indices.insert(sheet.indices.end(), frame.indices.begin(), frame.indices.end());
    // Replacing the shorter palette keeps earlier indices valid, because the compositor derives
    // every frame's palette from the same file palette with the same swap of entry 0. Palettes of
    // 16 and then 20 entries leave 20.
    if (frame.palette.size() > sheet.palette.size()) sheet.palette = frame.palette;
  } else {
    sheet.pixels.insert(sheet.pixels.end(), frame.pixels.begin(), frame.pixels.end());
  }
  sheet.height += frame.height;
}

// An empty stack for frames of `width` x `height` pixels of the kind, depth
// and palette of `like`.
AnimationFramesResult startFrames(uint32_t width, uint32_t height, const Picture& like,
                                  std::vector<AnimationTag> tags) {
  // The sheet's height is not set here: appendFrame adds to it frame by frame, while sheetFrames
  // sets it in one go.
  AnimationFramesResult result;
  AnimationFrames& out = result.frames;
  out.frameWidth = width;
  out.frameHeight = height;
  out.tags = std::move(tags);
  out.sheet.width = width;
  out.sheet.kind = like.kind;
  out.sheet.sourceBits = like.sourceBits;
  out.sheet.palette = like.palette;
  return result;
}

}  // namespace

AnimationFramesResult asepriteFrames(const AsepriteDocument& document,
                                     std::span<const std::string> layers) {
  // Checked before compositing, so an oversized animation is refused without drawing a single
  // frame.
  if (std::string bad = checkStack(document.width, document.height, document.frames.size());
      !bad.empty()) {
    return refuse<AnimationFramesResult>(bad);
  }
  AnimationFramesResult result;
  for (uint32_t i = 0; i < document.frames.size(); ++i) {
    PictureResult frame = compositeAsepriteFrame(document, i, layers);
    if (!frame.ok)
      return refuse<AnimationFramesResult>("frame " + std::to_string(i) + ": " + frame.reason);
    // The first composited frame supplies kind, depth and palette. This assigns the whole result,
    // so it has to come before the first rows and duration are added.
    if (i == 0) result = startFrames(document.width, document.height, frame.picture, document.tags);
    appendFrame(frame.picture, result.frames.sheet);
    result.frames.durationsMs.push_back(document.frames[i].durationMs);
  }
  result.ok = true;
  return result;
}

AnimationFramesResult sheetFrames(const Picture& sheet, const SheetData& data) {
  // Needs at least one frame; front() on an empty list is undefined.
  const SheetFrame& first = data.frames.front();
  // All rectangles are checked before any is copied, so the copy loop below needs no bounds checks
  // of its own.
  for (size_t i = 0; i < data.frames.size(); ++i) {
    const SheetFrame& f = data.frames[i];
    if (f.width != first.width || f.height != first.height) {
      return refuse<AnimationFramesResult>("the frames are not all of one size: frame 0 is " +
                                           sizeText(first.width, first.height) + ", frame " +
                                           std::to_string(i) + " " + sizeText(f.width, f.height));
    }
    // Added in 64 bits, since an x near the 32-bit maximum plus the width could wrap to a small
    // number and pass.
    if (uint64_t{f.x} + f.width > sheet.width || uint64_t{f.y} + f.height > sheet.height) {
      return refuse<AnimationFramesResult>(
          "frame " + std::to_string(i) + " (" + sizeText(f.width, f.height) + " at " +
          std::to_string(f.x) + "," + std::to_string(f.y) + ") lies outside the sheet of " +
          sizeText(sheet.width, sheet.height));
    }
  }
  if (std::string bad = checkStack(first.width, first.height, data.frames.size()); !bad.empty()) {
    return refuse<AnimationFramesResult>(bad);
  }
  // The sheet's palette is taken whole, so indices copied from it keep their meaning.
  AnimationFramesResult result = startFrames(first.width, first.height, sheet, data.tags);
  AnimationFrames& out = result.frames;
  out.sheet.height = first.height * static_cast<uint32_t>(data.frames.size());
  const bool indexed = sheet.kind == PictureKind::indexed;
  for (const SheetFrame& f : data.frames) {
    // f.y + f.height cannot wrap here, because the check above showed the sum is at most
    // sheet.height.
    for (uint32_t y = f.y; y < f.y + f.height; ++y) {
      // Position of the row's first pixel in the sheet. With a sheet 32 wide and a frame at 16,0,
      // row 1 starts at 1 x 32 + 16 = 48.
      const size_t from = size_t{y} * sheet.width + f.x;
      if (indexed) {
        out.sheet.indices.insert(out.sheet.indices.end(), sheet.indices.begin() + from,
                                 sheet.indices.begin() + from + f.width);
      } else {
        out.sheet.pixels.insert(out.sheet.pixels.end(), sheet.pixels.begin() + from,
                                sheet.pixels.begin() + from + f.width);
      }
    }
    out.durationsMs.push_back(f.durationMs);
  }
  result.ok = true;
  return result;
}

std::string checkSpriteShape(uint32_t width, uint32_t height) {
  // Both sides must match one entry: 32x16 passes, while 8x64 fails although each side occurs in
  // the table.
  const bool found =
      std::any_of(kSpriteShapes.begin(), kSpriteShapes.end(),
                  [&](const SpriteShape& s) { return s.width == width && s.height == height; });
  if (found) return {};
  std::string names;
  for (const SpriteShape& s : kSpriteShapes) {
    names += (names.empty() ? "" : ", ") + sizeText(s.width, s.height);
  }
  return "a frame of " + sizeText(width, height) + " pixels is no sprite shape of the console (" +
         names + "); give --metatile to cut it into several sprites";
}

uint16_t frameTicks(uint32_t durationMs) {
  // The product is a double, so long durations do not overflow. 100 ms gives 5.97 and so 6 ticks;
  // 8 ms gives 0.48, which rounds to 0 and is raised to 1 below. The clamp must precede the cast,
  // as a larger value would not fit 16 bits.
  const double ticks = std::round(durationMs * kDisplayFramesPerSecond / 1000.0);
  return static_cast<uint16_t>(std::clamp(ticks, 1.0, 65535.0));
}

DedupedFramesResult dedupeFrames(std::span<const uint8_t> tiles, uint32_t frameCount,
                                 uint32_t tilesPerFrame, uint32_t tileBytes,
                                 std::span<const uint8_t> banks) {
  // `tiles` must hold at least frameCount times this many bytes, since subspan does not check its
  // range.
  const size_t frameBytes = size_t{tilesPerFrame} * tileBytes;
  // The frame count is tested first to avoid a remainder by zero.
  if (frameCount > 0 && banks.size() % frameCount != 0) {
    return refuse<DedupedFramesResult>(std::to_string(banks.size()) + " sprite banks for " +
                                       std::to_string(frameCount) + " frames");
  }
  // Without banks this is 0, so each bank slice is empty and the key is the tile bytes alone.
  const size_t frameBanks = frameCount > 0 ? banks.size() / frameCount : 0;
  DedupedFramesResult result;
  DedupedFrames& out = result.frames;
  // A frame's key is its tile bytes followed by its sprites' banks; every
  // key has the same length, so no two frames' keys can run into each other.
  std::unordered_map<std::string, uint16_t> seen;
  for (uint32_t f = 0; f < frameCount; ++f) {
    const auto frameTiles = tiles.subspan(f * frameBytes, frameBytes);
    std::string key(frameTiles.begin(), frameTiles.end());
    const auto frameBankBytes = banks.subspan(f * frameBanks, frameBanks);
    key.append(frameBankBytes.begin(), frameBankBytes.end());
    // A repeat adds an entry to firstTile but no tiles. Frames A, B, A of 4 tiles each give first
    // tiles 0, 4, 0 and a tileCount of 8.
    if (const auto found = seen.find(key); found != seen.end()) {
      out.firstTile.push_back(found->second);
      continue;
    }
    // Tested only for a frame that adds tiles, so repeats still pass once the count is beyond 16
    // bits. Only the start must fit: a frame may begin at 65535 and run past it.
    if (out.tileCount > 0xFFFF) {
      return refuse<DedupedFramesResult>("frame " + std::to_string(f) + " would start at tile " +
                                         std::to_string(out.tileCount) +
                                         ", past what 16 bits hold");
    }
    const auto firstTile = static_cast<uint16_t>(out.tileCount);
    seen.emplace(std::move(key), firstTile);
    out.firstTile.push_back(firstTile);
    out.tiles.insert(out.tiles.end(), frameTiles.begin(), frameTiles.end());
    out.tileCount += tilesPerFrame;
  }
  result.ok = true;
  return result;
}

std::vector<uint8_t> halfwordBytes(std::span<const uint16_t> values) {
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 2);
  for (const uint16_t value : values) {
    // Shifts rather than a memory copy make the order independent of the host: 0x1234 is stored as
    // 34 12.
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
  return bytes;
}

}  // namespace tarn
