// Runs the real `tarn gfx` in a temporary directory on PNG and BMP images
// made here: every section decodes with the project's decoders to what the
// image conversion library gives for the same options, the header's counts
// match, and bad input or options are refused with nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "graphics/conversion.h"
#include "graphics/read_picture.h"
#include "support/bmp_writer.h"
#include "support/png_writer.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::decodeStages;
using test::headerMacros;
using test::readFile;
using test::readText;
using test::runTarn;
using test::TempDir;

// The images that use this palette keep their indices below 6, its size. The order matters too: a
// test below expects red as entry 1 of the written palette.
const std::vector<test::PngColorEntry> kColors = {{0, 0, 0},   {255, 0, 0},   {0, 255, 0},
                                                  {0, 0, 255}, {255, 255, 0}, {8, 16, 24}};

// 16x16, 4-bit palette PNG: a few distinct tiles, one repeated and one mirrored.
Bytes palettePng() {
  std::vector<uint8_t> indices(256);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const uint32_t tx = x % 8, ty = y % 8;
      uint8_t v = static_cast<uint8_t>((tx + 2 * ty) % 6);
      // Column tx takes what the first tile has in column 7 - tx. In the top row x = 8 gives 7 % 6
      // = 1, the same as x = 7 does in the first tile. The lower left tile keeps the plain formula
      // and so repeats the first one.
      if (x >= 8 && y < 8) v = static_cast<uint8_t>((7 - tx + 2 * ty) % 6);  // mirrored
      // The lower right tile has index 5 on its diagonal and 0 elsewhere, so it matches the other
      // three neither directly nor mirrored.
      if (y >= 8 && x >= 8) v = static_cast<uint8_t>(tx == ty ? 5 : 0);
      indices[y * 16 + x] = v;
    }
  }
  return test::makePalettePng(16, 16, 4, kColors, indices);
}

// 12x10 RGBA with transparent pixels: padded to 16x16 for tiles.
Bytes rgbaPng() {
  std::vector<uint32_t> pixels(120);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t colors[] = {0xff000000, 0x00ff00ff, 0x0000ffff, 0x12345678, 0xffffffff};
    // i / 12 is the row. Going down one row adds 12 * 7 + 1 = 85, a multiple of 5, so the rows are
    // alike: each takes the colours in the order 0, 2, 4, 1, 3 and starts over.
    pixels[i] = colors[(i * 7 + i / 12) % 5];
  }
  return test::makeRgbaPng(12, 10, pixels);
}

// 16x8, 8 bpp BMP with 20 colours in use: defaults to 8 bpp tiles.
Bytes bmp8() {
  test::BmpFixture fixture;
  fixture.width = 16;
  fixture.height = 8;
  fixture.bitsPerPixel = 8;
  fixture.palette = test::greyPalette(32);
  fixture.colorsUsed = 32;
  for (int y = 0; y < 8; ++y) {
    Bytes row;
    // Rows start 3 further on each time: row 0 holds 0 to 15, row 1 holds 3 to 18, and row 2
    // reaches 19, so all 20 values occur. That is more than the 16 a 4 bpp tile can tell apart,
    // which the refusal of this image at 4 bpp depends on.
    for (int x = 0; x < 16; ++x) row.push_back(static_cast<uint8_t>((x + y * 3) % 20));
    fixture.rows.push_back(row);
  }
  return test::makeBmp(fixture);
}

// 32x16 background of four tiles placed with repeats and mirrors.
Bytes mapPng() {
  std::vector<uint8_t> indices(32 * 16);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      // Cells are numbered 0 to 7 across two rows of four. Cells 1, 4 and 7 are mirrored left to
      // right, 2 and 6 top to bottom, 5 is filled with index 0, and 0 and 3 stay plain. Apart from
      // mirroring there are two different tiles.
      const uint32_t cell = (y / 8) * 4 + x / 8;
      uint32_t tx = x % 8, ty = y % 8;
      if (cell % 3 == 1) tx = 7 - tx;
      if (cell % 4 == 2) ty = 7 - ty;
      indices[y * 32 + x] = static_cast<uint8_t>(cell == 5 ? 0 : (tx * ty + tx) % 6);
    }
  }
  return test::makePalettePng(32, 16, 8, kColors, indices);
}

// 256x256 background whose left half uses colours 1-15 and right half
// colours 16-30: two palette banks of 4 bpp tiles, screen blocks.
Bytes bankedPng() {
  std::vector<test::PngColorEntry> palette;
  for (int i = 0; i < 31; ++i) {
    // With i up to 30 the products reach 240, so both channels stay within a byte and no two
    // entries are equal.
    palette.push_back({static_cast<uint8_t>(i * 8), static_cast<uint8_t>(255 - i * 8), 77});
  }
  std::vector<uint8_t> indices(256 * 256);
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      const uint32_t cell = (y / 8) * 32 + x / 8;
      // The remainder plus 1 lies in 1 to 15, so index 0 is never drawn. The factor cell % 5
      // changes the slope of the pattern from cell to cell, which gives several distinct tiles.
      const uint32_t shade = (x % 8 + (y % 8) * (cell % 5)) % 15 + 1;
      // The right half moves to 16 to 30. The border at x = 128 is also a tile border, so no tile
      // mixes the two groups and each tile can be served by a single bank.
      indices[y * 256 + x] = static_cast<uint8_t>(x < 128 ? shade : shade + 15);
    }
  }
  return test::makePalettePng(256, 256, 8, palette, indices);
}

// One conversion described twice: as arguments for the tool and as options for the library. The
// two must be changed together, or the test compares different conversions. Compression appears in
// args alone, because the comparison is made after decoding.
struct GfxCase {
  const char* name;
  std::vector<std::string> args;  // before the image
  // A pointer to one of the image makers above; the image is built when the test body calls it,
  // not when the table is set up.
  Bytes (*image)();
  GraphicsOptions options;            // the same conversion, for the library
  std::vector<std::string> sections;  // the .bin files expected, by section name
};

// Any name other than the first three is taken as the map, so a misspelt section ends up there.
// at(0) throws when the conversion made no map, rather than reading past the end.
std::vector<uint8_t> librarySection(const GraphicsOutput& out, const std::string& section) {
  if (section == "tiles") return out.tiles;
  if (section == "palette") return out.palette;
  if (section == "bitmap") return out.bitmap;
  return out.maps.at(0).bytes;
}

void PrintTo(const GfxCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnGfxTest : public testing::TestWithParam<GfxCase> {};

// The library's conversion of the same image is the reference. The tool's files are read back,
// decoded as far as their chain macro says, and compared with it byte for byte; the header's
// numbers are then held against the same result.
TEST_P(TarnGfxTest, SectionsDecodeToTheConversionAndTheHeaderCountsThem) {
  const GfxCase& c = GetParam();
  TempDir dir;
  const Bytes image = c.image();
  // The stem art decides both the output file names and the ART_ prefix of the macros looked up
  // below. The extension names no image format, so the format has to be told from the contents.
  test::writeFile(dir / "art.img", image);
  // The binary form puts each section in a file of its own, which can be read back without parsing
  // C or assembly.
  std::vector<std::string> args = {"gfx", "-f", "bin"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back("art.img");
  const test::RunResult run = runTarn(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  const PictureResult picture = readPicture(image);
  ASSERT_TRUE(picture.ok) << picture.reason;
  const GraphicsResult expected = convertGraphics({&picture.picture, 1}, c.options);
  ASSERT_TRUE(expected.ok) << expected.reason;
  const GraphicsOutput& out = expected.output;

  std::vector<std::string> files = {"art.h", "art.img"};
  for (const std::string& s : c.sections) files.push_back("art." + s + ".bin");
  // The comparison is of whole lists, order included, so the expected names are sorted like the
  // directory listing. A section too many fails here just as a missing one does.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(dir.entries(), files);

  auto macros = headerMacros(readText(dir / "art.h"));
  for (const std::string& s : c.sections) {
    // Builds the common start of a section's macros: tiles becomes ART_TILES, to which _SIZE,
    // _CHAIN and _DECODED_SIZE are added.
    const std::string upper = "ART_" + [&] {
      std::string u = s;
      for (char& ch : u) ch = static_cast<char>(std::toupper(ch));
      return u;
    }();
    const Bytes stored = readFile(dir / ("art." + s + ".bin"));
    // Looking up a macro that the header lacks gives an empty text, which equals no number, so
    // absence shows up as a mismatch.
    EXPECT_EQ(macros[upper + "_SIZE"], std::to_string(stored.size())) << s;
    // The number of stages comes from the header itself, so the chain macro is tested along with
    // the data: a wrong count leaves the bytes undecoded or decodes too far. For "diff8,rle" two
    // blocks are undone. A missing macro would count as one stage, since only the quoted empty
    // text means none.
    const Bytes decoded = decodeStages(stored, test::chainStages(macros[upper + "_CHAIN"]));
    EXPECT_EQ(decoded, librarySection(out, s)) << s;
    EXPECT_EQ(macros[upper + "_DECODED_SIZE"], std::to_string(decoded.size())) << s;
  }
  EXPECT_EQ(macros["ART_WIDTH"], std::to_string(out.width));
  EXPECT_EQ(macros["ART_HEIGHT"], std::to_string(out.height));
  EXPECT_EQ(macros["ART_BPP"], std::to_string(out.bpp));
  EXPECT_EQ(macros["ART_TILE_COUNT"], std::to_string(out.tileCount));
  EXPECT_EQ(macros["ART_SPRITE_TILES"], std::to_string(out.spriteTiles));
  EXPECT_EQ(macros["ART_PALETTE_COUNT"], std::to_string(out.paletteCount));
  if (c.options.mode == GraphicsMode::map) {
    EXPECT_EQ(macros["ART_MAP_WIDTH"], std::to_string(out.maps.at(0).width));
    EXPECT_EQ(macros["ART_MAP_HEIGHT"], std::to_string(out.maps.at(0).height));
    EXPECT_EQ(macros["ART_PALETTE_BANKS"], std::to_string(out.paletteBanks));
    // What the bytes cannot tell a reader: the numbers and order of the entries.
    EXPECT_EQ(macros["ART_TILE_BASE"], std::to_string(c.options.tileBase));
    // The base is compared with the option and not with the conversion's output: it is a number
    // the caller chose, and a reader of the map needs it to interpret the entries.
    EXPECT_EQ(macros["ART_BANK_BASE"], std::to_string(c.options.bankBase));
    EXPECT_EQ(macros["ART_MAP_LAYOUT"], "\"" + std::string(mapLayoutName(c.options.layout)) + "\"");
  } else {
    // count is used because [] would add the name. For the same reason no earlier line of this
    // test may look this macro up with [] outside map mode.
    EXPECT_EQ(macros.count("ART_MAP_LAYOUT"), 0u);
  }
  if (c.options.mode == GraphicsMode::sprite) {
    EXPECT_EQ(macros["ART_METATILE_WIDTH"], std::to_string(c.options.metatileWidth));
    EXPECT_EQ(macros["ART_METATILE_HEIGHT"], std::to_string(c.options.metatileHeight));
  } else {
    EXPECT_EQ(macros.count("ART_METATILE_WIDTH"), 0u);
  }
  // One warning line per warning of the conversion, nothing else: not even
  // auto's choices, which only --verbose prints.
  size_t warningLines = 0;
  std::istringstream lines(run.err);
  // Each warning has to fit on one line for the counts to agree; a warning broken in two would be
  // counted twice.
  for (std::string line; std::getline(lines, line);) ++warningLines;
  EXPECT_EQ(warningLines, out.warnings.size()) << run.err;
  EXPECT_EQ(run.out, "");
}

GraphicsOptions withMode(GraphicsMode mode) {
  GraphicsOptions options;
  options.mode = mode;
  return options;
}

// Options not set here keep the library's defaults, just as the matching arguments leave them out.
// An empty pair of braces therefore also checks that the tool and the library agree on their
// defaults.
std::vector<GfxCase> gfxCases() {
  GraphicsOptions sprite = withMode(GraphicsMode::sprite);
  sprite.metatileWidth = 2;
  sprite.metatileHeight = 1;
  GraphicsOptions tiles8;
  tiles8.bpp = 8;
  GraphicsOptions shortPalette;
  // Six is the number of entries in kColors, so the palette is cut to the size of the image's own
  // and loses no colour in use.
  shortPalette.paletteSize = 6;
  GraphicsOptions transparentIndex;
  transparentIndex.transparentIndex = 3;
  GraphicsOptions transparentColor;
  transparentColor.transparentColor = 0x00ff00;
  GraphicsOptions bitmap8 = withMode(GraphicsMode::bitmap);
  bitmap8.bpp = 8;
  GraphicsOptions flatMap = withMode(GraphicsMode::map);
  flatMap.layout = MapLayout::flat;
  // A copy of flatMap, so the flat layout is carried over; the arguments of its row must name that
  // layout as well.
  GraphicsOptions flatMapTiles = flatMap;
  flatMapTiles.reduce = Reduction::tiles;
  flatMapTiles.tileBase = 16;
  flatMapTiles.blankTile = true;
  GraphicsOptions banked = withMode(GraphicsMode::map);
  banked.paletteBanks = 2;
  banked.bankBase = 3;
  GraphicsOptions bankedUpTo = banked;
  bankedUpTo.paletteBanks = 4;
  // Banks run from 0 to 15, so four banks from 14 would not fit. The image needs two, which land
  // in 14 and 15: here the number of banks is an upper limit, and only those in use count.
  bankedUpTo.bankBase = 14;
  // Copied from banked and not from bankedUpTo, so the first bank is 3 again. Four exact banks
  // then take 3 to 6 although the image fills two of them.
  GraphicsOptions bankedExact = banked;
  bankedExact.paletteBanks = 4;
  bankedExact.exactBanks = true;
  const std::vector<std::string> tp = {"tiles", "palette"};
  // Rows that differ only in compression share an image and options with a plainer row. Their
  // decoded bytes must be the same, whatever chain the sections went through.
  return {
      {"TilesFromPalettePng", {}, palettePng, {}, tp},
      {"TilesEightBpp", {"-b", "8"}, palettePng, tiles8, tp},
      {"TilesFromRgbaArePadded", {"--mode", "tiles"}, rgbaPng, {}, tp},
      {"TilesFromBmpDefaultToEightBpp", {}, bmp8, {}, tp},
      {"SpritesTwoByOne", {"-m", "sprite", "--metatile", "2x1"}, palettePng, sprite, tp},
      {"ShortPalette", {"--palette-size", "6"}, palettePng, shortPalette, tp},
      {"TransparentIndex", {"--transparent-index", "3"}, palettePng, transparentIndex, tp},
      {"TransparentColour", {"--transparent", "00ff00"}, rgbaPng, transparentColor, tp},
      {"Bitmap16", {"-m", "bitmap"}, rgbaPng, withMode(GraphicsMode::bitmap), {"bitmap"}},
      {"Bitmap8", {"-m", "bitmap", "-b", "8"}, bmp8, bitmap8, {"bitmap", "palette"}},
      {"EverySectionCompressed", {"-z", "lz77-vram"}, palettePng, {}, tp},
      {"SectionCompressionOverAll",
       {"-z", "huff4", "--tiles-compress", "diff8,rle"},
       palettePng,
       {},
       tp},
      {"PaletteAndBitmapCompressions",
       {"-m", "bitmap", "-b", "8", "--bitmap-compress", "lz77", "--palette-compress", "huff8"},
       bmp8,
       bitmap8,
       {"bitmap", "palette"}},
      {"AutoPerSection", {"-z", "auto", "--parse", "greedy"}, bmp8, {}, tp},
      {"MapFlat",
       {"-m", "map", "--map-layout", "flat", "--map-compress", "rle"},
       mapPng,
       flatMap,
       {"tiles", "palette", "map"}},
      {"MapTilesReductionBaseAndBlank",
       {"-m", "map", "--map-layout", "flat", "--reduce", "tiles", "--tile-base", "16",
        "--blank-tile"},
       mapPng,
       flatMapTiles,
       {"tiles", "palette", "map"}},
      {"MapScreenblockWithBanks",
       {"-m", "map", "--palette-banks", "2", "--bank-base", "3", "-z", "lz77"},
       bankedPng,
       banked,
       {"tiles", "palette", "map"}},
      {"MapBanksAsUsed",
       {"-m", "map", "--palette-banks", "4", "--bank-base", "14"},
       bankedPng,
       bankedUpTo,
       {"tiles", "palette", "map"}},
      {"MapBanksExact",
       {"-m", "map", "--palette-banks-exact", "4", "--bank-base", "3"},
       bankedPng,
       bankedExact,
       {"tiles", "palette", "map"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Modes, TarnGfxTest, testing::ValuesIn(gfxCases()),
                         [](const testing::TestParamInfo<GfxCase>& info) {
                           return std::string(info.param.name);
                         });

// The tile format by hand: at 4 bpp the left pixel is the low nibble.
TEST(TarnGfxFormatTest, FourBitTilesPutTheLeftPixelInTheLowNibble) {
  TempDir dir;
  std::vector<uint8_t> indices(64, 0);
  // The first two pixels differ, so swapped nibbles would show: 1 in the low half and 2 in the
  // high half make 0x21, the other way round 0x12. The last pixel is the right one of its pair, so
  // its 3 goes into the high half of byte 31 and gives 0x30.
  indices[0] = 1;
  indices[1] = 2;
  indices[63] = 3;
  test::writeFile(dir / "t.png", test::makePalettePng(8, 8, 8, kColors, indices));
  ASSERT_EQ(runTarn({"gfx", "-f", "bin", "t.png"}, dir.path()).status, 0);
  const Bytes tiles = readFile(dir / "t.tiles.bin");
  // 64 pixels at two to a byte. No depth is given, so this also checks that an image with few
  // colours becomes 4 bpp even though its PNG stores 8 bits a pixel.
  ASSERT_EQ(tiles.size(), 32u);
  EXPECT_EQ(tiles[0], 0x21);
  EXPECT_EQ(tiles[31], 0x30);
  const Bytes palette = readFile(dir / "t.palette.bin");
  ASSERT_EQ(palette.size(), 32u);  // 16 entries at 4 bpp
  // Entries take two bytes, low byte first, so entry 1 sits at bytes 2 and 3. Red 255 becomes 255
  // >> 3 = 31, or 0x1f, in the lowest five bits.
  EXPECT_EQ(palette[2], 0x1f);     // red: 0x001f
  EXPECT_EQ(palette[3], 0x00);
}

TEST(TarnGfxFormatTest, SymbolsAndFileNamesFollowBaseAndName) {
  TempDir dir;
  test::writeFile(dir / "my title.png", palettePng());
  ASSERT_EQ(runTarn({"gfx", "my title.png"}, dir.path()).status, 0);
  // The second run separates the two names: -o sets the files to sub.s and sub.h, while -n sets
  // the symbols to level_2. In the first run both come from the image, and the space stays in the
  // file names but becomes an underscore in C names.
  ASSERT_EQ(runTarn({"gfx", "-f", "asm", "-o", "sub", "-n", "level 2", "my title.png"}, dir.path())
                .status,
            0);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"my title.c", "my title.h", "my title.png",
                                                     "sub.h", "sub.s"}));
  const std::string header = readText(dir / "my title.h");
  EXPECT_NE(header.find("extern const uint8_t my_title_tiles[MY_TITLE_TILES_SIZE];"),
            std::string::npos)
      << header;
  EXPECT_NE(header.find("extern const uint8_t my_title_palette[MY_TITLE_PALETTE_SIZE];"),
            std::string::npos);
  EXPECT_NE(header.find("extern \"C\""), std::string::npos);
  EXPECT_NE(readText(dir / "sub.s").find(".global level_2_tiles"), std::string::npos);
  EXPECT_NE(readText(dir / "sub.h").find("#define LEVEL_2_TILES_CHAIN \"\""), std::string::npos);
}

TEST(TarnGfxFormatTest, SharedImagesReadOnlyTheFirstOptionsFileAndSaySo) {
  TempDir dir;
  test::writeFile(dir / "a.png", mapPng());
  test::writeFile(dir / "b.png", mapPng());
  // The two files ask for different methods, so the chain of the second image's map tells which of
  // them was used.
  test::writeText(dir / "a.png.tarn", "compress = rle\n");
  test::writeText(dir / "b.png.tarn", "compress = huff8\n");
  const test::RunResult run =
      runTarn({"gfx", "-m", "map", "--shared", "--map-layout", "flat", "-o", "w", "a.png", "b.png"},
              dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // Equality instead of a search: the warning must come once, for the second image, and be the
  // only thing printed.
  EXPECT_EQ(run.err,
            "tarn gfx: warning: b.png.tarn is not read: with several images only a.png.tarn "
            "counts\n");
  // The name is made of the output base, the image's stem and the section. The map belongs to
  // b.png, yet it carries the rle of a.png.tarn, because the first file governs the whole shared
  // run.
  EXPECT_EQ(headerMacros(readText(dir / "w.h"))["W_B_MAP_CHAIN"], "\"rle\"");
}

TEST(TarnGfxFormatTest, BinaryFormHeaderHasMacrosButNoDeclarations) {
  TempDir dir;
  test::writeFile(dir / "a.png", palettePng());
  ASSERT_EQ(runTarn({"gfx", "-f", "bin", "-z", "lz77", "a.png"}, dir.path()).status, 0);
  const std::string header = readText(dir / "a.h");
  // In this form the data lies in separate files and no array is defined, so a declaration would
  // name something that cannot be linked.
  EXPECT_EQ(header.find("extern const"), std::string::npos) << header;
  auto macros = headerMacros(header);
  // The header states the method under its full name, which differs from the lz77 that was typed;
  // a reader of the macro has to expect this spelling.
  EXPECT_EQ(macros["A_TILES_CHAIN"], "\"lz77-vram\"");
  EXPECT_EQ(macros["A_TILES_FORMAT"], "0x10");
  EXPECT_EQ(macros["A_PALETTE_FORMAT"], "0x10");
}

TEST(TarnGfxFormatTest, SharedMapsGetOneSectionPerImage) {
  TempDir dir;
  test::writeFile(dir / "level-1.png", mapPng());
  test::writeFile(dir / "level2.png", mapPng());
  const test::RunResult run = runTarn({"gfx", "-m", "map", "--shared", "--map-layout", "flat", "-f",
                                       "bin", "-o", "world", "level-1.png", "level2.png"},
                                      dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The hyphen turns into an underscore in the output file as well as in the macros. That also
  // reverses the order: level-1.png sorts before level2.png, but level2 comes before level_1,
  // since digits precede the underscore. Tiles and palette exist once for both images.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                               "level-1.png", "level2.png", "world.h", "world.level2.map.bin",
                               "world.level_1.map.bin", "world.palette.bin", "world.tiles.bin"}));
  auto macros = headerMacros(readText(dir / "world.h"));
  // Map sizes count tiles, not pixels: 32 / 8 = 4 across and 16 / 8 = 2 down.
  EXPECT_EQ(macros["WORLD_LEVEL_1_MAP_WIDTH"], "4");
  EXPECT_EQ(macros["WORLD_LEVEL2_MAP_HEIGHT"], "2");
  EXPECT_EQ(macros["WORLD_LEVEL2_MAP_SIZE"],
            std::to_string(fs::file_size(dir / "world.level2.map.bin")));
}

TEST(TarnGfxFormatTest, OwnOptionsFileAppliesAndTheCommandLineWins) {
  TempDir dir;
  test::writeFile(dir / "a.png", palettePng());
  test::writeText(dir / "a.png.tarn", "# art\nbpp = 8\ncompress = rle\n");
  ASSERT_EQ(runTarn({"gfx", "-f", "bin", "-z", "none", "a.png"}, dir.path()).status, 0);
  auto macros = headerMacros(readText(dir / "a.h"));
  // The command line gives no depth, so the 8 comes from the options file. This shows that the
  // file was read, and that the missing rle below is due to -z none and not to a file that was
  // passed over.
  EXPECT_EQ(macros["A_BPP"], "8");
  EXPECT_EQ(macros["A_TILES_CHAIN"], "\"\"");
}

// A flag in an options file, alone or with a value, means what the same flag
// means on the command line; a later file's false undoes an earlier true.
// A section's own compression wins over -z for that section, wherever each
// is given and in whichever order; the other sections take -z.
TEST(TarnGfxFormatTest, SectionCompressionWinsOverEverySectionsCompression) {
  struct Case {
    std::vector<std::string> args;
    const char* optionsFile;  // art.png.tarn; nullptr: none
  };
  // Both orders on the command line, then the two options split between command line and file,
  // once each way. In the last row the general option stands in the file, in the row before it on
  // the command line.
  const Case cases[] = {
      {{"-z", "huff8", "--tiles-compress", "rle"}, nullptr},
      {{"--tiles-compress", "rle", "-z", "huff8"}, nullptr},
      {{"-z", "huff8"}, "tiles-compress = rle\n"},
      {{"--tiles-compress", "rle"}, "compress = huff8\n"},
  };
  for (const Case& c : cases) {
    // A new directory for each row, so the options file of one cannot reach the next.
    TempDir dir;
    test::writeFile(dir / "art.png", palettePng());
    if (c.optionsFile != nullptr) test::writeText(dir / "art.png.tarn", c.optionsFile);
    std::vector<std::string> args = {"gfx"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("art.png");
    const test::RunResult run = runTarn(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    auto macros = headerMacros(readText(dir / "art.h"));
    EXPECT_EQ(macros["ART_TILES_CHAIN"], "\"rle\"") << args[1];
    // The palette has no option of its own, so it must show the general method; a section's option
    // that spread to its neighbours would fail here.
    EXPECT_EQ(macros["ART_PALETTE_CHAIN"], "\"huff8\"") << args[1];
  }
}

TEST(TarnGfxFormatTest, FlagsInOptionsFilesMatchTheCommandLine) {
  struct Case {
    const char* config;  // --config common.tarn; nullptr: none
    const char* own;     // map.png.tarn
    bool blank;          // the command line it must equal: with or without --blank-tile
  };
  // The --config file is read before the image's own file. In the third row the later false
  // therefore undoes the earlier true, and in the last the own file holds just a comment, which
  // leaves the earlier off in force.
  const Case cases[] = {{nullptr, "blank-tile\n", true},
                        {nullptr, "blank-tile = yes\n", true},
                        {"blank-tile\n", "blank-tile = false\n", false},
                        {"blank-tile = off\n", "# none\n", false}};
  TempDir dir;
  test::writeFile(dir / "map.png", mapPng());
  // The two reference outputs are made from the command line alone: --no-options-file keeps any
  // file beside the image out of them.
  const std::vector<std::string> common = {"gfx", "-m",  "map",         "--map-layout",     "flat",
                                           "-f",  "bin", "--no-header", "--no-options-file"};
  for (const bool blank : {false, true}) {
    std::vector<std::string> args = common;
    if (blank) args.push_back("--blank-tile");
    args.insert(args.end(), {"-o", blank ? "blank" : "plain", "map.png"});
    ASSERT_EQ(runTarn(args, dir.path()).status, 0);
  }
  // If the flag made no difference to the tiles, the comparisons below would hold for any result,
  // so the test stops here.
  ASSERT_NE(readFile(dir / "blank.tiles.bin"), readFile(dir / "plain.tiles.bin"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    // Written anew for each row, replacing the one before. A common.tarn left by an earlier row
    // has no effect, because it is read only when --config names it.
    test::writeText(dir / "map.png.tarn", c.own);
    // Unlike the reference runs this one leaves out --no-options-file, so map.png.tarn is picked
    // up without being named.
    std::vector<std::string> args = {"gfx", "-m",  "map",         "--map-layout", "flat",
                                     "-f",  "bin", "--no-header", "-o",           "file"};
    if (c.config != nullptr) {
      test::writeText(dir / "common.tarn", c.config);
      args.insert(args.end(), {"--config", "common.tarn"});
    }
    args.push_back("map.png");
    const test::RunResult run = runTarn(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string expected = c.blank ? "blank" : "plain";
    EXPECT_EQ(readFile(dir / "file.tiles.bin"), readFile(dir / (expected + ".tiles.bin")));
    EXPECT_EQ(readFile(dir / "file.map.bin"), readFile(dir / (expected + ".map.bin")));
  }
}

// Text in err that ends with a newline fixes the whole message. Text that stops after the file
// name or a few words leaves the rest of the reason open.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;  // the image files below are there
  std::string err;                // how standard error starts: one line
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class TarnGfxRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Every row finds the same set of input files and names those it needs, so a new row rarely calls
// for new setup.
TEST_P(TarnGfxRefusalTest, RefusesWithOneMessageAndWritesNothing) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  test::writeFile(dir / "a.png", palettePng());
  test::writeFile(dir / "many.bmp", bmp8());
  Bytes cut = palettePng();
  // Half the file still begins with the PNG signature, so it is recognised as a PNG and has to
  // fail for its missing data, unlike text.png, which has no image header at all.
  cut.resize(cut.size() / 2);
  test::writeFile(dir / "cut.png", cut);
  test::writeFile(dir / "text.png", test::bytesOf("not an image at all"));
  // The mistake is on the third line, after a valid option and a blank line, so the expected
  // bad.tarn:3 checks that blank lines are counted too.
  test::writeText(dir / "bad.tarn", "bpp = 4\n\nmetatile = 3\n");
  // Nine pixels of one byte each make a section of odd length, which cannot be split into the
  // 16-bit units that diff16 works on.
  test::writeFile(dir / "odd.png",
                  test::makePalettePng(3, 3, 8, kColors, std::vector<uint8_t>(9, 1)));
  // Taken after the last input is written and before the run, so the comparison at the end shows
  // any file the tool added or removed.
  const std::vector<std::string> before = dir.entries();
  const test::RunResult run = runTarn(c.args, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  // Together with the check of the start, a single newline means one message and nothing after it,
  // such as a usage text or a second error.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(dir.entries(), before);
}

// Where a.png is given twice, the row turns on the arguments and not on the contents: without
// --shared several images are refused, and with it the equal stems would give two maps the same
// name.
INSTANTIATE_TEST_SUITE_P(
    Refusals, TarnGfxRefusalTest,
    testing::Values(
        RefusalCase{"MissingImage",
                    {"gfx", "none.png"},
                    "tarn gfx: cannot read none.png: No such file or directory\n"},
        RefusalCase{"NotAnImage", {"gfx", "text.png"}, "tarn gfx: text.png: "},
        RefusalCase{"TruncatedPng", {"gfx", "cut.png"}, "tarn gfx: cut.png: "},
        RefusalCase{
            "TooManyColoursForTheDepth", {"gfx", "-b", "4", "many.bmp"}, "tarn gfx: many.bmp: "},
        RefusalCase{"BadDepth",
                    {"gfx", "-b", "5", "a.png"},
                    "tarn gfx: --bpp: bad value '5' for bpp: the depth is 4, 8 or 16\n"},
        RefusalCase{"BadMode",
                    {"gfx", "-m", "tile", "a.png"},
                    "tarn gfx: --mode: bad value 'tile' for mode: the mode is one of tiles, "
                    "sprite, bitmap, map\n"},
        RefusalCase{"BadMetatile",
                    {"gfx", "-m", "sprite", "--metatile", "0x2", "a.png"},
                    "tarn gfx: --metatile: bad value '0x2' for metatile: a sprite shape is WxH "
                    "in tiles, from 1x1 to 8x8\n"},
        RefusalCase{"BadColour",
                    {"gfx", "--transparent", "red", "a.png"},
                    "tarn gfx: --transparent: bad value 'red' for transparent: a colour is "
                    "RRGGBB in hexadecimal\n"},
        RefusalCase{"BadOptionsFile",
                    {"gfx", "--config", "bad.tarn", "a.png"},
                    "tarn gfx: bad.tarn:3: bad value '3' for metatile: a sprite shape is WxH in "
                    "tiles, from 1x1 to 8x8\n"},
        RefusalCase{"SeveralImagesWithoutShared",
                    {"gfx", "a.png", "a.png"},
                    "tarn gfx: the images: several"},
        RefusalCase{"Diff16OnAnOddSection",
                    {"gfx", "-m", "bitmap", "-b", "8", "-z", "diff16", "odd.png"},
                    "tarn gfx: odd.png: --compress: bitmap: "},
        RefusalCase{"SharedImagesWithOneStem",
                    {"gfx", "-m", "map", "--shared", "--map-layout", "flat", "a.png", "a.png"},
                    "tarn gfx: a.png and a.png would both name their map a_a_map\n"},
        RefusalCase{"ScreenblockOnASmallMap", {"gfx", "-m", "map", "a.png"}, "tarn gfx: a.png: "},
        RefusalCase{
            "MapOptionOutsideMapMode", {"gfx", "--blank-tile", "a.png"}, "tarn gfx: a.png: "}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn

#endif  // TARN_PATH
