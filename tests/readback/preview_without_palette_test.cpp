// Pictures whose asset has no palette section: indices are shown as a grey
// ramp over the depth's values, from black at 0 to white at the highest.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "readback/preview_render.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// The 8-bit RGBA of grey level `level` (0 to 31).
std::array<uint8_t, 4> grey(uint16_t level, bool transparent = false) {
  std::array<uint8_t, 4> rgba = rgbaOf(static_cast<uint16_t>(level | level << 5 | level << 10));
  if (transparent) rgba[3] = 0;
  return rgba;
}

TEST(previewWithoutPalette, IndicesBecomeAGreyRampOverTheDepth) {
  struct Case {
    const char* name;
    std::map<std::string, int64_t> counts;
    std::string section;
    Bytes bytes;
    std::vector<std::array<uint8_t, 4>> firstPixels;
  };
  // A 4 bpp tile whose first row is 0, 1, 8, 15 (two pixels a byte, the
  // left one low), and an 8 bpp bitmap row of 0, 1, 128, 255.
  Bytes tile(32, 0);
  tile[0] = 0x10;
  tile[1] = 0xF8;
  const Case cases[] = {
      {"4 bpp tiles",
       {{"WIDTH", 8}, {"HEIGHT", 8}, {"BPP", 4}, {"TILE_COUNT", 1}},
       "TILES",
       tile,
       {grey(0, true), grey(2), grey(16), grey(31)}},
      {"8 bpp bitmap",
       {{"WIDTH", 4}, {"HEIGHT", 1}, {"BPP", 8}},
       "BITMAP",
       {0, 1, 128, 255},
       {grey(0, true), grey(0), grey(15), grey(31)}},
  };
  for (const Case& c : cases) {
    AssetHeader header;
    header.prefix = "P";
    header.counts = c.counts;
    const PreviewResult result = renderPreviews(header, {{c.section, c.bytes}}, {});
    ASSERT_TRUE(result.ok) << c.name << ": " << result.reason;
    ASSERT_EQ(result.images.size(), 1u) << c.name;
    const PreviewImage& image = result.images[0];
    for (size_t x = 0; x < c.firstPixels.size(); ++x) {
      const uint8_t* p = &image.rgba[x * 4];
      EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), c.firstPixels[x])
          << c.name << " pixel " << x;
    }
  }
}

}  // namespace
}  // namespace tarn
