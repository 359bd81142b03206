// The whole conversion: option rules, and maps rendered back from their
// tiles, entries and palette, compared with the source after conversion to
// 15 bits, pixel by pixel.

#include "graphics/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "graphics/indexed_image.h"

namespace tarn {
namespace {

// A true-colour picture built from `bases` base tiles placed with random
// flips. Base tile b takes its colours from group b % groups, `perGroup`
// colours a group; about one pixel in eight is transparent.
Picture tiledPicture(uint32_t width, uint32_t height, uint32_t bases, uint32_t groups,
                     uint32_t perGroup, uint32_t seed) {
  // The standard fixes the output of std::mt19937, so a seed gives the same picture on each
  // platform. Reducing it with % keeps that; the results of the standard distributions differ
  // between libraries. Tests below rely on it, both for equal pictures from equal seeds and for
  // colour counts written into expected messages.
  std::mt19937 random(seed);
  std::vector<std::vector<Rgba>> baseTiles(bases, std::vector<Rgba>(64));
  for (uint32_t b = 0; b < bases; ++b) {
    const uint32_t group = b % groups;
    for (Rgba& pixel : baseTiles[b]) {
      // Groups have no colour in common as long as `groups` divides the work this way: with 10
      // colours a group, base tile 4 of 3 groups is in group 1 and draws colours 10 to 19.
      const uint32_t colour = group * perGroup + random() % perGroup;
      // Red steps by 8 and green moves up one step every 32 colours, so distinct colour numbers
      // stay distinct after the loss of the low three bits: colour 1 gives red 8, green 8, and
      // colour 33 gives red 8, green 16. The colour is drawn before the transparency test, so a
      // transparent pixel uses up two random numbers like the others.
      pixel = random() % 8 == 0 ? Rgba{0, 0, 0, 0}
                                : Rgba{static_cast<uint8_t>(colour * 8 % 256),
                                       static_cast<uint8_t>(colour / 32 * 8 + 8), 200, 255};
    }
  }
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.kind = PictureKind::trueColor;
  picture.pixels.resize(size_t{width} * height);
  for (uint32_t ty = 0; ty < (height + 7) / 8; ++ty) {
    for (uint32_t tx = 0; tx < (width + 7) / 8; ++tx) {
      const std::vector<Rgba>& base = baseTiles[random() % bases];
      const uint32_t flip = random() % 4;
      for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
          const uint32_t px = tx * 8 + x, py = ty * 8 + y;
          // Tiles at the right and bottom edges are cropped when a side is no multiple of 8. A
          // 61x19 picture takes 8x3 tiles, of which the last column keeps 5 pixels and the last
          // row 3.
          if (px >= width || py >= height) continue;
          // Bit 0 mirrors left to right and bit 1 top to bottom. Placing the same base tile in up
          // to four orientations is what gives the flip reduction something to merge, while the
          // plain tile reduction must keep each orientation apart.
          const uint32_t sx = flip & 1 ? 7 - x : x, sy = flip & 2 ? 7 - y : y;
          picture.pixels[size_t{py} * width + px] = base[sy * 8 + sx];
        }
      }
    }
  }
  return picture;
}

// Storing position -> cell, written from the layout's description.
uint32_t cellOfPosition(MapLayout layout, uint32_t columns, uint32_t position) {
  if (layout != MapLayout::screenblock) return position;
  // A block holds 32x32 entries and blocks are stored one after another, left to right, then down.
  // With 64 columns, position 2081 is block 2, entry 33: x is 1, y is 33, so the cell is 2113. The
  // column count must be at least 32, or `blocksAcross` is zero and the divisions below fail.
  const uint32_t block = position / 1024, within = position % 1024;
  const uint32_t blocksAcross = columns / 32;
  const uint32_t x = block % blocksAcross * 32 + within % 32;
  const uint32_t y = block / blocksAcross * 32 + within / 32;
  return y * columns + x;
}

// Renders map `m` of `out` back to 15-bit colours; -1 marks index 0.
std::vector<int> renderMap(const GraphicsOutput& out, size_t m, const GraphicsOptions& options) {
  const MapSection& map = out.maps[m];
  const bool affine = options.layout == MapLayout::affine;
  const uint32_t tileBytes = out.bpp * 8;
  // The fill value -2 is neither a colour nor the -1 of index 0, so a cell that no map position
  // reaches shows up as a mismatch instead of passing for transparent. The map's width and height
  // count tiles, hence the factors of 8.
  std::vector<int> pixels(size_t{map.width} * 8 * map.height * 8, -2);
  const uint32_t pitch = map.width * 8;
  for (uint32_t position = 0; position < map.width * map.height; ++position) {
    uint32_t entry =
        affine ? map.bytes[position] : map.bytes[2 * position] | map.bytes[2 * position + 1] << 8;
    // The low ten bits of a two-byte entry are the tile number, bits 10 and 11 the flips and the
    // top four the bank; an affine entry is a tile number alone. The subtraction is unsigned, so
    // an entry below the tile base wraps to a huge number and fails the range check that follows:
    // 15 with base 16 becomes 4294967295.
    const uint32_t tile = (affine ? entry : entry & 0x3FF) - options.tileBase;
    const bool h = !affine && (entry & 0x400), v = !affine && (entry & 0x800);
    const uint32_t bank = affine ? 0 : (entry >> 12) - options.bankBase;
    EXPECT_LT(tile, out.tileCount);
    // The EXPECT records the failure but does not stop, and an ASSERT cannot be used in a function
    // that returns a value. This return keeps the tile read below inside the data; the pixels not
    // yet drawn stay at -2.
    if (tile >= out.tileCount) return pixels;
    const uint8_t* bytes = out.tiles.data() + size_t{tile} * tileBytes;
    const uint32_t cell = cellOfPosition(options.layout, map.width, position);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        // Mirroring undoes itself, so the same 7 - x that placed a flipped tile also finds its
        // source pixel here.
        const uint32_t sx = h ? 7 - x : x, sy = v ? 7 - y : y;
        const uint32_t i = sy * 8 + sx;
        // At 4 bpp two pixels share a byte, the left one in the low half. Pixel 5 of a tile is in
        // byte 2, shifted down by 4. At 8 bpp each pixel is its own byte.
        const uint32_t index = out.bpp == 8 ? bytes[i] : (bytes[i / 2] >> (i % 2 * 4)) & 0xF;
        // Index 3 in bank 2 is palette entry 35. With a single bank the bank bits of the map entry
        // are left out, so this rendering does not check them there.
        const uint32_t entryIndex = (out.paletteBanks > 1 ? bank * 16 : 0) + index;
        const int colour =
            index == 0 ? -1 : out.palette[2 * entryIndex] | out.palette[2 * entryIndex + 1] << 8;
        // `cell` counts row by row across the whole map whatever the layout, so its quotient and
        // remainder by the map width give the tile row and column. With 32 columns, cell 33 starts
        // at pixel 8,8.
        pixels[size_t{cell / map.width * 8 + y} * pitch + cell % map.width * 8 + x] = colour;
      }
    }
  }
  return pixels;
}

// Colours are compared, not indices, so the converter may order the palette and the tiles as it
// likes. The loops cover the source picture alone and leave padding unchecked, which is why the
// rendered rows use the map's pitch and the source rows the picture's width. The ASSERT stops at
// the first wrong pixel but leaves only this function; the calling test goes on.
void expectRendersBack(const Picture& picture, const GraphicsOutput& out, size_t m,
                       const GraphicsOptions& options, const std::string& what) {
  const std::vector<int> pixels = renderMap(out, m, options);
  const uint32_t pitch = out.maps[m].width * 8;
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      const Rgba source = picture.pixels[size_t{y} * picture.width + x];
      const int expected = source.alpha == 0 ? -1 : color15(source);
      ASSERT_EQ(pixels[size_t{y} * pitch + x], expected) << what << " pixel " << x << "," << y;
    }
  }
}

// One conversion to make and draw back. An empty `reduce` and a `bpp` of 0 are handed on as they
// are, to test what the converter picks by itself. Cases with several banks need as many colour
// groups as banks, because the test expects a palette of 16 entries for each bank allowed.
struct MapCase {
  const char* name;
  MapLayout layout;
  std::optional<Reduction> reduce;
  uint32_t banks;
  uint32_t bpp;
  bool blankTile;
  uint32_t tileBase;
  uint32_t bankBase;
  uint32_t width, height;
  uint32_t groups;  // colour groups of 10 colours
};

// Each case is converted, its counts checked, and its map drawn back and compared with the source.
// The case is then converted again under the first-fit rule, and tiles, palette and map must come
// out byte for byte the same. That second part holds because two groups can need 20 colours where
// a bank has room for 15 beside index 0, so each group takes a bank of its own under either rule.
TEST(ConvertMap, RendersBackInEveryLayoutReductionAndBankCount) {
  const MapCase cases[] = {
      {"flat none 8bpp", MapLayout::flat, Reduction::none, 1, 0, false, 0, 0, 200, 72, 3},
      {"flat tiles 4bpp", MapLayout::flat, Reduction::tiles, 1, 0, true, 5, 3, 64, 64, 1},
      {"flat flips banks", MapLayout::flat, std::nullopt, 4, 0, false, 0, 0, 128, 96, 4},
      {"screenblock flips banks", MapLayout::screenblock, Reduction::flips, 4, 4, true, 16, 12, 512,
       256, 4},
      {"screenblock tiles 8bpp", MapLayout::screenblock, Reduction::tiles, 1, 8, false, 0, 0, 256,
       512, 2},
      {"screenblock none banks", MapLayout::screenblock, Reduction::none, 2, 0, false, 0, 0, 256,
       256, 2},
      {"affine default reduction", MapLayout::affine, std::nullopt, 1, 0, false, 7, 0, 128, 128, 3},
      {"affine none", MapLayout::affine, Reduction::none, 1, 8, false, 0, 0, 128, 128, 1},
      // Wider than a screen block: still row by row.
      {"affine 512", MapLayout::affine, Reduction::tiles, 1, 8, false, 0, 0, 512, 512, 2},
      {"padded flat", MapLayout::flat, Reduction::flips, 3, 0, false, 0, 0, 61, 19, 3},
  };
  for (const MapCase& c : cases) {
    const uint32_t bases = c.layout == MapLayout::affine && c.reduce == Reduction::none ? 4 : 40;
    const Picture picture = tiledPicture(c.width, c.height, bases, c.groups, 10, 7);
    GraphicsOptions options;
    options.mode = GraphicsMode::map;
    options.layout = c.layout;
    options.reduce = c.reduce;
    options.paletteBanks = c.banks;
    options.bpp = c.bpp;
    options.blankTile = c.blankTile;
    options.tileBase = c.tileBase;
    options.bankBase = c.bankBase;
    const GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), options);
    // A fatal check, because the lines below read the first map of the output. It ends the whole
    // test, so the cases after a failing one do not run.
    ASSERT_TRUE(result.ok) << c.name << ": " << result.reason;
    const GraphicsOutput& out = result.output;
    ASSERT_EQ(out.maps.size(), 1u);
    EXPECT_EQ(out.maps[0].width, (c.width + 7) / 8) << c.name;
    EXPECT_EQ(out.maps[0].height, (c.height + 7) / 8) << c.name;
    // Padding to whole tiles is the one cause of a warning among these cases: 61x19 becomes 64x24
    // and warns, the others have sides divisible by 8.
    EXPECT_EQ(out.warnings.empty(), c.width % 8 == 0 && c.height % 8 == 0) << c.name;
    EXPECT_EQ(out.tiles.size(), size_t{out.tileCount} * 8 * out.bpp) << c.name;
    if (c.banks > 1) {
      EXPECT_EQ(out.bpp, 4u) << c.name;
      EXPECT_EQ(out.paletteCount, 16 * c.banks) << c.name;
    }
    if (c.layout == MapLayout::affine) {
      EXPECT_EQ(out.bpp, 8u) << c.name;
    }
    // Without flip merging, 40 base tiles in four orientations make at most 160 tiles, so 200
    // leaves room for a blank one. An empty optional compares unequal to `none`, so the default
    // reduction is held to this bound too. With no reduction each cell keeps its tile, and 200x72
    // pixels already make 225.
    if (c.reduce != Reduction::none) {
      EXPECT_LT(out.tileCount, 200u) << c.name;
    }
    expectRendersBack(picture, out, 0, options, c.name);
    // Where first-fit already needs the fewest banks, its output is kept.
    options.bankRule = BankRule::firstFit;
    const GraphicsResult firstFit = convertGraphics(std::span<const Picture>(&picture, 1), options);
    ASSERT_TRUE(firstFit.ok) << c.name << ": " << firstFit.reason;
    EXPECT_EQ(firstFit.output.tiles, out.tiles) << c.name;
    EXPECT_EQ(firstFit.output.palette, out.palette) << c.name;
    EXPECT_EQ(firstFit.output.maps[0].bytes, out.maps[0].bytes) << c.name;
  }
}

TEST(ConvertMap, SharedImagesShareOneTileSetAndPalette) {
  // The first and third pictures have the same size and seed and are therefore equal. The second
  // has other patterns but draws on the same three groups of 10 colours, so the three banks serve
  // all the pictures.
  const std::vector<Picture> pictures{tiledPicture(256, 256, 30, 3, 10, 1),
                                      tiledPicture(128, 64, 30, 3, 10, 2),
                                      tiledPicture(256, 256, 30, 3, 10, 1)};
  GraphicsOptions options;
  options.mode = GraphicsMode::map;
  options.layout = MapLayout::flat;
  options.paletteBanks = 3;
  options.shared = true;
  const GraphicsResult result = convertGraphics(pictures, options);
  ASSERT_TRUE(result.ok) << result.reason;
  ASSERT_EQ(result.output.maps.size(), 3u);
  // The third image repeats the first: no new tiles, the same map.
  EXPECT_EQ(result.output.maps[2].bytes, result.output.maps[0].bytes);
  for (size_t m = 0; m < 3; ++m) {
    expectRendersBack(pictures[m], result.output, m, options, "map " + std::to_string(m));
  }
  // Nothing but this flag changes, so the refusal comes from the number of images and not from
  // their content.
  options.shared = false;
  const GraphicsResult refused = convertGraphics(pictures, options);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason,
            "several images are converted together only with --shared-palette, or in map mode with "
            "--shared");
}

// An opaque picture of random pixels from a fixed seed. With `colours` at 1 it is plain black,
// which callers use as a canvas of the right size and kind before painting their own pixels.
// Unlike tiledPicture it has no transparent pixels, so colour counts made from it are exact.
Picture noisePicture(uint32_t width, uint32_t height, uint32_t colours) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.kind = PictureKind::trueColor;
  std::mt19937 random(3);
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    const uint32_t c = random() % colours;
    picture.pixels.push_back(
        Rgba{static_cast<uint8_t>(c * 8), static_cast<uint8_t>(c / 32 * 8), 0, 255});
  }
  return picture;
}

// Each case pairs a picture and options with the full text of the refusal and the option names it
// blames. The text is compared word for word, so rewording a message in the converter means
// changing it here as well. The checks in the closing loop are not fatal, so one wrong message
// does not hide the next.
TEST(ConvertGraphics, RefusesWhatTheHardwareOrTheOtherOptionsRuleOut) {
  const Picture small = tiledPicture(128, 128, 10, 1, 10, 1);
  const Picture noise = noisePicture(512, 256, 4);
  const Picture smallNoise = noisePicture(128, 128, 4);
  struct Case {
    const char* name;
    Picture picture;
    GraphicsOptions options;
    std::string reason;
    OptionNames blamed;  ///< the options the refusal names as at fault
  };
  // Starts from default options each time, so assigning its result to `o` also drops whatever the
  // case before had set.
  auto map = [](MapLayout layout) {
    GraphicsOptions options;
    options.mode = GraphicsMode::map;
    options.layout = layout;
    return options;
  };
  std::vector<Case> cases;
  GraphicsOptions o = map(MapLayout::affine);
  o.reduce = Reduction::flips;
  cases.push_back({"affine flips",
                   small,
                   o,
                   "affine maps have no flip bits; reduce flips is refused (tiles or none are "
                   "allowed)",
                   {"map-layout", "reduce"}});
  o = map(MapLayout::affine);
  o.bpp = 4;
  cases.push_back({"affine 4 bpp",
                   small,
                   o,
                   "affine maps use 8 bpp tiles; 4 bpp is refused",
                   {"map-layout", "bpp"}});
  o = map(MapLayout::affine);
  o.paletteBanks = 2;
  cases.push_back({"affine banks",
                   small,
                   o,
                   "affine maps have no palette banks",
                   {"map-layout", "palette-banks"}});
  cases.push_back({"screenblock 128",
                   small,
                   map(MapLayout::screenblock),
                   "a screenblock map needs sides of 256 or 512 pixels; this one is 128x128 (the "
                   "flat layout takes any size)",
                   {"map-layout"}});
  o = map(MapLayout::flat);
  o.paletteBanks = 17;
  cases.push_back({"17 banks", small, o, "palette banks must number 1 to 16", {"palette-banks"}});
  o = map(MapLayout::flat);
  // With no reduction the tile count is the cell count: 512x256 pixels are 64x32 cells, or 2048
  // tiles, against the 1024 that a ten-bit tile number can name.
  o.reduce = Reduction::none;
  cases.push_back({"too many tiles",
                   noise,
                   o,
                   "the map needs 2048 tiles; with tile base 0 the entries number at most 1024",
                   {"tile-base", "reduce", "map-layout"}});
  o = map(MapLayout::flat);
  o.reduce = Reduction::none;
  // The base counts against the limit: 128x128 pixels make 256 tiles, few enough alone, but 800 +
  // 256 is 1056 and passes 1024.
  o.tileBase = 800;
  cases.push_back({"tile base",
                   smallNoise,
                   o,
                   "the map needs 256 tiles; with tile base 800 the entries number at most 1024",
                   {"tile-base", "reduce", "map-layout"}});
  o = map(MapLayout::flat);
  o.reduce = Reduction::none;
  o.bpp = 8;
  // Replaces the flat layout set above. One-byte entries name 256 tiles and this picture has 32x32
  // cells, so the limit of 1024 that holds for flat maps no longer applies. The depth is set to 8
  // to agree with the layout.
  o.layout = MapLayout::affine;
  cases.push_back({"affine tile count",
                   tiledPicture(256, 256, 300, 1, 10, 1),
                   o,
                   "the map needs 1024 tiles; with tile base 0 the entries number at most 256",
                   {"tile-base", "reduce", "map-layout"}});
  GraphicsOptions tiles;
  tiles.metatileWidth = 2;
  cases.push_back(
      {"metatile outside sprites", small, tiles, "--metatile is for sprite mode", {"metatile"}});
  tiles = GraphicsOptions{};
  tiles.mode = GraphicsMode::bitmap;
  tiles.paletteBanks = 2;
  tiles.bankRule = BankRule::firstFit;
  cases.push_back({"banks in bitmaps",
                   small,
                   tiles,
                   "--palette-banks, --bank-rule are for tiles, sprite and map modes",
                   {"palette-banks", "bank-rule"}});
  // The options are not reset here, so two banks and the first-fit rule stay set. Both are allowed
  // in tiles mode, and the expected message must name the map options and leave those two out.
  tiles.mode = GraphicsMode::tiles;
  tiles.layout = MapLayout::flat;
  tiles.blankTile = true;
  cases.push_back({"several map options outside maps",
                   small,
                   tiles,
                   "--map-layout, --blank-tile are for map mode",
                   {"map-layout", "blank-tile"}});
  tiles = GraphicsOptions{};
  // The blamed list covers the options the rule concerns and not just those in use: exact banks
  // and the bank rule are named although this case sets neither.
  tiles.givenPalette = std::vector<uint16_t>{0, 31};
  tiles.paletteBanks = 2;
  cases.push_back({"banks with a given palette",
                   small,
                   tiles,
                   "a given palette fixes the banks: --palette-banks and --bank-rule are refused "
                   "with it",
                   {"palette", "palette-banks", "palette-banks-exact", "bank-rule"}});
  tiles = GraphicsOptions{};
  tiles.layout = MapLayout::flat;
  cases.push_back(
      {"layout outside maps", small, tiles, "--map-layout is for map mode", {"map-layout"}});
  tiles = GraphicsOptions{};
  tiles.exactBanks = true;
  cases.push_back({"exact banks outside maps",
                   small,
                   tiles,
                   "--palette-banks-exact is for map mode",
                   {"palette-banks-exact"}});
  tiles = GraphicsOptions{};
  tiles.bpp = 16;
  cases.push_back(
      {"16 bpp tiles", small, tiles, "16 bpp is not offered; tiles take 4 or 8", {"bpp"}});
  tiles = GraphicsOptions{};
  // Eight base tiles in four groups of 10 make 40 colours, numbered 1 to 40 after the transparent
  // index. The expected count of 41 needs each colour to turn up at least once, so it depends on
  // the size and seed given to tiledPicture.
  tiles.bpp = 4;
  cases.push_back({"4 bpp with 40 colours",
                   tiledPicture(64, 64, 8, 4, 10, 1),
                   tiles,
                   "the image has 41 colours (index 0 counted, up to index 40); 16 fit at 4 bpp; "
                   "-b 8 takes 256; --quantize reduces them",
                   {"bpp"}});
  tiles = GraphicsOptions{};
  tiles.paletteSize = 17;
  cases.push_back(
      {"palette size", small, tiles, "a palette of 17 entries is asked; 16 fit", {"palette-size"}});
  GraphicsOptions bitmap;
  bitmap.mode = GraphicsMode::bitmap;
  bitmap.bpp = 4;
  cases.push_back(
      {"4 bpp bitmap", small, bitmap, "4 bpp is not offered; bitmaps take 8 or 16", {"bpp"}});
  bitmap.bpp = 0;
  bitmap.transparentColor = 0xff00ff;
  cases.push_back({"transparent colour in a 16 bpp bitmap",
                   small,
                   bitmap,
                   "a 16 bpp bitmap has no index 0 to make transparent (-b 8 has one)",
                   {"transparent", "transparent-index", "bpp"}});
  // `bitmap` is carried from case to case, so each one first undoes the setting of the one before.
  // Left in place, the transparent colour would break a second rule, and the case would no longer
  // show which refusal belongs to the palette size.
  bitmap.transparentColor.reset();
  bitmap.paletteSize = 16;
  cases.push_back({"palette size of a 16 bpp bitmap",
                   small,
                   bitmap,
                   "a 16 bpp bitmap has no palette",
                   {"palette-size", "bpp"}});
  bitmap.paletteSize = 0;
  bitmap.transparentIndex = 1;
  cases.push_back({"transparent index in a 16 bpp bitmap",
                   small,
                   bitmap,
                   "a 16 bpp bitmap has no index 0 to make transparent (-b 8 has one)",
                   {"transparent", "transparent-index", "bpp"}});
  // One colour a pixel: 300 colours, more than 8 bpp indices hold.
  Picture colourful = noisePicture(20, 15, 1);
  // 300 is the 20x15 pixels of the canvas, so each pixel is painted once. Red runs through 32
  // steps before green moves on; the last colour, 299, has red 88 and green 72. The multiples of 8
  // keep them apart at 15 bits.
  for (uint32_t c = 0; c < 300; ++c) {
    colourful.pixels[c] =
        Rgba{static_cast<uint8_t>(c % 32 * 8), static_cast<uint8_t>(c / 32 * 8), 0, 255};
  }
  bitmap = GraphicsOptions{};
  bitmap.mode = GraphicsMode::bitmap;
  bitmap.bpp = 8;
  cases.push_back({"8 bpp bitmap with 300 colours",
                   colourful,
                   bitmap,
                   "the picture has 300 colours after conversion to 15 bits; 255 fit beside the "
                   "transparent index 0; -b 16 keeps them all; --quantize reduces them",
                   {"bpp"}});
  // At 8 bpp tiles only the reduction is a way out: the picture alone is at fault.
  cases.push_back({"8 bpp tiles with 300 colours",
                   colourful,
                   GraphicsOptions{},
                   "the picture has 300 colours after conversion to 15 bits; 255 fit beside the "
                   "transparent index 0; --quantize reduces them",
                   {}});
  for (const Case& c : cases) {
    const GraphicsResult result =
        convertGraphics(std::span<const Picture>(&c.picture, 1), c.options);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.reason, c.reason) << c.name;
    EXPECT_EQ(result.options, c.blamed) << c.name;
  }
}

TEST(ConvertMap, BankFailureNamesTheTileByItsPixelPosition) {
  // Three tiles of 12 colours each, no two fit one bank; the third (at
  // pixel 16,0) needs a third bank when two are allowed.
  Picture picture = noisePicture(24, 8, 1);
  for (uint32_t x = 0; x < 24; ++x) {
    for (uint32_t y = 0; y < 8; ++y) {
      // An 8x8 cell has 15 consecutive values of x + y, so all 12 colours of its set occur. The
      // third cell has colours 24 to 35, past the 32 steps of red, which is why green takes the
      // carry below.
      const uint32_t colour = x / 8 * 12 + (x + y) % 12;
      picture.pixels[y * 24 + x] = Rgba{static_cast<uint8_t>(colour % 32 * 8),
                                        static_cast<uint8_t>(colour / 32 * 8), 0, 255};
    }
  }
  GraphicsOptions options;
  options.mode = GraphicsMode::map;
  options.layout = MapLayout::flat;
  options.paletteBanks = 2;
  const GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), options);
  ASSERT_FALSE(result.ok);
  EXPECT_EQ(result.reason,
            "the picture needs 3 palette banks of 16 colours; --palette-banks allows 2 (the tile "
            "at pixel 16,0 is the first left without one); --quantize reduces them");
  // Quantizing is offered in the message as a way out but is not blamed; the list holds the option
  // that set the limit.
  EXPECT_EQ(result.options, OptionNames{"palette-banks"});
}

// An indexed picture of `cells` 8x8 cells side by side, cell c using
// indices 15c+1 to 15c+15 (one whole bank each); entry 0, the backdrop, is
// a colour of its own so that it shows in every bank.
Picture bankPicture(uint32_t cells) {
  Picture picture;
  picture.kind = PictureKind::indexed;
  picture.width = 8 * cells;
  picture.height = 8;
  picture.palette.push_back(Rgba{248, 0, 8, 255});
  // Neighbouring entries differ by one in red and blue, so many of them become equal at 15 bits.
  // The bank counts expected of this picture therefore hold only if entries are told apart by
  // index and not by colour. Indices are stored in a byte: 16 cells end at 240.
  for (uint32_t i = 1; i <= 15 * cells; ++i)
    picture.palette.push_back(Rgba{static_cast<uint8_t>(i), 8, static_cast<uint8_t>(255 - i)});
  for (uint32_t y = 0; y < 8; ++y) {
    // Within a cell x % 8 + y runs from 0 to 14, so each of its 15 indices occurs and the cell
    // fills a bank beside entry 0. Cell 1 uses 16 to 30.
    for (uint32_t x = 0; x < picture.width; ++x)
      picture.indices.push_back(static_cast<uint8_t>(x / 8 * 15 + (x % 8 + y) % 15 + 1));
  }
  return picture;
}

TEST(ConvertMap, BanksWrittenAreTheOnesUsedUnlessAskedExactly) {
  struct Case {
    const char* name;
    uint32_t cellsUsed;  // = banks the picture needs
    uint32_t banks;
    bool exact;
    uint32_t bankBase;
    uint32_t written;  // banks in the palette; 0: refused with `reason`
    std::string reason;
  };
  // Bank base plus banks written may reach 16 and no more. Without `exact` the banks used are what
  // counts, not those allowed: base 14 passes with two used of four, while three used make 17.
  // With `exact` the number asked counts, so base 12 with four passes and base 13 does not.
  const Case cases[] = {
      {"two used of up to four", 2, 4, false, 0, 2, ""},
      {"two used from bank 14", 2, 4, false, 14, 2, ""},
      {"all sixteen from bank 0", 16, 16, false, 0, 16, ""},
      {"exactly four", 2, 4, true, 0, 4, ""},
      {"exactly four from bank 12", 2, 4, true, 12, 4, ""},
      {"three used from bank 14", 3, 4, false, 14, 0,
       "bank base 14 with 3 banks goes past bank 15"},
      {"exactly four from bank 13", 2, 4, true, 13, 0,
       "bank base 13 with 4 banks goes past bank 15"},
      {"more needed than allowed", 3, 2, false, 0, 0,
       "the picture needs 3 palette banks of 16 colours; --palette-banks allows 2 (the tile at "
       "pixel 16,0 is the first left without one); --quantize reduces them"},
  };
  for (const Case& c : cases) {
    const Picture picture = bankPicture(c.cellsUsed);
    GraphicsOptions options;
    options.mode = GraphicsMode::map;
    options.layout = MapLayout::flat;
    options.paletteBanks = c.banks;
    options.exactBanks = c.exact;
    options.bankBase = c.bankBase;
    const GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), options);
    if (c.written == 0) {
      EXPECT_FALSE(result.ok) << c.name;
      EXPECT_EQ(result.reason, c.reason) << c.name;
      continue;
    }
    ASSERT_TRUE(result.ok) << c.name << ": " << result.reason;
    const GraphicsOutput& out = result.output;
    EXPECT_EQ(out.paletteBanks, c.written) << c.name;
    EXPECT_EQ(out.paletteCount, 16 * c.written) << c.name;
    // Fatal, since the lambda below indexes the palette without a check. A bank is 16 entries of
    // two bytes.
    ASSERT_EQ(out.palette.size(), 32 * c.written) << c.name;
    for (uint32_t b = 0; b < c.written; ++b) {
      // Entry 0 of every bank is the backdrop (red 31, blue 1); banks beyond
      // the ones used hold nothing else.
      const auto entry = [&](uint32_t i) {
        return out.palette[2 * (16 * b + i)] | out.palette[2 * (16 * b + i) + 1] << 8;
      };
      EXPECT_EQ(entry(0), 0x041F) << c.name << " bank " << b;
      // The bank test sits in the loop condition, so for a bank in use the body does not run at
      // all; the colours of those banks are not checked here.
      for (uint32_t i = 1; i < 16 && b >= c.cellsUsed; ++i)
        EXPECT_EQ(entry(i), 0) << c.name << " bank " << b << " entry " << i;
    }
    // The top four bits of the high byte are the bank. Cells must receive banks in the order they
    // appear, starting from the base: from base 12, cell 1 has bank 13.
    for (uint32_t cell = 0; cell < c.cellsUsed; ++cell)
      EXPECT_EQ(out.maps[0].bytes[2 * cell + 1] >> 4, c.bankBase + cell) << c.name;
  }
}

TEST(ConvertMap, EqualStoredIndicesInDifferentBanksShareOneTile) {
  // Two cells with the same pattern in two disjoint sets of 15 colours:
  // each set fills a bank, both list their colours in the same order of
  // first use, so the stored indices agree and one tile serves both.
  Picture picture = noisePicture(16, 8, 1);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      // The left cell uses colours 0 to 14 and the right one 15 to 29 in the same pattern. The
      // largest channel value is 29 * 8 = 232, so no colour wraps round in its byte and the two
      // sets stay disjoint.
      const uint32_t colour = (x % 8 + y) % 15 + (x < 8 ? 0 : 15);
      picture.pixels[y * 16 + x] =
          Rgba{static_cast<uint8_t>(colour * 8), static_cast<uint8_t>(colour * 8), 0, 255};
    }
  }
  GraphicsOptions options;
  options.mode = GraphicsMode::map;
  options.layout = MapLayout::flat;
  options.paletteBanks = 2;
  options.bankBase = 3;
  const GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), options);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.output.tileCount, 1u);
  // Both entries name tile 0 without flips. The banks are 3 and 4, counted from the base, which
  // gives 0x3000 and 0x4000, low byte first.
  EXPECT_EQ(result.output.maps[0].bytes, (std::vector<uint8_t>{0x00, 0x30, 0x00, 0x40}));
  expectRendersBack(picture, result.output, 0, options, "two banks");
}

TEST(ConvertGraphics, IndexedPicturesKeepTheirIndicesUnlessOneIsSwapped) {
  // 9 x 8 pixels: index x % 4 in column x; the ninth column is padded.
  Picture picture;
  picture.width = 9;
  picture.height = 8;
  picture.kind = PictureKind::indexed;
  for (uint32_t i = 0; i < 72; ++i) picture.indices.push_back(static_cast<uint8_t>(i % 9 % 4));
  picture.palette = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), GraphicsOptions{});
  ASSERT_TRUE(result.ok) << result.reason;
  // A reference into `result`, not a copy. The second conversion below assigns to `result`, and
  // from then on `kept` would show the new output, so the checks of the first one must come before
  // it.
  const GraphicsOutput& kept = result.output;
  EXPECT_EQ(kept.bpp, 4u);
  EXPECT_EQ(kept.tileCount, 2u);
  EXPECT_EQ(kept.width, 16u);
  ASSERT_EQ(kept.warnings.size(), 1u);
  // Row 0 of tile 0: indices 0 1 2 3 0 1 2 3, left pixel in the low nibble.
  EXPECT_EQ(std::vector<uint8_t>(kept.tiles.begin(), kept.tiles.begin() + 4),
            (std::vector<uint8_t>{0x10, 0x32, 0x10, 0x32}));
  // Tile 1 holds column 8 (index 0) and padding: all zero.
  EXPECT_EQ(std::count(kept.tiles.begin() + 32, kept.tiles.end(), 0), 32);
  // Red, green, blue and white as 15-bit colours are 0x001F, 0x03E0, 0x7C00 and 0x7FFF, stored low
  // byte first in the order of the source palette.
  EXPECT_EQ(std::vector<uint8_t>(kept.palette.begin(), kept.palette.begin() + 8),
            (std::vector<uint8_t>{0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F}));

  GraphicsOptions swap;
  swap.transparentIndex = 3;
  result = convertGraphics(std::span<const Picture>(&picture, 1), swap);
  ASSERT_TRUE(result.ok) << result.reason;
  // Indices 0 and 3 change places in the pixels, so the row 0 1 2 3 becomes 3 1 2 0. With the left
  // pixel in the low half that is 0x13, 0x02. The palette entries move along with them, which puts
  // white at entry 0.
  EXPECT_EQ(std::vector<uint8_t>(result.output.tiles.begin(), result.output.tiles.begin() + 4),
            (std::vector<uint8_t>{0x13, 0x02, 0x13, 0x02}));
  EXPECT_EQ(std::vector<uint8_t>(result.output.palette.begin(), result.output.palette.begin() + 2),
            (std::vector<uint8_t>{0xFF, 0x7F}));
}

TEST(ConvertGraphics, TilesSpritesAndBitmapsReportTheirCounts) {
  const Picture picture = tiledPicture(32, 20, 5, 1, 10, 4);
  GraphicsOptions sprite;
  sprite.mode = GraphicsMode::sprite;
  // Metatiles of 2x2 tiles make sprites of 16x16 pixels, so the height of 20 is padded to 32 and
  // gives the one warning. 32x32 pixels are 16 tiles of 32 bytes, four to a sprite.
  sprite.metatileWidth = 2;
  sprite.metatileHeight = 2;
  GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), sprite);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.output.bpp, 4u);  // 10 colours and index 0
  EXPECT_EQ(result.output.width, 32u);
  EXPECT_EQ(result.output.height, 32u);  // padded to whole 16-pixel sprites
  EXPECT_EQ(result.output.tileCount, 16u);
  EXPECT_EQ(result.output.spriteTiles, 4u);
  EXPECT_EQ(result.output.paletteCount, 16u);
  EXPECT_EQ(result.output.tiles.size(), 16u * 32);
  ASSERT_EQ(result.output.warnings.size(), 1u);

  GraphicsOptions bitmap;
  bitmap.mode = GraphicsMode::bitmap;
  result = convertGraphics(std::span<const Picture>(&picture, 1), bitmap);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.output.bpp, 16u);
  // Bitmaps are not padded: the 20 rows stay 20, at two bytes a pixel here and one at 8 bpp below.
  EXPECT_EQ(result.output.bitmap.size(), 32u * 20 * 2);
  EXPECT_TRUE(result.output.palette.empty());
  bitmap.bpp = 8;
  bitmap.paletteSize = 12;
  result = convertGraphics(std::span<const Picture>(&picture, 1), bitmap);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.output.bitmap.size(), 32u * 20);
  EXPECT_EQ(result.output.palette.size(), 24u);
  EXPECT_TRUE(result.output.warnings.empty());
  // Ten colours beside index 0 use indices up to 10, so the 12 entries asked above are enough and
  // 5 are not. Cutting the palette too short is a warning and the conversion still succeeds.
  bitmap.paletteSize = 5;
  result = convertGraphics(std::span<const Picture>(&picture, 1), bitmap);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.output.warnings.size(), 1u);
  EXPECT_EQ(result.output.warnings[0],
            "the palette is cut to 5 entries while pixels use indices up to 10");
}

TEST(ConvertMap, PaletteCutBelowAnEntryInUseWarns) {
  // Two tiles of 12 colours each, none shared: 24 colours, so 8 bpp tiles
  // use indices 1 to 24; two banks hold 12 each, the second's last colour
  // at entry 16 + 12.
  Picture picture;
  picture.width = 16;
  picture.height = 8;
  picture.kind = PictureKind::trueColor;
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const uint32_t colour = x / 8 * 12 + (x + y) % 12;
      picture.pixels.push_back(Rgba{static_cast<uint8_t>(colour * 8), 0, 100, 255});
    }
  }
  struct Case {
    uint32_t banks;
    uint32_t paletteSize;
    const char* warning;  // "" for none
  };
  // A palette of n entries covers indices 0 to n - 1, so each pair of cases sits on either side of
  // that edge: 28 entries miss index 28 and 29 hold it. With banks the index is counted over the
  // whole palette. A size of 0 asks for no cut.
  const Case cases[] = {
      {2, 28, "the palette is cut to 28 entries while pixels use indices up to 28"},
      {2, 29, ""},
      {2, 0, ""},
      {1, 24, "the palette is cut to 24 entries while pixels use indices up to 24"},
      {1, 25, ""},
  };
  for (const Case& c : cases) {
    GraphicsOptions options;
    options.mode = GraphicsMode::map;
    options.layout = MapLayout::flat;
    options.paletteBanks = c.banks;
    options.paletteSize = c.paletteSize;
    const GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), options);
    const std::string what =
        std::to_string(c.banks) + " banks, " + std::to_string(c.paletteSize) + " entries";
    ASSERT_TRUE(result.ok) << what << ": " << result.reason;
    // The whole list is compared, so an unexpected extra warning fails the case as well as a
    // missing one.
    EXPECT_EQ(result.output.warnings, std::string(c.warning).empty()
                                          ? std::vector<std::string>{}
                                          : std::vector<std::string>{c.warning})
        << what;
  }
}

// A palette may be asked as large as the depth or the banks hold, and no
// larger.
TEST(ConvertGraphics, PaletteSizeUpToTheCapacityIsWritten) {
  // The picture has just two cells, each drawing its base tile at random. Two banks are in use
  // only if the draws differ, so the map cases below depend on this seed.
  const Picture picture = tiledPicture(16, 8, 2, 2, 10, 5);  // two banks of 10 colours
  struct Case {
    const char* name;
    GraphicsMode mode;
    uint32_t bpp;
    uint32_t banks;
    uint32_t paletteSize;
    std::string reason;  // "" when accepted
  };
  // For maps the capacity follows the banks in use and not those allowed: with four allowed and
  // two used, 32 entries fit and 33 are refused, although four banks would hold 64.
  const Case cases[] = {
      {"8 bpp tiles, 256", GraphicsMode::tiles, 8, 1, 256, ""},
      {"8 bpp tiles, 257", GraphicsMode::tiles, 8, 1, 257,
       "a palette of 257 entries is asked; 256 fit"},
      {"8 bpp bitmap, 256", GraphicsMode::bitmap, 8, 1, 256, ""},
      {"map with two banks, 32", GraphicsMode::map, 0, 2, 32, ""},
      {"map with two banks used of four, 33", GraphicsMode::map, 0, 4, 33,
       "a palette of 33 entries is asked; 32 fit"},
  };
  for (const Case& c : cases) {
    GraphicsOptions options;
    options.mode = c.mode;
    options.bpp = c.bpp;
    options.paletteBanks = c.banks;
    options.paletteSize = c.paletteSize;
    // Set in map mode alone, because the other modes refuse a layout and the case would fail for
    // that reason instead.
    if (c.mode == GraphicsMode::map) options.layout = MapLayout::flat;
    const GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), options);
    // An accepted conversion is expected to leave the reason empty, so this one comparison serves
    // both outcomes. The size check then counts two bytes an entry.
    EXPECT_EQ(result.reason, c.reason) << c.name;
    if (c.reason.empty()) {
      EXPECT_EQ(result.output.palette.size(), 2 * c.paletteSize) << c.name;
    }
  }
}

// A bitmap larger than the screen is converted all the same, with one
// warning; the screen's own size and smaller pass without one.
TEST(ConvertGraphics, BitmapsLargerThanTheScreenWarnOnce) {
  struct Case {
    uint32_t width, height, bpp;
    bool warns;
  };
  // Either side alone is enough to warn: 241x160 is too wide by one pixel, and 100x300 is too tall
  // though narrow. Several sides are no multiple of 8, which also shows that bitmaps give no
  // padding warning.
  const Case cases[] = {
      {240, 160, 16, false}, {241, 160, 16, true}, {240, 161, 8, true},
      {100, 300, 8, true},   {8, 8, 8, false},
  };
  for (const Case& c : cases) {
    const Picture picture = tiledPicture(c.width, c.height, 3, 1, 10, 6);
    GraphicsOptions options;
    options.mode = GraphicsMode::bitmap;
    options.bpp = c.bpp;
    const GraphicsResult result = convertGraphics(std::span<const Picture>(&picture, 1), options);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    ASSERT_TRUE(result.ok) << what << ": " << result.reason;
    // The multiplication by the depth comes before the division by 8: 240x160 at 16 bpp is 76800
    // bytes.
    EXPECT_EQ(result.output.bitmap.size(), size_t{c.width} * c.height * c.bpp / 8) << what;
    const std::vector<std::string> expected =
        c.warns ? std::vector<std::string>{"the bitmap of " + what +
                                           " pixels does not fit the screen of 240x160"}
                : std::vector<std::string>{};
    EXPECT_EQ(result.output.warnings, expected) << what;
  }
}

}  // namespace
}  // namespace tarn
