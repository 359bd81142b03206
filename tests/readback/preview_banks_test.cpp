// Tiles and sprites drawn through the bank each takes: the bank table or the
// one bank of the header, less the bank base.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readback/preview_render.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;
using Sections = std::map<std::string, Bytes>;

// Two 4 bpp tiles side by side, every pixel index 1; 32 palette entries,
// entry i of colour i.
struct TwoTiles {
  AssetHeader header;
  Sections sections;
  // The 64 bytes are 2 tiles of 32; each byte 0x11 holds two 4-bit pixels of index 1. The palette
  // takes two bytes a colour, low byte first, and its 32 entries make two banks of 16.
  TwoTiles() {
    header.prefix = "P";
    header.counts = {{"WIDTH", 16}, {"HEIGHT", 8}, {"BPP", 4}, {"TILE_COUNT", 2}};
    sections["TILES"] = Bytes(64, 0x11);
    Bytes palette;
    for (uint8_t i = 0; i < 32; ++i) palette.insert(palette.end(), {i, 0});
    sections["PALETTE"] = palette;
  }
};

TEST(previewBanks, EachTileTakesItsBank) {
  struct Case {
    std::string name;
    std::map<std::string, int64_t> counts;
    Bytes table;  ///< empty: no table
    uint16_t left, right;
  };
  // Pixel 1 drawn through bank b shows entry 16 * b + 1, with the base taken off first: bank 5
  // from base 4 is 1 and gives 17. BANK 3 from base 2 gives 17 for both tiles.
  const std::vector<Case> cases = {
      {"a table", {}, {0, 1}, 1, 17},
      {"a table from bank base 4", {{"BANK_BASE", 4}}, {5, 4}, 17, 1},
      {"one bank", {{"BANK_BASE", 2}, {"BANK", 3}}, {}, 17, 17},
      {"neither", {}, {}, 1, 1},
  };
  for (const Case& c : cases) {
    TwoTiles asset;
    for (const auto& [name, value] : c.counts) asset.header.counts[name] = value;
    // An empty table stays out of the sections, so that the header's BANK is used.
    if (!c.table.empty()) asset.sections["BANKS"] = c.table;
    const PreviewResult result = renderPreviews(asset.header, asset.sections, {});
    ASSERT_TRUE(result.ok) << c.name << ": " << result.reason;
    const PreviewImage& image = result.images.front();
    EXPECT_EQ(image.rgba[0], rgbaOf(c.left)[0]) << c.name;
    // Pixel 8 of the top row, the first of the right tile, at four bytes a pixel.
    EXPECT_EQ(image.rgba[8 * 4], rgbaOf(c.right)[0]) << c.name;
  }
}

TEST(previewBanks, BanksThatCannotBeAreRefused) {
  struct Case {
    std::string name;
    std::map<std::string, int64_t> counts;
    Bytes table;
    std::string reason;
  };
  // Bank 2 leads to entry 33, past a palette of 32.
  const std::vector<Case> cases = {
      {"a short table", {}, {0}, "the bank table holds 1 bytes, the geometry needs 2"},
      {"below the base",
       {{"BANK_BASE", 2}},
       {2, 1},
       "sprite 1 takes bank 1, outside banks 2 to 15"},
      {"past the palette", {}, {0, 2}, "tile 1 uses colour 33 of a palette of 32"},
  };
  for (const Case& c : cases) {
    TwoTiles asset;
    for (const auto& [name, value] : c.counts) asset.header.counts[name] = value;
    asset.sections["BANKS"] = c.table;
    const PreviewResult result = renderPreviews(asset.header, asset.sections, {});
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.reason, c.reason) << c.name;
  }
}

}  // namespace
}  // namespace tarn
