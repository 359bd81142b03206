// Rendering decoded sections back into pictures.

#include "readback/preview_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;
using Sections = std::map<std::string, Bytes>;

// Counts are keyed without the prefix. Refusals put it back, so a missing HEIGHT is reported as
// P_HEIGHT.
AssetHeader headerWith(std::map<std::string, int64_t> counts) {
  AssetHeader header;
  header.prefix = "P";
  header.counts = std::move(counts);
  return header;
}

// A 4 bpp tile whose pixel (x, y) is (x + y) % 4, the left pixel of a pair
// in the low nibble.
Bytes gradientTile() {
  // Two pixels share a byte, so a row takes 4 bytes and the tile 32. Row 0 starts 0x10, 0x32:
  // pixel 0 sits in the low nibble of the first byte and pixel 1 in the high one.
  Bytes tile;
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; x += 2) {
      tile.push_back(static_cast<uint8_t>((x + y) % 4 | ((x + 1 + y) % 4) << 4));
    }
  }
  return tile;
}

// Sixteen colours: entry i is red i, green 31 - i, blue 0.
Bytes palette16() {
  Bytes palette;
  for (uint16_t i = 0; i < 16; ++i) {
    // The shift binds tighter than the bitwise or, so entry 0 is 31 << 5 = 0x03E0. The low byte
    // goes first, so it is stored as E0 03.
    const uint16_t color = static_cast<uint16_t>(i | (31 - i) << 5);
    palette.push_back(static_cast<uint8_t>(color));
    palette.push_back(static_cast<uint8_t>(color >> 8));
  }
  return palette;
}

// Rows follow each other with four bytes a pixel. Nothing checks x and y here, so callers must
// assert the image's sides before they read from it.
std::array<uint8_t, 4> pixel(const PreviewImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.rgba[(size_t{y} * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

std::array<uint8_t, 4> expected(uint16_t index) {
  std::array<uint8_t, 4> rgba = rgbaOf(static_cast<uint16_t>(index | (31 - index) << 5));
  // Index 0 keeps its colour and loses only its alpha. Entry 0 is therefore expected as 0, 255, 0,
  // 0 and not as four zeros.
  if (index == 0) rgba[3] = 0;
  return rgba;
}

TEST(previewRender, WidensFiveBitComponents) {
  EXPECT_EQ(rgbaOf(0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  // A plain shift by three would stop at 248. Adding the top three bits below gives 248 + 7 = 255,
  // so full white stays full white.
  EXPECT_EQ(rgbaOf(0x7FFF), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  // Red 1, green 16, blue 30: each 5-bit value's top bits repeated below.
  EXPECT_EQ(rgbaOf(1 | 16 << 5 | 30 << 10), (std::array<uint8_t, 4>{8, 132, 247, 255}));
}

TEST(previewRender, TilesWithTheirPaletteAndTransparentZero) {
  const AssetHeader header =
      headerWith({{"WIDTH", 8}, {"HEIGHT", 8}, {"BPP", 4}, {"TILE_COUNT", 1}});
  const PreviewResult result =
      renderPreviews(header, {{"TILES", gradientTile()}, {"PALETTE", palette16()}}, {});
  // These checks must end the test when they fail, because the image is indexed right after them.
  ASSERT_TRUE(result.ok) << result.reason;
  ASSERT_EQ(result.images.size(), 1u);
  const PreviewImage& image = result.images[0];
  ASSERT_EQ(image.width, 8u);
  ASSERT_EQ(image.height, 8u);
  // The four points have indices 0, 1, 3 and 14 % 4 = 2, so each colour the tile uses is checked
  // once, the transparent one included.
  for (const auto& [x, y] : {std::pair{0u, 0u}, {1u, 0u}, {2u, 1u}, {7u, 7u}}) {
    EXPECT_EQ(pixel(image, x, y), expected(static_cast<uint16_t>((x + y) % 4))) << x << "," << y;
  }
}

TEST(previewRender, MapEntriesFlipAndChooseBanks) {
  // Bank 1's entry i is blue with red i, unlike bank 0's.
  Bytes palette = palette16();
  for (uint16_t i = 0; i < 16; ++i) {
    const uint16_t color = static_cast<uint16_t>(i | 31 << 10);
    palette.push_back(static_cast<uint8_t>(color));
    palette.push_back(static_cast<uint8_t>(color >> 8));
  }
  const AssetHeader header =
      headerWith({{"BPP", 4}, {"TILE_COUNT", 1}, {"MAP_WIDTH", 3}, {"MAP_HEIGHT", 1}});
  // Tile 0 plain; flipped both ways in bank 1; flipped across only.
  const Bytes map = {0x00, 0x00, 0x00, 0x1C, 0x00, 0x04};
  // The map's entries are 16 bits with the low byte first: 0x0000, 0x1C00 and 0x0400. Bit 10 flips
  // across, bit 11 flips down and the bits from 12 up choose the bank, so 0x1C00 is both flips
  // plus bank 1.
  RenderSettings settings;
  settings.layout = MapLayout::flat;
  const PreviewResult result = renderPreviews(
      header, {{"TILES", gradientTile()}, {"PALETTE", palette}, {"MAP", map}}, settings);
  ASSERT_TRUE(result.ok) << result.reason;
  const PreviewImage& image = result.images[0];
  // The header has no WIDTH or HEIGHT here. The sides come from the map, 3 by 1 cells of 8 pixels
  // each.
  ASSERT_EQ(image.width, 24u);
  ASSERT_EQ(image.height, 8u);
  EXPECT_EQ(pixel(image, 0, 0), expected(0));
  EXPECT_EQ(pixel(image, 1, 0), expected(1));
  // The second cell's (0, 0) is the tile's (7, 7): 14 % 4 = 2, from bank 1.
  EXPECT_EQ(pixel(image, 8, 0), rgbaOf(2 | 31 << 10));
  // The third cell's (0, 1) is the tile's (7, 1): 8 % 4 = 0, transparent.
  EXPECT_EQ(pixel(image, 16, 1), expected(0));
  EXPECT_EQ(pixel(image, 17, 1), expected(3));  // the tile's (6, 1)
}

// One input that must be refused. The counts and sections are complete up to the fault under test,
// so that an earlier check does not answer first.
struct RenderFault {
  const char* name;
  std::map<std::string, int64_t> counts;
  Sections sections;
  // When empty, the settings go to the renderer without a layout.
  std::optional<MapLayout> layout;
  std::string reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const RenderFault& c, std::ostream* os) {
  *os << c.name;
}

// The sizes are chosen to miss by little. An 8x8 tile at 4 bpp needs 64 * 4 / 8 = 32 bytes and
// gets 31; a palette of 4 bytes has colours 0 and 1, so index 2 is the first one past it. The
// affine map spends one byte an entry, so 2x1 entries need 2 bytes, and the 4 given would only fit
// two-byte entries.
const RenderFault kFaults[] = {
    {"NoPicture",
     {},
     {{"DATA", {1}}},
     {},
     "no picture: the asset has no TILES, BITMAP or MAP section"},
    {"OddPalette", {}, {{"PALETTE", {1, 2, 3}}}, {}, "the palette holds an odd number of bytes, 3"},
    {"MissingCount",
     {{"WIDTH", 8}, {"BPP", 4}, {"TILE_COUNT", 1}},
     {{"TILES", Bytes(32)}},
     {},
     "the header has no P_HEIGHT"},
    {"CountOutOfRange",
     {{"WIDTH", 8}, {"HEIGHT", 8}, {"BPP", 2}, {"TILE_COUNT", 1}},
     {{"TILES", Bytes(32)}},
     {},
     "P_BPP is 2, not 4 to 8"},
    {"TileSetSize",
     {{"WIDTH", 8}, {"HEIGHT", 8}, {"BPP", 4}, {"TILE_COUNT", 1}},
     {{"TILES", Bytes(31)}},
     {},
     "the tile set holds 31 bytes, the geometry needs 32"},
    {"ColourPastThePalette",
     {{"WIDTH", 8}, {"HEIGHT", 8}, {"BPP", 8}, {"TILE_COUNT", 1}},
     {{"TILES", Bytes(64, 2)}, {"PALETTE", Bytes(4)}},
     {},
     "tile 0 uses colour 2 of a palette of 2"},
    {"BitmapBit15",
     {{"WIDTH", 1}, {"HEIGHT", 1}, {"BPP", 16}},
     {{"BITMAP", {0x00, 0x80}}},
     {},
     "the bitmap's pixel 0 has bit 15 set"},
    {"MapEntryPastTheTiles",
     {{"BPP", 4}, {"TILE_COUNT", 1}, {"MAP_WIDTH", 1}, {"MAP_HEIGHT", 1}},
     {{"TILES", Bytes(32)}, {"MAP", {0x01, 0x00}}},
     MapLayout::flat,
     "map MAP entry (0, 0) names tile 1, not one of 0 + 1"},
    {"AffineMapSize",
     {{"BPP", 8}, {"TILE_COUNT", 1}, {"MAP_WIDTH", 2}, {"MAP_HEIGHT", 1}},
     {{"TILES", Bytes(64)}, {"MAP", {0, 0, 0, 0}}},
     MapLayout::affine,
     "the map MAP holds 4 bytes, the geometry needs 2"},
};

class previewRenderFaults : public testing::TestWithParam<RenderFault> {};

TEST_P(previewRenderFaults, Refused) {
  const RenderFault& c = GetParam();
  RenderSettings settings;
  settings.layout = c.layout;
  const PreviewResult result = renderPreviews(headerWith(c.counts), c.sections, settings);
  EXPECT_FALSE(result.ok);
  // The whole message is compared, so rewording a refusal in the renderer means changing the table
  // too.
  EXPECT_EQ(result.reason, c.reason);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, previewRenderFaults, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The pixel limit holds for all the previews of a run together: two maps
// of one tile set, 64 pixels each, pass a limit of 128 and not one of 127.
TEST(previewRender, PixelLimitCountsEveryMap) {
  const AssetHeader header =
      headerWith({{"BPP", 4}, {"TILE_COUNT", 1}, {"MAP_WIDTH", 1}, {"MAP_HEIGHT", 1}});
  // Both map sections share the one MAP_WIDTH and MAP_HEIGHT, so each gives a picture of a single
  // 8x8 cell.
  const Sections sections = {{"TILES", Bytes(32)}, {"A_MAP", {0, 0}}, {"B_MAP", {0, 0}}};
  for (const auto& [limit, ok] : {std::pair<uint64_t, bool>{128, true}, {127, false}}) {
    SCOPED_TRACE(limit);
    RenderSettings settings;
    settings.layout = MapLayout::flat;
    settings.maxPixels = limit;
    const PreviewResult result = renderPreviews(header, sections, settings);
    // The limit is inclusive: 64 + 64 = 128 passes at 128. At 127 either map would fit alone, and
    // only the sum is too large.
    EXPECT_EQ(result.ok, ok) << result.reason;
    if (!ok) {
      // The message gives the sides of a single preview, not the total that went over the limit.
      EXPECT_EQ(result.reason,
                "a preview of 8x8 pixels passes the limit of 127 pixels a run (--preview-limit N "
                "allows more)");
    }
  }
}

}  // namespace
}  // namespace tarn
