// Runs the real `tarn gfx --quantize` on pictures made here: pictures that
// fit their mode come out byte for byte as without the option; photo-like
// pictures convert in every mode, render back through `tarn unpack`'s
// preview close to the source, and use no more colours, banks and entries
// than the mode holds; two runs agree; refusals name the option.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/tarn_cli_support.h"
#include "graphics/read_picture.h"
#include "support/png_writer.h"

#ifdef TARN_PATH

namespace tarn {
namespace {

using test::Bytes;
using test::readFile;
using test::runTarn;
using test::TempDir;

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 64;

// A photo-like picture as 0xRRGGBBAA: smooth gradients in three directions
// with noise from a fixed generator, so that it has thousands of colours.
// Pixels inside `clear` (x0, y0, x1, y1) have alpha 0.
std::vector<uint32_t> photo(uint32_t seed, std::array<uint32_t, 4> clear = {0, 0, 0, 0}) {
  std::vector<uint32_t> pixels;
  uint32_t state = seed;
  const auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>(state >> 29) - 4;
  };
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const auto channel = [&](int base) {
        return static_cast<uint32_t>(std::clamp(base + noise(), 0, 255));
      };
      const uint32_t r = channel(static_cast<int>(x * 255 / kWidth));
      const uint32_t g = channel(static_cast<int>(y * 255 / kHeight));
      const uint32_t b = channel(static_cast<int>((kWidth - x + y) * 255 / (kWidth + kHeight)));
      const bool transparent = x >= clear[0] && x < clear[2] && y >= clear[1] && y < clear[3];
      pixels.push_back(r << 24 | g << 16 | b << 8 | (transparent ? 0u : 255u));
    }
  }
  return pixels;
}

// A picture of `colors` colours (each 15-bit colour distinct), in runs
// of 8 pixels that repeat every 8 rows: it fits what holds `colors`.
std::vector<uint32_t> fewColors(uint32_t colors) {
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t c = (x / 8 + (y % 8) * 12) % colors;
      pixels.push_back((c * 8 % 256) << 24 | (c / 32 * 8) << 16 | 0x4000ff);
    }
  }
  return pixels;
}

// The PSNR over 5-bit channels of the opaque source pixels, computed here
// from the preview as the handheld shows the output.
double previewPsnr5(const std::vector<uint32_t>& source, const Picture& preview) {
  uint64_t error = 0, samples = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    if ((source[i] & 0xff) == 0) continue;
    const Rgba& shown = preview.pixels[i];
    const int got[] = {shown.red >> 3, shown.green >> 3, shown.blue >> 3};
    for (int k = 0; k < 3; ++k) {
      const int want = static_cast<int>(source[i] >> (24 - 8 * k) & 0xff) >> 3;
      error += static_cast<uint64_t>((want - got[k]) * (want - got[k]));
    }
    samples += 3;
  }
  if (error == 0) return INFINITY;
  return 10 * std::log10(31.0 * 31.0 / (static_cast<double>(error) / static_cast<double>(samples)));
}

Picture readPreview(const std::filesystem::path& path) {
  PictureResult read = readPicture(readFile(path));
  EXPECT_TRUE(read.ok) << read.reason;
  EXPECT_EQ(read.picture.kind, PictureKind::trueColor);
  return read.picture;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Every file a run wrote, by name.
std::map<std::string, Bytes> outputs(const TempDir& dir, const std::string& input) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : dir.entries()) {
    if (name != input) files[name] = readFile(dir / name);
  }
  return files;
}

// `args` on art.png in `plain`, and with --quantize (and a dither, which
// must not act either) in `reduced`: the same report and the same files,
// no PSNR5 since nothing was reduced.
void expectUnreduced(const std::vector<std::string>& args, const TempDir& plain,
                     const TempDir& reduced) {
  const test::RunResult without = runTarn(with(args, {"art.png"}), plain.path());
  const test::RunResult withQuantize =
      runTarn(with(args, {"--quantize", "--dither", "diffusion", "art.png"}), reduced.path());
  ASSERT_EQ(without.status, 0) << without.err;
  ASSERT_EQ(withQuantize.status, 0) << withQuantize.err;
  EXPECT_EQ(withQuantize.out, without.out);
  EXPECT_EQ(withQuantize.out.find("psnr5"), std::string::npos);
  EXPECT_EQ(outputs(reduced, "art.png"), outputs(plain, "art.png"));
}

struct FitCase {
  const char* name;
  std::vector<std::string> args;
  uint32_t colors;
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class QuantizeFitTest : public testing::TestWithParam<FitCase> {};

// The reduction only acts on a picture that does not fit: one that fits is
// converted exactly as without the option, also at its limit of colours.
TEST_P(QuantizeFitTest, APictureThatFitsIsConvertedByteForByteAsWithout) {
  const FitCase& c = GetParam();
  TempDir plain, reduced;
  const Bytes png = test::makeRgbaPng(kWidth, kHeight, fewColors(c.colors));
  test::writeFile(plain / "art.png", png);
  test::writeFile(reduced / "art.png", png);
  expectUnreduced(with({"gfx", "--verbose"}, c.args), plain, reduced);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QuantizeFitTest,
    testing::Values(
        FitCase{"Tiles8", {}, 255}, FitCase{"Tiles4", {"-b", "4"}, 15},
        FitCase{"Sprites", {"-m", "sprite", "--metatile", "2x2"}, 40},
        FitCase{"Map", {"-m", "map", "--map-layout", "flat"}, 255},
        FitCase{"MapBanks", {"-m", "map", "--map-layout", "flat", "--palette-banks", "4"}, 30},
        FitCase{"Bitmap8", {"-m", "bitmap", "-b", "8"}, 255}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

struct ReduceCase {
  const char* name;
  std::vector<std::string> args;
  uint32_t banks;    ///< banks allowed; 0 for one palette
  uint32_t entries;  ///< palette entries the mode holds at most
  double floor;      ///< PSNR5 the result stays above
  bool map = false;
};

void PrintTo(const ReduceCase& c, std::ostream* os) {
  *os << c.name;
}

class QuantizeReduceTest : public testing::TestWithParam<ReduceCase> {};

double reportedPsnr5(const std::string& verbose) {
  std::smatch match;
  if (!std::regex_search(verbose, match, std::regex(", psnr5 ([0-9.]+) dB;"))) return -1;
  return std::stod(match[1]);
}

// Colours per 8x8 tile of the preview, transparency aside.
uint32_t mostColorsInATile(const Picture& preview) {
  uint32_t most = 0;
  for (uint32_t ty = 0; ty < preview.height / 8; ++ty) {
    for (uint32_t tx = 0; tx < preview.width / 8; ++tx) {
      std::set<uint32_t> colors;
      for (uint32_t y = ty * 8; y < ty * 8 + 8; ++y) {
        for (uint32_t x = tx * 8; x < tx * 8 + 8; ++x) {
          const Rgba& c = preview.pixels[y * preview.width + x];
          if (c.alpha != 0) colors.insert(uint32_t{c.red} << 16 | c.green << 8 | c.blue);
        }
      }
      most = std::max(most, static_cast<uint32_t>(colors.size()));
    }
  }
  return most;
}

// A photo converts, renders back above a floor of PSNR5 that `--verbose`
// reports as measured here, within the colours, entries and banks of its
// mode; the area of alpha 0 stays transparent.
TEST_P(QuantizeReduceTest, APhotoRendersBackCloseWithinTheMode) {
  const ReduceCase& c = GetParam();
  TempDir dir;
  const std::vector<uint32_t> source = photo(7, {40, 16, 56, 32});
  test::writeFile(dir / "photo.png", test::makeRgbaPng(kWidth, kHeight, source));
  const test::RunResult run =
      runTarn(with(with({"gfx", "-f", "bin", "--quantize", "--verbose"}, c.args), {"photo.png"}),
              dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const test::RunResult unpack = runTarn({"unpack", "photo.h"}, dir.path());
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  const Picture preview = readPreview(dir / "photo.preview.png");
  ASSERT_EQ(preview.pixels.size(), source.size());

  const double measured = previewPsnr5(source, preview);
  EXPECT_GT(measured, c.floor);
  EXPECT_NEAR(reportedPsnr5(run.out), measured, 0.006) << run.out;
  for (size_t i = 0; i < source.size(); ++i) {
    ASSERT_EQ(preview.pixels[i].alpha == 0, (source[i] & 0xff) == 0) << "pixel " << i;
  }

  const Bytes palette = readFile(dir / "photo.palette.bin");
  EXPECT_LE(palette.size(), size_t{c.entries} * 2);
  if (c.banks == 0) {
    std::set<uint32_t> colors;
    for (const Rgba& p : preview.pixels) {
      if (p.alpha != 0) colors.insert(uint32_t{p.red} << 16 | p.green << 8 | p.blue);
    }
    EXPECT_LE(colors.size(), c.entries - 1);
  } else {
    EXPECT_LE(mostColorsInATile(preview), 15u);
  }
  if (c.map) {
    // Flat map entries: the bank in bits 12 to 15.
    const Bytes map = readFile(dir / "photo.map.bin");
    std::set<uint32_t> banks;
    for (size_t i = 0; i + 1 < map.size(); i += 2) banks.insert(map[i + 1] >> 4);
    EXPECT_LT(*banks.rbegin(), std::max(c.banks, 1u));
    if (c.banks > 1) {
      EXPECT_EQ(palette.size(), banks.size() * 32);
    }
  }
}

const std::vector<std::string> kFlatMap = {"-m", "map", "--map-layout", "flat"};

// Floors a few dB under what the reduction reaches on this picture; a
// tile given a bank other than its own, or a palette cut short, falls far
// below them.
INSTANTIATE_TEST_SUITE_P(
    Modes, QuantizeReduceTest,
    testing::Values(
        ReduceCase{"Tiles8", {}, 0, 256, 33},
        ReduceCase{"Tiles8PaletteSize", {"--palette-size", "64"}, 0, 64, 28},
        ReduceCase{"Tiles4", {"-b", "4"}, 0, 16, 22},
        ReduceCase{"Sprites4Ordered",
                   {"-m", "sprite", "--metatile", "2x2", "-b", "4", "--dither", "ordered"},
                   0,
                   16,
                   20.5},
        ReduceCase{"Bitmap8", {"-m", "bitmap", "-b", "8"}, 0, 256, 33},
        ReduceCase{"Map8", kFlatMap, 0, 256, 33, true},
        ReduceCase{"Map4OneBank", with(kFlatMap, {"-b", "4"}), 0, 16, 22, true},
        ReduceCase{"Banks2", with(kFlatMap, {"--palette-banks", "2"}), 2, 32, 24.5, true},
        ReduceCase{"Banks16", with(kFlatMap, {"--palette-banks", "16"}), 16, 256, 32.5, true},
        ReduceCase{"Banks16Ordered",
                   with(kFlatMap, {"--palette-banks", "16", "--dither", "ordered"}), 16, 256, 31,
                   true},
        ReduceCase{"Banks16Diffusion",
                   with(kFlatMap, {"--palette-banks", "16", "--dither", "diffusion"}), 16, 256, 31,
                   true},
        ReduceCase{"Banks8", with(kFlatMap, {"--palette-banks", "8"}), 8, 128, 30, true},
        ReduceCase{"Banks4InTwoBanksOfPalette",
                   with(kFlatMap, {"--palette-banks", "4", "--palette-size", "32"}), 2, 32, 24.5,
                   true}),
    [](const testing::TestParamInfo<ReduceCase>& info) { return std::string(info.param.name); });

TEST(QuantizeRuns, TwoRunsAndBothSpellingsWriteTheSameBytes) {
  const Bytes png = test::makeRgbaPng(kWidth, kHeight, photo(3));
  const std::vector<std::vector<std::string>> modes = {
      {"--dither", "diffusion"},
      with(kFlatMap, {"--palette-banks", "16", "--dither", "diffusion"}),
      with(kFlatMap, {"--palette-banks", "5", "--dither", "ordered"})};
  for (const std::vector<std::string>& mode : modes) {
    std::vector<std::map<std::string, Bytes>> runs;
    for (const char* spelling : {"--quantize", "--quantize", "--quantise"}) {
      TempDir dir;
      test::writeFile(dir / "p.png", png);
      const test::RunResult run =
          runTarn(with(with({"gfx", spelling}, mode), {"p.png"}), dir.path());
      ASSERT_EQ(run.status, 0) << run.err;
      runs.push_back(outputs(dir, "p.png"));
    }
    EXPECT_EQ(runs[1], runs[0]) << mode.back();
    EXPECT_EQ(runs[2], runs[0]) << mode.back();
  }
}

// Pixels past the palette's size are only warned about without the option;
// with it they do not fit, and the picture is reduced to the size.
TEST(QuantizeRuns, APaletteCutShortIsFilledByTheReduction) {
  TempDir dir;
  test::writeFile(dir / "p.png", test::makeRgbaPng(kWidth, kHeight, fewColors(100)));
  const test::RunResult cut = runTarn({"gfx", "--palette-size", "32", "p.png"}, dir.path());
  ASSERT_EQ(cut.status, 0) << cut.err;
  EXPECT_NE(cut.err, "");
  const test::RunResult run = runTarn(
      {"gfx", "-f", "bin", "--palette-size", "32", "--quantize", "--verbose", "p.png"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_GT(reportedPsnr5(run.out), 20) << run.out;
  EXPECT_EQ(readFile(dir / "p.palette.bin").size(), 64u);
  ASSERT_EQ(runTarn({"unpack", "p.h"}, dir.path()).status, 0);
  std::set<uint32_t> colors;
  for (const Rgba& c : readPreview(dir / "p.preview.png").pixels)
    colors.insert(uint32_t{c.red} << 16 | c.green << 8 | c.blue);
  EXPECT_LE(colors.size(), 31u);
}

TEST(QuantizeRuns, AnOptionsFileTurnsTheReductionOn) {
  TempDir dir;
  test::writeFile(dir / "p.png", test::makeRgbaPng(kWidth, kHeight, photo(5)));
  test::writeText(dir / "p.png.tarn", "quantize\ndither = ordered\n");
  const test::RunResult run = runTarn({"gfx", "--verbose", "p.png"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GT(reportedPsnr5(run.out), 30) << run.out;
}

// The transparent colour is settled before the reduction: its pixels stay
// transparent, and no other colour is reduced into it.
TEST(QuantizeRuns, TheTransparentColourStaysTransparent) {
  TempDir dir;
  std::vector<uint32_t> source = photo(9);
  for (uint32_t y = 8; y < 24; ++y) {
    for (uint32_t x = 8; x < 40; ++x) source[y * kWidth + x] = 0xff00ffff;
  }
  test::writeFile(dir / "p.png", test::makeRgbaPng(kWidth, kHeight, source));
  const test::RunResult run =
      runTarn({"gfx", "-m", "map", "--map-layout", "flat", "--palette-banks", "4", "--quantize",
               "--transparent", "FF00FF", "-f", "bin", "p.png"},
              dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(runTarn({"unpack", "p.h"}, dir.path()).status, 0);
  const Picture preview = readPreview(dir / "p.preview.png");
  for (size_t i = 0; i < source.size(); ++i) {
    ASSERT_EQ(preview.pixels[i].alpha == 0, source[i] == 0xff00ffff) << "pixel " << i;
  }
  // Entry 0 of every bank is the transparent colour, as without reduction.
  const Bytes palette = readFile(dir / "p.palette.bin");
  for (size_t bank = 0; bank < palette.size() / 32; ++bank) {
    EXPECT_EQ(palette[bank * 32] | palette[bank * 32 + 1] << 8, 0x7c1f) << "bank " << bank;
  }
}

// A given palette of three banks of 16 (entry 0 of each black): reddish,
// greenish and grey ramps, every entry a distinct 15-bit colour. As GIMP
// palette text and as the 15-bit colours the file stands for.
struct GivenPalette {
  std::string text = "GIMP Palette\n";
  std::vector<uint16_t> colors;
};

GivenPalette threeBanks() {
  GivenPalette given;
  for (uint32_t bank = 0; bank < 3; ++bank) {
    for (uint32_t e = 0; e < 16; ++e) {
      const uint32_t ramp = e * 16 + 8;
      using Rgb = std::array<uint32_t, 3>;
      const std::array<Rgb, 3> ramps = {Rgb{ramp, 40, 255 - ramp}, Rgb{120, ramp, ramp / 2},
                                        Rgb{ramp, ramp, ramp}};
      const Rgb rgb = e == 0 ? Rgb{0, 0, 0} : ramps[bank];
      given.text += std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " +
                    std::to_string(rgb[2]) + "\n";
      given.colors.push_back(
          static_cast<uint16_t>(rgb[0] >> 3 | (rgb[1] >> 3) << 5 | (rgb[2] >> 3) << 10));
    }
  }
  return given;
}

uint32_t distance(uint32_t rgba, uint16_t color) {
  uint32_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    const int want = static_cast<int>(rgba >> (24 - 8 * k) & 0xff) >> 3;
    const int got = color >> (5 * k) & 31;
    sum += static_cast<uint32_t>((want - got) * (want - got));
  }
  return sum;
}

uint16_t color15Of(const Rgba& c) {
  return static_cast<uint16_t>(c.blue >> 3 << 10 | c.green >> 3 << 5 | c.red >> 3);
}

struct GivenCase {
  const char* name;
  std::vector<std::string> args;
  uint32_t unit;  ///< side of a unit that takes one bank (4 bpp); 0 at 8 bpp
  bool dithered = false;
  /// The photo in greys, which one bank holds nearest: written at the
  /// depth asked (8 when none is) all the same.
  bool grey = false;
  /// --palette-size: the entries written, and the only candidates.
  uint32_t paletteSize = 0;
};

void PrintTo(const GivenCase& c, std::ostream* os) {
  *os << c.name;
}

class QuantizeGivenTest : public testing::TestWithParam<GivenCase> {};

// A photo with a given palette, checked against a brute-force search over
// the rendered output: the palette is written unchanged; every unit shows
// only colours of one bank (entries 1 to 15 at 4 bpp, any entry but 0 at
// 8 bpp); undithered, each pixel shows an entry of least distance within
// that bank, and that bank has the least total error of all banks.
TEST_P(QuantizeGivenTest, EveryUnitTakesTheNearestEntriesOfItsBestBank) {
  const GivenCase& c = GetParam();
  const GivenPalette given = threeBanks();
  TempDir dir;
  std::vector<uint32_t> source = photo(11, {40, 16, 56, 32});
  for (uint32_t& p : source) {
    const uint32_t mean = ((p >> 24) + (p >> 16 & 0xff) + (p >> 8 & 0xff)) / 3;
    if (c.grey) p = mean << 24 | mean << 16 | mean << 8 | (p & 0xff);
  }
  test::writeFile(dir / "photo.png", test::makeRgbaPng(kWidth, kHeight, source));
  test::writeText(dir / "master.gpl", given.text);
  std::vector<std::string> args =
      with({"gfx", "-f", "bin", "--quantize", "--palette", "master.gpl"}, c.args);
  std::vector<uint16_t> entries = given.colors;
  if (c.paletteSize != 0) {
    args = with(args, {"--palette-size", std::to_string(c.paletteSize)});
    entries.resize(c.paletteSize);
  }
  const test::RunResult run = runTarn(with(args, {"photo.png"}), dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(runTarn({"unpack", "photo.h"}, dir.path()).status, 0);
  const Picture preview = readPreview(dir / "photo.preview.png");
  ASSERT_EQ(preview.pixels.size(), source.size());

  Bytes written;
  for (const uint16_t color : entries) {
    written.push_back(static_cast<uint8_t>(color));
    written.push_back(static_cast<uint8_t>(color >> 8));
  }
  EXPECT_EQ(readFile(dir / "photo.palette.bin"), written);

  // The candidate entries of each bank.
  std::vector<std::vector<uint16_t>> banks;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (c.unit == 0 && i == 0) continue;
    if (c.unit != 0 && i % 16 == 0) {
      banks.emplace_back();
      continue;
    }
    if (banks.empty()) banks.emplace_back();
    banks.back().push_back(entries[i]);
  }
  const uint32_t unitW = c.unit != 0 ? c.unit : kWidth, unitH = c.unit != 0 ? c.unit : kHeight;
  std::set<uint32_t> banksUsed;
  for (uint32_t uy = 0; uy < kHeight; uy += unitH) {
    for (uint32_t ux = 0; ux < kWidth; ux += unitW) {
      SCOPED_TRACE("unit at " + std::to_string(ux) + "," + std::to_string(uy));
      std::vector<size_t> pixels;
      for (uint32_t y = uy; y < uy + unitH; ++y) {
        for (uint32_t x = ux; x < ux + unitW; ++x) {
          const size_t i = size_t{y} * kWidth + x;
          ASSERT_EQ(preview.pixels[i].alpha == 0, (source[i] & 0xff) == 0) << "pixel " << i;
          if (preview.pixels[i].alpha != 0) pixels.push_back(i);
        }
      }
      if (pixels.empty()) continue;
      std::vector<uint64_t> bankError(banks.size(), 0);
      std::vector<bool> holds(banks.size(), true);
      uint64_t shownError = 0;
      for (const size_t i : pixels) {
        const uint16_t shown = color15Of(preview.pixels[i]);
        shownError += distance(source[i], shown);
        for (size_t b = 0; b < banks.size(); ++b) {
          uint32_t nearest = UINT32_MAX;
          for (const uint16_t entry : banks[b])
            nearest = std::min(nearest, distance(source[i], entry));
          bankError[b] += nearest;
          holds[b] = holds[b] &&
                     std::find(banks[b].begin(), banks[b].end(), shown) != banks[b].end() &&
                     (c.dithered || distance(source[i], shown) == nearest);
        }
      }
      const uint64_t least = *std::min_element(bankError.begin(), bankError.end());
      std::optional<size_t> bank;
      for (size_t b = 0; b < banks.size() && !bank; ++b) {
        if (holds[b] && (c.dithered || bankError[b] == least)) bank = b;
      }
      ASSERT_TRUE(bank.has_value()) << "no bank holds the unit's colours as nearest entries";
      if (!c.dithered) {
        EXPECT_EQ(shownError, least);
      }
      banksUsed.insert(static_cast<uint32_t>(*bank));
    }
  }
  // The picture's three gradients reach every ramp offered.
  if (c.unit != 0 && !c.grey) {
    EXPECT_EQ(banksUsed.size(), banks.size());
  }
  if (c.args.empty() || c.args.front() == "-b" || c.args.front() == "--dither") {
    EXPECT_EQ(readFile(dir / "photo.tiles.bin").size(),
              size_t{kWidth} * kHeight / (c.unit ? 2 : 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QuantizeGivenTest,
    testing::Values(
        GivenCase{"Tiles8", {}, 0}, GivenCase{"Tiles8Grey", {}, 0, false, true},
        GivenCase{"Tiles4Grey", {"-b", "4"}, 8, false, true},
        GivenCase{"Tiles4TwoBanksOfThree", {"-b", "4"}, 8, false, false, 32},
        GivenCase{"Tiles8PaletteSize", {}, 0, false, false, 24},
        GivenCase{"Tiles8Diffusion", {"--dither", "diffusion"}, 0, true},
        GivenCase{"Bitmap8", {"-m", "bitmap", "-b", "8"}, 0}, GivenCase{"Map8", kFlatMap, 0},
        GivenCase{"Tiles4", {"-b", "4"}, 8},
        GivenCase{"Tiles4Ordered", {"-b", "4", "--dither", "ordered"}, 8, true},
        GivenCase{"Tiles4Diffusion", {"-b", "4", "--dither", "diffusion"}, 8, true},
        GivenCase{"Sprites4", {"-m", "sprite", "--metatile", "2x2", "-b", "4"}, 16},
        GivenCase{"Sprites4Diffusion",
                  {"-m", "sprite", "--metatile", "2x2", "-b", "4", "--dither", "diffusion"},
                  16,
                  true},
        GivenCase{"Map4", with(kFlatMap, {"-b", "4"}), 8},
        GivenCase{"Map4Ordered", with(kFlatMap, {"-b", "4", "--dither", "ordered"}), 8, true},
        GivenCase{"Map4Diffusion", with(kFlatMap, {"-b", "4", "--dither", "diffusion"}), 8, true}),
    [](const testing::TestParamInfo<GivenCase>& info) { return std::string(info.param.name); });

// A picture drawn in the given palette's colours, each tile in one bank's,
// converts byte for byte as without the option; with one colour the
// palette lacks it is refused, the message naming the option, and converts
// with it.
TEST(QuantizeGiven, ExactWhenTheColoursAreThePalettesAndRefusedWithoutTheOption) {
  const GivenPalette given = threeBanks();
  std::vector<uint32_t> drawn;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint16_t color = given.colors[((x / 8 + y / 8) % 3) * 16 + 1 + (x + y) % 15];
      drawn.push_back(uint32_t{color & 31u} << 27 | uint32_t{color >> 5 & 31u} << 19 |
                      uint32_t{color >> 10 & 31u} << 11 | 0xff);
    }
  }
  std::vector<uint32_t> stray = drawn;
  stray[3 * kWidth + 21] = 0x12345600 | 0xff;
  const std::string suffix = "; --quantize takes the nearest entries\n";
  const std::vector<std::vector<std::string>> modes = {{},
                                                       {"-b", "4"},
                                                       {"-m", "sprite", "--metatile", "2x2"},
                                                       with(kFlatMap, {"-b", "4"}),
                                                       kFlatMap,
                                                       {"-m", "bitmap", "-b", "8"}};
  for (const std::vector<std::string>& mode : modes) {
    SCOPED_TRACE(mode.empty() ? "tiles" : mode[1]);
    TempDir plain, reduced, refused;
    for (const TempDir* dir : {&plain, &reduced, &refused}) {
      test::writeText(*dir / "master.gpl", given.text);
      test::writeFile(*dir / "art.png",
                      test::makeRgbaPng(kWidth, kHeight, dir == &refused ? stray : drawn));
    }
    const std::vector<std::string> args =
        with({"gfx", "--verbose", "--palette", "master.gpl"}, mode);
    expectUnreduced(args, plain, reduced);

    const test::RunResult lacking = runTarn(with(args, {"art.png"}), refused.path());
    EXPECT_EQ(lacking.status, 1);
    EXPECT_TRUE(
        lacking.err.starts_with("tarn gfx: art.png: --palette: the pixel at 21,3 has colour #"))
        << lacking.err;
    EXPECT_TRUE(lacking.err.ends_with(suffix)) << lacking.err;
    EXPECT_FALSE(std::filesystem::exists(refused / "art.h"));
    const test::RunResult mended = runTarn(with(args, {"--quantize", "art.png"}), refused.path());
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_NE(mended.out.find("psnr5"), std::string::npos) << mended.out;
  }
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class QuantizeRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(QuantizeRefusalTest, RefusedWithNothingWritten) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  test::writeFile(dir / "p.png", test::makeRgbaPng(kWidth, kHeight, photo(1)));
  const std::vector<std::string> before = dir.entries();
  const test::RunResult run = runTarn(with(with({"gfx"}, c.args), {"p.png"}), dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tarn gfx: " + c.err + "\n");
  EXPECT_EQ(dir.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Options, QuantizeRefusalTest,
    testing::Values(
        RefusalCase{
            "TooManyColours",
            {},
            "p.png: the picture has 2024 colours after conversion to 15 bits; 255 fit beside the "
            "transparent index 0; --quantize reduces them"},
        RefusalCase{
            "TooManyColoursForBanks", with(kFlatMap, {"--palette-banks", "16"}),
            "p.png: --palette-banks: the picture has 2024 colours after conversion to 15 bits; at "
            "4 bpp a bank holds 15 beside the transparent index 0, 16 banks 240; --quantize "
            "reduces them"},
        RefusalCase{"TooManyColoursAtFourBits",
                    {"-m", "sprite", "-b", "4"},
                    "p.png: --bpp: the picture has 2024 colours after conversion to 15 bits; at 4 "
                    "bpp a bank holds 15 beside the transparent index 0, 16 banks 240; --quantize "
                    "reduces them"},
        RefusalCase{"TooManyColoursForABitmap",
                    {"-m", "bitmap", "-b", "8"},
                    "p.png: --bpp: the picture has 2024 colours after conversion to 15 bits; 255 "
                    "fit beside the "
                    "transparent index 0; -b 16 keeps them all; --quantize reduces them"},
        RefusalCase{"DitherWithoutQuantize",
                    {"--dither", "ordered"},
                    "p.png: --dither: --dither needs --quantize"},
        RefusalCase{"UnknownDither",
                    {"--quantize", "--dither", "noise"},
                    "--dither: bad value 'noise' for dither: the dithering is one of none, "
                    "ordered, diffusion"},
        RefusalCase{
            "APaletteOfOneEntry",
            {"--quantize", "--palette-size", "1"},
            "p.png: --palette-size: a palette of 1 entry leaves no colour beside the transparent "
            "index 0"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn

#endif
