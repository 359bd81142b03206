// Round trips through the real tools: a generated PNG or BMP goes through
// `tarn gfx` in one mode, depth, compression and output form, `tarn unpack`
// checks the output strictly (-v) and renders it back to a PNG, and that
// picture must equal the source pixel by pixel after 15-bit conversion, with
// every pixel that was to become index 0 transparent (padding included).
//
// Maps of one bank must also have as many tiles as a brute-force count of
// the source's distinct cells under the reduction asked for.
//
// The pictures are made of a few 8x8 patterns placed on the tile grid, some
// mirrored, each pattern drawn from one group of colours: tiles repeat and
// flip (so tile reduction has work), every tile fits one palette bank, and
// the data compresses.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "roundtrip/roundtrip_support.h"
#include "support/bmp_writer.h"
#include "support/png_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::RgbaPicture;
using test::RunResult;
using test::TempDir;

enum class Source {
  rgbaPng,     // alpha 0 marks index 0
  rgbPng,      // no alpha: nothing transparent unless --transparent names a colour
  greyPng,     // 8-bit grey levels
  palettePng,  // indexed at `depth` bits; index 0 transparent, as stored
  paletteBmp,  // indexed BMP at `depth` bits (1, 4, 8)
  colorBmp,    // BMP at `depth` 16, 24 or 32 bits, opaque
  topDownBmp,  // indexed, rows stored from the top, with a 124-byte header
  rleBmp,      // indexed, run-length compressed at `depth` 4 or 8
};

using Rgb = std::array<uint8_t, 3>;

// The source picture: a colour table (entry 0 stands for "becomes index 0")
// and one entry a pixel.
struct Model {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Rgb> colors;
  std::vector<uint8_t> pixels;  // entries of `colors`

  uint8_t at(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

struct Generator {
  uint32_t state;
  uint32_t next(uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  }
};

// Colours whose 15-bit forms all differ; greys for grey sources, 5-bit
// steps for 16 bpp BMPs (which hold nothing finer).
std::vector<Rgb> makeColors(size_t count, bool grey, uint32_t seed) {
  std::vector<Rgb> colors = {{255, 0, 255}};  // entry 0: becomes transparent
  std::set<uint16_t> seen = {static_cast<uint16_t>(31 | 31 << 10)};
  Generator random{seed};
  while (colors.size() < count + 1) {
    Rgb c;
    if (grey) {
      const uint8_t level = static_cast<uint8_t>(random.next(32) << 3 | 3);
      c = {level, level, level};
    } else {
      for (uint8_t& component : c) component = static_cast<uint8_t>(random.next(32) << 3 | 5);
    }
    const uint16_t fifteen =
        static_cast<uint16_t>(c[0] >> 3 | (c[1] >> 3) << 5 | (c[2] >> 3) << 10);
    if (seen.insert(fifteen).second) colors.push_back(c);
  }
  return colors;
}

struct Shape {
  uint32_t width, height;
  uint32_t colors;      // opaque colours besides entry 0
  uint32_t groups = 1;  // colour groups: each pattern draws from one
  uint32_t patterns = 6;
  bool transparent = true;  // entry 0 is drawn
  bool flips = true;        // patterns are placed mirrored too
};

Model makeModel(const Shape& shape, bool grey, uint32_t seed) {
  Model model;
  model.width = shape.width;
  model.height = shape.height;
  model.colors = makeColors(shape.colors, grey, seed);
  Generator random{seed * 7 + 1};
  const uint32_t perGroup = shape.colors / shape.groups;
  std::vector<std::array<uint8_t, 64>> patterns(shape.patterns);
  for (size_t p = 0; p < patterns.size(); ++p) {
    const uint32_t group = static_cast<uint32_t>(p % shape.groups);
    for (uint8_t& entry : patterns[p]) {
      const bool clear = shape.transparent && random.next(5) == 0;
      entry = clear ? 0 : static_cast<uint8_t>(1 + group * perGroup + random.next(perGroup));
    }
  }
  // Every colour appears somewhere, so that the palette is the whole table.
  for (uint32_t c = 1; c <= shape.colors; ++c) {
    const uint32_t group = std::min((c - 1) / perGroup, shape.groups - 1);
    patterns[group][(c * 5) % 64] = static_cast<uint8_t>(c);
  }
  const uint32_t across = (shape.width + 7) / 8, down = (shape.height + 7) / 8;
  model.pixels.assign(size_t{shape.width} * shape.height, 0);
  for (uint32_t ty = 0; ty < down; ++ty) {
    for (uint32_t tx = 0; tx < across; ++tx) {
      const auto& pattern = patterns[random.next(shape.patterns)];
      const uint32_t flip = shape.flips ? random.next(4) : 0;
      for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
          const uint32_t px = tx * 8 + x, py = ty * 8 + y;
          if (px >= shape.width || py >= shape.height) continue;
          const uint32_t sx = flip & 1 ? 7 - x : x, sy = flip & 2 ? 7 - y : y;
          model.pixels[size_t{py} * shape.width + px] = pattern[sy * 8 + sx];
        }
      }
    }
  }
  return model;
}

Bytes packRow(const Model& model, uint32_t y, int depth) {
  Bytes row((model.width * depth + 7) / 8, 0);
  for (uint32_t x = 0; x < model.width; ++x) {
    const uint32_t bit = x * depth;
    // Leftmost pixel in the highest bits, as PNG and BMP both store them.
    row[bit / 8] |= static_cast<uint8_t>(model.at(x, y) << (8 - depth - bit % 8));
  }
  return row;
}

// The BMP run-length stream of the model at 4 or 8 bits: runs of one colour
// of up to 255 pixels, each row ended by 00 00, the picture by 00 01.
Bytes runLengthRows(const Model& model, int depth) {
  Bytes stream;
  for (uint32_t row = model.height; row-- > 0;) {  // bottom-up
    for (uint32_t x = 0; x < model.width;) {
      uint32_t run = 1;
      while (x + run < model.width && run < 255 && model.at(x + run, row) == model.at(x, row))
        ++run;
      const uint8_t value = model.at(x, row);
      stream.push_back(static_cast<uint8_t>(run));
      stream.push_back(depth == 4 ? static_cast<uint8_t>(value << 4 | value) : value);
      x += run;
    }
    stream.insert(stream.end(), {0, 0});
  }
  stream.back() = 1;  // the last end of line becomes the end of the picture
  return stream;
}

Bytes sourceFile(const Model& model, Source source, int depth) {
  std::vector<uint16_t> samples;
  const auto each = [&](auto&& add) {
    for (uint32_t y = 0; y < model.height; ++y) {
      for (uint32_t x = 0; x < model.width; ++x) add(model.at(x, y), model.colors[model.at(x, y)]);
    }
  };
  test::PngFixture png;
  png.width = model.width;
  png.height = model.height;
  switch (source) {
    case Source::rgbaPng: {
      std::vector<uint32_t> rgba;
      each([&](uint8_t e, const Rgb& c) {
        rgba.push_back(e == 0 ? 0u : uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | c[2] << 8 | 255);
      });
      return test::makeRgbaPng(model.width, model.height, rgba);
    }
    case Source::rgbPng:
    case Source::greyPng:
      png.color = source == Source::rgbPng ? test::PngColor::rgb : test::PngColor::grey;
      png.bitDepth = 8;
      each([&](uint8_t, const Rgb& c) {
        samples.push_back(c[0]);
        if (source == Source::rgbPng) samples.insert(samples.end(), {c[1], c[2]});
      });
      png.samples = samples;
      return test::makePng(png);
    case Source::palettePng: {
      std::vector<test::PngColorEntry> palette;
      for (const Rgb& c : model.colors) palette.push_back({c[0], c[1], c[2]});
      return test::makePalettePng(model.width, model.height, depth, palette, model.pixels);
    }
    case Source::paletteBmp:
    case Source::topDownBmp:
    case Source::rleBmp: {
      test::BmpFixture bmp;
      bmp.width = static_cast<int32_t>(model.width);
      bmp.height = static_cast<int32_t>(model.height);
      bmp.bitsPerPixel = static_cast<uint16_t>(depth);
      for (const Rgb& c : model.colors) bmp.palette.push_back({c[2], c[1], c[0]});
      bmp.colorsUsed = static_cast<uint32_t>(bmp.palette.size());
      for (uint32_t y = 0; y < model.height; ++y) bmp.rows.push_back(packRow(model, y, depth));
      if (source == Source::topDownBmp) {
        bmp.topDown = true;
        bmp.headerSize = 124;
      }
      if (source == Source::rleBmp) {
        bmp.compression = depth == 8 ? 1 : 2;
        bmp.pixelData = runLengthRows(model, depth);
      }
      return test::makeBmp(bmp);
    }
    case Source::colorBmp: {
      test::BmpFixture bmp;
      bmp.width = static_cast<int32_t>(model.width);
      bmp.height = static_cast<int32_t>(model.height);
      bmp.bitsPerPixel = static_cast<uint16_t>(depth);
      for (uint32_t y = 0; y < model.height; ++y) {
        Bytes row;
        for (uint32_t x = 0; x < model.width; ++x) {
          const Rgb& c = model.colors[model.at(x, y)];
          if (depth == 16) {
            // 5-5-5 with blue in the low bits.
            const uint16_t v =
                static_cast<uint16_t>(c[2] >> 3 | (c[1] >> 3) << 5 | (c[0] >> 3) << 10);
            row.insert(row.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
          } else {
            row.insert(row.end(), {c[2], c[1], c[0]});
            if (depth == 32) row.push_back(255);
          }
        }
        bmp.rows.push_back(row);
      }
      return test::makeBmp(bmp);
    }
  }
  return {};
}

struct GfxCase {
  const char* name;
  Source source;
  int depth;  // of the source file where it has a choice
  Shape shape;
  std::vector<std::string> gfx;       // options of tarn gfx
  std::vector<std::string> unpack;    // options of tarn unpack, where the header leaves it open
  const char* optionsFile = nullptr;  // IMAGE.tarn, or the file --config names
};

void PrintTo(const GfxCase& c, std::ostream* os) {
  *os << c.name;
}

std::optional<std::string> optionValue(const std::vector<std::string>& args,
                                       const std::string& name) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return {};
}

bool has(const std::vector<std::string>& args, const std::string& name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

// The shapes the cases use: a few tiles of 4 bpp colours, the same with 8 bpp
// colours, sides that are no multiples of 8, maps of full screen blocks.
constexpr Shape kSmall4{32, 24, 12};
constexpr Shape kSmall8{32, 32, 40};
constexpr Shape kOdd4{21, 13, 9};
constexpr Shape kOpaque4{32, 16, 14, 1, 6, false};
constexpr Shape kScreen4{256, 256, 12, 1, 10};
constexpr Shape kBanks{64, 64, 60, 4, 8};

const std::vector<GfxCase> kCases = {
    // Modes, depths and sources.
    {"TilesRgba4", Source::rgbaPng, 8, kSmall4, {"-b", "4"}, {}},
    {"TilesRgba8", Source::rgbaPng, 8, kSmall8, {"--bpp", "8"}, {}},
    {"TilesDefaultDepth", Source::rgbaPng, 8, kSmall8, {}, {}},
    {"TilesRgbOpaque", Source::rgbPng, 8, kOpaque4, {"--mode", "tiles"}, {}},
    {"TilesGrey", Source::greyPng, 8, {16, 16, 20, 1, 4, false}, {"-b", "8"}, {}},
    {"TilesPalettePng1", Source::palettePng, 1, {16, 8, 1}, {}, {}},
    {"TilesPalettePng2", Source::palettePng, 2, {16, 16, 3}, {}, {}},
    {"TilesPalettePng4", Source::palettePng, 4, kSmall4, {"-b", "4"}, {}},
    {"TilesPalettePng8", Source::palettePng, 8, kSmall8, {"-b", "8"}, {}},
    {"TilesBmp1", Source::paletteBmp, 1, {24, 8, 1}, {}, {}},
    {"TilesBmp4", Source::paletteBmp, 4, kSmall4, {}, {}},
    {"TilesBmp8", Source::paletteBmp, 8, kSmall8, {"-b", "8"}, {}},
    {"TilesBmp16", Source::colorBmp, 16, kOpaque4, {}, {}},
    {"TilesBmp24", Source::colorBmp, 24, kOpaque4, {}, {}},
    {"TilesBmp32", Source::colorBmp, 32, kOpaque4, {"-b", "8"}, {}},
    {"TilesBmpTopDown", Source::topDownBmp, 8, kSmall8, {}, {}},
    {"TilesBmpRle8", Source::rleBmp, 8, kSmall8, {"-z", "lz77"}, {}},
    {"TilesBmpRle4", Source::rleBmp, 4, kOdd4, {"-b", "4"}, {}},
    // Padding of sides that are no multiples of 8, at both depths.
    {"TilesPadded4", Source::rgbaPng, 8, kOdd4, {"-b", "4"}, {}},
    {"TilesPadded8", Source::rgbaPng, 8, {19, 11, 30}, {"-b", "8"}, {}},
    // Compression of every kind, in every output form.
    {"TilesLz77", Source::rgbaPng, 8, kSmall4, {"-z", "lz77"}, {}},
    {"TilesLz77VramAsm", Source::rgbaPng, 8, kSmall4, {"-z", "lz77-vram", "-f", "asm"}, {}},
    {"TilesRleBin", Source::rgbaPng, 8, kSmall4, {"--compress", "rle", "-f", "bin"}, {}},
    {"TilesHuff4", Source::rgbaPng, 8, kSmall4, {"-z", "huff4"}, {}},
    {"TilesHuff8Bin", Source::rgbaPng, 8, kSmall8, {"-z", "huff8", "-f", "bin"}, {}},
    {"TilesNoneAsm", Source::rgbaPng, 8, kSmall8, {"-z", "none", "-f", "asm"}, {}},
    {"TilesAuto", Source::rgbaPng, 8, kSmall4, {"-z", "auto"}, {}},
    {"TilesChainGreedy",
     Source::rgbaPng,
     8,
     kSmall8,
     {"-z", "diff8,lz77-vram", "--parse", "greedy", "-n", "Hero-2"},
     {}},
    {"TilesOptionsFile",
     Source::rgbaPng,
     8,
     kSmall4,
     {},
     {"--metatile", "2x1"},
     "mode = sprite\nmetatile = 2x1\ncompress = rle\n"},
    {"TilesConfigOption",
     Source::rgbaPng,
     8,
     kSmall4,
     {"--config", "options.txt", "-z", "rle"},
     {},
     "bpp = 8\ncompress = huff8\nformat = asm\n"},
    {"TilesPerSection",
     Source::rgbaPng,
     8,
     kSmall4,
     {"--tiles-compress", "lz77-vram", "--palette-compress", "huff8"},
     {}},
    // Transparency options with both depths.
    {"TransparentColor4", Source::rgbPng, 8, kSmall4, {"--transparent", "FF00FF", "-b", "4"}, {}},
    {"TransparentColor8", Source::rgbPng, 8, kSmall8, {"--transparent", "ff00ff", "-b", "8"}, {}},
    {"TransparentIndex4",
     Source::palettePng,
     4,
     kSmall4,
     {"--transparent-index", "5", "-b", "4"},
     {}},
    {"TransparentIndex8", Source::palettePng, 8, kSmall8, {"--transparent-index", "17"}, {}},
    {"PaletteSize", Source::rgbaPng, 8, {16, 16, 6}, {"--palette-size", "8"}, {}},
    // Sprites: shapes, padding of the whole sheet, compression.
    {"Sprite1x1", Source::rgbaPng, 8, kSmall4, {"-m", "sprite"}, {}},
    {"Sprite2x2",
     Source::rgbaPng,
     8,
     kSmall8,
     {"-m", "sprite", "--metatile", "2x2"},
     {"--metatile", "2x2"}},
    {"Sprite4x2Padded",
     Source::rgbaPng,
     8,
     {29, 14, 10},
     {"-m", "sprite", "--metatile", "4x2", "-z", "lz77-vram"},
     {"--metatile", "4x2"}},
    {"Sprite1x2Bmp",
     Source::paletteBmp,
     8,
     {16, 32, 50},
     {"--mode", "sprite", "--metatile", "1x2", "-b", "8", "-f", "bin"},
     {"--metatile", "1x2"}},
    // Bitmaps keep their sides exactly.
    {"Bitmap16", Source::rgbPng, 8, {30, 17, 50, 1, 6, false}, {"-m", "bitmap"}, {}},
    {"Bitmap16Lz77",
     Source::colorBmp,
     24,
     {24, 9, 40, 1, 6, false},
     {"-m", "bitmap", "-b", "16", "-z", "lz77-vram", "-f", "asm"},
     {}},
    {"Bitmap8", Source::rgbaPng, 8, {23, 10, 40}, {"-m", "bitmap", "-b", "8"}, {}},
    {"Bitmap8RleBin",
     Source::palettePng,
     8,
     {16, 16, 60},
     {"-m", "bitmap", "-b", "8", "--bitmap-compress", "rle", "-f", "bin"},
     {}},
    // Maps: reductions, layouts, banks, bases, blank tile, compression.
    {"MapFlips", Source::rgbaPng, 8, kScreen4, {"-m", "map"}, {}},
    {"MapTilesFlat",
     Source::rgbaPng,
     8,
     {48, 40, 12},
     {"-m", "map", "--reduce", "tiles", "--map-layout", "flat"},
     {}},
    {"MapNoneFlat",
     Source::rgbaPng,
     8,
     {40, 16, 12, 1, 3},
     {"-m", "map", "--reduce", "none", "--map-layout", "flat"},
     {}},
    {"MapScreenblockWide",
     Source::rgbaPng,
     8,
     {512, 256, 12},
     {"-m", "map", "--map-layout", "screenblock", "-z", "lz77-vram"},
     {"--map-layout", "screenblock"}},
    {"MapFlatWideCompressed",
     Source::rgbaPng,
     8,
     {512, 256, 12},
     {"-m", "map", "--map-layout", "flat", "--map-compress", "rle", "--tiles-compress", "lz77"},
     {"--map-layout", "flat"}},
    {"MapAffine",
     Source::rgbaPng,
     8,
     {128, 128, 40, 1, 8, true, false},
     {"-m", "map", "--map-layout", "affine", "-z", "huff8"},
     {}},
    {"MapBanks4",
     Source::rgbaPng,
     8,
     kBanks,
     {"-m", "map", "--palette-banks", "4", "--map-layout", "flat"},
     {}},
    {"MapBanksFlipsCompressed",
     Source::rgbaPng,
     8,
     kBanks,
     {"-m", "map", "--palette-banks", "4", "--reduce", "flips", "--map-layout", "flat", "-z",
      "lz77-vram", "-f", "asm"},
     {}},
    {"MapBankBase",
     Source::rgbaPng,
     8,
     {64, 32, 30, 2, 6},
     {"-m", "map", "--palette-banks", "2", "--bank-base", "3", "--map-layout", "flat"},
     {"--bank-base", "3"}},
    {"MapTileBaseBlank",
     Source::rgbaPng,
     8,
     {32, 32, 12},
     {"-m", "map", "--tile-base", "100", "--blank-tile", "--map-layout", "flat", "-f", "bin"},
     {"--tile-base", "100"}},
    // The header tells unpack the sprite shape, bases and layout, with no
    // option: a 2x2 sheet of 16x16 sprites could be 4x1 or 1x4, and a flat
    // map with sides of 64x32 entries would be guessed screenblock.
    {"SpriteShapeFromHeader",
     Source::rgbaPng,
     8,
     kSmall8,
     {"-m", "sprite", "--metatile", "2x2"},
     {}},
    {"MapBasesFromHeader",
     Source::rgbaPng,
     8,
     {64, 32, 30, 2, 6},
     {"-m", "map", "--palette-banks", "2", "--bank-base", "3", "--tile-base", "100", "--map-layout",
      "flat"},
     {}},
    {"MapLayoutFromHeader",
     Source::rgbaPng,
     8,
     {512, 256, 12},
     {"-m", "map", "--map-layout", "flat", "-z", "rle"},
     {}},
    {"Map8bpp",
     Source::palettePng,
     8,
     {40, 24, 40},
     {"-m", "map", "-b", "8", "--map-layout", "flat", "-z", "huff4"},
     {}},
};

// The cells of the model, 8x8 entries each, padded with entry 0.
std::vector<std::array<uint8_t, 64>> cellsOf(const Model& model) {
  std::vector<std::array<uint8_t, 64>> cells;
  for (uint32_t ty = 0; ty < (model.height + 7) / 8; ++ty) {
    for (uint32_t tx = 0; tx < (model.width + 7) / 8; ++tx) {
      std::array<uint8_t, 64> cell{};
      for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
          const uint32_t px = tx * 8 + x, py = ty * 8 + y;
          if (px < model.width && py < model.height) cell[y * 8 + x] = model.at(px, py);
        }
      }
      cells.push_back(cell);
    }
  }
  return cells;
}

std::array<uint8_t, 64> mirrored(const std::array<uint8_t, 64>& cell, bool h, bool v) {
  std::array<uint8_t, 64> out;
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) out[y * 8 + x] = cell[(v ? 7 - y : y) * 8 + (h ? 7 - x : x)];
  }
  return out;
}

// Tiles a reduction keeps: every cell ("none"), distinct cells ("tiles"), or
// cells distinct in all four orientations ("flips"), compared pairwise; with
// a blank tile, empty cells share tile 0 and the blank tile is always there.
size_t distinctCells(const Model& model, const std::string& reduce, bool blank) {
  std::vector<std::array<uint8_t, 64>> kept;
  const std::array<uint8_t, 64> empty{};
  if (blank) kept.push_back(empty);
  for (const auto& cell : cellsOf(model)) {
    if (blank && cell == empty) continue;
    bool found = false;
    for (const auto& tile : kept) {
      if (reduce == "none") break;
      for (int flip = 0; flip < (reduce == "flips" ? 4 : 1) && !found; ++flip) {
        found = mirrored(cell, flip & 1, flip & 2) == tile;
      }
      if (found) break;
    }
    if (!found) kept.push_back(cell);
  }
  return kept.size();
}

// NAME_<suffix> of out.h, or -1.
long headerCount(const TempDir& dir, const std::string& suffix) {
  const std::string text = test::readText(dir / "out.h");
  const std::string key = "_" + suffix + " ";
  for (size_t at = text.find("#define "); at != std::string::npos;
       at = text.find("#define ", at + 1)) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    const size_t where = line.find(key);
    if (where != std::string::npos && line.find(' ', 8) == where + key.size() - 1) {
      return std::stol(line.substr(where + key.size()));
    }
  }
  return -1;
}

class roundtripGfx : public testing::TestWithParam<GfxCase> {};

TEST_P(roundtripGfx, RendersBackTheSource) {
  const GfxCase& c = GetParam();
  const bool grey = c.source == Source::greyPng;
  const Model model =
      makeModel(c.shape, grey, static_cast<uint32_t>(c.shape.width * 31 + c.shape.colors));
  TempDir dir;
  const bool png = c.source == Source::rgbaPng || c.source == Source::rgbPng ||
                   c.source == Source::greyPng || c.source == Source::palettePng;
  const std::string input = png ? "art.png" : "art.bmp";
  test::writeFile(dir / input, sourceFile(model, c.source, c.depth));
  // The options file goes where --config names it, else beside the picture.
  if (c.optionsFile) {
    test::writeText(dir / optionValue(c.gfx, "--config").value_or(input + ".tarn"), c.optionsFile);
  }

  std::vector<std::string> gfx = {"gfx"};
  gfx.insert(gfx.end(), c.gfx.begin(), c.gfx.end());
  gfx.insert(gfx.end(), {"-o", "out", input});
  const RunResult converted = test::runTarn(dir, gfx);
  ASSERT_EQ(converted.status, 0) << test::joined(gfx) << "\n" << converted.err;

  std::vector<std::string> verify = {"unpack", "-v"};
  verify.insert(verify.end(), c.unpack.begin(), c.unpack.end());
  verify.push_back("out.h");
  const RunResult verified = test::runTarn(dir, verify);
  EXPECT_EQ(verified.status, 0) << verified.err;

  std::vector<std::string> unpack = {"unpack"};
  unpack.insert(unpack.end(), c.unpack.begin(), c.unpack.end());
  unpack.push_back("out.h");
  const RunResult rendered = test::runTarn(dir, unpack);
  ASSERT_EQ(rendered.status, 0) << test::joined(unpack) << "\n" << rendered.err;
  const RgbaPicture preview = test::readRgbaPng(test::readFile(dir / "out.preview.png"));

  // Which source pixels become index 0: entry 0, drawn transparent (alpha
  // 0, index 0, the --transparent colour), or the --transparent-index.
  const bool bitmap16 = has(c.gfx, "bitmap") && optionValue(c.gfx, "-b").value_or("16") == "16";
  const bool opaqueSource =
      c.source == Source::rgbPng || c.source == Source::greyPng || c.source == Source::colorBmp;
  const bool colorKey = optionValue(c.gfx, "--transparent").has_value();
  const std::optional<std::string> keyIndex = optionValue(c.gfx, "--transparent-index");
  const auto transparent = [&](uint8_t entry) {
    if (bitmap16) return false;
    if (keyIndex) return entry == std::stoi(*keyIndex);
    return entry == 0 && (!opaqueSource || colorKey);
  };

  const bool bitmap = has(c.gfx, "bitmap");
  const uint32_t width = bitmap ? model.width : (model.width + 7) / 8 * 8;
  const uint32_t height = bitmap ? model.height : (model.height + 7) / 8 * 8;
  ASSERT_EQ(preview.width, width);
  ASSERT_EQ(preview.height, height);
  size_t wrong = 0;
  std::string first;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* got = preview.at(x, y);
      const bool inside = x < model.width && y < model.height;
      bool same;
      if (!inside || transparent(model.at(x, y))) {
        same = got[3] == 0;
      } else {
        const Rgb& want = model.colors[model.at(x, y)];
        same = got[3] == 255 && got[0] >> 3 == want[0] >> 3 && got[1] >> 3 == want[1] >> 3 &&
               got[2] >> 3 == want[2] >> 3;
      }
      if (!same && wrong++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                std::to_string(got[0]) + "," + std::to_string(got[1]) + "," +
                std::to_string(got[2]) + " alpha " + std::to_string(got[3]);
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "first at " << first;

  // Maps of one bank: as many tiles as the source has distinct cells under
  // the reduction asked for, counted here by brute force over the cells.
  if (has(c.gfx, "map") && !has(c.gfx, "--palette-banks")) {
    const bool affine = optionValue(c.gfx, "--map-layout") == "affine";
    const std::string reduce = optionValue(c.gfx, "--reduce").value_or(affine ? "tiles" : "flips");
    EXPECT_EQ(headerCount(dir, "TILE_COUNT"),
              distinctCells(model, reduce, has(c.gfx, "--blank-tile")));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, roundtripGfx, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Several images of different sides on one tile set and palette: each map
// renders back its own image.
TEST(roundtripGfxShared, EachMapRendersItsImage) {
  TempDir dir;
  // The same colours in both, so that one palette serves; sides of their own.
  std::vector<Model> models = {makeModel({64, 32, 12}, false, 11),
                               makeModel({24, 16, 12}, false, 11)};
  std::reverse(models[1].pixels.begin(), models[1].pixels.end());
  test::writeFile(dir / "level1.png", sourceFile(models[0], Source::rgbaPng, 8));
  test::writeFile(dir / "level2.png", sourceFile(models[1], Source::rgbaPng, 8));
  const RunResult converted =
      test::runTarn(dir, {"gfx", "-m", "map", "--shared", "--map-layout", "flat", "-z", "lz77-vram",
                          "-o", "world", "level1.png", "level2.png"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const RunResult rendered = test::runTarn(dir, {"unpack", "world.h"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  for (size_t i = 0; i < models.size(); ++i) {
    const std::string name = "world.level" + std::to_string(i + 1) + ".preview.png";
    SCOPED_TRACE(name);
    const RgbaPicture preview = test::readRgbaPng(test::readFile(dir / name));
    ASSERT_EQ(preview.width, models[i].width);
    ASSERT_EQ(preview.height, models[i].height);
    size_t wrong = 0;
    for (uint32_t y = 0; y < preview.height; ++y) {
      for (uint32_t x = 0; x < preview.width; ++x) {
        const uint8_t entry = models[i].at(x, y);
        const uint8_t* got = preview.at(x, y);
        const Rgb& want = models[i].colors[entry];
        wrong += entry == 0 ? got[3] != 0
                            : got[3] != 255 || got[0] >> 3 != want[0] >> 3 ||
                                  got[1] >> 3 != want[1] >> 3 || got[2] >> 3 != want[2] >> 3;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace
}  // namespace tarn
