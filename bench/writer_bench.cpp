// The array writers of the final output step, writing through FileOutput to
// /dev/null, against a baseline that formats every byte with its own fprintf
// call. The baseline writes the same text as the raw layout, which is checked
// once at 4 KiB before it is timed.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/bench_support.h"
#include "output/block_arrays.h"
#include "output/c_array_writer.h"
#include "output/file_output.h"

namespace tarn::bench {

namespace {

constexpr const char* kNullDevice = "/dev/null";
constexpr std::string_view kSymbol = "data/level_LZ";

// The raw layout without a raw header, one fprintf per item.
void printfRawLayout(std::FILE* file, std::string_view symbol, std::span<const uint8_t> data) {
  std::fprintf(file, "const u8 %.*s[0x%zx] =  {\r\n", static_cast<int>(symbol.size()),
               symbol.data(), data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    std::fprintf(file, "0x%02x,", data[i]);
    if (i % 16 == 15 || i + 1 == data.size()) std::fputs("\r\n", file);
  }
  std::fputs("};\r\n", file);
}

std::string readText(const std::filesystem::path& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
  }
  return text;
}

// True when the baseline and writeRawArray write the same text.
bool baselineMatchesRawLayout() {
  static const bool matches = [] {
    const Bytes& data = cachedCorpus(Corpus::random, 4 * kKiB + 7);
    const std::filesystem::path directory = std::filesystem::temp_directory_path();
    const std::filesystem::path ours = directory / "tarn_bench_raw_layout.c";
    const std::filesystem::path theirs = directory / "tarn_bench_printf_layout.c";
    {
      FileOutput out;
      if (!out.open(ours.string())) return false;
      CArrayWriter writer(out);
      writeRawArray(writer, kSymbol, data, false);
      if (!out.close()) return false;
    }
    std::FILE* file = std::fopen(theirs.c_str(), "wb");
    if (file == nullptr) return false;
    printfRawLayout(file, kSymbol, data);
    std::fclose(file);
    const bool same = readText(ours) == readText(theirs) && !readText(ours).empty();
    std::error_code ignored;
    std::filesystem::remove(ours, ignored);
    std::filesystem::remove(theirs, ignored);
    return same;
  }();
  return matches;
}

enum class Writer { rawLayout, stageLayout, huffmanLayout, binary };

std::string_view writerName(Writer writer) {
  switch (writer) {
    case Writer::rawLayout:
      return "raw_layout";
    case Writer::stageLayout:
      return "stage_layout";
    case Writer::huffmanLayout:
      return "huffman_layout";
    case Writer::binary:
      return "binary";
  }
  return "unknown";
}

void benchWriter(benchmark::State& state, Writer writer, Corpus kind, size_t size) {
  const Bytes& data = cachedCorpus(kind, size);
  FileOutput out;
  if (!out.open(kNullDevice)) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  CArrayWriter text(out);
  for (auto _ : state) {
    switch (writer) {
      case Writer::rawLayout:
        writeRawArray(text, kSymbol, data, false);
        break;
      case Writer::stageLayout:
        writeBlockArray(text, kSymbol, data, false, 0);
        break;
      case Writer::huffmanLayout:
        // The largest TreeTable, 512 bytes, on lines of its own.
        writeBlockArray(text, kSymbol, data, true, 512);
        break;
      case Writer::binary:
        out.write(data);
        break;
    }
    benchmark::ClobberMemory();
  }
  // Flushes what is left in the buffers: part of the cost of the last
  // iteration. The text writer's first, while the file is still open.
  text.endFile();
  if (!out.close()) state.SkipWithError("writing to /dev/null failed");
  setInputBytes(state, data.size());
}

void benchPrintfBaseline(benchmark::State& state, Corpus kind, size_t size) {
  if (!baselineMatchesRawLayout()) {
    state.SkipWithError("baseline text differs from the raw layout");
    return;
  }
  const Bytes& data = cachedCorpus(kind, size);
  std::FILE* file = std::fopen(kNullDevice, "wb");
  if (file == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  for (auto _ : state) {
    printfRawLayout(file, kSymbol, data);
    benchmark::ClobberMemory();
  }
  std::fclose(file);
  setInputBytes(state, data.size());
}

}  // namespace

void registerWriterBenchmarks() {
  // The text costs the same for every byte value: one corpus is enough.
  const Corpus kind = Corpus::random;
  const std::string corpus(corpusName(kind));
  for (const size_t size : kSizes) {
    for (const Writer writer :
         {Writer::rawLayout, Writer::stageLayout, Writer::huffmanLayout, Writer::binary}) {
      registerBench(benchName("write", writerName(writer), corpus, size),
                    [=](benchmark::State& state) { benchWriter(state, writer, kind, size); });
    }
    registerBench(benchName("write", "printf_per_byte", corpus, size),
                  [=](benchmark::State& state) { benchPrintfBaseline(state, kind, size); });
  }
}

}  // namespace tarn::bench
