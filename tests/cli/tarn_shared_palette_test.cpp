// Runs the real `tarn gfx --shared-palette` and `tarn unpack` on pictures
// made here: every picture of a call rendered back through the one palette
// in each mode, the 8 bpp union (indices kept, 255 colours and one more),
// banks fitted across pictures, the names of the sections and files, and
// the refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "graphics/indexed_image.h"
#include "support/png_writer.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::headerMacros;
using test::readFile;
using test::readText;
using test::runTarn;
using test::TempDir;

using ColourSet = std::vector<uint32_t>;

// An opaque 0xRRGGBBAA whose 15-bit form is distinct for every n below 32768.
uint32_t colour(uint32_t n) {
  return (n & 31) << 27 | (n >> 5 & 31) << 19 | (n >> 10 & 31) << 11 | 0xFF;
}

// `count` colours from colour(first) on.
ColourSet run(uint32_t first, uint32_t count) {
  ColourSet set;
  for (uint32_t i = 0; i < count; ++i) set.push_back(colour(first + i));
  return set;
}

// A picture of 8x8 tiles, `across` a row, tile t filled with the colours of
// tiles[t] in turn; the top left pixel of every tile transparent.
Bytes tilesPng(uint32_t across, const std::vector<ColourSet>& tiles) {
  const uint32_t down = static_cast<uint32_t>(tiles.size()) / across;
  const uint32_t width = across * 8, height = down * 8;
  std::vector<uint32_t> pixels(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const ColourSet& set = tiles[y / 8 * across + x / 8];
      const uint32_t inner = y % 8 * 8 + x % 8;
      pixels[size_t{y} * width + x] = inner == 0 ? 0 : set[inner % set.size()];
    }
  }
  return test::makeRgbaPng(width, height, pixels);
}

// A 16x16 picture of `count` distinct colours from colour(first) on, in turn.
Bytes coloursPng(uint32_t first, uint32_t count) {
  std::vector<uint32_t> pixels(256);
  for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = colour(first + i % count);
  return test::makeRgbaPng(16, 16, pixels);
}

struct Named {
  std::string file;
  Bytes png;
};

std::vector<std::string> gfx(std::vector<std::string> options, const std::vector<Named>& pictures,
                             const TempDir& dir) {
  options.insert(options.begin(), {"gfx", "--shared-palette", "-o", "art"});
  for (const Named& picture : pictures) {
    fs::create_directories((dir / picture.file).parent_path());
    test::writeFile(dir / picture.file, picture.png);
    options.push_back(picture.file);
  }
  return options;
}

// The colours of threePictures as a .hex palette of two banks: entry 0
// of each transparent, A and B in the first, three more to fill it, C.
std::string threePicturesPalette() {
  std::string text = "000000\n";
  const auto line = [&](uint32_t n) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", colour(n) >> 8);
    text += std::string(hex) + "\n";
  };
  for (uint32_t n = 1; n <= 12; ++n) line(n);
  for (uint32_t n = 200; n < 203; ++n) line(n);
  text += "000000\n";
  for (uint32_t n = 40; n < 45; ++n) line(n);
  return text;
}

// Three pictures of three colour sets, 17 colours in all (more than one
// 4 bpp palette holds, two banks hold them: A and B together, C apart).
std::vector<Named> threePictures() {
  const ColourSet a = run(1, 6), b = run(7, 6), c = run(40, 5);
  return {{"one.png", tilesPng(2, {a, b, a, c})},
          {"two.png", tilesPng(2, {c, c, b, b})},
          {"three.png", tilesPng(2, {b, a, c, a})}};
}

TEST(TarnSharedPalette, EveryPictureRendersBackThroughTheOnePalette) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::string section;  ///< each picture's own section
    std::string banks;    ///< ART_PALETTE_BANKS, "" when there are none
  };
  const std::vector<Case> cases = {
      {"tiles", {"-m", "tiles"}, "TILES", ""},
      {"tiles in banks", {"-m", "tiles", "-b", "4", "--palette-banks", "4"}, "TILES", "2"},
      {"sprite", {"-m", "sprite", "--metatile", "2x2"}, "TILES", ""},
      {"bitmap", {"-m", "bitmap"}, "BITMAP", ""},
      {"map", {"-m", "map", "--map-layout", "flat"}, "MAP", "1"},
      {"map in banks", {"-m", "map", "--map-layout", "flat", "--palette-banks", "4"}, "MAP", "2"},
      {"given palette", {"-m", "bitmap", "--palette", "given.hex"}, "BITMAP", ""},
      {"given palette in banks", {"-m", "tiles", "--palette", "given.hex"}, "TILES", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string palette = threePicturesPalette();
    test::writeFile(dir / "given.hex", Bytes(palette.begin(), palette.end()));
    const std::vector<Named> pictures = threePictures();
    const test::RunResult converted = runTarn(gfx(c.options, pictures, dir), dir.path());
    ASSERT_EQ(converted.status, 0) << converted.err;
    std::map<std::string, std::string> macros = headerMacros(readText(dir / "art.h"));
    EXPECT_EQ(macros["ART_PICTURES"], "3");
    EXPECT_EQ(macros.count("ART_PALETTE_SIZE"), 1u);
    EXPECT_EQ(c.banks.empty() ? "" : macros["ART_PALETTE_BANKS"], c.banks);
    const test::RunResult unpacked = runTarn({"unpack", "art.h"}, dir.path());
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    for (const std::string stem : {"one", "two", "three"}) {
      SCOPED_TRACE(stem);
      const std::string upper = stem == "one" ? "ONE" : stem == "two" ? "TWO" : "THREE";
      EXPECT_EQ(macros.count("ART_" + upper + "_" + c.section + "_SIZE"), 1u);
      EXPECT_EQ(macros["ART_" + upper + "_WIDTH"], "16");
      test::expectSamePixels(readFile(dir / (stem + ".png")),
                             readFile(dir / ("art." + stem + ".preview.png")));
    }
    const test::RunResult verified = runTarn({"unpack", "-v", "art.h"}, dir.path());
    EXPECT_EQ(verified.status, 0) << verified.err;
  }
}

TEST(TarnSharedPalette, BinaryFilesAreNamedByStemAndSection) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::string> files;  ///< besides art.h and art.palette.bin
  };
  const std::vector<Case> cases = {
      {"tiles", {"-m", "tiles"}, {"art.one.tiles.bin", "art.two.tiles.bin"}},
      {"bitmap", {"-m", "bitmap"}, {"art.one.bitmap.bin", "art.two.bitmap.bin"}},
      {"map",
       {"-m", "map", "--map-layout", "flat"},
       {"art.one.tiles.bin", "art.one.map.bin", "art.two.tiles.bin", "art.two.map.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"-f", "bin"});
    const std::vector<Named> pictures = {{"one.png", tilesPng(1, {run(1, 3)})},
                                         {"two.png", tilesPng(1, {run(3, 2)})}};
    const test::RunResult converted = runTarn(gfx(options, pictures, dir), dir.path());
    ASSERT_EQ(converted.status, 0) << converted.err;
    std::vector<std::string> want = c.files;
    want.insert(want.end(), {"art.h", "art.palette.bin", "one.png", "two.png"});
    std::sort(want.begin(), want.end());
    std::vector<std::string> have;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
      have.push_back(entry.path().filename().string());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, want);
    // The union in order of first appearance: one's pixels 1, 2 and 3 are
    // colours 2, 3 and 1; two adds colour 4.
    const Bytes palette = readFile(dir / "art.palette.bin");
    ASSERT_GE(palette.size(), 10u);
    const uint32_t order[] = {2, 3, 1, 4};
    for (uint32_t n = 1; n <= 4; ++n) {
      const uint32_t rgba = colour(order[n - 1]);
      const uint16_t want15 =
          color15(static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                  static_cast<uint8_t>(rgba >> 8));
      EXPECT_EQ(palette[2 * n] | palette[2 * n + 1] << 8, want15) << "entry " << n;
    }
  }
}

TEST(TarnSharedPalette, IndexedPicturesWithOnePaletteKeepTheirIndices) {
  // Entries 1 and 2 are the same red: kept apart, as the artist set them.
  const std::vector<test::PngColorEntry> palette = {
      {0, 0, 0}, {255, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  std::vector<uint8_t> one(64), two(64);
  for (size_t i = 0; i < 64; ++i) {
    one[i] = static_cast<uint8_t>(i % 4);
    two[i] = static_cast<uint8_t>(3 - i % 3);
  }
  TempDir dir;
  const std::vector<Named> pictures = {{"one.png", test::makePalettePng(8, 8, 8, palette, one)},
                                       {"two.png", test::makePalettePng(8, 8, 8, palette, two)}};
  const test::RunResult converted =
      runTarn(gfx({"-m", "bitmap", "-f", "bin"}, pictures, dir), dir.path());
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(readFile(dir / "art.one.bitmap.bin"), Bytes(one.begin(), one.end()));
  EXPECT_EQ(readFile(dir / "art.two.bitmap.bin"), Bytes(two.begin(), two.end()));
}

TEST(TarnSharedPalette, TheUnionHoldsAtMost255Colours) {
  struct Case {
    std::string name;
    std::vector<uint32_t> counts;  ///< distinct colours of each picture, none shared
    std::vector<std::string> options;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"255 fit", {100, 100, 55}, {}, true},
      {"256 do not", {100, 100, 56}, {}, false},
      {"quantized together", {100, 100, 100}, {"--quantize"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<Named> pictures;
    uint32_t first = 1;
    for (const char* stem : {"one", "two", "three"}) {
      const uint32_t count = c.counts[pictures.size()];
      pictures.push_back({std::string(stem) + ".png", coloursPng(first, count)});
      first += count;
    }
    std::vector<std::string> options = {"-m", "bitmap"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const test::RunResult converted = runTarn(gfx(options, pictures, dir), dir.path());
    if (!c.ok) {
      EXPECT_NE(converted.status, 0);
      EXPECT_NE(converted.err.find("one.png, two.png, three.png: together the pictures have 256 "
                                   "colours"),
                std::string::npos)
          << converted.err;
      EXPECT_FALSE(fs::exists(dir / "art.h"));
      continue;
    }
    ASSERT_EQ(converted.status, 0) << converted.err;
    const test::RunResult unpacked = runTarn({"unpack", "art.h"}, dir.path());
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    for (const Named& picture : pictures) {
      const std::string stem = picture.file.substr(0, picture.file.size() - 4);
      const fs::path preview = dir / ("art." + stem + ".preview.png");
      if (c.options.empty()) {
        test::expectSamePixels(picture.png, readFile(preview));
      } else {
        EXPECT_TRUE(fs::exists(preview)) << preview;
      }
    }
  }
}

TEST(TarnSharedPalette, BanksAreFittedAcrossThePictures) {
  // A and B, 8 colours each, need a bank each; every picture uses A, B or
  // both, so the call needs 2 banks, where converting alone needs 1 + 2 + 2.
  // The first picture alone holds B only: A's bank comes from the others.
  const ColourSet a = run(1, 8), b = run(100, 8);
  const std::vector<Named> pictures = {{"one.png", tilesPng(2, {b, b})},
                                       {"two.png", tilesPng(2, {a, b})},
                                       {"three.png", tilesPng(2, {b, a})}};
  const std::vector<std::string> banked = {"-b", "4", "--palette-banks", "16", "--bank-base", "3"};
  TempDir dir;
  std::vector<std::string> options = banked;
  options.insert(options.end(), {"-f", "bin"});
  const test::RunResult converted = runTarn(gfx(options, pictures, dir), dir.path());
  ASSERT_EQ(converted.status, 0) << converted.err;
  std::map<std::string, std::string> macros = headerMacros(readText(dir / "art.h"));
  EXPECT_EQ(macros["ART_PALETTE_BANKS"], "2");
  EXPECT_EQ(macros["ART_BANK_BASE"], "3");
  // The bank numbers include the base; one's tiles share one bank, B's.
  const Bytes two = readFile(dir / "art.two.banks.bin");
  const Bytes three = readFile(dir / "art.three.banks.bin");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(two[0], two[1]);
  EXPECT_EQ(three, Bytes({two[1], two[0]}));
  EXPECT_EQ(macros["ART_ONE_BANK"], std::to_string(two[1]));
  EXPECT_FALSE(fs::exists(dir / "art.one.banks.bin"));
  for (const uint8_t bank : two) EXPECT_TRUE(bank == 3 || bank == 4) << int{bank};

  uint32_t alone = 0;
  for (const Named& picture : pictures) {
    TempDir single;
    test::writeFile(single / picture.file, picture.png);
    std::vector<std::string> args = {"gfx", "-o", "alone"};
    args.insert(args.end(), banked.begin(), banked.end());
    args.push_back(picture.file);
    const test::RunResult run = runTarn(args, single.path());
    ASSERT_EQ(run.status, 0) << run.err;
    alone += std::stoul(headerMacros(readText(single / "alone.h"))["ALONE_PALETTE_BANKS"]);
  }
  EXPECT_EQ(alone, 5u);

  // -v checks each picture's tiles against its bank: a table pointing a
  // tile past the palette's banks is caught and the picture named.
  test::writeFile(dir / "art.two.banks.bin", Bytes{two[0], 15});
  const test::RunResult verified = runTarn({"unpack", "-v", "art.h"}, dir.path());
  EXPECT_NE(verified.status, 0);
  EXPECT_NE(verified.err.find("TWO: tile 1 uses colour"), std::string::npos) << verified.err;
}

TEST(TarnSharedPalette, RefusedCalls) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::string> files;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"stems alike",
       {},
       {"one.png", "sub/one.png"},
       "one.png and sub/one.png would both name their tiles art_one_tiles"},
      {"with --shared", {"-m", "map", "--shared"}, {"one.png", "two.png"}, "is refused with it"},
      {"16 bpp bitmaps", {"-m", "bitmap", "-b", "16"}, {"one.png", "two.png"}, "no palette"},
      {"too many colours at 4 bpp", {"-b", "4"}, {"one.png", "two.png"}, "image 2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<Named> pictures;
    uint32_t first = 1;
    for (const std::string& file : c.files) {
      pictures.push_back({file, tilesPng(1, {run(first, 10)})});
      first += 10;
    }
    const test::RunResult converted = runTarn(gfx(c.options, pictures, dir), dir.path());
    EXPECT_NE(converted.status, 0);
    EXPECT_NE(converted.err.find(c.error), std::string::npos) << converted.err;
    EXPECT_FALSE(fs::exists(dir / "art.h"));
  }
}

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
