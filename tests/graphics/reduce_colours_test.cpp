// The step before the conversion: transparency settled for every kind of
// picture and transparent option, the mode's limits as the reduction's
// target, and banks read back from the indices a reduction gave.

#include "graphics/reduce_colours.h"

#include <gtest/gtest.h>

#include <set>

#include "graphics/indexed_image.h"

namespace tarn {
namespace {

// 16x8 true colour: 128 distinct colours; pixel 3 of each row transparent
// by alpha, pixel 5 of each row magenta.
Picture trueColour() {
  Picture picture;
  picture.width = 16;
  picture.height = 8;
  for (uint32_t i = 0; i < 128; ++i) {
    // Red follows the column in steps of 16 and green the row in steps of 32, so the largest
    // values, 240 and 224, still fit a byte. Pixel 17 is column 1 of row 1: red 16, green 32.
    const uint8_t a = static_cast<uint8_t>((i % 16) * 16), b = static_cast<uint8_t>((i / 16) * 32);
    Rgba c{a, b, 100, 255};
    // Only the alpha changes here, so nothing but alpha can mark this column as transparent.
    if (i % 16 == 3) c.alpha = 0;
    // Magenta is fully opaque, so this column counts as transparent only when the options name
    // that colour.
    if (i % 16 == 5) c = {255, 0, 255, 255};
    picture.pixels.push_back(c);
  }
  return picture;
}

// 64x8 true colour: eight tiles of 64 colours each, in eight hues, so that
// the reduction uses every bank it may.
Picture eightHues() {
  Picture picture;
  picture.width = 64;
  picture.height = 8;
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      // Shade runs from 0 to 63 within a tile, so shade * 4 ends at 252 and fits a byte. Pixel
      // 13,2 has hue 1 and shade 5 * 8 + 2 = 42: red 168, green 0, blue 255 - 168 = 87. Blue falls
      // instead of staying 0, so hue 0 has 64 colours too.
      const uint32_t hue = x / 8, shade = (x % 8) * 8 + y;
      picture.pixels.push_back({static_cast<uint8_t>(hue & 1 ? shade * 4 : 0),
                                static_cast<uint8_t>(hue & 2 ? shade * 4 : 0),
                                static_cast<uint8_t>(hue & 4 ? shade * 4 : 255 - shade * 4), 255});
    }
  }
  return picture;
}

// 16x8 indexed: 40 entries, entry 7 magenta, pixel i of index i % 40.
Picture indexed() {
  Picture picture;
  picture.width = 16;
  picture.height = 8;
  picture.kind = PictureKind::indexed;
  for (uint32_t i = 0; i < 40; ++i)
    picture.palette.push_back(
        {static_cast<uint8_t>(i * 6), 40, static_cast<uint8_t>(250 - i * 6), 0});
  // The only entry with alpha 255; the others have alpha 0, so a reduction that heeded an entry's
  // alpha would make nearly the whole picture transparent.
  picture.palette[7] = {255, 0, 255, 255};
  for (uint32_t i = 0; i < 128; ++i) picture.indices.push_back(static_cast<uint8_t>(i % 40));
  return picture;
}

struct TransparencyCase {
  const char* name;
  Picture (*picture)();
  GraphicsOptions options;
  // A plain function pointer, so the lambdas in the table must capture nothing.
  bool (*transparent)(uint32_t pixel);  ///< which pixels must come out as index 0
};

// Pass {} for a setting that is to stay unset; index 0 is a real value and not the same as none.
GraphicsOptions fourBitTiles(std::optional<uint32_t> color, std::optional<uint32_t> index) {
  GraphicsOptions options;
  options.bpp = 4;
  options.quantize = true;
  options.transparentColor = color;
  options.transparentIndex = index;
  return options;
}

TEST(ReduceColours, TransparencyIsSettledBeforeTheColoursAreReduced) {
  const TransparencyCase cases[] = {
      {"alpha 0", trueColour, fourBitTiles({}, {}), [](uint32_t i) { return i % 16 == 3; }},
      {"alpha 0 and the transparent colour", trueColour, fourBitTiles(0xFF00FF, {}),
       [](uint32_t i) { return i % 16 == 3 || i % 16 == 5; }},
      // An indexed entry's alpha does not count: its index does.
      {"index 0", indexed, fourBitTiles({}, {}), [](uint32_t i) { return i % 40 == 0; }},
      {"transparent index", indexed, fourBitTiles({}, 9), [](uint32_t i) { return i % 40 == 9; }},
      {"first entry of the transparent colour", indexed, fourBitTiles(0xFF00FF, {}),
       [](uint32_t i) { return i % 40 == 7; }},
  };
  for (const TransparencyCase& c : cases) {
    const Picture picture = c.picture();
    // The span only points at the local picture, which therefore has to outlive the call.
    const ReducedColours reduced = reduceColours(std::span<const Picture>(&picture, 1), c.options);
    ASSERT_TRUE(reduced.ok) << c.name << ": " << reduced.refusal.reason;
    ASSERT_EQ(reduced.pictures.size(), 1u);
    const Picture& made = reduced.pictures.front();
    EXPECT_EQ(made.kind, PictureKind::indexed) << c.name;
    std::set<uint8_t> used;
    for (uint32_t i = 0; i < made.indices.size(); ++i) {
      // Comparing the two truths checks both directions: a transparent pixel that is not 0 fails,
      // and so does a visible pixel that was given 0.
      EXPECT_EQ(made.indices[i] == 0, c.transparent(i)) << c.name << ", pixel " << i;
      used.insert(made.indices[i]);
    }
    // The set is sorted, so its last element is the highest index used; 4 bpp leaves room for 0 to
    // 15.
    EXPECT_LE(*used.rbegin(), 15) << c.name;
    // Index 0 now carries the transparency, so the returned options must no longer name a colour
    // or an index.
    EXPECT_FALSE(reduced.options.transparentColor || reduced.options.transparentIndex) << c.name;
    // Entry 0 shows the transparent colour, as indexing makes it.
    EXPECT_EQ(color15(made.palette.front()), c.options.transparentColor ? 0x7C1F : 0) << c.name;
  }
}

TEST(ReduceColours, TheModeSetsTheTarget) {
  const Picture picture = eightHues();
  struct Case {
    const char* name;
    GraphicsOptions options;
    size_t paletteEntries;  ///< at most
    bool banks;
  };
  // Left at the defaults, which are expected to allow 256 entries without banks.
  GraphicsOptions eight;
  GraphicsOptions sized;
  sized.paletteSize = 9;
  GraphicsOptions sizedFour = fourBitTiles({}, {});
  sizedFour.paletteSize = 100;  // more than 4 bpp holds: 16 count
  GraphicsOptions banked;
  banked.mode = GraphicsMode::map;
  // Three banks of 16 entries each give the limit of 48.
  banked.paletteBanks = 3;
  // Copied after the mode and bank count are set, so both limits apply: 47 / 16 leaves 2 whole
  // banks, fewer than the 3 allowed, hence 32 entries.
  GraphicsOptions bankedSized = banked;
  bankedSized.paletteSize = 47;  // two whole banks
  GraphicsOptions affine;
  affine.mode = GraphicsMode::map;
  // A map as well, but the affine layout is expected to use one palette of up to 256 entries and
  // no banks.
  affine.layout = MapLayout::affine;
  const Case cases[] = {{"8 bpp", eight, 256, false},
                        {"palette size", sized, 9, false},
                        {"4 bpp", sizedFour, 16, false},
                        {"banks", banked, 48, true},
                        {"banks within the palette size", bankedSized, 32, true},
                        {"affine", affine, 256, false}};
  for (const Case& c : cases) {
    const ReducedColours reduced = reduceColours(std::span<const Picture>(&picture, 1), c.options);
    ASSERT_TRUE(reduced.ok) << c.name;
    const Picture& made = reduced.pictures.front();
    EXPECT_LE(made.palette.size(), c.paletteEntries) << c.name;
    EXPECT_EQ(reduced.options.banksByIndex, c.banks) << c.name;
    ASSERT_EQ(reduced.psnr5.size(), 1u);
    EXPECT_GT(reduced.psnr5.front(), 10) << c.name;
    for (const uint8_t index : made.indices) ASSERT_LT(index, made.palette.size()) << c.name;
  }
}

// Cells of 64 indices: bank * 16 + entry.
std::vector<uint8_t> cellsOf(std::initializer_list<std::vector<uint8_t>> cells) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& cell : cells) {
    std::vector<uint8_t> full = cell;
    // The filler is index 0, which speaks for no bank: {34} becomes one pixel of bank 2 and 63
    // that leave the choice open.
    full.resize(64, 0);
    all.insert(all.end(), full.begin(), full.end());
  }
  return all;
}

// An index splits into bank index / 16 and entry index % 16. In the first case 17 and 19 are
// entries 1 and 3 of bank 1, while the 0 beside them does not count as bank 0. In the last case 2
// lies in bank 0 and 18 in bank 1, so cell 1 fails.
TEST(BanksOfIndices, EachCellKeepsTheBankItsIndicesLieIn) {
  struct Case {
    const char* name;
    std::vector<uint8_t> cells;
    bool ok;
    std::vector<uint8_t> cellBank;
    // The outer position is the bank; each list holds the picture's indices from the bank's entry
    // 1 up to the highest used. Unused 18 stays between 17 and 19, because without it 19 would
    // move from entry 3 to entry 2.
    std::vector<std::vector<uint8_t>> bankColors;
    uint32_t firstFailed;
  };
  const Case cases[] = {
      {"two banks, the second's entries up to the highest used",
       cellsOf({{0, 17, 19}, {3, 1}, {}}),
       true,
       {1, 0, 0},
       {{1, 2, 3}, {17, 18, 19}},
       0},
      {"a bank no cell uses stays in its place", cellsOf({{34}}), true, {2}, {{}, {}, {33, 34}}, 0},
      {"bank 15's last entry",
       cellsOf({{255}}),
       true,
       {15},
       {{},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255}},
       0},
      {"nothing drawn", cellsOf({{}, {}}), true, {0, 0}, {{}}, 0},
      {"a cell of two banks", cellsOf({{1}, {2, 0, 18}}), false, {}, {}, 1},
  };
  for (const Case& c : cases) {
    const BankAssignment banks = banksOfIndices(c.cells);
    ASSERT_EQ(banks.ok, c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(banks.firstFailed, c.firstFailed) << c.name;
      continue;
    }
    EXPECT_EQ(banks.cellBank, c.cellBank) << c.name;
    EXPECT_EQ(banks.bankColors, c.bankColors) << c.name;
    // Unused banks below the highest one count too: the single index 34 needs three banks, and
    // even a wholly blank picture needs one.
    EXPECT_EQ(banks.banksNeeded, c.bankColors.size()) << c.name;
    // Applied, every entry keeps its number within its bank.
    std::vector<uint8_t> local = c.cells;
    // The indices are rewritten in place, so a copy is used and c.cells stays as the reference: 19
    // must become 3, 255 must become 15.
    applyBanks(banks, local);
    for (size_t i = 0; i < local.size(); ++i) EXPECT_EQ(local[i], c.cells[i] % 16) << c.name;
  }
}

}  // namespace
}  // namespace tarn
