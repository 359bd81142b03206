// Runs the real `tarn gfx` and `tarn unpack` on pictures made here: banks
// fitted in tiles, sprite and map modes (the fewest against first-fit), the
// bank table or the one bank in the header, a given palette and its
// refusals, merged colours, and exported palettes read back with --palette.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "graphics/indexed_image.h"
#include "graphics/read_picture.h"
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

// An opaque colour 0xRRGGBBAA whose 15-bit form is distinct for each n
// below 31: red n * 8, blue from the group.
uint32_t colour(uint32_t n, uint32_t group = 0) {
  return (n * 8) << 24 | (group * 64) << 8 | 0xFF;
}

// A strip of 8x8 tiles, tile t filled with the colours of sets[t] in turn.
Bytes stripOfSets(const std::vector<std::vector<uint32_t>>& sets) {
  const uint32_t width = static_cast<uint32_t>(sets.size()) * 8;
  std::vector<uint32_t> pixels(size_t{width} * 8);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const std::vector<uint32_t>& set = sets[x / 8];
      pixels[y * width + x] = set[(y * 8 + x % 8) % set.size()];
    }
  }
  return test::makeRgbaPng(width, 8, pixels);
}

// Six tiles of disjoint colour sets of 6, 6, 5, 5, 4 and 4 colours: two
// banks hold them ({6, 5, 4} twice), while first-fit, placing the larger
// sets first, fills bank 0 with both sixes and needs a third bank.
Bytes firstFitLosesPng() {
  std::vector<std::vector<uint32_t>> sets;
  uint32_t next = 1;
  for (const uint32_t size : {6u, 6u, 5u, 5u, 4u, 4u}) {
    sets.emplace_back();
    for (uint32_t i = 0; i < size; ++i) sets.back().push_back(colour(next++));
  }
  return stripOfSets(sets);
}

// A 32x16 sheet of eight 8x8 tiles in two rows; the left 16x16 sprite uses
// colours of group 0, the right one of group 1, 10 each: with 2x2 sprites
// each sprite takes its own bank; a transparent pixel in every tile.
Bytes twoSpritePng() {
  std::vector<uint32_t> pixels(32 * 16);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const uint32_t n = (x * 3 + y) % 11;
      pixels[y * 32 + x] = n == 0 ? 0 : colour(n, x / 16);
    }
  }
  return test::makeRgbaPng(32, 16, pixels);
}

// Four colours of one group: everything fits one bank.
Bytes oneBankPng() {
  return stripOfSets({{colour(1), colour(2)}, {colour(3), colour(4), colour(1)}});
}

struct Files {
  std::map<std::string, Bytes> bytes;  ///< file name -> contents, the input left out
};

Files outputsIn(const TempDir& dir, const std::string& input) {
  Files files;
  for (const std::string& name : dir.entries()) {
    if (name != input && !name.ends_with(".png.tarn") && name.find("palette") == std::string::npos)
      files.bytes[name] = readFile(dir / name);
  }
  return files;
}

void convert(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "gfx");
  const test::RunResult run = runTarn(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
}

// The pixels of `picture` and of the preview `tarn unpack` renders from `header` agree.
void expectPreviewShows(const TempDir& dir, const std::string& header, const Bytes& picture) {
  const test::RunResult run = runTarn({"unpack", header, "-o", "preview.png"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  test::expectSamePixels(picture, readFile(dir / "preview.png"));
}

TEST(TarnBanks, FewestBanksWhereFirstFitNeedsMore) {
  struct Case {
    std::string name;
    std::vector<std::string> mode;
    std::string fewestTiles;  ///< tile bytes: a map reduces tiles alike in bank-local indices
  };
  const std::vector<Case> cases = {{"tiles", {"-m", "tiles"}, "192"},
                                   {"map", {"-m", "map", "--map-layout", "flat"}, "96"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::map<std::string, std::string>> macros;
    for (const std::string rule : {"fewest", "first-fit"}) {
      TempDir dir;
      test::writeFile(dir / "strip.png", firstFitLosesPng());
      std::vector<std::string> args = c.mode;
      args.insert(args.end(), {"--palette-banks", "3", "--bank-rule", rule, "strip.png"});
      convert(dir, args);
      macros[rule] = headerMacros(readText(dir / "strip.h"));
      expectPreviewShows(dir, "strip.h", firstFitLosesPng());
    }
    EXPECT_EQ(macros["fewest"]["STRIP_PALETTE_BANKS"], "2");
    EXPECT_EQ(macros["first-fit"]["STRIP_PALETTE_BANKS"], "3");
    EXPECT_EQ(macros["fewest"]["STRIP_PALETTE_SIZE"], "64");
    EXPECT_EQ(macros["first-fit"]["STRIP_PALETTE_SIZE"], "96");
    EXPECT_EQ(macros["fewest"]["STRIP_TILES_SIZE"], c.fewestTiles);
    EXPECT_EQ(macros["first-fit"]["STRIP_TILES_SIZE"], "192");
  }
}

TEST(TarnBanks, FirstFitRuleGivesTheSameBytesWhereItIsOptimal) {
  const std::vector<std::vector<std::string>> modes = {
      {"-m", "tiles", "--palette-banks", "4"},
      {"-m", "sprite", "--metatile", "2x2", "--palette-banks", "4", "--bank-base", "2"},
      {"-m", "map", "--map-layout", "flat", "--palette-banks", "4", "-z", "lz77"},
      {"-m", "map", "--map-layout", "flat", "--palette-banks-exact", "3"}};
  for (const std::vector<std::string>& mode : modes) {
    SCOPED_TRACE(mode[1] + " " + mode[2]);
    std::vector<Files> runs;
    for (const std::string rule : {"fewest", "first-fit"}) {
      TempDir dir;
      test::writeFile(dir / "sheet.png", twoSpritePng());
      std::vector<std::string> args = mode;
      args.insert(args.end(), {"--bank-rule", rule, "sheet.png"});
      convert(dir, args);
      runs.push_back(outputsIn(dir, "sheet.png"));
    }
    EXPECT_EQ(runs[0].bytes, runs[1].bytes);
    EXPECT_FALSE(runs[0].bytes.empty());
  }
}

TEST(TarnBanks, BankTableOrOneBankInTheHeader) {
  struct Case {
    std::string name;
    Bytes (*picture)();
    std::vector<std::string> args;
    std::string table;  ///< the bank table's bytes in hex, "" when there is none
    std::string bank;   ///< NAME_BANK, "" when there is none
  };
  const std::vector<Case> cases = {
      // Tiles 0, 1, 4, 5 are the left sprite's (group 0), 2, 3, 6, 7 the right one's.
      {"tiles",
       twoSpritePng,
       {"-m", "tiles", "--palette-banks", "2"},
       "00 00 01 01 00 00 01 01",
       ""},
      {"sprites from bank 5",
       twoSpritePng,
       {"-m", "sprite", "--metatile", "2x2", "--palette-banks", "2", "--bank-base", "5"},
       "05 06",
       ""},
      {"one bank, tiles", oneBankPng, {"-m", "tiles", "--palette-banks", "2"}, "", "0"},
      {"one bank, sprites from bank 3",
       oneBankPng,
       {"-m", "sprite", "--palette-banks", "4", "--bank-base", "3"},
       "",
       "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::writeFile(dir / "art.png", c.picture());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-f", "bin", "-z", "lz77", "art.png"});
    convert(dir, args);
    std::map<std::string, std::string> macros = headerMacros(readText(dir / "art.h"));
    if (c.table.empty()) {
      EXPECT_FALSE(fs::exists(dir / "art.banks.bin"));
      EXPECT_EQ(macros.count("ART_BANKS_SIZE"), 0u);
    } else {
      // Stored plain whatever -z says.
      EXPECT_EQ(test::toHex(readFile(dir / "art.banks.bin")), c.table);
      EXPECT_EQ(macros["ART_BANKS_CHAIN"], "\"\"");
    }
    EXPECT_EQ(macros.count("ART_BANK") ? macros["ART_BANK"] : "", c.bank);
    expectPreviewShows(dir, "art.h", c.picture());
    const test::RunResult verified = runTarn({"unpack", "-v", "art.h"}, dir.path());
    EXPECT_EQ(verified.status, 0) << verified.err;
  }
}

TEST(TarnBanks, TooFewBanksIsRefusedWithTheCountNeeded) {
  TempDir dir;
  test::writeFile(dir / "strip.png", firstFitLosesPng());
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--palette-banks", "1", "-b", "4"},
       "tarn gfx: strip.png: --bpp: the image has 31 colours (index 0 counted, up to index 30); "
       "16 fit at 4 bpp; -b 8 takes 256; --quantize reduces them\n"},
      {{"--palette-banks", "4", "--bank-base", "15"},
       "tarn gfx: strip.png: --palette-banks, --bank-base: the colours need 2 palette banks "
       "of 15 colours; 1 is allowed\n"},
      {{"-m", "sprite", "--metatile", "4x1", "--palette-banks", "4"},
       "tarn gfx: strip.png: --palette-banks: the tile at pixel 0,0 starts a sprite with 22 "
       "colours, more than the 15 a bank holds besides index 0\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"gfx"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("strip.png");
    const test::RunResult run = runTarn(args, dir.path());
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(fs::exists(dir / "strip.h"));
  }
}

TEST(TarnGivenPalette, ExportedPaletteConvertsAgainToTheSameOutput) {
  struct Case {
    std::string name;
    Bytes (*picture)();
    std::vector<std::string> args;
    std::vector<std::string> again;  ///< with --palette, which fixes the banks
  };
  const std::vector<Case> cases = {
      {"sprites in banks",
       twoSpritePng,
       {"-m", "sprite", "--metatile", "2x2", "--palette-banks", "2"},
       {"-m", "sprite", "--metatile", "2x2"}},
      {"map in banks",
       twoSpritePng,
       {"-m", "map", "--map-layout", "flat", "--palette-banks", "3"},
       {"-m", "map", "--map-layout", "flat"}},
      {"8 bpp tiles", firstFitLosesPng, {"-m", "tiles"}, {"-m", "tiles"}},
      {"8 bpp bitmap", firstFitLosesPng, {"-m", "bitmap", "-b", "8"}, {"-m", "bitmap", "-b", "8"}},
  };
  for (const Case& c : cases) {
    for (const std::string format : {"gpl", "pal", "act", "png"}) {
      SCOPED_TRACE(c.name + ", " + format);
      TempDir dir;
      test::writeFile(dir / "art.png", c.picture());
      std::vector<std::string> first = c.args;
      first.insert(first.end(), {"--export-palette", format, "art.png"});
      convert(dir, first);
      const std::string exported = "art.palette." + format;
      ASSERT_TRUE(fs::exists(dir / exported));
      const Files before = outputsIn(dir, "art.png");
      std::vector<std::string> again = c.again;
      again.insert(again.end(), {"--palette", exported, "art.png"});
      for (const auto& [name, bytes] : before.bytes) fs::remove(dir / name);
      convert(dir, again);
      EXPECT_EQ(outputsIn(dir, "art.png").bytes, before.bytes);
    }
  }
}

// A palette named in a picture's own options file lies beside that file,
// as a build that runs tarn from its own folder needs; one named in a
// --config file or on the command line counts from the current folder.
TEST(TarnGivenPalette, OwnOptionsFileNamesThePaletteBesideIt) {
  TempDir dir;
  fs::create_directories(dir / "gfx");
  fs::create_directories(dir / "build");
  test::writeFile(dir / "gfx/art.png", twoSpritePng());
  const std::vector<std::string> sprites = {"-m", "sprite", "--metatile", "2x2"};
  std::vector<std::string> exporting = sprites;
  exporting.insert(exporting.end(), {"--palette-banks", "2", "--export-palette", "gpl", "-o",
                                     "gfx/master", "gfx/art.png"});
  convert(dir, exporting);
  fs::rename(dir / "gfx/master.palette.gpl", dir / "gfx/master.gpl");
  // The same picture and output names as every case below, so that the
  // files' comments agree too.
  const std::string picture = (dir / "gfx/art.png").string();
  const std::string out = (dir / "out").string();
  std::vector<std::string> given = sprites;
  given.insert(given.end(), {"--palette", "gfx/master.gpl", "-o", out, picture});
  convert(dir, given);
  const Bytes expected = readFile(dir / "out.c");
  fs::remove(dir / "out.c");

  struct Case {
    std::string name;
    std::string ownFile;  ///< the text of gfx/art.png.tarn, if any
    std::string config;   ///< the text of build/call.tarn, if any
    std::string from;     ///< the folder tarn runs in, below the test's
  };
  const std::string absolute = (dir / "gfx/master.gpl").string();
  const std::vector<Case> cases = {
      {"own file, relative", "palette = master.gpl\n", "", ""},
      {"own file, relative, run from another folder", "palette = master.gpl\n", "", "build"},
      {"own file, absolute", "palette = " + absolute + "\n", "", "build"},
      {"--config file, relative to the current folder", "", "palette = gfx/master.gpl\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "gfx/art.png.tarn");
    if (!c.ownFile.empty()) test::writeText(dir / "gfx/art.png.tarn", c.ownFile);
    std::vector<std::string> args = {"gfx"};
    args.insert(args.end(), sprites.begin(), sprites.end());
    if (!c.config.empty()) {
      test::writeText(dir / "build/call.tarn", c.config);
      args.insert(args.end(), {"--config", "build/call.tarn"});
    }
    const fs::path from = c.from.empty() ? dir.path() : dir / c.from;
    args.insert(args.end(), {"-o", out, picture});
    const test::RunResult run = runTarn(args, from);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir / "out.c"), expected);
    fs::remove(dir / "out.c");
  }
}

TEST(TarnGivenPalette, ColoursAndBanksThePaletteLacksAreRefused) {
  // Bank 0: red 8, 16, 24; bank 1: red 32, 40 and red 8 again.
  const std::string palette =
      "GIMP Palette\n0 0 0\n8 0 0\n16 0 0\n24 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n"
      "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n"
      "0 0 0\n32 0 0\n40 0 0\n8 0 0\n";
  struct Case {
    std::string name;
    std::vector<std::vector<uint32_t>> sets;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"fits", {{colour(1), colour(2)}, {colour(4), colour(1)}}, {}, ""},
      {"a colour not in the palette",
       {{colour(1)}, {colour(1), colour(6)}},
       {},
       "tarn gfx: art.png: --palette: the pixel at 9,0 has colour #310000, which the palette does "
       "not hold; the nearest is entry 18 (#290000); --quantize takes the nearest entries\n"},
      {"no bank holds the tile",
       {{colour(1)}, {colour(3), colour(4), colour(2)}},
       {},
       "tarn gfx: art.png: --palette: the tile at pixel 8,0: no bank of the palette holds all of "
       "its colours; the pixel at 9,0 has colour #210000, which bank 0 (the one holding the most) "
       "lacks; the nearest there is entry 3 (#180000); --quantize takes the nearest "
       "entries\n"},
      {"no bank holds the sprite",
       {{colour(4)}, {colour(3)}},
       {"-m", "sprite", "--metatile", "2x1"},
       "tarn gfx: art.png: --palette: the tile at pixel 0,0: no bank of the palette holds all of "
       "its sprite's colours; the pixel at 0,0 has colour #210000, which bank 0 (the one holding "
       "the most) lacks; the nearest there is entry 3 (#180000); --quantize takes the nearest "
       "entries\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::writeFile(dir / "art.png", stripOfSets(c.sets));
    test::writeText(dir / "master.gpl", palette);
    std::vector<std::string> args = {"gfx", "-b", "4", "--palette", "master.gpl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("art.png");
    const test::RunResult run = runTarn(args, dir.path());
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status == 0, c.err.empty());
    EXPECT_EQ(fs::exists(dir / "art.h"), c.err.empty());
  }
}

TEST(TarnGivenPalette, DamagedPaletteFilesNameTheFileAndLine) {
  struct Case {
    std::string file;
    std::string contents;
    std::string errStart;
  };
  const std::vector<Case> cases = {
      {"bad.gpl", "GIMP Palette\n0 0 0\n300 0 0\n", "tarn gfx: bad.gpl: line 3: "},
      {"bad.pal", "JASC-PAL\n0100\n3\n0 0 0\n", "tarn gfx: bad.pal: line "},
      {"bad.hex", "00ff00\nnot a colour\n", "tarn gfx: bad.hex: line 2: "},
      {"missing.gpl", "", "tarn gfx: cannot read missing.gpl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    test::writeFile(dir / "art.png", oneBankPng());
    if (!c.contents.empty()) test::writeText(dir / c.file, c.contents);
    const test::RunResult run = runTarn({"gfx", "--palette", c.file, "art.png"}, dir.path());
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.err.starts_with(c.errStart)) << run.err;
    EXPECT_FALSE(fs::exists(dir / "art.h"));
  }
}

TEST(TarnGivenPalette, IndexedPicturesAreMatchedByColour) {
  // Index 1 and 2 hold the palette's entries 2 and 1 in swapped order.
  const std::vector<test::PngColorEntry> colours = {{0, 0, 0}, {16, 0, 0}, {8, 0, 0}};
  std::vector<uint8_t> indices(64);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 3);
  TempDir dir;
  test::writeFile(dir / "art.png", test::makePalettePng(8, 8, 8, colours, indices));
  test::writeText(dir / "master.hex", "000000\n080000\n100000\n");
  convert(dir, {"-f", "bin", "--palette", "master.hex", "art.png"});
  const Bytes tiles = readFile(dir / "art.tiles.bin");
  ASSERT_EQ(tiles.size(), 32u);
  // Pixels 0, 1, 2: index 0, then colour 16 (entry 2), then colour 8 (entry 1).
  EXPECT_EQ(tiles[0], 0x20);
  EXPECT_EQ(tiles[1], 0x01);
  EXPECT_EQ(test::toHex(readFile(dir / "art.palette.bin")), "00 00 01 00 02 00");
}

TEST(TarnMergeColours, EqualEntriesBecomeOneTile) {
  // Two tiles drawn alike, the first in index 1, the second in index 2;
  // both entries are red 8 (red 9 differs from it only below 15 bits).
  const std::vector<test::PngColorEntry> colours = {{0, 0, 0}, {8, 0, 0}, {9, 0, 0}};
  std::vector<uint8_t> indices(16 * 8);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x)
      indices[y * 16 + x] = (x + y) % 2 == 0 ? 0 : static_cast<uint8_t>(x < 8 ? 1 : 2);
  }
  struct Case {
    std::vector<std::string> args;
    std::string tileCount;
  };
  const std::vector<Case> cases = {{{}, "2"}, {{"--merge-colours"}, "1"}};
  for (const Case& c : cases) {
    TempDir dir;
    test::writeFile(dir / "art.png", test::makePalettePng(16, 8, 8, colours, indices));
    std::vector<std::string> args = {"-m", "map", "--map-layout", "flat", "--reduce", "tiles"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("art.png");
    convert(dir, args);
    EXPECT_EQ(headerMacros(readText(dir / "art.h"))["ART_TILE_COUNT"], c.tileCount);
    expectPreviewShows(dir, "art.h", test::makePalettePng(16, 8, 8, colours, indices));
  }
}

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
