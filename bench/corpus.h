#pragma once
// Generated inputs for the benchmarks, shaped like what the tools are fed:
// game text, 4 bpp characters cut from smooth and from noisy pictures, 16-bit
// tile maps, 8-bit audio, random bytes and long runs, plus inputs made to be
// hard for an LZ77 match finder. Every generator is deterministic (a fixed
// seed per kind), so two runs, and the benchmark and the whole-process script,
// see the same bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarn::bench {

using Bytes = std::vector<uint8_t>;

enum class Corpus {
  text,         ///< English-like prose: Zipf-distributed words, sentences, lines of <= 72
  tilesSmooth,  ///< 4 bpp characters of a smooth picture (large flat areas, soft edges)
  tilesNoisy,   ///< 4 bpp characters of the same picture with photographic noise
  tileMap,      ///< 16-bit map entries: tile number, flips, palette; level screens and pictures
  audio,        ///< 8-bit signed samples: notes of three voices with envelopes, light noise
  random,       ///< uniform random bytes
  runs,         ///< long runs (16 to 1024 bytes) of a few values, with short literal stretches
  lzPrefix,  ///< "\x00\x01\x02" and a random byte, over and over: every prefix equal, matches short
  lzPeriod18,   ///< a 19-byte pattern repeated with periods 17, 18 and 19 and rare mutations
  lzPeriod4096  ///< a 4097-byte random pattern repeated with periods 4095, 4096 and 4097
};

/// Name used in benchmark names and file names ("text", "tiles_smooth", ...).
std::string_view corpusName(Corpus kind);

/// The user-like kinds, in a fixed order.
std::span<const Corpus> userCorpora();

/// The kinds built to be hard for an LZ77 match finder.
std::span<const Corpus> adversarialCorpora();

/// `size` bytes of `kind`.
Bytes makeCorpus(Corpus kind, size_t size);

/// makeCorpus, generated once per kind and size and kept for the process.
const Bytes& cachedCorpus(Corpus kind, size_t size);

/// A palette picture: one colour index per pixel, rows from the top.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes pixels;  ///< width * height indices below `levels`
};

/// A picture of soft blobs and gradients quantised to `levels` indices; with
/// `noisy` set every pixel is disturbed by about +-1.5 levels, as a scanned
/// photograph quantised without dithering is.
Picture makePicture(uint32_t width, uint32_t height, int levels, bool noisy);

/// A complete BMP file (40-byte information header, rows bottom up, each
/// padded to 4 bytes) of `picture`: at 1, 4 or 8 bits per pixel with a colour
/// ramp as its colour table, at 24 bits per pixel with the ramp's colours.
Bytes makeBmp(const Picture& picture, int bitsPerPixel);

/// A palette picture cut from 8x8 cells, as tiled game art is: `patterns`
/// distinct base cells, each placed plain or flipped (x, y or both) in short
/// runs along the rows, so some cells repeat and many recur mirrored. Each
/// base cell is a soft gradient with a few strokes over `levels` indices;
/// every index below `levels` occurs. Sides are multiples of 8; `seed` picks
/// the patterns and their placement.
Picture makeTiledArt(uint32_t side, uint32_t patterns, int levels, uint64_t seed);

/// A tiled background for palette banks: 1 + 4 x 15 colours, index 0 shared
/// and four groups of 15 (indices 1-15, 16-30, 31-45, 46-60); `patterns`
/// distinct base cells, each using every colour of one group, placed with
/// random flips. Needs exactly four banks of 16 colours.
Picture makeBankedBackground(uint32_t side, uint32_t patterns, uint64_t seed);

/// The cells of `picture` (sides multiples of 8) as 8 bpp characters: cells
/// left to right, top to bottom, 64 bytes each, row by row from the top.
Bytes tilesOf(const Picture& picture);

}  // namespace tarn::bench
