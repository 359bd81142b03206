// Writes the seed corpora of the fuzz targets: fuzz_make_seeds DIR makes
// DIR/<target>/ for every target and fills it with small inputs in the layout
// that target reads (see the comment at the head of each *_fuzzer.cpp). The
// decoder seeds are real blocks made by the encoders, so fuzzing starts from
// inputs that reach deep into every decoder.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/lz77.h"
#include "encode/run_length.h"
#include "support/bmp_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes textBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A fixed linear congruential sequence: the same seeds on every machine.
Bytes noise(size_t n, uint32_t state) {
  Bytes bytes(n);
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// Plain data of the kinds the stages meet: empty, runs, periods, text, noise,
// and a repeat just past the LZ77 window.
std::vector<Bytes> samples() {
  std::vector<Bytes> all;
  all.push_back({});
  all.push_back({0x41});
  all.push_back(textBytes("ABAAAAC"));
  all.push_back(Bytes(300, 0x5a));
  all.push_back(textBytes("abcabcabcabcabcabcabcabcxyzxyzxyzabcabc"));
  all.push_back(textBytes("The quick brown fox jumps over the lazy dog. The quick brown fox."));
  Bytes ramp;
  for (int i = 0; i < 512; ++i) ramp.push_back(static_cast<uint8_t>(i * 3));
  all.push_back(ramp);
  Bytes runs;
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), static_cast<size_t>(i % 7 + 1), uint8_t(i));
  all.push_back(runs);
  all.push_back(noise(200, 1));
  Bytes window = noise(4100, 2);
  window.insert(window.end(), window.begin(), window.begin() + 40);
  all.push_back(window);
  return all;
}

class SeedWriter {
 public:
  explicit SeedWriter(const fs::path& dir) : dir_(dir) { fs::create_directories(dir); }
  void add(const Bytes& bytes) {
    std::ofstream out(dir_ / ("seed-" + std::to_string(count_++)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

 private:
  fs::path dir_;
  int count_ = 0;
};

Bytes prefixed(std::initializer_list<uint8_t> prefix, const Bytes& data) {
  Bytes bytes(prefix);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

Bytes runLength(const Bytes& in) {
  Bytes out(tarn::runLengthBound(in.size()));
  out.resize(tarn::encodeRunLength(in, out));
  return out;
}

Bytes lz77(const Bytes& in, uint32_t minDistance) {
  Bytes out(tarn::lz77Bound(in.size()));
  out.resize(tarn::encodeLz77(in, minDistance, out));
  return out;
}

Bytes diff(const Bytes& in, int bits) {
  Bytes out(tarn::diffFilterBound(in.size()));
  out.resize(tarn::encodeDiff(in, bits, out));
  return out;
}

Bytes huffman(const Bytes& in, int bits) {
  Bytes out(tarn::huffmanBound(in.size()));
  const tarn::HuffmanResult result = tarn::encodeHuffman(in, bits, out);
  out.resize(result.ok ? result.length : 0);
  return out;
}

// A raw header word (type 0) counting the whole input in bytes.
Bytes rawHeader(const Bytes& in) {
  const uint32_t size = static_cast<uint32_t>(in.size() + 4);
  Bytes bytes = {0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                 static_cast<uint8_t>(size >> 16)};
  bytes.insert(bytes.end(), in.begin(), in.end());
  return bytes;
}

void encoderSeeds(const fs::path& root) {
  SeedWriter runLengthSeeds(root / "run_length");
  SeedWriter diffSeeds(root / "diff");
  SeedWriter lz77Seeds(root / "lz77");
  SeedWriter huffmanSeeds(root / "huffman");
  for (const Bytes& sample : samples()) {
    runLengthSeeds.add(sample);
    diffSeeds.add(prefixed({0}, sample));
    diffSeeds.add(prefixed({1}, sample));
    lz77Seeds.add(prefixed({1}, sample));
    lz77Seeds.add(prefixed({2}, sample));
    huffmanSeeds.add(prefixed({0}, sample));
    huffmanSeeds.add(prefixed({1}, sample));
  }
  const Bytes window = samples().back();
  lz77Seeds.add(prefixed({200, 0x60, 0x00}, window));              // 4000 + 96 = 4096
  lz77Seeds.add(prefixed({255, 0xff, 0xff, 0xff, 0xff}, window));  // -1 read as unsigned
  lz77Seeds.add(prefixed({0}, window));                            // 0 reads as 1
}

// Chains of one to eight stages over a few samples.
void chainSeeds(const fs::path& root) {
  SeedWriter seeds(root / "chain");
  const std::vector<Bytes> all = samples();
  const std::vector<Bytes> chains = {{1, 0},       {1, 1},          {1, 4},
                                     {1, 5},       {1, 7},          {2, 0, 1},
                                     {3, 6, 0, 4}, {4, 7, 1, 0, 5}, {8, 0, 1, 2, 3, 4, 5, 6, 7}};
  for (const Bytes& chain : chains) {
    for (size_t i : {2u, 5u, 6u, 8u}) {
      Bytes seed = chain;
      seed.insert(seed.end(), all[i].begin(), all[i].end());
      seeds.add(seed);
    }
  }
}

void decoderSeeds(const fs::path& root) {
  SeedWriter seeds(root / "decode");
  for (const Bytes& sample : samples()) {
    if (sample.size() > 1000) continue;
    seeds.add(runLength(sample));
    seeds.add(lz77(sample, 1));
    seeds.add(lz77(sample, 3));
    seeds.add(diff(sample, 8));
    seeds.add(diff(sample, 16));
    seeds.add(huffman(sample, 4));
    seeds.add(huffman(sample, 8));
    seeds.add(rawHeader(sample));
  }
  // Nested chains as the tools write them, innermost stage first.
  const Bytes text = samples()[5];
  seeds.add(huffman(lz77(runLength(text), 1), 4));
  seeds.add(runLength(diff(rawHeader(text), 16)));
  seeds.add(lz77(lz77(huffman(text, 8), 2), 1));
  // A block followed by more bytes: only the lenient decoding accepts it.
  Bytes trailing = runLength(text);
  trailing.insert(trailing.end(), {0x30, 0x01, 0x00, 0x00});
  seeds.add(trailing);
}

// Words of a command line, joined by zero bytes, behind the letter-table byte.
Bytes commandLine(uint8_t table, const std::vector<std::string>& words) {
  Bytes bytes = {table};
  for (size_t i = 0; i < words.size(); ++i) {
    if (i != 0) bytes.push_back(0);
    bytes.insert(bytes.end(), words[i].begin(), words[i].end());
  }
  return bytes;
}

void optionSeeds(const fs::path& root) {
  SeedWriter seeds(root / "options");
  const std::vector<std::vector<std::string>> lines = {
      {"TarnComp", "data/map.bin"},
      {"TarnComp", "-l", "1", "-h", "8", "data/map.bin"},
      {"TarnComp", "-s", "-r", "-O", "out\\x.inc", "data\\map.bin"},
      {"TarnComp", "-rl", "2", "-dh", "16", "4", "x.bin"},
      {"TarnComp", "-h", "-r", "-b", "./data/map"},
      {"TarnComp", "-Od", "x.bin"},
      {"TarnComp", "-d", "4", "x.bin"},
      {"TarnComp", "-l", " -12k", "-f", "-O", "a.b.c", "a.bin"},
      {"Bmp2Tarn", "-bm", "-c", "-bi", "-np", "-o32", "0", "gfx/title.bmp"},
      {"Bmp2Tarn", "-o", "300", "-2", "-f", "-s", "-l", "1", "gfx/title.bmp"},
      {"Bmp2Tarn", "-o3", "-1", "-h", "-r", "a/b\\c.bmp"},
      {"Bmp2Tarn", "-o", "img.bmp"},
  };
  for (const auto& line : lines) {
    seeds.add(commandLine(0, line));
    seeds.add(commandLine(1, line));
  }
}

// Images of every converted kind, each behind the two settings bytes of the
// BMP target in a few combinations.
void bmpSeeds(const fs::path& root) {
  using tarn::test::BmpFixture;
  using tarn::test::greyPalette;
  std::vector<BmpFixture> layouts;
  auto rowsOf = [](int count, size_t bytes, uint32_t seed) {
    std::vector<Bytes> rows;
    for (int i = 0; i < count; ++i) rows.push_back(noise(bytes, seed + static_cast<uint32_t>(i)));
    return rows;
  };
  layouts.push_back({.width = 16,
                   .height = 8,
                   .bitsPerPixel = 1,
                   .palette = greyPalette(2),
                   .rows = rowsOf(8, 2, 10)});
  layouts.push_back({.width = 20,
                   .height = 9,
                   .bitsPerPixel = 4,
                   .palette = greyPalette(16),
                   .rows = rowsOf(9, 10, 20)});
  layouts.push_back({.width = 13,
                   .height = 11,
                   .bitsPerPixel = 8,
                   .palette = greyPalette(256),
                   .rows = rowsOf(11, 13, 30)});
  layouts.push_back({.width = 8,
                   .height = 8,
                   .topDown = true,
                   .bitsPerPixel = 8,
                   .palette = greyPalette(16),
                   .colorsUsed = 16,
                   .rows = rowsOf(8, 8, 40)});
  layouts.push_back({.width = 8,
                   .height = 8,
                   .bitsPerPixel = 8,
                   .headerSize = 108,
                   .palette = greyPalette(256),
                   .rows = rowsOf(8, 8, 50)});
  layouts.push_back({.width = 9, .height = 3, .bitsPerPixel = 24, .rows = rowsOf(3, 27, 60)});
  // Run-length streams: runs, an absolute run, a delta, end of line, end of bitmap.
  layouts.push_back({.width = 8,
                   .height = 4,
                   .bitsPerPixel = 8,
                   .compression = 1,
                   .palette = greyPalette(256),
                   .pixelData = Bytes{0x08, 0x05, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00,
                                      0x00, 0x02, 0x02, 0x01, 0x02, 0x07, 0x00, 0x01}});
  layouts.push_back({.width = 8,
                   .height = 2,
                   .bitsPerPixel = 4,
                   .compression = 2,
                   .palette = greyPalette(16),
                   .pixelData = Bytes{0x08, 0x12, 0x00, 0x00, 0x00, 0x05, 0x12, 0x34, 0x50, 0x00,
                                      0x03, 0x77, 0x00, 0x01}});
  SeedWriter seeds(root / "bmp");
  for (const BmpFixture& layout : layouts) {
    const Bytes file = tarn::test::makeBmp(layout);
    for (const uint8_t settings : {0x00, 0x01, 0x0e, 0x35}) {
      seeds.add(prefixed({settings, 3}, file));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds DIR\n");
    return 1;
  }
  const fs::path root = argv[1];
  encoderSeeds(root);
  decoderSeeds(root);
  chainSeeds(root);
  optionSeeds(root);
  bmpSeeds(root);
  return 0;
}
