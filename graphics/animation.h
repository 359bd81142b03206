#pragma once
// Animations in sprite mode: the frames of an Aseprite document, or the
// rectangles a sheet's data gives, stacked top to bottom into one picture so
// that they convert as one sprite sheet (one palette for all frames, sprites
// in frame order); the console's sprite shapes; durations in display frames;
// and frames stored once.
//
// Stacking keeps the sprite order frame by frame: the sprite sheet is cut in
// reading order, whole sprites at a time, and every frame is a whole number
// of sprite rows tall.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/animation_tag.h"
#include "graphics/aseprite_reader.h"
#include "graphics/picture.h"
#include "graphics/sheet_data.h"

namespace tarn {

/// The frames of an animation as one picture.
struct AnimationFrames {
  Picture sheet;  ///< frameWidth wide, frameHeight x durationsMs.size() high
  uint32_t frameWidth = 0;
  uint32_t frameHeight = 0;
  std::vector<uint32_t> durationsMs;  ///< one a frame
  std::vector<AnimationTag> tags;
};

struct AnimationFramesResult {
  bool ok = false;
  AnimationFrames frames;
  std::string reason;
};

/// Every frame of `document` composited from `layers` (every shown layer
/// when empty), stacked. Indexed frames share the longest of the frames'
/// palettes (each is the file's palette grown with black as its pixels need,
/// so they agree where they overlap).
AnimationFramesResult asepriteFrames(const AsepriteDocument& document,
                                     std::span<const std::string> layers = {});

/// The rectangles of `data` cut from `sheet`, stacked. Refused: frames of
/// different sizes (naming the first two that differ), a rectangle outside
/// the sheet.
AnimationFramesResult sheetFrames(const Picture& sheet, const SheetData& data);

/// "" when `width` x `height` pixels is one of the console's sprite shapes,
/// else the reason, naming the shapes.
std::string checkSpriteShape(uint32_t width, uint32_t height);

/// A duration in display frames of the console (59.7275 a second), rounded
/// to the nearest, at least 1 and at most 65535.
uint16_t frameTicks(uint32_t durationMs);

/// Tiles with every frame stored once.
struct DedupedFrames {
  std::vector<uint8_t> tiles;       ///< the first frame of each kind, in order
  std::vector<uint16_t> firstTile;  ///< one a frame: its first tile in `tiles`
  uint32_t tileCount = 0;
};

/// Frames of `tilesPerFrame` tiles of `tileBytes` bytes each, in `tiles`;
/// a frame whose bytes equal an earlier frame's points at that frame's
/// tiles. With `banks` (the palette bank of every sprite, frame by frame,
/// the same number for each frame), a frame equals an earlier one only when
/// its sprites' banks are equal too: the same indices in another bank are
/// another picture. Refused when a first tile would not fit 16 bits, or when
/// `banks` does not divide into the frames.
struct DedupedFramesResult {
  bool ok = false;
  DedupedFrames frames;
  std::string reason;
};
DedupedFramesResult dedupeFrames(std::span<const uint8_t> tiles, uint32_t frameCount,
                                 uint32_t tilesPerFrame, uint32_t tileBytes,
                                 std::span<const uint8_t> banks = {});

/// Little-endian bytes of 16-bit values, the stored form of the tables.
std::vector<uint8_t> halfwordBytes(std::span<const uint16_t> values);

}  // namespace tarn
