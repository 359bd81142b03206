// Writes the seed corpora of the fuzz targets: fuzz_make_seeds DIR makes
// DIR/<target>/ for every target and fills it with small inputs in the layout
// that target reads (see the comment at the head of each *_fuzzer.cpp). The
// decoder seeds are real blocks made by the encoders, so fuzzing starts from
// inputs that reach deep into every decoder.

#include <algorithm>
#include <cctype>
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

// The pack target: the mode byte (LZ77 with distance 1 or 2, Huffman of 4
// or 8 bits) in front of each sample.
void packSeeds(const fs::path& root) {
  SeedWriter seeds(root / "pack");
  for (const Bytes& sample : samples()) {
    if (sample.size() > 1000) continue;
    for (uint8_t mode = 0; mode < 4; ++mode) seeds.add(prefixed({mode}, sample));
  }
}

// The config target: options files as users write them, and the edges of
// the syntax (a byte order mark, CR LF, a flag alone, '#' in a value).
void configSeeds(const fs::path& root) {
  SeedWriter seeds(root / "config");
  for (const char* text : {
           "# gfx/hero.png.tarn\nmode = sprite\nmetatile = 2x2\ncompress = lz77-vram\nshared\n",
           "\xef\xbb\xbfmode = map\r\nmap-layout = flat\r\nblank-tile = false\r\n",
           "transparent = #ff00ff\n\n   # indented comment\n  bpp=4  \n",
           "compress = diff16,lz77\nwram = true\nwram-sections = map\n",
           "compres = rle\n",
           "= value without a key\n",
           "key-without-value =\n",
       }) {
    seeds.add(textBytes(text));
  }
}

// One section of an unpack seed: its key, its bytes as the stages left them,
// its decoded size and chain, and its memory.
struct SeedSection {
  std::string key;
  Bytes stored;
  size_t decoded;
  std::string chain;
  uint8_t format;
  size_t scratch = 0;  ///< the largest block between two stages, rounded up to 4
};

std::string hexItems(const Bytes& bytes, const char* separator) {
  std::string text;
  char item[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(item, sizeof item, "0x%02x", bytes[i]);
    text += (i ? separator : "") + std::string(item);
  }
  return text;
}

// The array of a section: out for a pack's data, else out_<key>.
std::string symbolOf(const SeedSection& s) {
  std::string symbol = s.key == "DATA" ? "out" : "out_" + s.key;
  for (char& c : symbol) c = static_cast<char>(std::tolower(c));
  return symbol;
}

// The header tarn writes for those sections and counts (C and assembly
// forms declare the arrays; the binary form does not).
std::string seedHeader(const std::vector<SeedSection>& sections,
                       const std::vector<std::pair<std::string, std::string>>& counts,
                       bool declares) {
  std::string text = "#ifndef TARN_ASSET_OUT_H\n#define TARN_ASSET_OUT_H\n#include <stdint.h>\n";
  for (const auto& [name, value] : counts) text += "#define OUT_" + name + " " + value + "\n";
  for (const SeedSection& s : sections) {
    const std::string p = "#define OUT_" + s.key;
    const size_t stages = s.chain.empty() ? 0 : 1 + std::count(s.chain.begin(), s.chain.end(), ',');
    text += p + "_SIZE " + std::to_string(s.stored.size()) + "\n";
    text += p + "_DECODED_SIZE " + std::to_string(s.decoded) + "\n";
    text += p + "_BUFFER_SIZE " + std::to_string((s.decoded + 3) / 4 * 4) + "\n";
    text += p + "_STAGES " + std::to_string(stages) + "\n";
    text += p + "_SCRATCH_SIZE " + std::to_string(s.scratch) + "\n";
    text += p + "_FORMAT " + hexItems({s.format}, "") + "\n";
    text += p + "_CHAIN \"" + s.chain + "\"\n";
    text += p + "_MEMORY \"wram\"\n";
    if (declares) {
      text +=
          "extern const uint8_t " + symbolOf(s) + "[" + std::to_string(s.stored.size()) + "];\n";
    }
  }
  return text + "#endif\n";
}

void unpackSeeds(const fs::path& root) {
  SeedWriter seeds(root / "unpack");
  const auto add = [&](uint8_t action, const std::vector<SeedSection>& sections,
                       const std::vector<std::pair<std::string, std::string>>& counts) {
    // C, assembly and one binary file a section.
    std::string c = seedHeader(sections, counts, true) + "\n--- out.c\n#include <stdint.h>\n";
    std::string s = seedHeader(sections, counts, true) + "\n--- out.s\n    .section .rodata\n";
    std::string bin = seedHeader(sections, counts, false);
    for (const SeedSection& section : sections) {
      const Bytes stored = section.stored.empty() ? Bytes{0} : section.stored;
      c += "const uint8_t " + symbolOf(section) + "[" + std::to_string(stored.size()) +
           "] __attribute__((aligned(4))) = {\n    " + hexItems(stored, ", ") + ",\n};\n";
      s += "    .balign 4\n    .global " + symbolOf(section) + "\n" + symbolOf(section) +
           ":\n    .byte " + hexItems(section.stored, ", ") + "\n";
      std::string part = section.key == "DATA" ? "" : "." + section.key;
      for (char& ch : part) ch = ch == '_' ? '.' : static_cast<char>(std::tolower(ch));
      bin += "\n--- out" + part + ".bin\n";
      bin.append(section.stored.begin(), section.stored.end());
    }
    for (const std::string& files : {c, s, bin}) {
      Bytes seed = {action};
      seed.insert(seed.end(), files.begin(), files.end());
      seeds.add(seed);
    }
  };
  const Bytes text = samples()[5];
  for (uint8_t action = 0; action < 3; ++action) {
    add(action, {{"DATA", text, text.size(), "", 0}}, {});
    add(action, {{"DATA", runLength(text), text.size(), "rle", 0x30}}, {});
    const Bytes inner = runLength(text);
    add(action,
        {{"DATA", lz77(inner, 2), text.size(), "rle,lz77-vram", 0x10, (inner.size() + 3) / 4 * 4}},
        {});
  }
  // One 4 bpp tile of a gradient, its 16 colours, and a flat map of 2x2
  // entries naming it with each flip.
  Bytes tile;
  for (int i = 0; i < 32; ++i) tile.push_back(static_cast<uint8_t>(i % 16 * 0x11));
  Bytes palette;
  for (int i = 0; i < 16; ++i) {
    palette.push_back(static_cast<uint8_t>(i * 2));
    palette.push_back(static_cast<uint8_t>(i << 2));
  }
  const Bytes map = {0x00, 0x00, 0x00, 0x04, 0x00, 0x08, 0x00, 0x0c};
  const std::vector<std::pair<std::string, std::string>> tileCounts = {
      {"WIDTH", "8"}, {"HEIGHT", "8"}, {"BPP", "4"}, {"TILE_COUNT", "1"}};
  add(2, {{"TILES", tile, 32, "", 0}, {"PALETTE", palette, 32, "", 0}}, tileCounts);
  add(0, {{"TILES", runLength(tile), 32, "rle", 0x30}, {"PALETTE", palette, 32, "", 0}},
      tileCounts);
  add(2,
      {{"TILES", tile, 32, "", 0},
       {"PALETTE", palette, 32, "", 0},
       {"MAP", lz77(map, 2), map.size(), "lz77-vram", 0x10}},
      {{"WIDTH", "16"},
       {"HEIGHT", "16"},
       {"BPP", "4"},
       {"TILE_COUNT", "1"},
       {"MAP_WIDTH", "2"},
       {"MAP_HEIGHT", "2"},
       {"MAP_LAYOUT", "\"flat\""}});
  // A 16 bpp bitmap of 2x2 pixels.
  const Bytes bitmap = {0x1f, 0x00, 0xe0, 0x03, 0x00, 0x7c, 0xff, 0x7f};
  add(2, {{"BITMAP", bitmap, bitmap.size(), "", 0}},
      {{"WIDTH", "2"}, {"HEIGHT", "2"}, {"BPP", "16"}});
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
  packSeeds(root);
  configSeeds(root);
  unpackSeeds(root);
  return 0;
}
