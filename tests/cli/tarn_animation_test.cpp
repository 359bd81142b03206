// Runs the real `tarn gfx` on animations made here (Aseprite files from the
// test writer, sheets with the editor's JSON beside them): every frame's
// pixels, read back from the tiles and the palette, equal a reference
// composited here from the fixture; the header's frame, tile and tag numbers
// and the tables are those the frames and tags ask for, also once compiled;
// frames stored once share their tiles; bad animations are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "graphics/read_picture.h"
#include "support/aseprite_writer.h"
#include "support/png_writer.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::AseCel;
using test::AseCelKind;
using test::AseFile;
using test::AseFrame;
using test::AseLayer;
using test::AseTag;
using test::Bytes;
using test::decodeStages;
using test::headerMacros;
using test::readFile;
using test::readText;
using test::runTarn;
using test::TempDir;

constexpr uint16_t kVisible = 1;

// A pixel as the test compares it: 0 for clear, else 0x8000 | the 15-bit
// colour (red in the low bits), so true-colour and indexed frames compare
// alike after the console's colour depth.
using Frame = std::vector<uint16_t>;

uint16_t color15(const Rgba& c) {
  if (c.alpha == 0) return 0;
  return static_cast<uint16_t>(0x8000 | (c.red >> 3) | (c.green >> 3) << 5 | (c.blue >> 3) << 10);
}

// ---- fixtures ----

std::vector<Rgba> sixteenColors() {
  std::vector<Rgba> palette;
  for (int i = 0; i < 16; ++i) {
    palette.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 8),
                       static_cast<uint8_t>(i * 40 % 256), 255});
  }
  return palette;
}

Bytes indexPattern(uint32_t w, uint32_t h, uint32_t seed, bool holes) {
  Bytes pixels;
  for (uint32_t i = 0; i < w * h; ++i) {
    uint32_t v = (i * 7 + seed * 5 + i / w * 3) % 15 + 1;
    if (holes && (i + seed) % 4 == 0) v = 0;
    pixels.push_back(static_cast<uint8_t>(v));
  }
  return pixels;
}

// Indexed, 16x16, four frames: a body, an arm inside a group that moves
// with the frame, a hidden ghost layer. Frame 3 links to frame 1's cels, so
// it repeats that pose; frame 2's cels are compressed.
AseFile walker() {
  AseFile file;
  file.width = 16;
  file.height = 16;
  file.depth = 8;
  file.palette = sixteenColors();
  file.layers = {{"body", kVisible, 0, 0},
                 {"limbs", kVisible, 1, 0},
                 {"arm", kVisible, 0, 1},
                 {"ghost", 0, 0, 0}};
  const uint16_t durations[] = {100, 16, 250, 1000};
  for (uint16_t f = 0; f < 4; ++f) {
    AseFrame frame;
    frame.durationMs = durations[f];
    if (f == 3) {
      frame.cels = {test::linkedCel(0, 1), test::linkedCel(2, 1)};
    } else {
      const AseCelKind kind = f == 2 ? AseCelKind::compressed : AseCelKind::raw;
      frame.cels = {test::imageCel(0, 0, 0, 16, 16, indexPattern(16, 16, f, f == 1), kind),
                    test::imageCel(2, static_cast<int16_t>(f * 3), 4, 8, 8,
                                   indexPattern(8, 8, f + 9, true), kind),
                    test::imageCel(3, 0, 0, 16, 16, Bytes(256, 5), kind)};
    }
    file.frames.push_back(frame);
  }
  file.tags = {
      {"walk", 0, 1, 0, 0}, {"run-fast", 1, 3, 1, 2}, {"jump", 2, 3, 2, 0}, {"fall", 0, 3, 3, 1}};
  return file;
}

// An RGBA file of `width` x `height` pixels without a palette, no frames yet.
AseFile rgbaCanvas(uint16_t width, uint16_t height, std::vector<AseLayer> layers) {
  AseFile file;
  file.width = width;
  file.height = height;
  file.depth = 32;
  file.palette = {};
  file.paletteForm = test::AsePaletteForm::none;
  file.layers = std::move(layers);
  return file;
}

// RGBA, 8x16 (a tall sprite), two frames of two layers, clear and opaque
// pixels only: the upper layer's opaque pixels win.
AseFile tallRgba() {
  AseFile file = rgbaCanvas(8, 16, {{"back", kVisible, 0, 0}, {"front", kVisible, 0, 0}});
  const uint8_t shades[] = {0, 64, 200, 248};
  for (uint16_t f = 0; f < 2; ++f) {
    AseFrame frame;
    frame.durationMs = static_cast<uint16_t>(50 + f * 50);
    for (uint16_t layer = 0; layer < 2; ++layer) {
      Bytes pixels;
      const uint16_t h = layer == 0 ? 16 : 8;
      for (uint32_t i = 0; i < 8u * h; ++i) {
        const bool clear = (i * (layer + 3) + f) % 5 == 0;
        pixels.insert(pixels.end(),
                      {shades[(i + layer) % 4], shades[(i / 8 + f) % 4],
                       static_cast<uint8_t>(layer * 128), static_cast<uint8_t>(clear ? 0 : 255)});
      }
      frame.cels.push_back(test::imageCel(layer, 0, static_cast<int16_t>(layer * 5), 8, h, pixels));
    }
    file.frames.push_back(frame);
  }
  return file;
}

// ---- the reference: the fixture's frames composited here ----

// Layers drawn bottom up; an indexed pixel other than 0 and an opaque RGBA
// pixel replace what is below (the fixtures use no partial alpha).
Frame referenceFrame(const AseFile& file, size_t frame, const std::vector<std::string>& only = {}) {
  Frame out(size_t{file.width} * file.height, 0);
  for (size_t layer = 0; layer < file.layers.size(); ++layer) {
    if (file.layers[layer].type != 0) continue;
    const bool taken =
        only.empty() ? test::aseLayerShown(file, layer)
                     : std::find(only.begin(), only.end(), file.layers[layer].name) != only.end();
    const AseCel* cel = test::aseCelOf(file, frame, layer);
    if (!taken || cel == nullptr) continue;
    for (int y = 0; y < cel->height; ++y) {
      for (int x = 0; x < cel->width; ++x) {
        const int cx = cel->x + x, cy = cel->y + y;
        if (cx < 0 || cy < 0 || cx >= file.width || cy >= file.height) continue;
        const size_t at = size_t{uint32_t(y) * cel->width + uint32_t(x)};
        uint16_t value = 0;
        if (file.depth == 8) {
          if (cel->pixels[at] != 0) value = color15(file.palette[cel->pixels[at]]);
        } else {
          const uint8_t* p = &cel->pixels[at * 4];
          value = color15({p[0], p[1], p[2], p[3]});
        }
        if (value != 0) out[size_t(cy) * file.width + size_t(cx)] = value;
      }
    }
  }
  return out;
}

// ---- reading the conversion back ----

struct Converted {
  std::map<std::string, std::string> macros;
  Bytes tiles;
  Bytes palette;
  std::vector<uint16_t> ticks;
  std::vector<uint16_t> firstTiles;
  Bytes banks;  // one a sprite, frame by frame; empty without a bank table
  int64_t bankBase = 0;
};

std::vector<uint16_t> halfwords(const Bytes& bytes) {
  std::vector<uint16_t> values;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    values.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return values;
}

size_t stagesOf(const Converted& out, const std::string& macro) {
  return test::chainStages(out.macros.at(macro));
}

Converted readBinary(const TempDir& dir) {
  Converted out;
  out.macros = headerMacros(readText(dir / "out.h"));
  out.tiles = readFile(dir / "out.tiles.bin");
  out.tiles = decodeStages(out.tiles, stagesOf(out, "OUT_TILES_CHAIN"));
  out.palette = readFile(dir / "out.palette.bin");
  out.palette = decodeStages(out.palette, stagesOf(out, "OUT_PALETTE_CHAIN"));
  if (fs::exists(dir / "out.frame_ticks.bin"))
    out.ticks = halfwords(readFile(dir / "out.frame_ticks.bin"));
  if (fs::exists(dir / "out.frame_first_tile.bin")) {
    out.firstTiles = halfwords(readFile(dir / "out.frame_first_tile.bin"));
  }
  if (fs::exists(dir / "out.banks.bin")) {
    out.banks = readFile(dir / "out.banks.bin");
    out.bankBase = std::stoll(out.macros.at("OUT_BANK_BASE"));
  }
  return out;
}

// Writes `file` as hero.aseprite in `dir` and converts it in sprite mode,
// with `options`, to the binary form as out.*.
test::RunResult convertAnimation(const TempDir& dir, const AseFile& file,
                                 const std::vector<std::string>& options) {
  test::writeFile(dir / "hero.aseprite", test::makeAseprite(file));
  std::vector<std::string> args = {"gfx", "-m", "sprite", "-f",
                                   "bin", "-o", "out",    "hero.aseprite"};
  args.insert(args.end(), options.begin(), options.end());
  return runTarn(args, dir.path());
}

int64_t number(const Converted& out, const std::string& name) {
  const auto found = out.macros.find(name);
  if (found == out.macros.end()) {
    ADD_FAILURE() << "no macro " << name;
    return -1;
  }
  return std::stoll(found->second);
}

// Frame `frame` of `width` x `height` pixels, from the sheet's sprites of
// `mw` x `mh` tiles: the frame's tiles start at its first tile (frame x tiles
// a frame, or the table's entry), its sprites in reading order, each
// sprite's tiles row by row, drawn from its bank in the bank table if any.
Frame frameFromTiles(const Converted& out, size_t frame, uint32_t width, uint32_t height,
                     uint32_t mw, uint32_t mh) {
  const uint32_t bpp = static_cast<uint32_t>(number(out, "OUT_BPP"));
  const uint32_t tilesPerFrame = width / 8 * (height / 8);
  const size_t first = out.firstTiles.empty() ? frame * tilesPerFrame : out.firstTiles.at(frame);
  const uint32_t spritesAcross = width / 8 / mw;
  const uint32_t spritesPerFrame = tilesPerFrame / (mw * mh);
  Frame pixels(size_t{width} * height, 0);
  for (uint32_t t = 0; t < tilesPerFrame; ++t) {
    const uint32_t sprite = t / (mw * mh), inner = t % (mw * mh);
    const uint32_t tx = sprite % spritesAcross * mw + inner % mw;
    const uint32_t ty = sprite / spritesAcross * mh + inner / mw;
    const size_t tile = (first + t) * bpp * 8;
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        uint32_t index = 0;
        if (bpp == 4) {
          const uint8_t byte = out.tiles.at(tile + y * 4 + x / 2);
          index = x % 2 ? byte >> 4 : byte & 15;
        } else {
          index = out.tiles.at(tile + y * 8 + x);
        }
        if (index == 0) continue;
        if (!out.banks.empty())
          index += (out.banks.at(frame * spritesPerFrame + sprite) - out.bankBase) * 16;
        const uint16_t c =
            static_cast<uint16_t>(out.palette.at(index * 2) | out.palette.at(index * 2 + 1) << 8);
        pixels[size_t(ty * 8 + y) * width + tx * 8 + x] = static_cast<uint16_t>(0x8000 | c);
      }
    }
  }
  return pixels;
}

uint16_t expectedTicks(uint32_t ms) {
  return static_cast<uint16_t>(std::max(1.0, std::round(ms * 59.7275 / 1000.0)));
}

// ---- conversions of Aseprite animations ----

struct AsepriteCase {
  const char* name;
  AseFile (*fixture)();
  std::vector<std::string> options;
  uint32_t mw, mh;      // the sprite shape in tiles the frames are cut into
  size_t storedFrames;  // frames whose tiles are stored
};

void PrintTo(const AsepriteCase& c, std::ostream* os) {
  *os << c.name;
}

const AsepriteCase kAsepriteCases[] = {
    {"OneSpriteAFrame", walker, {}, 2, 2, 4},
    {"SeveralSpritesAFrame", walker, {"--metatile", "1x2"}, 1, 2, 4},
    {"CompressedTilesPlainTables", walker, {"-z", "lz77"}, 2, 2, 4},
    {"TallTrueColour", tallRgba, {}, 1, 2, 2},
    {"RepeatedPoseStoredOnce", walker, {"--dedupe-frames"}, 2, 2, 3},
    {"StoredOnceWithSeveralSprites", walker, {"--dedupe-frames", "--metatile", "2x1"}, 2, 1, 3},
};

class AsepriteAnimation : public testing::TestWithParam<AsepriteCase> {};

TEST_P(AsepriteAnimation, EveryFrameMatchesTheReference) {
  const AsepriteCase& c = GetParam();
  const AseFile file = c.fixture();
  TempDir dir;
  const test::RunResult run = convertAnimation(dir, file, c.options);
  ASSERT_EQ(run.status, 0) << run.err;
  const Converted out = readBinary(dir);

  const size_t frames = file.frames.size();
  const uint32_t tilesPerFrame = file.width / 8 * (file.height / 8);
  EXPECT_EQ(number(out, "OUT_FRAME_COUNT"), static_cast<int64_t>(frames));
  EXPECT_EQ(number(out, "OUT_TILES_PER_FRAME"), tilesPerFrame);
  EXPECT_EQ(number(out, "OUT_METATILE_WIDTH"), c.mw);
  EXPECT_EQ(number(out, "OUT_METATILE_HEIGHT"), c.mh);
  EXPECT_EQ(number(out, "OUT_TILE_COUNT"), static_cast<int64_t>(c.storedFrames * tilesPerFrame));
  EXPECT_EQ(out.tiles.size(), c.storedFrames * tilesPerFrame * number(out, "OUT_BPP") * 8);
  // The tables are stored plain whatever -z says.
  EXPECT_EQ(out.macros.at("OUT_FRAME_TICKS_CHAIN"), "\"\"");
  ASSERT_EQ(out.ticks.size(), frames);
  for (size_t f = 0; f < frames; ++f) {
    EXPECT_EQ(out.ticks[f], expectedTicks(file.frames[f].durationMs)) << "frame " << f;
    EXPECT_EQ(frameFromTiles(out, f, file.width, file.height, c.mw, c.mh), referenceFrame(file, f))
        << "frame " << f;
  }
  const bool deduped =
      std::find(c.options.begin(), c.options.end(), "--dedupe-frames") != c.options.end();
  EXPECT_EQ(out.firstTiles.empty(), !deduped);
  if (deduped) {
    // Frame 3 repeats frame 1's pose; every other frame has tiles of its own.
    const std::vector<uint16_t> first = {0, static_cast<uint16_t>(tilesPerFrame),
                                         static_cast<uint16_t>(2 * tilesPerFrame),
                                         static_cast<uint16_t>(tilesPerFrame)};
    EXPECT_EQ(out.firstTiles, first);
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, AsepriteAnimation, testing::ValuesIn(kAsepriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsepriteAnimationTags, EachTagGivesItsNumbers) {
  TempDir dir;
  test::writeFile(dir / "hero.aseprite", test::makeAseprite(walker()));
  const test::RunResult run =
      runTarn({"gfx", "-m", "sprite", "-o", "out", "hero.aseprite"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  Converted out;
  out.macros = headerMacros(readText(dir / "out.h"));
  struct Expected {
    const char* tag;
    int64_t first, count, direction, repeat;
  };
  const Expected expected[] = {
      {"WALK", 0, 2, 0, 0}, {"RUN_FAST", 1, 3, 1, 2}, {"JUMP", 2, 2, 2, 0}, {"FALL", 0, 4, 3, 1}};
  for (const Expected& e : expected) {
    const std::string p = std::string("OUT_ANIM_") + e.tag + "_";
    EXPECT_EQ(number(out, p + "FIRST"), e.first) << e.tag;
    EXPECT_EQ(number(out, p + "COUNT"), e.count) << e.tag;
    EXPECT_EQ(number(out, p + "DIRECTION"), e.direction) << e.tag;
    EXPECT_EQ(number(out, p + "REPEAT"), e.repeat) << e.tag;
  }
}

// Outside sprite mode an Aseprite file is one picture: frame 0, another
// with --frame, only some layers with --layer.
struct PictureCase {
  const char* name;
  std::vector<std::string> options;
  size_t frame;
  std::vector<std::string> layers;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.name;
}

const PictureCase kPictureCases[] = {
    {"FirstFrame", {}, 0, {}},
    {"OtherFrame", {"--frame", "2"}, 2, {}},
    {"LinkedFrame", {"--frame", "3"}, 3, {}},
    {"NamedLayers", {"--frame", "1", "--layer", "arm", "--layer", "ghost"}, 1, {"arm", "ghost"}},
};

class AsepritePicture : public testing::TestWithParam<PictureCase> {};

TEST_P(AsepritePicture, TilesShowTheComposite) {
  const PictureCase& c = GetParam();
  const AseFile file = walker();
  TempDir dir;
  test::writeFile(dir / "hero.ase", test::makeAseprite(file));
  std::vector<std::string> args = {"gfx", "-f", "bin", "-o", "out", "hero.ase"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const test::RunResult run = runTarn(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const Converted out = readBinary(dir);
  EXPECT_EQ(out.macros.count("OUT_FRAME_COUNT"), 0u);
  // Tiles mode cuts 8x8 tiles in reading order: the order of 1x1 sprites.
  EXPECT_EQ(frameFromTiles(out, 0, 16, 16, 1, 1), referenceFrame(file, c.frame, c.layers));
}

INSTANTIATE_TEST_SUITE_P(Pictures, AsepritePicture, testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- sheets with the editor's JSON ----

// 24x16 palette PNG: six 8x8 cells of distinct patterns.
Bytes sheetPng() {
  std::vector<test::PngColorEntry> colors;
  for (const Rgba& c : sixteenColors()) colors.push_back({c.red, c.green, c.blue});
  return test::makePalettePng(24, 16, 8, colors, indexPattern(24, 16, 3, true));
}

Frame sheetCell(uint32_t x0, uint32_t y0) {
  const Bytes indices = indexPattern(24, 16, 3, true);
  const std::vector<Rgba> palette = sixteenColors();
  Frame frame;
  for (uint32_t y = y0; y < y0 + 8; ++y) {
    for (uint32_t x = x0; x < x0 + 8; ++x) {
      const uint8_t i = indices[y * 24 + x];
      frame.push_back(i == 0 ? 0 : color15(palette[i]));
    }
  }
  return frame;
}

constexpr const char* kArrayJson = R"({"frames": [
  {"filename": "a", "frame": {"x": 16, "y": 8, "w": 8, "h": 8}, "duration": 200},
  {"filename": "b", "frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "duration": 40},
  {"filename": "c", "frame": {"x": 8, "y": 0, "w": 8, "h": 8}}],
 "meta": {"frameTags": [{"name": "idle", "from": 1, "to": 2, "direction": "pingpong"}]}})";

constexpr const char* kHashJson = R"({"frames": {
  "a": {"frame": {"x": 16, "y": 8, "w": 8, "h": 8}, "duration": 200},
  "b": {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "duration": 40},
  "c": {"frame": {"x": 8, "y": 0, "w": 8, "h": 8}}},
 "meta": {"frameTags": [{"name": "idle", "from": 1, "to": 2, "direction": "pingpong"}]}})";

struct SheetCase {
  const char* name;
  const char* json;
  const char* jsonFile;  // hero.json is found beside hero.png; others need --sheet-data
};

void PrintTo(const SheetCase& c, std::ostream* os) {
  *os << c.name;
}

const SheetCase kSheetCases[] = {
    {"ArrayBeside", kArrayJson, "hero.json"},
    {"HashBeside", kHashJson, "hero.json"},
    {"ArrayGiven", kArrayJson, "frames.json"},
};

class SheetAnimation : public testing::TestWithParam<SheetCase> {};

TEST_P(SheetAnimation, FramesComeFromTheData) {
  const SheetCase& c = GetParam();
  TempDir dir;
  test::writeFile(dir / "hero.png", sheetPng());
  test::writeText(dir / c.jsonFile, c.json);
  std::vector<std::string> args = {"gfx", "-m", "sprite", "-f", "bin", "-o", "out", "hero.png"};
  if (std::string(c.jsonFile) != "hero.json") args.insert(args.end(), {"--sheet-data", c.jsonFile});
  const test::RunResult run = runTarn(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const Converted out = readBinary(dir);
  EXPECT_EQ(number(out, "OUT_FRAME_COUNT"), 3);
  EXPECT_EQ(number(out, "OUT_TILES_PER_FRAME"), 1);
  EXPECT_EQ(out.ticks, (std::vector<uint16_t>{12, 2, 6}));
  EXPECT_EQ(number(out, "OUT_ANIM_IDLE_FIRST"), 1);
  EXPECT_EQ(number(out, "OUT_ANIM_IDLE_COUNT"), 2);
  EXPECT_EQ(number(out, "OUT_ANIM_IDLE_DIRECTION"), 2);
  const uint32_t cells[][2] = {{16, 8}, {0, 0}, {8, 0}};
  for (size_t f = 0; f < 3; ++f) {
    EXPECT_EQ(frameFromTiles(out, f, 8, 8, 1, 1), sheetCell(cells[f][0], cells[f][1]))
        << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetAnimation, testing::ValuesIn(kSheetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetAnimation, NoDataNoTables) {
  TempDir dir;
  test::writeFile(dir / "hero.png", sheetPng());
  const test::RunResult run =
      runTarn({"gfx", "-m", "sprite", "-f", "bin", "-o", "out", "hero.png"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(headerMacros(readText(dir / "out.h")).count("OUT_FRAME_COUNT"), 0u);
  EXPECT_FALSE(fs::exists(dir / "out.frame_ticks.bin"));
}

// ---- the tables compiled ----

// Builds main.c with the generated hero.c as strict C99, warnings as
// errors, runs it and gives its standard output.
void buildAndRun(const fs::path& cc, const TempDir& dir, std::string& out) {
  const test::RunResult built = test::runTool(
      cc.string(),
      {"-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "main.c", "hero.c", "-o", "main"},
      dir.path());
  ASSERT_EQ(built.status, 0) << built.err << built.out;
  const test::RunResult ran = test::runTool((dir / "main").string(), {}, dir.path());
  ASSERT_EQ(ran.status, 0) << ran.err;
  out = ran.out;
}

TEST(AnimationHeader, TablesCompileAndHoldTheValues) {
  const fs::path cc = test::findProgram("cc");
  if (cc.empty()) GTEST_SKIP() << "no cc on PATH";
  TempDir dir;
  test::writeFile(dir / "hero.aseprite", test::makeAseprite(walker()));
  const test::RunResult run = runTarn(
      {"gfx", "-m", "sprite", "--dedupe-frames", "-z", "lz77", "hero.aseprite"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  test::writeText(dir / "main.c", R"(#include <stdio.h>
#include "hero.h"
int main(void) {
  unsigned i;
  printf("%d %d\n", HERO_FRAME_COUNT, HERO_TILES_PER_FRAME);
  for (i = 0; i < HERO_FRAME_COUNT; ++i) printf("%u/%u ", hero_frame_ticks[i], hero_frame_first_tile[i]);
  printf("\n%d %d %d %d\n", HERO_ANIM_RUN_FAST_FIRST, HERO_ANIM_RUN_FAST_COUNT,
         HERO_ANIM_RUN_FAST_DIRECTION, HERO_ANIM_RUN_FAST_REPEAT);
  printf("%d %d\n", (int)(sizeof hero_frame_ticks / sizeof hero_frame_ticks[0]),
         (int)((unsigned long)hero_frame_ticks % 4));
  return 0;
}
)");
  std::string out;
  buildAndRun(cc, dir, out);
  if (HasFatalFailure()) return;
  EXPECT_EQ(out, "4 4\n6/0 1/4 15/8 60/4 \n1 3 1 2\n4 0\n");
}

// ---- the README's loop, compiled with the host compiler and run ----

// Four 8x8 frames, frame f all of index f + 1, shown 1, 1, 2 and 1 display
// frames; the tag "walk" plays frames 1 to 3.
AseFile solidFrames(uint8_t direction, uint16_t repeat) {
  AseFile file;
  file.depth = 8;
  file.palette = sixteenColors();
  file.layers = {{"only", kVisible, 0, 0}};
  const uint16_t durations[] = {17, 17, 34, 17};
  for (uint16_t f = 0; f < 4; ++f) {
    AseFrame frame;
    frame.durationMs = durations[f];
    frame.cels = {test::imageCel(0, 0, 0, 8, 8, Bytes(64, static_cast<uint8_t>(f + 1)))};
    file.frames.push_back(frame);
  }
  file.tags = {{"walk", 1, 3, direction, repeat}};
  return file;
}

std::string readmeLoop() {
  const std::string readme = readText(fs::path(TARN_SOURCE_DIR) / "README.md");
  const size_t section = readme.find("### Animations");
  const size_t open = readme.find("```c\n", section);
  const size_t close = readme.find("```", open + 5);
  if (section == std::string::npos || open == std::string::npos || close == std::string::npos) {
    return {};
  }
  return readme.substr(open + 5, close - open - 5);
}

TEST(AnimationReadme, LoopPlaysTheTag) {
  const fs::path cc = test::findProgram("cc");
  if (cc.empty()) GTEST_SKIP() << "no cc on PATH";
  const std::string loop = readmeLoop();
  ASSERT_FALSE(loop.empty()) << "the README's loop is not where this test looks";
  struct Case {
    const char* name;
    uint8_t direction;
    uint16_t repeat;
    const char* shown;  // the frame on screen in each of 12 display frames
  };
  const Case kCases[] = {
      {"forward", 0, 0, "1 2 2 3 1 2 2 3 1 2 2 3 "},
      {"reverse twice", 1, 2, "3 2 2 1 3 2 2 1 1 1 1 1 "},
      {"ping-pong", 2, 0, "1 2 2 3 2 2 1 2 2 3 2 2 "},
      {"ping-pong reversed once", 3, 1, "3 2 2 1 2 2 2 2 2 2 2 2 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::writeFile(dir / "hero.aseprite", test::makeAseprite(solidFrames(c.direction, c.repeat)));
    const test::RunResult run =
        runTarn({"gfx", "-m", "sprite", "--dedupe-frames", "hero.aseprite"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    test::writeText(dir / "loop.c", loop);
    // The tiles as 16-bit units, as the handheld reads them from ROM; a
    // buffer for the sprite's tiles in video memory.
    test::writeText(dir / "main.c", R"(#include <stdio.h>
#include <string.h>
#include "loop.c"
int main(void) {
  static uint16_t tiles[HERO_TILES_SIZE / 2];
  static uint16_t sprite[HERO_TILES_PER_FRAME * TILE_HALFWORDS];
  struct walk w = {0, 0, 0, 0};
  int i;
  memcpy(tiles, hero_tiles, sizeof tiles);
  for (i = 0; i < 12; ++i) {
    walk_tick(&w, sprite, tiles);
    printf("%d ", (sprite[0] & 0xFF) / 17 - 1);
  }
  return 0;
}
)");
    std::string out;
    buildAndRun(cc, dir, out);
    if (HasFatalFailure()) return;
    EXPECT_EQ(out, c.shown);
  }
}

// ---- read back ----

// The preview's frames, stacked top to bottom as the sheet is.
std::vector<Frame> previewFrames(const fs::path& png, uint32_t width, uint32_t height) {
  const PictureResult read = readPicture(readFile(png));
  EXPECT_TRUE(read.ok) << read.reason;
  std::vector<Frame> frames;
  if (!read.ok || read.picture.width != width || read.picture.height % height != 0) {
    ADD_FAILURE() << "a preview of " << read.picture.width << "x" << read.picture.height;
    return frames;
  }
  for (uint32_t y = 0; y < read.picture.height; y += height) {
    Frame frame;
    for (uint32_t i = y * width; i < (y + height) * width; ++i) {
      frame.push_back(color15(read.picture.pixels[i]));
    }
    frames.push_back(frame);
  }
  return frames;
}

TEST(AnimationUnpack, PreviewShowsEveryFrameAndVerboseTellsTheTags) {
  const AseFile file = walker();
  struct Form {
    bool dedupe;
    const char* format;  // the tables as uint16_t in C, halfwords in assembly, bytes in bin
  };
  for (const Form form :
       {Form{false, "c"}, Form{true, "c"}, Form{true, "asm"}, Form{true, "bin"}}) {
    const bool dedupe = form.dedupe;
    SCOPED_TRACE(std::string(form.format) + (dedupe ? ", frames stored once" : ""));
    TempDir dir;
    test::writeFile(dir / "hero.aseprite", test::makeAseprite(file));
    std::vector<std::string> args = {"gfx",  "-m", "sprite",    "-z",
                                     "lz77", "-f", form.format, "hero.aseprite"};
    if (dedupe) args.push_back("--dedupe-frames");
    ASSERT_EQ(runTarn(args, dir.path()).status, 0);
    const test::RunResult run = runTarn({"unpack", "--verbose", "hero.h"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Frame> frames = previewFrames(dir / "hero.preview.png", 16, 16);
    ASSERT_EQ(frames.size(), file.frames.size());
    for (size_t f = 0; f < frames.size(); ++f) {
      EXPECT_EQ(frames[f], referenceFrame(file, f)) << "frame " << f;
    }
    const std::string firsts[] = {", first tile 0", ", first tile 4", ", first tile 8",
                                  ", first tile 4"};
    const auto first = [&](size_t f) { return dedupe ? firsts[f] : std::string(); };
    EXPECT_EQ(run.out, std::string("frames: 4 of 4 tiles") +
                           (dedupe ? ", equal frames stored once" : "") + "\n" +
                           "  frame 0: 6 ticks" + first(0) + "\n" + "  frame 1: 1 tick" + first(1) +
                           "\n" + "  frame 2: 15 ticks" + first(2) + "\n" + "  frame 3: 60 ticks" +
                           first(3) + "\n" +
                           "tag FALL: frames 0 to 3, ping-pong reversed, once\n"
                           "tag WALK: frames 0 to 1, forward, forever\n"
                           "tag RUN_FAST: frames 1 to 3, reverse, 2 times\n"
                           "tag JUMP: frames 2 to 3, ping-pong, forever\n"
                           "hero.preview.png: 16x64 pixels\n");
  }
}

TEST(AnimationUnpack, VerifyRefusesTablesThatDisagree) {
  struct Broken {
    const char* from;
    const char* to;
    const char* reason;
  };
  const Broken kBroken[] = {
      {"#define HERO_ANIM_JUMP_COUNT 2", "#define HERO_ANIM_JUMP_COUNT 3",
       "hero.h: tag JUMP plays frames 2 to 4 of 4"},
      {"#define HERO_FRAME_COUNT 4", "#define HERO_FRAME_COUNT 5",
       "hero.h: FRAME_TICKS holds 8 bytes for 5 frames of 2 bytes"},
      {"#define HERO_TILES_PER_FRAME 4", "#define HERO_TILES_PER_FRAME 5",
       "hero.h: frame 2 starts at tile 8, its 5 tiles pass the 12 of the tile set"},
  };
  for (const Broken& b : kBroken) {
    TempDir dir;
    test::writeFile(dir / "hero.aseprite", test::makeAseprite(walker()));
    ASSERT_EQ(
        runTarn({"gfx", "-m", "sprite", "--dedupe-frames", "hero.aseprite"}, dir.path()).status, 0);
    ASSERT_EQ(runTarn({"unpack", "-v", "hero.h"}, dir.path()).status, 0);
    std::string header = readText(dir / "hero.h");
    const size_t at = header.find(b.from);
    ASSERT_NE(at, std::string::npos) << b.from;
    header.replace(at, std::string(b.from).size(), b.to);
    test::writeText(dir / "hero.h", header);
    const test::RunResult run = runTarn({"unpack", "-v", "hero.h"}, dir.path());
    EXPECT_EQ(run.status, 1) << b.to;
    EXPECT_EQ(run.err, std::string("tarn unpack: ") + b.reason + "\n");
  }
}

// ---- frames in palette banks ----

// Colour i (1 to 15) of set `set`: each set is 15 colours no other set has.
Rgba setColor(uint32_t set, uint32_t i) {
  return {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(set * 120), 0, 255};
}

struct BankedFrame {
  uint32_t seed;  // the pattern of colour numbers
  uint32_t set;   // the colours they stand for
};

// RGBA, 16x8, one layer; every frame draws a pattern of colour numbers in
// one set. Frame 1 is frame 0's pattern in the other set: a bank lists its
// colours in order of first use, so its tiles hold frame 0's indices in
// another bank. Frame 2 is another pattern in that set; frame 3 repeats
// frame 0.
constexpr BankedFrame kBankedFrames[] = {{0, 0}, {0, 1}, {7, 1}, {0, 0}};

uint32_t bankedIndex(uint32_t seed, uint32_t pixel) {
  return (pixel * 5 + pixel / 16 * 3 + seed) % 16;  // 0 is clear
}

AseFile bankedFrames() {
  AseFile file = rgbaCanvas(16, 8, {{"body", kVisible, 0, 0}});
  for (const BankedFrame& f : kBankedFrames) {
    Bytes pixels;
    for (uint32_t p = 0; p < 16 * 8; ++p) {
      const uint32_t index = bankedIndex(f.seed, p);
      const Rgba c = index == 0 ? Rgba{0, 0, 0, 0} : setColor(f.set, index);
      pixels.insert(pixels.end(), {c.red, c.green, c.blue, c.alpha});
    }
    AseFrame frame;
    frame.durationMs = 100;
    frame.cels = {test::imageCel(0, 0, 0, 16, 8, pixels)};
    file.frames.push_back(frame);
  }
  return file;
}

struct BankedCase {
  const char* name;
  std::vector<std::string> options;
  uint32_t mw;                      // the sprite's width in tiles (one tile high)
  std::vector<uint16_t> firstTile;  // empty without --dedupe-frames
};

void PrintTo(const BankedCase& c, std::ostream* os) {
  *os << c.name;
}

const BankedCase kBankedCases[] = {
    {"BankPerFrame", {"--palette-banks", "2"}, 2, {}},
    {"StoredOnceOnlyInTheSameBanks", {"--palette-banks", "2", "--dedupe-frames"}, 2, {0, 2, 4, 0}},
    {"SeveralSpritesFromABankBase",
     {"--palette-banks", "4", "--bank-base", "3", "--metatile", "1x1", "--dedupe-frames"},
     1,
     {0, 2, 4, 0}},
};

class BankedAnimation : public testing::TestWithParam<BankedCase> {};

TEST_P(BankedAnimation, EveryFrameShowsFromItsBanks) {
  const BankedCase& c = GetParam();
  const AseFile file = bankedFrames();
  TempDir dir;
  const test::RunResult run = convertAnimation(dir, file, c.options);
  ASSERT_EQ(run.status, 0) << run.err;
  const Converted out = readBinary(dir);
  EXPECT_EQ(out.firstTiles, c.firstTile);

  // One bank byte for every sprite of every frame as listed; the two sets
  // take two banks, and frame 3 takes frame 0's.
  const uint32_t sprites = 2 / c.mw;
  ASSERT_EQ(out.banks.size(), file.frames.size() * sprites);
  const auto banksOf = [&](size_t f) {
    return Bytes(out.banks.begin() + static_cast<std::ptrdiff_t>(f * sprites),
                 out.banks.begin() + static_cast<std::ptrdiff_t>((f + 1) * sprites));
  };
  EXPECT_NE(banksOf(0), banksOf(1));
  EXPECT_EQ(banksOf(0), banksOf(3));
  EXPECT_EQ(banksOf(1), banksOf(2));

  std::vector<Frame> reference;
  for (size_t f = 0; f < file.frames.size(); ++f) {
    reference.push_back(referenceFrame(file, f));
    EXPECT_EQ(frameFromTiles(out, f, 16, 8, c.mw, 1), reference[f]) << "frame " << f;
  }
  if (c.firstTile.empty()) {
    // The fault the bank comparison guards against needs frames 0 and 1 to
    // hold the same tiles: check the fixture gives them.
    const size_t frameBytes = 2 * 32;
    EXPECT_TRUE(std::equal(out.tiles.begin(), out.tiles.begin() + frameBytes,
                           out.tiles.begin() + frameBytes));
  }

  const test::RunResult unpacked = runTarn({"unpack", "--verbose", "out.h"}, dir.path());
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  EXPECT_EQ(previewFrames(dir / "out.preview.png", 16, 8), reference);
  for (size_t f = 0; f < file.frames.size(); ++f) {
    std::string banks;
    for (const uint8_t b : banksOf(f)) banks += (banks.empty() ? "" : " ") + std::to_string(b);
    EXPECT_NE(unpacked.out.find(
                  "frame " + std::to_string(f) + ": 6 ticks" +
                  (c.firstTile.empty() ? "" : ", first tile " + std::to_string(c.firstTile[f])) +
                  ", banks " + banks + "\n"),
              std::string::npos)
        << unpacked.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Banks, BankedAnimation, testing::ValuesIn(kBankedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BankedAnimation, VerifyRefusesFramesSharingTilesInOtherBanks) {
  TempDir dir;
  ASSERT_EQ(
      convertAnimation(dir, bankedFrames(), {"--palette-banks", "2", "--dedupe-frames"}).status, 0);
  ASSERT_EQ(runTarn({"unpack", "-v", "out.h"}, dir.path()).status, 0);
  // Frame 3 shares frame 0's tiles; give it frame 1's bank instead.
  Bytes banks = readFile(dir / "out.banks.bin");
  ASSERT_EQ(banks.size(), 4u);
  ASSERT_NE(banks[3], banks[1]);
  banks[3] = banks[1];
  test::writeFile(dir / "out.banks.bin", banks);
  const test::RunResult run = runTarn({"unpack", "-v", "out.h"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tarn unpack: out.h: frames 0 and 3 share tile 0 but not their banks\n");
}

// ---- refusals ----

AseFile wideCanvas() {
  AseFile file = walker();
  file.width = 24;
  file.height = 24;
  return file;
}

AseFile twinTags() {
  AseFile file = walker();
  file.tags = {{"Walk left", 0, 1, 0, 0}, {"run", 1, 2, 0, 0}, {"walk-left", 2, 3, 0, 0}};
  return file;
}

struct RefusalCase {
  const char* name;
  AseFile (*aseprite)();  // written as hero.aseprite, or nothing
  const char* json;       // written as hero.json beside hero.png, or nothing
  std::vector<std::string> args;
  const char* message;  // in standard error
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr const char* kMixedJson = R"({"frames": [
  {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}},
  {"frame": {"x": 8, "y": 0, "w": 16, "h": 8}}]})";

constexpr const char* kOutsideJson = R"({"frames": [
  {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}},
  {"frame": {"x": 20, "y": 0, "w": 8, "h": 8}}]})";

const RefusalCase kRefusals[] = {
    {"CanvasNoSpriteShape",
     wideCanvas,
     nullptr,
     {"-m", "sprite", "hero.aseprite"},
     "a frame of 24x24 pixels is no sprite shape of the console (8x8, 16x16, 32x32, 64x64, "
     "16x8, 32x8, 32x16, 64x32, 8x16, 8x32, 16x32, 32x64)"},
    {"MetatileNotDividingTheFrame",
     walker,
     nullptr,
     {"-m", "sprite", "--metatile", "3x1", "hero.aseprite"},
     "a frame of 16x16 pixels is no whole number of 24x8 sprites"},
    {"TwoTagsOneName",
     twinTags,
     nullptr,
     {"-m", "sprite", "hero.aseprite"},
     "the tags \"Walk left\" and \"walk-left\" would both be named ANIM_WALK_LEFT"},
    {"SheetFramesOfTwoSizes",
     nullptr,
     kMixedJson,
     {"-m", "sprite", "hero.png"},
     "hero.json: the frames are not all of one size: frame 0 is 8x8, frame 1 16x8"},
    {"SheetFrameOutside",
     nullptr,
     kOutsideJson,
     {"-m", "sprite", "hero.png"},
     "hero.json: frame 1 (8x8 at 20,0) lies outside the sheet of 24x16"},
    {"FrameInSpriteMode",
     walker,
     nullptr,
     {"-m", "sprite", "--frame", "1", "hero.aseprite"},
     "--frame is for the other modes"},
    {"FramePastTheLast", walker, nullptr, {"--frame", "4", "hero.aseprite"}, "frame"},
    {"FrameOfAPng",
     nullptr,
     nullptr,
     {"--frame", "1", "hero.png"},
     "hero.png: --frame and --layer are for Aseprite files"},
    {"UnknownLayer",
     walker,
     nullptr,
     {"--layer", "tail", "hero.aseprite"},
     "no layer is named \"tail\""},
    {"DedupeWithoutAnimation",
     nullptr,
     nullptr,
     {"-m", "sprite", "--dedupe-frames", "hero.png"},
     "hero.png: --dedupe-frames is for animations"},
    {"SheetDataOutsideSpriteMode",
     nullptr,
     kArrayJson,
     {"--sheet-data", "hero.json", "hero.png"},
     "hero.png: --sheet-data is for sprite mode"},
    {"SheetDataUnreadable",
     nullptr,
     nullptr,
     {"-m", "sprite", "--sheet-data", "missing.json", "hero.png"},
     "hero.png: --sheet-data: cannot read missing.json"},
};

class AnimationRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(AnimationRefusal, NothingIsWritten) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  if (c.aseprite != nullptr)
    test::writeFile(dir / "hero.aseprite", test::makeAseprite(c.aseprite()));
  test::writeFile(dir / "hero.png", sheetPng());
  if (c.json != nullptr) test::writeText(dir / "hero.json", c.json);
  std::vector<std::string> args = {"gfx"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const std::vector<std::string> before = dir.entries();
  const test::RunResult run = runTarn(args, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_EQ(dir.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Refusals, AnimationRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn

#endif
