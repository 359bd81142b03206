// The map layouts table: each row's order stores every cell once and inside
// the map, its entries hold what the row says they hold, its sides rule
// takes and refuses what it states, and its name reads back.

#include "format/map_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tarn {
namespace {

TEST(MapLayouts, EveryRowStoresEachCellOnceInsideTheMap) {
  // Sides that fill whole screen blocks, and sides that leave partial blocks
  // at the right and bottom edges.
  const std::pair<uint32_t, uint32_t> shapes[] = {{1, 1},  {32, 32}, {64, 32}, {64, 64},
                                                  {40, 8}, {33, 65}, {7, 40},  {128, 128}};
  for (const MapLayoutInfo& row : kMapLayouts) {
    for (const auto& [columns, rows] : shapes) {
      const std::vector<uint32_t> order = layoutOrder(row.layout, columns, rows);
      std::vector<uint32_t> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (uint32_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(sorted[i], i) << row.name << " " << columns << "x" << rows;
      }
      ASSERT_EQ(order.size(), size_t{columns} * rows);
      for (uint32_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(row.storedAt(columns, rows, order[i] % columns, order[i] / columns), i)
            << row.name << " " << columns << "x" << rows;
      }
    }
  }
}

TEST(MapLayouts, ScreenBlocksRowByRowEachRowByRow) {
  const std::vector<uint32_t> flat = layoutOrder(MapLayout::flat, 64, 32);
  EXPECT_EQ(flat[33], 33u);
  // 64 x 32 entries: two blocks side by side.
  const std::vector<uint32_t> wide = layoutOrder(MapLayout::screenblock, 64, 32);
  ASSERT_EQ(wide.size(), 2048u);
  EXPECT_EQ(wide[31], 31u);
  EXPECT_EQ(wide[32], 64u);      // second row of the first block
  EXPECT_EQ(wide[1024], 32u);    // first entry of the second block
  EXPECT_EQ(wide[2047], 2047u);  // the last cell ends the last block
  // 64 x 64: four blocks, the third starting at row 32.
  const std::vector<uint32_t> square = layoutOrder(MapLayout::screenblock, 64, 64);
  EXPECT_EQ(square[2048], 32u * 64);
  EXPECT_EQ(square[3072], 32u * 64 + 32);
  // 40 x 8: a full-width block then the 8 columns left, each row by row.
  EXPECT_EQ(inScreenBlocks(40, 8, 32, 0), 256u);
  EXPECT_EQ(inScreenBlocks(40, 8, 39, 7), 319u);
  EXPECT_EQ(inScreenBlocks(40, 8, 0, 1), 32u);
}

TEST(MapLayouts, EntriesHoldTileFlipsAndBankWhereTheRowHasThem) {
  struct Case {
    MapLayout layout;
    MapEntry entry;
    uint32_t value;  ///< as stored
    MapEntry back;   ///< as read back: what the layout cannot hold is gone
  };
  const Case cases[] = {
      {MapLayout::screenblock, {0x3FF, 0, 0}, 0x03FF, {0x3FF, 0, 0}},
      {MapLayout::screenblock, {1, kFlipH, 0}, 0x0401, {1, kFlipH, 0}},
      {MapLayout::screenblock, {1, kFlipV, 0}, 0x0801, {1, kFlipV, 0}},
      {MapLayout::flat, {2, kFlipH | kFlipV, 15}, 0xFC02, {2, kFlipH | kFlipV, 15}},
      {MapLayout::flat, {0x400, 0, 16}, 0x0000, {0, 0, 0}},
      {MapLayout::affine, {255, 0, 0}, 0xFF, {255, 0, 0}},
      {MapLayout::affine, {7, kFlipH | kFlipV, 3}, 0x07, {7, 0, 0}},
  };
  for (const Case& c : cases) {
    const MapLayoutInfo& row = mapLayoutInfo(c.layout);
    EXPECT_EQ(encodeMapEntry(row, c.entry), c.value) << row.name;
    std::vector<uint8_t> bytes = {0xAA};
    appendMapEntry(row, c.entry, bytes);
    ASSERT_EQ(bytes.size(), 1 + row.entryBytes) << row.name;
    EXPECT_EQ(bytes[1], c.value & 0xFF) << row.name;
    if (row.entryBytes == 2) {
      EXPECT_EQ(bytes[2], c.value >> 8) << row.name;
    }
    // Read at position 1 of a buffer of two entries, after a filler entry.
    std::vector<uint8_t> two(row.entryBytes, 0xAA);
    two.insert(two.end(), bytes.begin() + 1, bytes.end());
    EXPECT_EQ(readMapEntry(row, two, 1), c.back) << row.name;
  }
}

TEST(MapLayouts, RowsFitTheirEntriesAndReadBackByName) {
  for (const MapLayoutInfo& row : kMapLayouts) {
    const uint32_t bits = row.tileBits + (row.flips ? 2 : 0) + (row.banks ? 4 : 0);
    EXPECT_LE(bits, 8 * row.entryBytes) << row.name;
    EXPECT_EQ(&mapLayoutInfo(row.layout), &row);
    EXPECT_EQ(parseMapLayout(row.name), row.layout);
    EXPECT_EQ(mapLayoutName(row.layout), row.name);
  }
  EXPECT_EQ(mapLayoutInfo(MapLayout::screenblock).maxTiles(), 1024u);
  EXPECT_EQ(mapLayoutInfo(MapLayout::affine).maxTiles(), 256u);
  EXPECT_FALSE(parseMapLayout(""));
  EXPECT_FALSE(parseMapLayout("Flat"));
}

TEST(MapLayouts, SidesEachLayoutAllows) {
  struct Case {
    MapLayout layout;
    uint32_t width, height;
    bool allowed;
  };
  const Case cases[] = {
      {MapLayout::flat, 8, 1024, true},           {MapLayout::flat, 4096, 8, true},
      {MapLayout::screenblock, 256, 256, true},   {MapLayout::screenblock, 512, 256, true},
      {MapLayout::screenblock, 512, 512, true},   {MapLayout::screenblock, 240, 160, false},
      {MapLayout::screenblock, 1024, 256, false}, {MapLayout::screenblock, 256, 128, false},
      {MapLayout::affine, 128, 128, true},        {MapLayout::affine, 1024, 1024, true},
      {MapLayout::affine, 256, 512, false},       {MapLayout::affine, 64, 64, false},
      {MapLayout::affine, 2048, 2048, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkMapGeometry(c.layout, c.width, c.height).empty(), c.allowed)
        << mapLayoutName(c.layout) << " " << c.width << "x" << c.height;
  }
  EXPECT_EQ(checkMapGeometry(MapLayout::screenblock, 240, 160),
            "a screenblock map needs sides of 256 or 512 pixels; this one is 240x160 (the flat "
            "layout takes any size)");
  EXPECT_EQ(checkMapGeometry(MapLayout::affine, 256, 512),
            "an affine map needs a square of 128, 256, 512 or 1024 pixels; this one is 256x512");
}

}  // namespace
}  // namespace tarn
