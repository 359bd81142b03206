// The pieces of an animation's conversion that the command-line tests reach
// only in part: every sprite shape of the console and the near misses, the
// rounding of durations to display frames, frames stored once, and frames
// cut from a true-colour sheet.

#include "graphics/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

TEST(SpriteShape, TheConsolesShapesAndNoOthers) {
  const uint32_t kShapes[][2] = {{8, 8},   {16, 16}, {32, 32}, {64, 64}, {16, 8},  {32, 8},
                                 {32, 16}, {64, 32}, {8, 16},  {8, 32},  {16, 32}, {32, 64}};
  for (const auto& s : kShapes) EXPECT_EQ(checkSpriteShape(s[0], s[1]), "") << s[0] << "x" << s[1];
  const uint32_t kMisses[][2] = {{64, 8}, {8, 64}, {64, 16},   {16, 64}, {24, 24},
                                 {8, 24}, {0, 8},  {128, 128}, {4, 4}};
  for (const auto& s : kMisses) {
    const std::string reason = checkSpriteShape(s[0], s[1]);
    EXPECT_NE(reason.find("a frame of " + std::to_string(s[0]) + "x" + std::to_string(s[1]) +
                          " pixels is no sprite shape"),
              std::string::npos)
        << reason;
  }
}

TEST(FrameTicks, RoundedToDisplayFramesAtLeastOne) {
  struct Case {
    uint32_t ms;
    uint16_t ticks;
  };
  // 59.7275 display frames a second: 8 ms is 0.48 (at least 1), 25 ms 1.49,
  // 26 ms 1.55, 100 ms 5.97, 1000 ms 59.73, 65535 ms 3914.2.
  const Case kCases[] = {{0, 1}, {8, 1}, {25, 1}, {26, 2}, {100, 6}, {1000, 60}, {65535, 3914}};
  for (const Case& c : kCases) EXPECT_EQ(frameTicks(c.ms), c.ticks) << c.ms << " ms";
}

TEST(DedupeFrames, EqualFramesShareTheirTiles) {
  // Frames of two one-byte tiles: A B, C D, A B, A C, C D.
  const std::vector<uint8_t> tiles = {1, 2, 3, 4, 1, 2, 1, 3, 3, 4};
  const DedupedFramesResult deduped = dedupeFrames(tiles, 5, 2, 1);
  ASSERT_TRUE(deduped.ok) << deduped.reason;
  EXPECT_EQ(deduped.frames.tiles, (std::vector<uint8_t>{1, 2, 3, 4, 1, 3}));
  EXPECT_EQ(deduped.frames.firstTile, (std::vector<uint16_t>{0, 2, 0, 4, 2}));
  EXPECT_EQ(deduped.frames.tileCount, 6u);
}

TEST(DedupeFrames, EqualOnlyWhenTilesAndBanksAreEqual) {
  // Frames of two one-byte tiles, one sprite of one tile each: A B, A B, A B,
  // C D, A B.
  const std::vector<uint8_t> tiles = {1, 2, 1, 2, 1, 2, 3, 4, 1, 2};
  struct Case {
    const char* name;
    std::vector<uint8_t> banks;  // two sprites a frame
    std::vector<uint16_t> firstTile;
    uint32_t tileCount;
  };
  const Case kCases[] = {
      {"no banks", {}, {0, 0, 0, 2, 0}, 4},
      {"one bank for all", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {0, 0, 0, 2, 0}, 4},
      // Frame 1 is frame 0's tiles in other banks, frame 2 in one other bank;
      // frame 4 repeats frame 1, banks and all.
      {"banks tell frames apart", {0, 0, 1, 1, 0, 1, 0, 0, 1, 1}, {0, 2, 4, 6, 2}, 8},
      // The same banks in another order are another picture.
      {"banks swapped", {0, 1, 1, 0, 0, 1, 0, 0, 0, 1}, {0, 2, 0, 4, 0}, 6},
  };
  for (const Case& c : kCases) {
    const DedupedFramesResult deduped = dedupeFrames(tiles, 5, 2, 1, c.banks);
    ASSERT_TRUE(deduped.ok) << c.name << ": " << deduped.reason;
    EXPECT_EQ(deduped.frames.firstTile, c.firstTile) << c.name;
    EXPECT_EQ(deduped.frames.tileCount, c.tileCount) << c.name;
    // Every frame's tiles are where its first tile points.
    for (size_t f = 0; f < 5; ++f) {
      const size_t at = c.firstTile[f];
      EXPECT_EQ(deduped.frames.tiles.at(at), tiles[f * 2]) << c.name << ", frame " << f;
      EXPECT_EQ(deduped.frames.tiles.at(at + 1), tiles[f * 2 + 1]) << c.name << ", frame " << f;
    }
  }
  const std::vector<uint8_t> odd = {0, 1, 0};
  const DedupedFramesResult refused = dedupeFrames(tiles, 5, 2, 1, odd);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, "3 sprite banks for 5 frames");
}

TEST(SheetFrames, TrueColourRectanglesInDataOrder) {
  Picture sheet;
  sheet.width = 4;
  sheet.height = 2;
  for (uint8_t i = 0; i < 8; ++i) sheet.pixels.push_back({i, 0, 0, 255});
  SheetData data;
  data.frames = {{"", 2, 1, 2, 1, 50}, {"", 0, 0, 2, 1, 70}};
  const AnimationFramesResult read = sheetFrames(sheet, data);
  ASSERT_TRUE(read.ok) << read.reason;
  EXPECT_EQ(read.frames.sheet.width, 2u);
  EXPECT_EQ(read.frames.sheet.height, 2u);
  std::vector<uint8_t> reds;
  for (const Rgba& p : read.frames.sheet.pixels) reds.push_back(p.red);
  EXPECT_EQ(reds, (std::vector<uint8_t>{6, 7, 0, 1}));
  EXPECT_EQ(read.frames.durationsMs, (std::vector<uint32_t>{50, 70}));
  data.frames[0].x = 3;  // one pixel past the right edge
  EXPECT_FALSE(sheetFrames(sheet, data).ok);
}

}  // namespace
}  // namespace tarn
