#pragma once
// Reading back an animation's numbers and tables from a header `tarn gfx`
// wrote in sprite mode (FRAME_COUNT, TILES_PER_FRAME, the ANIM_<TAG>_*
// numbers, the FRAME_TICKS table and, with frames stored once, the
// FRAME_FIRST_TILE table; with palette banks, the BANKS table of one byte a
// sprite, frame by frame), checking them against the tiles, and laying the
// frames out again one after another for the preview.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "readback/asset_header.h"

namespace tarn {

struct AnimationTagInfo {
  std::string identifier;  ///< as the macros spell it: "RUN_FAST"
  int64_t first = 0;
  int64_t count = 0;
  int64_t direction = 0;
  int64_t repeat = 0;
};

struct AnimationInfo {
  uint32_t frameCount = 0;
  uint32_t tilesPerFrame = 0;
  std::vector<uint16_t> ticks;         ///< one a frame
  std::vector<uint16_t> firstTile;     ///< one a frame; empty unless frames are stored once
  uint32_t spritesPerFrame = 0;        ///< with a bank table; else 0
  std::vector<uint8_t> banks;          ///< one a sprite in frame order; empty without a table
  std::vector<AnimationTagInfo> tags;  ///< by first frame, then identifier
};

struct AnimationReadResult {
  bool ok = false;
  bool present = false;  ///< the header describes an animation
  AnimationInfo info;
  std::string reason;
};

/// The animation of `header`, with its tables from `decoded` (by section
/// key). Refused: a table of the wrong length, a duration of 0 ticks, frames
/// whose tiles (frame count x tiles a frame, or from each first tile) lie
/// past TILE_COUNT, a tag outside the frames or of an unknown direction, a
/// bank table that is not one byte for each frame's sprites, two frames
/// drawn from the same tiles in different banks (equal frames are stored
/// once only when their banks are equal too).
AnimationReadResult readAnimation(const AssetHeader& header,
                                  const std::map<std::string, std::vector<uint8_t>>& decoded);

/// The tiles of every frame in frame order (each frame's run from its first
/// tile), so that a frame stored once shows wherever it is played. `tiles`
/// holds tiles of `tileBytes` bytes; empty when a run passes its end (the
/// tile set is shorter than its TILE_COUNT).
std::vector<uint8_t> tilesInFrameOrder(const AnimationInfo& info, const std::vector<uint8_t>& tiles,
                                       uint32_t tileBytes);

/// Lines for the report: the frames with their durations, then each tag.
std::string animationReport(const AnimationInfo& info);

}  // namespace tarn
