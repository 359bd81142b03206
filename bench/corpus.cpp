#include "bench/corpus.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tarn::bench {

namespace {

// A 64-bit counter through two multiply-xorshift rounds: small, fast, and the
// same sequence on every platform.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed) {}
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, bound).
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>((next() >> 32) * bound >> 32); }
  uint8_t byte() { return static_cast<uint8_t>(next() >> 56); }
  /// Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

constexpr std::array<Corpus, 7> kUserCorpora = {
    Corpus::text,  Corpus::tilesSmooth, Corpus::tilesNoisy, Corpus::tileMap,
    Corpus::audio, Corpus::random,      Corpus::runs};
constexpr std::array<Corpus, 3> kAdversarialCorpora = {Corpus::lzPrefix, Corpus::lzPeriod18,
                                                       Corpus::lzPeriod4096};

// Common English words, most frequent first; the text draws them with Zipf
// weights 1 / rank, so short frequent words repeat at short distances and
// longer ones at long distances, as in real prose.
constexpr std::string_view kWords[] = {
    "the",     "of",      "and",      "to",        "a",       "in",       "is",       "you",
    "that",    "it",      "he",       "was",       "for",     "on",       "are",      "as",
    "with",    "his",     "they",     "I",         "at",      "be",       "this",     "have",
    "from",    "or",      "one",      "had",       "by",      "word",     "but",      "not",
    "what",    "all",     "were",     "we",        "when",    "your",     "can",      "said",
    "there",   "use",     "an",       "each",      "which",   "she",      "do",       "how",
    "their",   "if",      "will",     "up",        "other",   "about",    "out",      "many",
    "then",    "them",    "these",    "so",        "some",    "her",      "would",    "make",
    "like",    "him",     "into",     "time",      "has",     "look",     "two",      "more",
    "write",   "go",      "see",      "number",    "no",      "way",      "could",    "people",
    "my",      "than",    "first",    "water",     "been",    "call",     "who",      "oil",
    "its",     "now",     "find",     "long",      "down",    "day",      "did",      "get",
    "come",    "made",    "may",      "part",      "over",    "new",      "sound",    "take",
    "only",    "little",  "work",     "know",      "place",   "year",     "live",     "me",
    "back",    "give",    "most",     "very",      "after",   "thing",    "our",      "just",
    "name",    "good",    "sentence", "man",       "think",   "say",      "great",    "where",
    "help",    "through", "much",     "before",    "line",    "right",    "too",      "mean",
    "old",     "any",     "same",     "tell",      "boy",     "follow",   "came",     "want",
    "show",    "also",    "around",   "form",      "three",   "small",    "set",      "put",
    "end",     "does",    "another",  "well",      "large",   "must",     "big",      "even",
    "such",    "because", "turn",     "here",      "why",     "ask",      "went",     "men",
    "read",    "need",    "land",     "different", "home",    "us",       "move",     "try",
    "kind",    "hand",    "picture",  "again",     "change",  "off",      "play",     "spell",
    "air",     "away",    "animal",   "house",     "point",   "page",     "letter",   "mother",
    "answer",  "found",   "study",    "still",     "learn",   "should",   "world",    "castle",
    "dragon",  "sword",   "village",  "forest",    "king",    "princess", "treasure", "dungeon",
    "potion",  "gold",    "shield",   "journey",   "monster", "cave",     "tower",    "magic",
    "warrior", "wizard",  "north",    "south",     "bridge",  "river",    "mountain", "ancient",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

Bytes makeText(size_t size, Random& random) {
  std::array<double, kWordCount> cumulative;
  double total = 0;
  for (size_t rank = 0; rank < kWordCount; ++rank) {
    total += 1.0 / static_cast<double>(rank + 1);
    cumulative[rank] = total;
  }
  std::string text;
  text.reserve(size + 128);
  size_t column = 0;
  auto append = [&](std::string_view word) {
    if (column + 1 + word.size() > 72) {
      text += '\n';
      column = 0;
    } else if (column > 0) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  };
  while (text.size() < size) {
    const uint32_t words = 4 + random.below(14);
    for (uint32_t w = 0; w < words; ++w) {
      const double pick = random.unit() * total;
      const size_t rank = static_cast<size_t>(
          std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin());
      std::string word(kWords[std::min(rank, kWordCount - 1)]);
      if (w == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      if (w + 1 == words) {
        word += random.below(6) == 0 ? '?' : '.';
      } else if (random.below(9) == 0) {
        word += ',';
      }
      append(word);
    }
    if (random.below(6) == 0) {
      text += "\n\n";
      column = 0;
    }
  }
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// Sine lookup over 4096 steps, so pictures of many megapixels are cheap.
struct SineTable {
  std::array<float, 4096> values;
  SineTable() {
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / 4096.0));
    }
  }
  float operator()(uint32_t phase) const { return values[phase & 4095]; }
};

// Characters of a 4 bpp picture 256 pixels wide: for every band of 8 rows the
// 32 characters left to right, each 8 rows of 4 bytes, the left pixel of a
// pair in the low nibble.
Bytes makeTiles(size_t size, bool noisy) {
  constexpr uint32_t kWidth = 256;
  constexpr size_t kBandBytes = kWidth / 8 * 32;
  const uint32_t bands = static_cast<uint32_t>((size + kBandBytes - 1) / kBandBytes);
  Bytes tiles;
  tiles.reserve(static_cast<size_t>(bands) * kBandBytes);
  const Picture picture = makePicture(kWidth, bands * 8, 16, noisy);
  for (uint32_t band = 0; band < bands; ++band) {
    for (uint32_t column = 0; column < kWidth / 8; ++column) {
      for (uint32_t row = 0; row < 8; ++row) {
        const uint8_t* line = &picture.pixels[(band * 8 + row) * size_t{kWidth} + column * 8];
        for (uint32_t x = 0; x < 8; x += 2) {
          tiles.push_back(static_cast<uint8_t>(line[x] | line[x + 1] << 4));
        }
      }
    }
  }
  tiles.resize(size);
  return tiles;
}

// A side-scrolling level stored screen by screen, 32 x 32 entries of 16 bits
// (tile number in bits 0-9, horizontal and vertical flip in bits 10 and 11,
// palette in bits 12-15), little-endian: sky with clouds, a ground line that
// wanders, grass, dirt of varied tiles, floating platforms. Every eighth
// screen is a picture (title or cut scene) whose entries number its tiles
// one after another.
Bytes makeTileMap(size_t size, Random& random) {
  Bytes map;
  map.reserve(size + 2048);
  auto entry = [](uint32_t tile, uint32_t hflip, uint32_t vflip, uint32_t palette) {
    return static_cast<uint16_t>(tile | hflip << 10 | vflip << 11 | palette << 12);
  };
  int ground = 24;
  uint32_t pictureBase = 256;
  for (uint32_t screen = 0; map.size() < size; ++screen) {
    std::array<uint16_t, 32 * 32> cells{};
    if (screen % 8 == 7) {
      const uint32_t palette = 4 + random.below(4);
      for (uint32_t y = 1; y < 19; ++y) {
        for (uint32_t x = 1; x < 31; ++x)
          cells[y * 32 + x] = entry(pictureBase++ & 1023, 0, 0, palette);
      }
    } else {
      std::array<int, 32> height;
      for (int& h : height) {
        ground = std::clamp(ground + static_cast<int>(random.below(3)) - 1, 18, 29);
        h = ground;
      }
      for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
          const int h = height[x];
          uint16_t value;
          if (static_cast<int>(y) < h) {
            value = entry(0, 0, 0, 0);
          } else if (static_cast<int>(y) == h) {
            value = entry(32 + (x & 1), random.below(4) == 0, 0, 1);
          } else {
            value = entry(40 + random.below(4), random.below(2), 0, 2);
          }
          cells[y * 32 + x] = value;
        }
      }
      for (int cloud = static_cast<int>(random.below(3)); cloud > 0; --cloud) {
        const uint32_t cx = random.below(28), cy = 2 + random.below(8);
        for (uint32_t dy = 0; dy < 2; ++dy) {
          for (uint32_t dx = 0; dx < 4; ++dx)
            cells[(cy + dy) * 32 + cx + dx] = entry(1 + dy * 4 + dx, 0, 0, 3);
        }
      }
      if (random.below(2) == 0) {
        const uint32_t py = 10 + random.below(6), px = random.below(20),
                       length = 4 + random.below(8);
        cells[py * 32 + px] = entry(48, 0, 0, 1);
        for (uint32_t dx = 1; dx + 1 < length; ++dx) cells[py * 32 + px + dx] = entry(49, 0, 0, 1);
        cells[py * 32 + px + length - 1] = entry(48, 1, 0, 1);
      }
    }
    for (uint16_t value : cells) {
      map.push_back(static_cast<uint8_t>(value));
      map.push_back(static_cast<uint8_t>(value >> 8));
    }
  }
  map.resize(size);
  return map;
}

// Notes of three voices at about 11 kHz: a square-ish lead, a triangle bass
// and a sine pad, each with a decaying envelope, plus a little noise.
Bytes makeAudio(size_t size, Random& random) {
  static const SineTable sine;
  Bytes samples(size);
  struct Voice {
    uint32_t phase = 0, step = 0;
    float amplitude = 0, decay = 0.9995f;
    uint32_t left = 0;
  };
  std::array<Voice, 3> voices;
  for (size_t i = 0; i < size; ++i) {
    float sum = 0;
    for (size_t v = 0; v < voices.size(); ++v) {
      Voice& voice = voices[v];
      if (voice.left == 0) {
        // Pitches from a pentatonic scale over two octaves.
        static constexpr uint32_t kSteps[] = {96, 108, 121, 144, 162, 192, 216, 242, 288, 324};
        voice.step = kSteps[random.below(10)] >> v;
        voice.amplitude = v == 0 ? 40.f : (v == 1 ? 30.f : 20.f);
        voice.decay = 0.9990f + 0.0009f * static_cast<float>(random.unit());
        voice.left = 1500 + random.below(5000);
      }
      --voice.left;
      voice.phase += voice.step;
      float wave;
      if (v == 0) {
        wave = sine(voice.phase) > 0 ? 0.8f : -0.8f;
      } else if (v == 1) {
        const float t = static_cast<float>(voice.phase & 4095) / 4096.f;
        wave = t < 0.5f ? 4 * t - 1 : 3 - 4 * t;
      } else {
        wave = sine(voice.phase);
      }
      sum += wave * voice.amplitude;
      voice.amplitude *= voice.decay;
    }
    sum += static_cast<float>(random.below(3)) - 1.f;
    const int sample = std::clamp(static_cast<int>(std::lround(sum)), -128, 127);
    samples[i] = static_cast<uint8_t>(sample);
  }
  return samples;
}

Bytes makeRandom(size_t size, Random& random) {
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = random.byte();
  return bytes;
}

Bytes makeRuns(size_t size, Random& random) {
  static constexpr uint8_t kValues[] = {0x00, 0xFF, 0x11, 0x22, 0x80, 0x7F, 0x44, 0xAA};
  Bytes bytes;
  bytes.reserve(size + 1024);
  while (bytes.size() < size) {
    if (random.below(8) != 0) {
      // Run lengths spread evenly over the octaves from 16 to 1024.
      const size_t length = static_cast<size_t>(16.0 * std::exp2(6.0 * random.unit()));
      bytes.insert(bytes.end(), length, kValues[random.below(8)]);
    } else {
      for (uint32_t k = 1 + random.below(8); k > 0; --k) bytes.push_back(random.byte());
    }
  }
  bytes.resize(size);
  return bytes;
}

Bytes makeLzPrefix(size_t size, Random& random) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    bytes[i] =
        i % 4 < 3 ? static_cast<uint8_t>(i % 4) : static_cast<uint8_t>(3 + random.below(253));
  }
  return bytes;
}

// A pattern of `patternLength` random bytes, written again and again with a
// length drawn from [patternLength - 2, patternLength]; after a copy one byte
// of the pattern is replaced with probability 1 / mutateEvery.
Bytes makePeriodic(size_t size, size_t patternLength, uint32_t mutateEvery, Random& random) {
  Bytes pattern = makeRandom(patternLength, random);
  Bytes bytes;
  bytes.reserve(size + patternLength);
  while (bytes.size() < size) {
    const size_t length = patternLength - 2 + random.below(3);
    bytes.insert(bytes.end(), pattern.begin(),
                 pattern.begin() + static_cast<std::ptrdiff_t>(length));
    if (random.below(mutateEvery) == 0)
      pattern[random.below(static_cast<uint32_t>(patternLength))] = random.byte();
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::string_view corpusName(Corpus kind) {
  switch (kind) {
    case Corpus::text:
      return "text";
    case Corpus::tilesSmooth:
      return "tiles_smooth";
    case Corpus::tilesNoisy:
      return "tiles_noisy";
    case Corpus::tileMap:
      return "tilemap";
    case Corpus::audio:
      return "audio";
    case Corpus::random:
      return "random";
    case Corpus::runs:
      return "runs";
    case Corpus::lzPrefix:
      return "lz_prefix";
    case Corpus::lzPeriod18:
      return "lz_period18";
    case Corpus::lzPeriod4096:
      return "lz_period4096";
  }
  return "unknown";
}

std::span<const Corpus> userCorpora() {
  return kUserCorpora;
}
std::span<const Corpus> adversarialCorpora() {
  return kAdversarialCorpora;
}

Bytes makeCorpus(Corpus kind, size_t size) {
  Random random(0x7A72 + static_cast<uint64_t>(kind) * 0x1000193);
  switch (kind) {
    case Corpus::text:
      return makeText(size, random);
    case Corpus::tilesSmooth:
      return makeTiles(size, false);
    case Corpus::tilesNoisy:
      return makeTiles(size, true);
    case Corpus::tileMap:
      return makeTileMap(size, random);
    case Corpus::audio:
      return makeAudio(size, random);
    case Corpus::random:
      return makeRandom(size, random);
    case Corpus::runs:
      return makeRuns(size, random);
    case Corpus::lzPrefix:
      return makeLzPrefix(size, random);
    case Corpus::lzPeriod18:
      return makePeriodic(size, 19, 8, random);
    case Corpus::lzPeriod4096:
      return makePeriodic(size, 4097, 2, random);
  }
  return {};
}

const Bytes& cachedCorpus(Corpus kind, size_t size) {
  static std::map<std::pair<Corpus, size_t>, std::unique_ptr<Bytes>> cache;
  auto& slot = cache[{kind, size}];
  if (!slot) slot = std::make_unique<Bytes>(makeCorpus(kind, size));
  return *slot;
}

Picture makePicture(uint32_t width, uint32_t height, int levels, bool noisy) {
  static const SineTable sine;
  Picture picture{width, height, Bytes(size_t{width} * height)};
  Random random(0x51C7 + (noisy ? 1 : 0));
  const float scale = static_cast<float>(levels) / 4.f;
  for (uint32_t y = 0; y < height; ++y) {
    // Two waves along the rows, one along the columns, two diagonal: soft
    // blobs whose size is about a quarter of a 256-pixel screen.
    const float rowWave = sine(y * 11) + 0.5f * sine(y * 29 + 700);
    for (uint32_t x = 0; x < width; ++x) {
      float value =
          rowWave + sine(x * 13) + 0.6f * sine((x + y) * 7) + 0.4f * sine((x * 3 + y * 5) * 3);
      value = (value + 3.5f) * scale * 4.f / 7.f;
      if (noisy) value += 1.5f * static_cast<float>(random.unit() + random.unit() - 1.0);
      const int index = std::clamp(static_cast<int>(value), 0, levels - 1);
      picture.pixels[size_t{y} * width + x] = static_cast<uint8_t>(index);
    }
  }
  return picture;
}

Bytes makeBmp(const Picture& picture, int bitsPerPixel) {
  const uint32_t entries = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
  const uint32_t rowStride = (picture.width * static_cast<uint32_t>(bitsPerPixel) + 31) / 32 * 4;
  const uint32_t pixelOffset = 54 + 4 * entries;
  const uint32_t fileSize = pixelOffset + rowStride * picture.height;
  Bytes file(fileSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, fileSize);
  put32(10, pixelOffset);
  put32(14, 40);
  put32(18, picture.width);
  put32(22, picture.height);
  put16(26, 1);
  put16(28, static_cast<uint32_t>(bitsPerPixel));
  put32(34, rowStride * picture.height);
  put32(46, entries);
  // Colour of index i: blue rising, green at half, red falling; 24 bpp pixels
  // take the same colours from the picture's indices.
  auto color = [](uint32_t index, uint32_t count) {
    const auto level = static_cast<uint8_t>(count > 1 ? index * 255 / (count - 1) : 0);
    return std::array<uint8_t, 3>{level, static_cast<uint8_t>(level / 2),
                                  static_cast<uint8_t>(255 - level)};
  };
  for (uint32_t i = 0; i < entries; ++i) {
    const auto bgr = color(i, entries);
    std::copy(bgr.begin(), bgr.end(), file.begin() + 54 + 4 * i);
  }
  for (uint32_t y = 0; y < picture.height; ++y) {
    // The first stored row is the bottom row of the picture.
    uint8_t* row = &file[pixelOffset + size_t{picture.height - 1 - y} * rowStride];
    const uint8_t* pixels = &picture.pixels[size_t{y} * picture.width];
    for (uint32_t x = 0; x < picture.width; ++x) {
      if (bitsPerPixel == 24) {
        const auto bgr = color(pixels[x], 256);
        std::copy(bgr.begin(), bgr.end(), row + 3 * size_t{x});
        continue;
      }
      // The leftmost pixel of a byte is in its most significant bits.
      const int pixelsPerByte = 8 / bitsPerPixel;
      const int shift = 8 - bitsPerPixel * (1 + static_cast<int>(x) % pixelsPerByte);
      const auto index = static_cast<uint8_t>(pixels[x] & (entries - 1));
      row[x / static_cast<uint32_t>(pixelsPerByte)] |= static_cast<uint8_t>(index << shift);
    }
  }
  return file;
}

namespace {

// A cell's 64 indices and the orientation it is placed in (bit 0 mirrors
// left to right, bit 1 top to bottom).
using Cell = std::array<uint8_t, 64>;

void placeCell(Picture& picture, uint32_t cellX, uint32_t cellY, const Cell& cell, uint32_t flip) {
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const uint32_t sx = (flip & 1) != 0 ? 7 - x : x;
      const uint32_t sy = (flip & 2) != 0 ? 7 - y : y;
      picture.pixels[size_t{cellY * 8 + y} * picture.width + cellX * 8 + x] = cell[sy * 8 + sx];
    }
  }
}

// Fills the picture with base cells in runs of 1 to 6 along each row; a run
// repeats one cell in one orientation, as a floor or a wall in tiled art does.
void placeRuns(Picture& picture, const std::vector<Cell>& bases, Random& random) {
  const uint32_t cells = picture.width / 8;
  for (uint32_t cy = 0; cy < picture.height / 8; ++cy) {
    uint32_t cx = 0;
    while (cx < cells) {
      const Cell& base = bases[random.below(static_cast<uint32_t>(bases.size()))];
      const uint32_t flip = random.below(4);
      const uint32_t run = std::min(1 + random.below(6), cells - cx);
      for (uint32_t k = 0; k < run; ++k) placeCell(picture, cx + k, cy, base, flip);
      cx += run;
    }
  }
}

}  // namespace

Picture makeTiledArt(uint32_t side, uint32_t patterns, int levels, uint64_t seed) {
  Random random(seed);
  std::vector<Cell> bases(patterns);
  for (uint32_t b = 0; b < patterns; ++b) {
    Cell& cell = bases[b];
    // A gradient of random slope over a span of about 24 indices...
    const int base = static_cast<int>(random.below(static_cast<uint32_t>(levels)));
    const int dx = static_cast<int>(random.below(7)) - 3,
              dy = static_cast<int>(random.below(7)) - 3;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int value = base + dx * x + dy * y;
        cell[static_cast<size_t>(y * 8 + x)] =
            static_cast<uint8_t>(((value % levels) + levels) % levels);
      }
    }
    // ...with two or three strokes of one colour (outlines, highlights).
    const uint32_t strokes = 2 + random.below(2);
    for (uint32_t s = 0; s < strokes; ++s) {
      const auto colour = static_cast<uint8_t>(random.below(static_cast<uint32_t>(levels)));
      const bool across = random.below(2) == 0;
      const uint32_t at = random.below(8), from = random.below(4), length = 2 + random.below(5);
      for (uint32_t k = from; k < std::min(8u, from + length); ++k) {
        cell[across ? at * 8 + k : k * 8 + at] = colour;
      }
    }
    // The first cells also carry every index once, so the palette is full.
    if (b * 64 < static_cast<uint32_t>(levels)) {
      for (uint32_t k = 0; k < 64 && b * 64 + k < static_cast<uint32_t>(levels); ++k) {
        cell[k] = static_cast<uint8_t>(b * 64 + k);
      }
    }
  }
  Picture picture{side, side, Bytes(size_t{side} * side)};
  placeRuns(picture, bases, random);
  // Cell 0 holds the cells that list every index, whatever the runs placed.
  for (uint32_t b = 0; b * 64 < static_cast<uint32_t>(levels) && b < side / 8; ++b) {
    placeCell(picture, b, 0, bases[b], 0);
  }
  return picture;
}

Picture makeBankedBackground(uint32_t side, uint32_t patterns, uint64_t seed) {
  constexpr uint32_t kGroups = 4, kGroupColours = 15;
  Random random(seed);
  std::vector<Cell> bases(patterns);
  for (uint32_t b = 0; b < patterns; ++b) {
    const uint32_t group = b % kGroups;
    Cell& cell = bases[b];
    // Bands of colour along a random direction, then the first 15 pixels of a
    // shuffled order take the 15 colours, so each cell uses its whole group.
    const uint32_t dx = random.below(3), dy = random.below(3), offset = random.below(16);
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t local = (offset + dx * (i % 8) + dy * (i / 8)) % (kGroupColours + 1);
      cell[i] = static_cast<uint8_t>(local == 0 ? 0 : group * kGroupColours + local);
    }
    std::array<uint8_t, 64> order;
    for (uint32_t i = 0; i < 64; ++i) order[i] = static_cast<uint8_t>(i);
    for (uint32_t i = 63; i > 0; --i) std::swap(order[i], order[random.below(i + 1)]);
    for (uint32_t c = 0; c < kGroupColours; ++c) {
      cell[order[c]] = static_cast<uint8_t>(group * kGroupColours + c + 1);
    }
  }
  Picture picture{side, side, Bytes(size_t{side} * side)};
  placeRuns(picture, bases, random);
  return picture;
}

Bytes tilesOf(const Picture& picture) {
  Bytes tiles;
  tiles.reserve(picture.pixels.size());
  for (uint32_t cy = 0; cy < picture.height / 8; ++cy) {
    for (uint32_t cx = 0; cx < picture.width / 8; ++cx) {
      for (uint32_t y = 0; y < 8; ++y) {
        const uint8_t* row = &picture.pixels[size_t{cy * 8 + y} * picture.width + cx * 8];
        tiles.insert(tiles.end(), row, row + 8);
      }
    }
  }
  return tiles;
}

}  // namespace tarn::bench
