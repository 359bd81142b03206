// The block decoders over blocks that the encoders made from the corpus
// slices (see corpusSlices). The MB/s column counts the decoder's input, the
// block; the counter "decoded" gives the rate of decoded bytes. Each block is
// decoded once outside the timed loop and compared with its slice; a decoder
// that fails or gives other bytes turns the run into an error.

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "bench/bench_support.h"
#include "decode/diff_decoder.h"
#include "decode/huffman_decoder.h"
#include "decode/lz77_decoder.h"
#include "decode/run_length_decoder.h"
#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/lz77.h"
#include "encode/run_length.h"

namespace tarn::bench {

namespace {

enum class Stage { runLength, diff8, diff16, lz77, huff4, huff8 };

std::string_view stageName(Stage stage) {
  switch (stage) {
    case Stage::runLength:
      return "rle";
    case Stage::diff8:
      return "diff8";
    case Stage::diff16:
      return "diff16";
    case Stage::lz77:
      return "lz77";
    case Stage::huff4:
      return "huff4";
    case Stage::huff8:
      return "huff8";
  }
  return "unknown";
}

struct EncodedBlock {
  Bytes block;
  std::string error;  ///< why the block cannot be benchmarked; empty when it can
};

EncodedBlock encode(Stage stage, std::span<const uint8_t> in) {
  EncodedBlock encoded;
  Bytes& out = encoded.block;
  switch (stage) {
    case Stage::runLength:
      out.resize(runLengthBound(in.size()));
      out.resize(encodeRunLength(in, out));
      break;
    case Stage::diff8:
    case Stage::diff16:
      out.resize(diffFilterBound(in.size()));
      out.resize(encodeDiff(in, stage == Stage::diff8 ? 8 : 16, out));
      break;
    case Stage::lz77:
      out.resize(lz77Bound(in.size()));
      out.resize(encodeLz77(in, 1, out));
      break;
    case Stage::huff4:
    case Stage::huff8: {
      out.resize(huffmanBound(in.size()));
      const HuffmanResult result = encodeHuffman(in, stage == Stage::huff4 ? 4 : 8, out);
      if (!result.ok) {
        encoded.error = "TreeTable failure: no block to decode";
        return encoded;
      }
      out.resize(result.length);
      break;
    }
  }
  return encoded;
}

DecodeResult decode(Stage stage, std::span<const uint8_t> block) {
  switch (stage) {
    case Stage::runLength:
      return decodeRunLength(block);
    case Stage::diff8:
    case Stage::diff16:
      return decodeDiff(block);
    case Stage::lz77:
      return decodeLz77(block);
    case Stage::huff4:
    case Stage::huff8:
      return decodeHuffman(block);
  }
  return {};
}

// The blocks of the corpus slices, encoded and checked once per stage, corpus
// and size.
struct CheckedBlocks {
  std::vector<Bytes> blocks;  ///< one per slice
  std::string error;          ///< why they cannot be benchmarked; empty when they can
};

const CheckedBlocks& checkedBlocks(Stage stage, Corpus kind, size_t size) {
  static std::map<std::tuple<Stage, Corpus, size_t>, std::unique_ptr<CheckedBlocks>> cache;
  auto& slot = cache[{stage, kind, size}];
  if (slot) return *slot;
  slot = std::make_unique<CheckedBlocks>();
  for (const std::span<const uint8_t> in : corpusSlices(kind, size)) {
    EncodedBlock encoded = encode(stage, in);
    if (!encoded.error.empty()) {
      slot->error = encoded.error;
      break;
    }
    const DecodeResult result = decode(stage, encoded.block);
    // The 16-bit filter drops an odd last byte and decodes it as 0.
    const size_t compared = stage == Stage::diff16 ? in.size() & ~size_t{1} : in.size();
    if (!result.ok) {
      slot->error = "decoder refused the block: " + result.error;
      break;
    }
    if (result.data.size() != in.size() ||
        !std::equal(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(compared),
                    result.data.begin())) {
      slot->error = "decoded bytes differ from the input";
      break;
    }
    slot->blocks.push_back(std::move(encoded.block));
  }
  return *slot;
}

void benchDecode(benchmark::State& state, Stage stage, Corpus kind, size_t size) {
  const CheckedBlocks& checked = checkedBlocks(stage, kind, size);
  if (!checked.error.empty()) {
    state.SkipWithError(checked.error.c_str());
    return;
  }
  const std::vector<Bytes>& blocks = checked.blocks;
  size_t next = 0;
  uint64_t blockBytes = 0;
  for (auto _ : state) {
    DecodeResult result = decode(stage, blocks[next]);
    blockBytes += blocks[next].size();
    next = next + 1 == blocks.size() ? 0 : next + 1;
    benchmark::DoNotOptimize(result.data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(blockBytes));
  state.counters["decoded"] =
      benchmark::Counter(static_cast<double>(size) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

void registerDecode(Stage stage, std::initializer_list<Corpus> kinds) {
  for (const Corpus kind : kinds) {
    for (const size_t size : kSizes) {
      registerBench(benchName("decode", stageName(stage), corpusName(kind), size),
                    [=](benchmark::State& state) { benchDecode(state, stage, kind, size); });
    }
  }
}

}  // namespace

void registerDecodeBenchmarks() {
  const auto common = {Corpus::text, Corpus::tilesSmooth, Corpus::tileMap, Corpus::random};
  registerDecode(Stage::runLength,
                 {Corpus::text, Corpus::tilesSmooth, Corpus::runs, Corpus::random});
  registerDecode(Stage::diff8, {Corpus::audio});
  registerDecode(Stage::diff16, {Corpus::tileMap});
  registerDecode(Stage::lz77, common);
  registerDecode(Stage::huff4, common);
  registerDecode(Stage::huff8, {Corpus::text, Corpus::tilesSmooth, Corpus::tileMap});
}

}  // namespace tarn::bench
