// Writes the sample pictures of the demo into the current directory:
//
//   hero.png   32x16 RGBA: two 16x16 frames of a small figure on a
//              transparent background, for sprite mode with 2x2 metatiles
//   level.png  128x64 RGB: a background of five 8x8 tiles (sky, cloud,
//              ground, grass edge, a slope), the slope and cloud used
//              mirrored too, for map mode with tile reduction and flips
//
// Drawn by code rather than kept as binary files, so the samples can be read
// and changed here. Build: c++ -std=c++20 make_samples.cpp -lpng

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kSkin{248, 200, 152, 255};
constexpr Rgba kShirt{40, 96, 224, 255};
constexpr Rgba kHair{88, 48, 16, 255};
constexpr Rgba kBoots{32, 32, 32, 255};
constexpr Rgba kSky{112, 176, 248, 255};
constexpr Rgba kCloud{248, 248, 248, 255};
constexpr Rgba kGrass{56, 168, 40, 255};
constexpr Rgba kEarth{144, 88, 40, 255};
constexpr Rgba kStone{104, 64, 32, 255};

struct Picture {
  uint32_t width, height;
  std::vector<Rgba> pixels;
  Picture(uint32_t w, uint32_t h, Rgba fill) : width(w), height(h), pixels(size_t{w} * h, fill) {}
  void set(uint32_t x, uint32_t y, Rgba c) { pixels[size_t{y} * width + x] = c; }
};

bool writePng(const Picture& picture, const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path, 0, picture.pixels.data(), 0, nullptr) != 0;
}

// One frame of the figure, its legs apart or together.
void drawFigure(Picture& p, uint32_t left, bool stride) {
  const char* rows[16] = {
      "                ", "     hhhhhh     ", "    hhhhhhhh    ", "    hsssssss    ",
      "    ssssssss    ", "     ssssss     ", "   bbbbbbbbbb   ", "  sbbbbbbbbbbs  ",
      "  s bbbbbbbb s  ", "    bbbbbbbb    ", "    bbbbbbbb    ", "    bbb  bbb    ",
      "    bbb  bbb    ", "   ooo    ooo   ", "   ooo    ooo   ", "                "};
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      // The second frame draws the legs one pixel closer together.
      const uint32_t sx = stride || y < 11 ? x : x < 8 ? x - 1 : x + 1;
      const char c = sx < 16 ? rows[y][sx] : ' ';
      const Rgba color = c == 'h'   ? kHair
                         : c == 's' ? kSkin
                         : c == 'b' ? kShirt
                         : c == 'o' ? kBoots
                                    : kClear;
      p.set(left + x, y, color);
    }
  }
}

// The background tiles, as characters standing for colours.
const char* const kTiles[5][8] = {
    {"        ", "        ", "        ", "        ", "        ", "        ", "        ",
     "        "},
    {"        ", "   ccc  ", "  ccccc ", " cccccc ", "cccccccc", "        ", "        ",
     "        "},
    {"eeeeeeee", "eseeeese", "eeeeeeee", "eeeseeee", "eeeeeeee", "eeeeesee", "seeeeeee",
     "eeeeeeee"},
    {"gggggggg", "gggggggg", "gegggegg", "eeeeeeee", "eeeseeee", "eeeeeeee", "eeeeesee",
     "eeeeeeee"},
    {"       g", "      gg", "     gge", "    ggee", "   ggeee", "  ggeeee", " ggeeese",
     "ggeeeeee"},
};

Rgba tileColor(char c) {
  return c == 'c' ? kCloud : c == 'e' ? kEarth : c == 's' ? kStone : c == 'g' ? kGrass : kSky;
}

void drawTile(Picture& p, uint32_t tx, uint32_t ty, int tile, bool mirror) {
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      p.set(tx * 8 + x, ty * 8 + y, tileColor(kTiles[tile][y][mirror ? 7 - x : x]));
    }
  }
}

}  // namespace

int main() {
  Picture hero(32, 16, kClear);
  drawFigure(hero, 0, true);
  drawFigure(hero, 16, false);

  // A hill: slopes up, a grass plateau, slopes down (the up slope mirrored).
  Picture level(128, 64, kSky);
  const uint32_t across = 16, ground = 5;
  for (uint32_t tx = 0; tx < across; ++tx) {
    for (uint32_t ty = 0; ty < 8; ++ty) drawTile(level, tx, ty, 0, false);
    const bool cloud = tx % 5 == 1;
    if (cloud) drawTile(level, tx, 1, 1, tx % 2 == 0);
    for (uint32_t ty = ground + 1; ty < 8; ++ty) drawTile(level, tx, ty, 2, false);
    const bool hill = tx >= 5 && tx <= 10;
    if (tx == 5) drawTile(level, tx, ground - 1, 4, false);
    if (tx == 10) drawTile(level, tx, ground - 1, 4, true);
    if (hill && tx != 5 && tx != 10) drawTile(level, tx, ground - 1, 3, false);
    drawTile(level, tx, ground, hill ? 2 : 3, false);
  }

  for (const auto& [picture, path] :
       {std::pair<const Picture*, const char*>{&hero, "hero.png"}, {&level, "level.png"}}) {
    if (!writePng(*picture, path)) {
      std::fprintf(stderr, "make_samples: cannot write %s\n", path);
      return 1;
    }
  }
  return 0;
}
