// The read-back checks of an animation's numbers and tables: a header and
// decoded tables built here, each row breaking one thing the tables must
// keep (lengths, durations, tiles within the tile set, tags within the
// frames, banks for every frame's sprites and alike where frames share
// their tiles), with the boundaries that still pass.

#include "readback/animation_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarn {
namespace {

using Sections = std::map<std::string, std::vector<uint8_t>>;

// Lays each value out low byte first: table({3, 1}) gives {3, 0, 1, 0}. One entry is thus two
// bytes, so a row that passes a single value is refused with "holds 2 bytes for 2 frames of 2
// bytes".
std::vector<uint8_t> table(std::vector<uint16_t> values) {
  std::vector<uint8_t> bytes;
  for (const uint16_t v : values) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

// Two frames of two tiles in a set of four; one tag over both.
struct Fixture {
  AssetHeader header;
  Sections sections;
  // The passing state that the rows start from. It sits right on the limit, 2 frames of 2 tiles
  // filling the 4 of TILE_COUNT, so one tile less is enough to break it. FRAME_FIRST_TILE, BANKS
  // and SPRITE_TILES are left out; tests add them where they need them.
  Fixture() {
    header.counts = {{"FRAME_COUNT", 2},     {"TILES_PER_FRAME", 2},
                     {"TILE_COUNT", 4},      {"BPP", 4},
                     {"TAG_COUNT", 1},       {"ANIM_WALK_FIRST", 0},
                     {"ANIM_WALK_COUNT", 2}, {"ANIM_WALK_DIRECTION", 2},
                     {"ANIM_WALK_REPEAT", 0}};
    sections["FRAME_TICKS"] = table({3, 1});
  }
};

struct CheckCase {
  // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
  // digits and underscores.
  const char* name;
  // Edits a fresh Fixture just before it is read, so no row sees the changes of another.
  std::function<void(Fixture&)> change;
  const char* reason;  // "" when the animation passes
};

// GoogleTest finds this through the namespace of CheckCase and prints a failing row by its name;
// without it the struct would be shown as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

const CheckCase kCases[] = {
    {"Fine", [](Fixture&) {}, ""},
    {"TicksShort", [](Fixture& f) { f.sections["FRAME_TICKS"] = table({3}); },
     "FRAME_TICKS holds 2 bytes for 2 frames of 2 bytes"},
    {"TicksMissing", [](Fixture& f) { f.sections.erase("FRAME_TICKS"); }, "no FRAME_TICKS table"},
    {"ZeroTicks",
     [](Fixture& f) {
       // Still four bytes, so the length is right and only the duration of frame 1 is refused.
       f.sections["FRAME_TICKS"] = table({3, 0});
     },
     "frame 1 shows for 0 ticks"},
    {"NoFrames", [](Fixture& f) { f.header.counts["FRAME_COUNT"] = 0; },
     "FRAME_COUNT 0 is not from 1 to 65535"},
    {"FramesPastTheTiles", [](Fixture& f) { f.header.counts["TILE_COUNT"] = 3; },
     "2 frames of 2 tiles need 4 tiles, the tile set has 3"},
    {"FirstTilesAtTheEnd",
     [](Fixture& f) {
       // Frame 1 takes tiles 2 and 3, the last of the set's 4.
       f.sections["FRAME_FIRST_TILE"] = table({0, 2});
     },
     ""},
    {"FirstTilePastTheEnd",
     [](Fixture& f) {
       // Start 3 plus 2 tiles makes 5, one more than the set holds.
       f.sections["FRAME_FIRST_TILE"] = table({0, 3});
     },
     "frame 1 starts at tile 3, its 2 tiles pass the 4 of the tile set"},
    {"FirstTilesShort", [](Fixture& f) { f.sections["FRAME_FIRST_TILE"] = table({0}); },
     "FRAME_FIRST_TILE holds 2 bytes for 2 frames of 2 bytes"},
    {"TagOnTheLastFrame",
     [](Fixture& f) {
       // Frames count from 0, so first 1 with count 1 ends on frame 1, the last one. The count has
       // to shrink too: left at 2, the tag would reach frame 2 as in TagPastTheFrames.
       f.header.counts["ANIM_WALK_FIRST"] = 1;
       f.header.counts["ANIM_WALK_COUNT"] = 1;
     },
     ""},
    {"TagPastTheFrames", [](Fixture& f) { f.header.counts["ANIM_WALK_FIRST"] = 1; },
     "tag WALK plays frames 1 to 2 of 2"},
    {"TagOfNoFrames", [](Fixture& f) { f.header.counts["ANIM_WALK_COUNT"] = 0; },
     "tag WALK plays frames 0 to -1 of 2"},
    {"UnknownDirection", [](Fixture& f) { f.header.counts["ANIM_WALK_DIRECTION"] = 4; },
     "tag WALK has direction 4, not 0 to 3"},
    {"TagCountDisagrees", [](Fixture& f) { f.header.counts["TAG_COUNT"] = 2; },
     "TAG_COUNT says 2 tags, the header has 1"},
    // Bank tables: one byte for every sprite of every frame as listed.
    {"BanksOfEverySprite",
     [](Fixture& f) {
       // 2 tiles a frame in sprites of 1 tile are 2 sprites, so 2 frames need 4 banks.
       f.header.counts["SPRITE_TILES"] = 1;
       f.sections["BANKS"] = {0, 1, 1, 0};
     },
     ""},
    {"BanksOfOneSpriteAFrame",
     [](Fixture& f) {
       // Sprites of 2 tiles leave one to a frame, so 2 bytes would do and the third is refused:
       // the length must match exactly.
       f.header.counts["SPRITE_TILES"] = 2;
       f.sections["BANKS"] = {2, 3, 4};
     },
     "BANKS holds 3 bytes for 2 frames of 1 sprites"},
    {"BanksWithoutSpriteTilesCountTiles",
     [](Fixture& f) {
       // Without SPRITE_TILES each tile counts as a sprite, so the table needs 4 bytes, not one
       // for each frame.
       f.sections["BANKS"] = {0, 1};
     },
     "BANKS holds 2 bytes for 2 frames of 2 sprites"},
    {"SpritesAcrossFrames",
     [](Fixture& f) {
       // The sprite size is refused before the table's length matters: no number of banks fits a
       // frame of half a sprite.
       f.header.counts["SPRITE_TILES"] = 4;
       f.sections["BANKS"] = {0};
     },
     "frames of 2 tiles do not hold sprites of 4 tiles"},
    {"SharedTilesSameBanks",
     [](Fixture& f) {
       f.sections["FRAME_FIRST_TILE"] = table({0, 0});
       // Banks are listed frame by frame: both frames start at tile 0 and both take {1, 2}.
       f.sections["BANKS"] = {1, 2, 1, 2};
     },
     ""},
    {"SharedTilesOtherBanks",
     [](Fixture& f) {
       f.sections["FRAME_FIRST_TILE"] = table({0, 0});
       // Frame 0 takes {1, 2} and frame 1 takes {2, 1}. The same banks in another order still
       // differ sprite by sprite.
       f.sections["BANKS"] = {1, 2, 2, 1};
     },
     "frames 0 and 1 share tile 0 but not their banks"},
    {"OwnTilesOtherBanks",
     [](Fixture& f) {
       // The frames use tiles 2 to 3 and 0 to 1, so the banks that SharedTilesOtherBanks refuses
       // are allowed here.
       f.sections["FRAME_FIRST_TILE"] = table({2, 0});
       f.sections["BANKS"] = {1, 2, 2, 1};
     },
     ""},
};

class AnimationCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(AnimationCheck, RefusesWhatBreaksTheTables) {
  Fixture fixture;
  GetParam().change(fixture);
  const AnimationReadResult read = readAnimation(fixture.header, fixture.sections);
  const std::string reason = GetParam().reason;
  EXPECT_EQ(read.ok, reason.empty()) << read.reason;
  // Checked for passing rows too: a good animation must leave the reason empty.
  EXPECT_EQ(read.reason, reason);
}

INSTANTIATE_TEST_SUITE_P(Tables, AnimationCheck, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnimationRead, TagsAndTablesAreRead) {
  Fixture f;
  // A tag whose own name ends like a field still reads as one tag.
  f.header.counts.insert({{"ANIM_A_FIRST_FIRST", 1},
                          {"ANIM_A_FIRST_COUNT", 1},
                          {"ANIM_A_FIRST_DIRECTION", 1},
                          {"ANIM_A_FIRST_REPEAT", 7}});
  // Must follow the added tag, or the read is refused as in TagCountDisagrees.
  f.header.counts["TAG_COUNT"] = 2;
  f.sections["FRAME_FIRST_TILE"] = table({2, 0});
  const AnimationReadResult read = readAnimation(f.header, f.sections);
  ASSERT_TRUE(read.ok) << read.reason;
  ASSERT_TRUE(read.present);
  EXPECT_EQ(read.info.ticks, (std::vector<uint16_t>{3, 1}));
  EXPECT_EQ(read.info.firstTile, (std::vector<uint16_t>{2, 0}));
  ASSERT_EQ(read.info.tags.size(), 2u);
  // WALK, which starts at frame 0, comes before A_FIRST, which starts at frame 1, although A_FIRST
  // sorts first by name.
  EXPECT_EQ(read.info.tags[0].identifier, "WALK");
  EXPECT_EQ(read.info.tags[1].identifier, "A_FIRST");
  EXPECT_EQ(read.info.tags[1].repeat, 7);
  // Tag ranges are inclusive, so first 0 with count 2 prints as 0 to 1. Direction 2 prints as
  // ping-pong and 1 as reverse, and repeat 0 means forever.
  EXPECT_EQ(animationReport(read.info),
            "frames: 2 of 2 tiles, equal frames stored once\n"
            "  frame 0: 3 ticks, first tile 2\n"
            "  frame 1: 1 tick, first tile 0\n"
            "tag WALK: frames 0 to 1, ping-pong, forever\n"
            "tag A_FIRST: frames 1 to 1, reverse, 7 times\n");
  // With a bank table each frame lists its sprites' banks.
  f.header.counts["SPRITE_TILES"] = 1;
  // Two sprites a frame: 4 and 5 belong to frame 0, 6 and 4 to frame 1.
  f.sections["BANKS"] = {4, 5, 6, 4};
  const AnimationReadResult banked = readAnimation(f.header, f.sections);
  ASSERT_TRUE(banked.ok) << banked.reason;
  EXPECT_EQ(banked.info.spritesPerFrame, 2u);
  EXPECT_NE(animationReport(banked.info)
                .find("  frame 0: 3 ticks, first tile 2, banks 4 5\n"
                      "  frame 1: 1 tick, first tile 0, banks 6 4\n"),
            std::string::npos)
      << animationReport(banked.info);
}

// A header without FRAME_COUNT is no error, unlike one that states 0 frames. A caller therefore
// has to look at present as well as ok before using info.
TEST(AnimationRead, NoFrameCountNoAnimation) {
  AssetHeader header;
  header.counts = {{"TILE_COUNT", 4}};
  const AnimationReadResult read = readAnimation(header, {});
  EXPECT_TRUE(read.ok);
  EXPECT_FALSE(read.present);
}

TEST(AnimationRead, TilesInFrameOrderRepeatSharedFrames) {
  AnimationInfo info;
  info.frameCount = 3;
  info.tilesPerFrame = 1;
  // With one tile of two bytes a frame, the frames copy bytes 2 to 3, 0 to 1 and 2 to 3 again, so
  // 4 stored bytes become 6.
  info.firstTile = {1, 0, 1};
  const std::vector<uint8_t> tiles = {10, 11, 20, 21};  // two tiles of two bytes
  EXPECT_EQ(tilesInFrameOrder(info, tiles, 2), (std::vector<uint8_t>{20, 21, 10, 11, 20, 21}));
  // Tile 2 would start at byte 4 of 4. The result is empty as a whole, without the two frames that
  // do fit.
  info.firstTile = {1, 0, 2};  // past the set's end
  EXPECT_TRUE(tilesInFrameOrder(info, tiles, 2).empty());
}

}  // namespace
}  // namespace tarn
