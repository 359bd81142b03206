/*
 * Turns the macro numbers and decoded tables of a sprite asset into an AnimationInfo, stopping at
 * the first thing that does not agree. readAnimation settles the frame and tile counts first,
 * because table lengths, tile runs, banks and tags are then measured against them. The table
 * readers and checks work on that one AnimationInfo and return an empty string for success or else
 * the reason. tilesInFrameOrder and animationReport start from the finished info and take its
 * table lengths as given. An empty firstTile means that the frames lie one after another.
 */
#include "readback/animation_check.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "format/refusal.h"

namespace tarn {
namespace {

// Indexed by a tag's direction number, so the order matters: 2 reads as "ping-pong". checkTags
// takes its upper bound from the size of this array.
constexpr std::array<std::string_view, 4> kDirections{"forward", "reverse", "ping-pong",
                                                      "ping-pong reversed"};
// In the order of AnimationTagInfo's number fields, since findTags fills them by index. Entry 0 is
// also the suffix by which a tag is discovered.
constexpr std::array<std::string_view, 4> kTagFields{"_FIRST", "_COUNT", "_DIRECTION", "_REPEAT"};
constexpr std::string_view kTagPrefix = "ANIM_";

// Joins byte pairs low byte first: 0x34, 0x12 gives 0x1234. An odd last byte would be dropped,
// which readTable rules out by checking the length beforehand.
std::vector<uint16_t> halfwords(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> values;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    values.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return values;
}

// A table section of one 16-bit value a frame; "" or the reason.
std::string readTable(const std::map<std::string, std::vector<uint8_t>>& decoded,
                      const std::string& key, uint32_t frames, std::vector<uint16_t>& values) {
  const auto found = decoded.find(key);
  if (found == decoded.end()) return "no " + key + " table";
  // The length must match exactly: 3 frames need 6 bytes. Later code relies on this when it
  // indexes the values by frame without another check.
  if (found->second.size() != uint64_t{frames} * 2) {
    return key + " holds " + std::to_string(found->second.size()) + " bytes for " +
           std::to_string(frames) + " frames of 2 bytes";
  }
  values = halfwords(found->second);
  return {};
}

// ANIM_<TAG>_FIRST names a tag when its three siblings are there too; the
// four suffixes are fixed, so no other tag's numbers can look like them.
std::vector<AnimationTagInfo> findTags(const AssetHeader& header) {
  std::vector<AnimationTagInfo> tags;
  for (const auto& [suffix, value] : header.counts) {
    if (!suffix.starts_with(kTagPrefix) || !suffix.ends_with(kTagFields[0])) continue;
    // ANIM_RUN_FAST_FIRST leaves the stem ANIM_RUN_FAST, and without the prefix the identifier
    // RUN_FAST.
    const std::string stem = suffix.substr(0, suffix.size() - kTagFields[0].size());
    std::array<int64_t, 4> fields{};
    bool complete = true;
    for (size_t i = 0; i < kTagFields.size(); ++i) {
      const auto field = header.count(stem + std::string(kTagFields[i]));
      complete = complete && field.has_value();
      fields[i] = field.value_or(0);
    }
    // A tag that lacks a sibling is left out, not refused; a stated TAG_COUNT lets checkTags
    // notice the shortfall.
    if (!complete) continue;
    tags.push_back({stem.substr(kTagPrefix.size()), fields[0], fields[1], fields[2], fields[3]});
  }
  // The counts map yields tags by name. Identifiers come from distinct map keys, so they settle
  // ties between tags that start on the same frame.
  std::sort(tags.begin(), tags.end(), [](const AnimationTagInfo& a, const AnimationTagInfo& b) {
    return a.first != b.first ? a.first < b.first : a.identifier < b.identifier;
  });
  return tags;
}

std::string checkTags(const AnimationInfo& info, const AssetHeader& header) {
  for (const AnimationTagInfo& tag : info.tags) {
    const std::string name = "tag " + tag.identifier;
    // The order of the tests matters: once first is known to be below frameCount, the subtraction
    // gives at least 1 frame left to compare count with. Of 8 frames, first 6 with count 2 passes,
    // while count 3 is refused as frames 6 to 8 of 8.
    if (tag.first < 0 || tag.count < 1 || tag.first >= info.frameCount ||
        tag.count > info.frameCount - tag.first) {
      return name + " plays frames " + std::to_string(tag.first) + " to " +
             std::to_string(tag.first + tag.count - 1) + " of " + std::to_string(info.frameCount);
    }
    if (tag.direction < 0 || tag.direction >= static_cast<int64_t>(kDirections.size())) {
      return name + " has direction " + std::to_string(tag.direction) + ", not 0 to 3";
    }
    if (tag.repeat < 0) return name + " repeats " + std::to_string(tag.repeat) + " times";
  }
  if (const auto stated = header.count("TAG_COUNT");
      stated && *stated != static_cast<int64_t>(info.tags.size())) {
    return "TAG_COUNT says " + std::to_string(*stated) + " tags, the header has " +
           std::to_string(info.tags.size());
  }
  return {};
}

std::string checkTiles(const AnimationInfo& info, int64_t tileCount) {
  // Without a first-tile table the total decides: 3 frames of 4 tiles need 12. Both factors are at
  // most 65535 and are multiplied in 64 bits.
  if (info.firstTile.empty()) {
    const uint64_t needed = uint64_t{info.frameCount} * info.tilesPerFrame;
    if (needed > static_cast<uint64_t>(tileCount)) {
      return std::to_string(info.frameCount) + " frames of " + std::to_string(info.tilesPerFrame) +
             " tiles need " + std::to_string(needed) + " tiles, the tile set has " +
             std::to_string(tileCount);
    }
    return {};
  }
  for (size_t f = 0; f < info.firstTile.size(); ++f) {
    // A run may end exactly at the tile count: of 12 tiles, 4 from tile 8 pass and 4 from tile 9
    // do not. Runs may overlap, as frames stored once share theirs.
    if (int64_t{info.firstTile[f]} + info.tilesPerFrame > tileCount) {
      return "frame " + std::to_string(f) + " starts at tile " + std::to_string(info.firstTile[f]) +
             ", its " + std::to_string(info.tilesPerFrame) + " tiles pass the " +
             std::to_string(tileCount) + " of the tile set";
    }
  }
  return {};
}

// The report is read by people: "1 tick" and "once", not "1 ticks" and "1 times".
std::string ticksText(uint32_t ticks) {
  return std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks");
}

std::string repeatText(int64_t repeat) {
  // 0 means endless play, not none; checkTags has already refused negative numbers.
  if (repeat == 0) return "forever";
  if (repeat == 1) return "once";
  return std::to_string(repeat) + " times";
}

// The BANKS table, when there is one: one byte for every sprite of every
// frame as listed. Frames that share their first tile show the same
// picture, so they must take the same banks. "" or the reason.
std::string readBanks(const AssetHeader& header,
                      const std::map<std::string, std::vector<uint8_t>>& decoded,
                      AnimationInfo& info) {
  const auto found = decoded.find("BANKS");
  if (found == decoded.end()) return {};
  const int64_t spriteTiles = header.count("SPRITE_TILES").value_or(1);
  // The remainder test also bounds spriteTiles from above, since a value larger than tilesPerFrame
  // leaves a remainder. The cast and division below therefore see 1 to tilesPerFrame. Frames of 8
  // tiles with sprites of 4 give 2 sprites, so 3 frames need 6 bank bytes.
  if (spriteTiles < 1 || info.tilesPerFrame % spriteTiles != 0) {
    return "frames of " + std::to_string(info.tilesPerFrame) + " tiles do not hold sprites of " +
           std::to_string(spriteTiles) + " tiles";
  }
  info.spritesPerFrame = info.tilesPerFrame / static_cast<uint32_t>(spriteTiles);
  const uint64_t want = uint64_t{info.frameCount} * info.spritesPerFrame;
  if (found->second.size() != want) {
    return "BANKS holds " + std::to_string(found->second.size()) + " bytes for " +
           std::to_string(info.frameCount) + " frames of " + std::to_string(info.spritesPerFrame) +
           " sprites";
  }
  // Must be filled before banksOf is called, whose spans look into this vector.
  info.banks = found->second;
  const auto banksOf = [&](size_t f) {
    return std::span<const uint8_t>(info.banks)
        .subspan(f * info.spritesPerFrame, info.spritesPerFrame);
  };
  std::map<uint16_t, size_t> firstFrame;  // first tile -> the first frame starting there
  for (size_t f = 0; f < info.firstTile.size(); ++f) {
    // emplace keeps an entry that is already there, so each later frame is compared with the
    // earliest one at its tile. Without a first-tile table the loop does not run, as no two frames
    // share a run.
    const auto [at, added] = firstFrame.emplace(info.firstTile[f], f);
    if (added) continue;
    const auto earlier = banksOf(at->second), mine = banksOf(f);
    if (!std::equal(earlier.begin(), earlier.end(), mine.begin())) {
      return "frames " + std::to_string(at->second) + " and " + std::to_string(f) + " share tile " +
             std::to_string(info.firstTile[f]) + " but not their banks";
    }
  }
  return {};
}

// Needs a bank table: frame 2 with 3 sprites reads entries 6 to 8.
std::string bankList(const AnimationInfo& info, size_t frame) {
  std::string text;
  for (uint32_t s = 0; s < info.spritesPerFrame; ++s) {
    if (s != 0) text += ' ';
    text += std::to_string(info.banks[frame * info.spritesPerFrame + s]);
  }
  return text;
}

}  // namespace

AnimationReadResult readAnimation(const AssetHeader& header,
                                  const std::map<std::string, std::vector<uint8_t>>& decoded) {
  AnimationReadResult result;
  const auto frames = header.count("FRAME_COUNT");
  if (!frames) {
    // A header without FRAME_COUNT is a success with present left false, so callers must look at
    // present before they use info.
    result.ok = true;
    return result;
  }
  result.present = true;
  AnimationInfo& info = result.info;
  const auto perFrame = header.count("TILES_PER_FRAME");
  const auto tileCount = header.count("TILE_COUNT");
  // The range is checked before the cast to 32 bits, which would turn -1 into 4294967295.
  if (*frames < 1 || *frames > 0xFFFF) {
    return refuse<AnimationReadResult>("FRAME_COUNT " + std::to_string(*frames) +
                                       " is not from 1 to 65535");
  }
  if (!perFrame || *perFrame < 1 || *perFrame > 0xFFFF || !tileCount) {
    return refuse<AnimationReadResult>(
        "an animation needs TILES_PER_FRAME (1 to 65535) and TILE_COUNT");
  }
  info.frameCount = static_cast<uint32_t>(*frames);
  info.tilesPerFrame = static_cast<uint32_t>(*perFrame);
  if (std::string bad = readTable(decoded, "FRAME_TICKS", info.frameCount, info.ticks);
      !bad.empty()) {
    return refuse<AnimationReadResult>(bad);
  }
  for (size_t f = 0; f < info.ticks.size(); ++f) {
    if (info.ticks[f] == 0) {
      return refuse<AnimationReadResult>("frame " + std::to_string(f) + " shows for 0 ticks");
    }
  }
  // Optional, unlike FRAME_TICKS. It is read before checkTiles and readBanks because both depend
  // on firstTile.
  if (decoded.contains("FRAME_FIRST_TILE")) {
    if (std::string bad = readTable(decoded, "FRAME_FIRST_TILE", info.frameCount, info.firstTile);
        !bad.empty()) {
      return refuse<AnimationReadResult>(bad);
    }
  }
  if (std::string bad = checkTiles(info, *tileCount); !bad.empty())
    return refuse<AnimationReadResult>(bad);
  if (std::string bad = readBanks(header, decoded, info); !bad.empty())
    return refuse<AnimationReadResult>(bad);
  info.tags = findTags(header);
  if (std::string bad = checkTags(info, header); !bad.empty())
    return refuse<AnimationReadResult>(bad);
  result.ok = true;
  return result;
}

std::vector<uint8_t> tilesInFrameOrder(const AnimationInfo& info, const std::vector<uint8_t>& tiles,
                                       uint32_t tileBytes) {
  const size_t frameBytes = size_t{info.tilesPerFrame} * tileBytes;
  std::vector<uint8_t> out;
  out.reserve(frameBytes * info.frameCount);
  for (uint32_t f = 0; f < info.frameCount; ++f) {
    // Byte offset of the frame's run: first tile 3 with tiles of 32 bytes starts at 96, and a
    // frame of 2 tiles ends at 160.
    const size_t first =
        (info.firstTile.empty() ? size_t{f} * info.tilesPerFrame : info.firstTile[f]) * tileBytes;
    // readAnimation compared the runs with the stated TILE_COUNT, not with these bytes. Frames
    // already copied are given up too, so the caller never gets a partial picture.
    if (first + frameBytes > tiles.size()) return {};
    out.insert(out.end(), tiles.begin() + static_cast<std::ptrdiff_t>(first),
               tiles.begin() + static_cast<std::ptrdiff_t>(first + frameBytes));
  }
  return out;
}

// Indexes ticks by frame and kDirections by direction without a check, so info must have been
// accepted by readAnimation.
std::string animationReport(const AnimationInfo& info) {
  std::string text = "frames: " + std::to_string(info.frameCount) + " of " +
                     std::to_string(info.tilesPerFrame) + " tiles" +
                     (info.firstTile.empty() ? "" : ", equal frames stored once") + "\n";
  for (size_t f = 0; f < info.frameCount; ++f) {
    text += "  frame " + std::to_string(f) + ": " + ticksText(info.ticks[f]);
    if (!info.firstTile.empty()) text += ", first tile " + std::to_string(info.firstTile[f]);
    if (!info.banks.empty()) text += ", banks " + bankList(info, f);
    text += "\n";
  }
  for (const AnimationTagInfo& tag : info.tags) {
    // The last frame is inclusive: first 2 with count 3 prints "frames 2 to 4".
    text += "tag " + tag.identifier + ": frames " + std::to_string(tag.first) + " to " +
            std::to_string(tag.first + tag.count - 1) + ", " +
            std::string(kDirections[static_cast<size_t>(tag.direction)]) + ", " +
            repeatText(tag.repeat) + "\n";
  }
  return text;
}

}  // namespace tarn
