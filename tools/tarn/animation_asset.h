#pragma once
// What an animation adds to the asset `tarn gfx` writes in sprite mode: the
// frame count, the tiles a frame, a tag's first frame, frame count,
// direction and repeat count as header numbers, and the tables a game
// indexes by frame (durations in display frames; with frames stored once,
// each frame's first tile).
//
// The tables are sections of 16-bit elements (AssetSection::elementBytes 2)
// rather than bytes with a macro naming their type: a game then reads
// NAME_frame_ticks[i] as a uint16_t on the host and the handheld alike, and
// every writer (C, assembly, binary, header) keeps rendering one model. They
// are stored plain whatever -z says, since a game reads them in place.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/animation_tag.h"
#include "output/asset.h"

namespace tarn {

struct AnimationTables {
  uint32_t frameCount = 0;
  uint32_t tilesPerFrame = 0;
  std::vector<uint32_t> durationsMs;  ///< one a frame
  std::vector<AnimationTag> tags;
  std::vector<uint16_t> firstTile;  ///< one a frame with frames stored once; else empty
};

/// Adds the counts and tables of `tables` to `asset`. Returns "" or the
/// reason: two tags whose names give the same identifier, naming both.
std::string addAnimationTables(const AnimationTables& tables, Asset& asset);

}  // namespace tarn
