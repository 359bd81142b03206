// The modern tool's image conversion: hashed tile reduction against the slow
// pairwise reference of the tests, the whole map conversion (flips and four
// palette banks) against the same picture cut into plain tiles, and reading
// an 8 bpp PNG of the corpus's pictures and cutting it into tiles.
//
// Pictures are square, 256 to 4096 pixels a side (the size in a name is the
// pixel count, 16 times from one side to the next), indexed with 60 colours
// in four groups of 15, built from 300 distinct base tiles placed with random
// flips; each base tile uses all 15 colours of its group, so the bank rule
// needs exactly four banks. The inputs are made outside the timed loops.
//
// These benchmarks register themselves: the suite's main registers the
// older files by name, this one at static initialisation.

#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include "bench/bench_support.h"
#include "graphics/conversion.h"
#include "graphics/indexed_image.h"
#include "graphics/palette_banks.h"
#include "graphics/picture.h"
#include "graphics/read_picture.h"
#include "graphics/tiles.h"
#include "support/png_writer.h"
#include "support/tile_reference.h"

namespace tarn::bench {

namespace {

// corpus.h has a Picture of its own.
using GfxPicture = ::tarn::Picture;

constexpr uint32_t kSides[] = {256, 1024, 4096};
constexpr uint32_t kBaseTiles = 300;
constexpr uint32_t kGroups = 4;
constexpr uint32_t kGroupColours = 15;

GfxPicture backgroundPicture(uint32_t side) {
  std::mt19937 random(side);
  std::vector<std::vector<uint8_t>> bases(kBaseTiles);
  for (uint32_t b = 0; b < kBaseTiles; ++b) {
    const uint32_t group = b % kGroups;
    std::vector<uint8_t>& tile = bases[b];
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t local = i < kGroupColours ? i + 1 : random() % (kGroupColours + 1);
      tile.push_back(static_cast<uint8_t>(local == 0 ? 0 : group * kGroupColours + local));
    }
    std::shuffle(tile.begin(), tile.end(), random);
  }
  GfxPicture picture;
  picture.width = side;
  picture.height = side;
  picture.kind = PictureKind::indexed;
  picture.sourceBits = 8;
  for (uint32_t i = 0; i <= kGroups * kGroupColours; ++i) {
    picture.palette.push_back(
        Rgba{static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i * 4), 128, 255});
  }
  picture.indices.resize(size_t{side} * side);
  for (uint32_t ty = 0; ty < side / 8; ++ty) {
    for (uint32_t tx = 0; tx < side / 8; ++tx) {
      const std::vector<uint8_t>& base = bases[random() % kBaseTiles];
      const uint32_t flip = random() % 4;
      for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
          const uint32_t sx = flip & 1 ? 7 - x : x, sy = flip & 2 ? 7 - y : y;
          picture.indices[size_t{ty * 8 + y} * side + tx * 8 + x] = base[sy * 8 + sx];
        }
      }
    }
  }
  return picture;
}

struct Background {
  GfxPicture picture;
  std::vector<uint8_t> cells;  ///< bank-local indices, flat order, 64 a cell
  std::string error;
};

const Background& background(uint32_t side) {
  static std::map<uint32_t, std::unique_ptr<Background>> cache;
  auto& slot = cache[side];
  if (slot) return *slot;
  slot = std::make_unique<Background>();
  Background& b = *slot;
  b.picture = backgroundPicture(side);
  const IndexedResult indexed = indexPicture(b.picture, IndexOptions{});
  const IndexedImage& image = indexed.images.front();
  b.cells.resize(size_t{side} * side);
  for (uint32_t i = 0; i < side / 8 * (side / 8); ++i) {
    readTile(image, i % (side / 8), i / (side / 8), b.cells.data() + size_t{i} * 64);
  }
  const BankAssignment banks = assignBanks(b.cells, kGroups);
  if (!banks.ok) {
    b.error = "bank assignment needed " + std::to_string(banks.banksNeeded) + " banks";
    return b;
  }
  applyBanks(banks, b.cells);
  return b;
}

// The corpus's picture of soft blobs (with noise, or without) as an 8 bpp
// palette PNG, as an artist's file would be: the input of PNG to tiles.
const Bytes& corpusPng(uint32_t side, bool noisy) {
  static std::map<std::pair<uint32_t, bool>, Bytes> cache;
  Bytes& png = cache[{side, noisy}];
  if (!png.empty()) return png;
  const Picture picture = makePicture(side, side, 256, noisy);
  std::vector<test::PngColorEntry> palette;
  for (uint32_t i = 0; i < 256; ++i) {
    palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 128});
  }
  png = test::makePalettePng(side, side, 8, palette,
                             std::vector<uint8_t>(picture.pixels.begin(), picture.pixels.end()));
  return png;
}

GraphicsOptions mapOptions() {
  GraphicsOptions options;
  options.mode = GraphicsMode::map;
  options.layout = MapLayout::flat;
  options.reduce = Reduction::flips;
  options.paletteBanks = kGroups;
  return options;
}

template <typename Body>
void run(benchmark::State& state, uint32_t side, Body body) {
  const Background& b = background(side);
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  for (auto _ : state) body(b, state);
  setInputBytes(state, size_t{side} * side);
}

void registerGraphicsBenchmarks() {
  for (const uint32_t side : kSides) {
    const size_t pixels = size_t{side} * side;
    registerBench(benchName("graphics", "reduce", "flips", pixels), [side](benchmark::State& s) {
      run(s, side, [](const Background& b, benchmark::State&) {
        const TileReduction reduced = reduceTiles(b.cells, Reduction::flips, false);
        benchmark::DoNotOptimize(reduced.tiles.data());
      });
    });
    registerBench(benchName("reference", "reduce", "flips", pixels), [side](benchmark::State& s) {
      run(s, side, [](const Background& b, benchmark::State&) {
        const TileReduction reduced = test::referenceReduceTiles(b.cells, Reduction::flips, false);
        benchmark::DoNotOptimize(reduced.tiles.data());
      });
    });
    registerBench(benchName("graphics", "map-flips-banks", "background", pixels),
                  [side](benchmark::State& s) {
                    run(s, side, [](const Background& b, benchmark::State& state) {
                      const GraphicsResult result =
                          convertGraphics(std::span<const GfxPicture>(&b.picture, 1), mapOptions());
                      if (!result.ok) state.SkipWithError(result.reason.c_str());
                      benchmark::DoNotOptimize(result.output.tiles.data());
                    });
                  });
    registerBench(
        benchName("graphics", "tiles", "background", pixels), [side](benchmark::State& s) {
          run(s, side, [](const Background& b, benchmark::State& state) {
            const GraphicsResult result =
                convertGraphics(std::span<const GfxPicture>(&b.picture, 1), GraphicsOptions{});
            if (!result.ok) state.SkipWithError(result.reason.c_str());
            benchmark::DoNotOptimize(result.output.tiles.data());
          });
        });
    for (const bool noisy : {false, true}) {
      registerBench(benchName("graphics", "png-to-tiles", noisy ? "noisy" : "smooth", pixels),
                    [side, noisy](benchmark::State& state) {
                      const Bytes& png = corpusPng(side, noisy);
                      for (auto _ : state) {
                        const PictureResult picture = readPicture(png);
                        if (!picture.ok) {
                          state.SkipWithError(picture.reason.c_str());
                          return;
                        }
                        const GraphicsResult result = convertGraphics(
                            std::span<const GfxPicture>(&picture.picture, 1), GraphicsOptions{});
                        benchmark::DoNotOptimize(result.output.tiles.data());
                      }
                      setInputBytes(state, size_t{side} * side);
                    });
    }
  }
}

const bool kRegistered = (registerGraphicsBenchmarks(), true);

}  // namespace

}  // namespace tarn::bench
