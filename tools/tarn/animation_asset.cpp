/*
 * Appends an animation's data to an asset as named counts and sections of 16-bit values. The tags'
 * identifiers are worked out first, since a clash between two of them is the one reported failure
 * and it leaves the asset unchanged.
 */
#include "tools/tarn/animation_asset.h"

#include "graphics/animation.h"
#include "output/asset_names.h"

namespace tarn {
namespace {

// One name yields the symbol, macro prefix and file suffix: asset `hero` with `frame_ticks` gives
// hero_frame_ticks, its upper-case form and .frame_ticks.bin. The decoded size equals the stored
// size because nothing is compressed here.
AssetSection table(const Asset& asset, const std::string& name, std::vector<uint16_t> values) {
  AssetSection section;
  section.symbol = asset.name + "_" + name;
  section.macroPrefix = upperCase(section.symbol);
  section.binSuffix = "." + name + ".bin";
  section.bytes = halfwordBytes(values);
  section.decodedSize = static_cast<uint32_t>(section.bytes.size());
  section.elementBytes = 2;
  return section;
}

// The tag's part of its macro names, refusing a second tag with the same one.
std::string tagIdentifiers(const std::vector<AnimationTag>& tags,
                           std::vector<std::string>& identifiers) {
  for (size_t i = 0; i < tags.size(); ++i) {
    identifiers.push_back(upperCase(makeIdentifier(tags[i].name)));
    // Looks back at earlier tags only, so a pair is compared once. The converted forms are
    // compared: `walk` and `Walk` differ as names but not as macros.
    for (size_t j = 0; j < i; ++j) {
      if (identifiers[j] == identifiers[i]) {
        return "the tags \"" + tags[j].name + "\" and \"" + tags[i].name +
               "\" would both be named ANIM_" + identifiers[i];
      }
    }
  }
  return {};
}

}  // namespace

std::string addAnimationTables(const AnimationTables& tables, Asset& asset) {
  std::vector<std::string> identifiers;
  if (std::string bad = tagIdentifiers(tables.tags, identifiers); !bad.empty()) return bad;
  asset.counts.push_back({"FRAME_COUNT", tables.frameCount});
  asset.counts.push_back({"TILES_PER_FRAME", tables.tilesPerFrame});
  asset.counts.push_back({"TAG_COUNT", static_cast<int64_t>(tables.tags.size())});
  for (size_t i = 0; i < tables.tags.size(); ++i) {
    const AnimationTag& tag = tables.tags[i];
    const std::string prefix = "ANIM_" + identifiers[i] + "_";
    asset.counts.push_back({prefix + "FIRST", tag.from});
    // Both ends belong to the tag: from 2 to 5 is 4 frames.
    asset.counts.push_back({prefix + "COUNT", tag.to - tag.from + 1});
    asset.counts.push_back({prefix + "DIRECTION", static_cast<int64_t>(tag.direction)});
    asset.counts.push_back({prefix + "REPEAT", tag.repeat});
  }
  std::vector<uint16_t> ticks;
  for (const uint32_t ms : tables.durationsMs) ticks.push_back(frameTicks(ms));
  asset.sections.push_back(table(asset, "frame_ticks", std::move(ticks)));
  if (!tables.firstTile.empty()) {
    asset.sections.push_back(table(asset, "frame_first_tile", tables.firstTile));
  }
  return {};
}

}  // namespace tarn
