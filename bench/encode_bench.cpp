// The four encoding stages over the corpus slices (see corpusSlices), and the
// brute-force LZ77 encoder of the tests over the same inputs. Every LZ77 run
// that has a reference run at the same corpus and size first checks, outside
// the timed loop, that both produce the same bytes for every slice; a
// difference turns the run into an error.

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "bench/bench_support.h"
#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/huffman_optimal.h"
#include "encode/lz77.h"
#include "encode/lz77_matcher.h"
#include "encode/lz77_optimal.h"
#include "encode/pack_chain.h"
#include "encode/run_length.h"
#include "support/lz77_reference.h"

namespace tarn::bench {

namespace {

constexpr uint32_t kLzSearch = 1;

// Output of the reference encoder per corpus, size and slice. The reference
// run fills it from its own iterations; the stage run computes what is missing
// (all of it in a filtered run without the reference).
using ReferenceKey = std::tuple<Corpus, size_t, size_t>;
std::map<ReferenceKey, std::unique_ptr<Bytes>>& referenceOutputs() {
  static std::map<ReferenceKey, std::unique_ptr<Bytes>> outputs;
  return outputs;
}

const Bytes& referenceOutput(Corpus kind, size_t size, size_t slice, std::span<const uint8_t> in) {
  auto& output = referenceOutputs()[{kind, size, slice}];
  if (!output) {
    Bytes out(lz77Bound(in.size()));
    out.resize(test::encodeLz77Reference(in, kLzSearch, out));
    output = std::make_unique<Bytes>(std::move(out));
  }
  return *output;
}

// Cycles through the slices, one per iteration, and reports the input bytes
// and the output / input ratio. `encode` returns the output length.
template <typename Encode>
void runSlices(benchmark::State& state, const std::vector<std::span<const uint8_t>>& slices,
               Encode encode) {
  size_t next = 0;
  uint64_t outputBytes = 0;
  for (auto _ : state) {
    outputBytes += encode(next, slices[next]);
    next = next + 1 == slices.size() ? 0 : next + 1;
    benchmark::ClobberMemory();
  }
  const size_t size = slices.front().size();
  setInputBytes(state, size);
  if (state.iterations() > 0) {
    state.counters["ratio"] =
        static_cast<double>(outputBytes) / (static_cast<double>(size) * state.iterations());
  }
}

void benchLz77(benchmark::State& state, Corpus kind, size_t size, bool verify) {
  const auto slices = corpusSlices(kind, size);
  Bytes out(lz77Bound(size));
  if (verify) {
    for (size_t k = 0; k < slices.size(); ++k) {
      const size_t length = encodeLz77(slices[k], kLzSearch, out);
      const Bytes& expected = referenceOutput(kind, size, k, slices[k]);
      if (length != expected.size() || !std::equal(expected.begin(), expected.end(), out.begin())) {
        state.SkipWithError("output differs from the brute-force reference");
        return;
      }
    }
  }
  runSlices(state, slices, [&](size_t, std::span<const uint8_t> in) {
    const size_t length = encodeLz77(in, kLzSearch, out);
    benchmark::DoNotOptimize(out.data());
    return length;
  });
}

void benchLz77Reference(benchmark::State& state, Corpus kind, size_t size) {
  const auto slices = corpusSlices(kind, size);
  Bytes out(lz77Bound(size));
  runSlices(state, slices, [&](size_t slice, std::span<const uint8_t> in) {
    const size_t length = test::encodeLz77Reference(in, kLzSearch, out);
    benchmark::DoNotOptimize(out.data());
    auto& output = referenceOutputs()[{kind, size, slice}];
    if (!output) {
      output =
          std::make_unique<Bytes>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return length;
  });
}

void benchRunLength(benchmark::State& state, Corpus kind, size_t size) {
  Bytes out(runLengthBound(size));
  runSlices(state, corpusSlices(kind, size), [&](size_t, std::span<const uint8_t> in) {
    const size_t length = encodeRunLength(in, out);
    benchmark::DoNotOptimize(out.data());
    return length;
  });
}

void benchDiff(benchmark::State& state, Corpus kind, size_t size, int unitBits) {
  Bytes out(diffFilterBound(size));
  runSlices(state, corpusSlices(kind, size), [&](size_t, std::span<const uint8_t> in) {
    const size_t length = encodeDiff(in, unitBits, out);
    benchmark::DoNotOptimize(out.data());
    return length;
  });
}

void benchHuffman(benchmark::State& state, Corpus kind, size_t size, int symbolBits) {
  const auto slices = corpusSlices(kind, size);
  Bytes out(huffmanBound(size));
  // The stage refuses inputs whose TreeTable cannot be built; so does the run.
  static std::map<std::tuple<Corpus, size_t, int>, bool> refused;
  const auto known = refused.find({kind, size, symbolBits});
  const bool refuses = known != refused.end()
                           ? known->second
                           : (refused[{kind, size, symbolBits}] = std::any_of(
                                  slices.begin(), slices.end(), [&](std::span<const uint8_t> in) {
                                    return !encodeHuffman(in, symbolBits, out).ok;
                                  }));
  if (refuses) {
    state.SkipWithError("TreeTable failure (the tool refuses this input)");
    return;
  }
  runSlices(state, slices, [&](size_t, std::span<const uint8_t> in) {
    const HuffmanResult result = encodeHuffman(in, symbolBits, out);
    benchmark::DoNotOptimize(out.data());
    return result.length;
  });
}

// The brute-force reference costs about 4096 byte tests per input byte, some
// seconds per MiB: it runs on every corpus at the two small sizes and at 1 MiB
// on text and tile data, where the speed-up target is set.
bool referenceRuns(Corpus kind, size_t size) {
  if (size <= 64 * kKiB) return true;
  if (size > kMiB) return false;
  switch (kind) {
    case Corpus::text:
    case Corpus::tilesSmooth:
    case Corpus::tilesNoisy:
    case Corpus::tileMap:
    case Corpus::lzPrefix:
    case Corpus::lzPeriod18:
    case Corpus::lzPeriod4096:
      return true;
    default:
      return false;
  }
}

void registerLz77(Corpus kind, std::span<const size_t> sizes) {
  const std::string corpus(corpusName(kind));
  for (const size_t size : sizes) {
    const bool reference = referenceRuns(kind, size);
    // The reference first, so that the stage's check reuses its output.
    if (reference) {
      registerBench(benchName("reference", "lz77", corpus, size),
                    [=](benchmark::State& state) { benchLz77Reference(state, kind, size); });
    }
    registerBench(benchName("encode", "lz77", corpus, size),
                  [=](benchmark::State& state) { benchLz77(state, kind, size, reference); });
  }
}

// The optimal parse beside the greedy one, with a matcher kept across
// iterations as the packing tool keeps one. `vs_greedy` is the optimal block's
// length over the greedy one's for the same slices (computed outside the
// timed loop).
void benchLz77Optimal(benchmark::State& state, Corpus kind, size_t size, uint32_t minDistance) {
  const auto slices = corpusSlices(kind, size);
  Bytes out(lz77Bound(size));
  Lz77Matcher matcher;
  uint64_t greedy = 0;
  uint64_t optimal = 0;
  for (const auto& in : slices) {
    greedy += encodeLz77(in, minDistance, out, matcher);
    optimal += encodeLz77Optimal(in, minDistance, out, matcher);
  }
  runSlices(state, slices, [&](size_t, std::span<const uint8_t> in) {
    const size_t length = encodeLz77Optimal(in, minDistance, out, matcher);
    benchmark::DoNotOptimize(out.data());
    return length;
  });
  state.counters["vs_greedy"] = static_cast<double>(optimal) / static_cast<double>(greedy);
}

// Greedy with a kept matcher, the baseline of the optimal parse's speed.
void benchLz77Greedy(benchmark::State& state, Corpus kind, size_t size, uint32_t minDistance) {
  const auto slices = corpusSlices(kind, size);
  Bytes out(lz77Bound(size));
  Lz77Matcher matcher;
  runSlices(state, slices, [&](size_t, std::span<const uint8_t> in) {
    const size_t length = encodeLz77(in, minDistance, out, matcher);
    benchmark::DoNotOptimize(out.data());
    return length;
  });
}

// Optimal Huffman codes; `vs_compatible` is the block length over the
// compatible encoder's where that one succeeds on every slice (else 0).
void benchHuffmanOptimal(benchmark::State& state, Corpus kind, size_t size, int symbolBits) {
  const auto slices = corpusSlices(kind, size);
  Bytes out(huffmanBound(size));
  uint64_t compatible = 0;
  uint64_t optimal = 0;
  bool compatibleOk = true;
  for (const auto& in : slices) {
    const HuffmanResult old = encodeHuffman(in, symbolBits, out);
    compatibleOk = compatibleOk && old.ok;
    compatible += old.length;
    const HuffmanResult result = encodeHuffmanOptimal(in, symbolBits, out);
    if (!result.ok) {
      state.SkipWithError("no TreeTable layout found");
      return;
    }
    optimal += result.length;
  }
  runSlices(state, slices, [&](size_t, std::span<const uint8_t> in) {
    const HuffmanResult result = encodeHuffmanOptimal(in, symbolBits, out);
    benchmark::DoNotOptimize(out.data());
    return result.length;
  });
  state.counters["vs_compatible"] =
      compatibleOk ? static_cast<double>(optimal) / static_cast<double>(compatible) : 0.0;
}

// One candidate chain of the automatic choice, or (empty name) the whole
// choice, whose `chosen` counter is the index of the chain it kept in
// autoPackChains.
void benchPack(benchmark::State& state, Corpus kind, size_t size,
               const std::vector<PackStage>& chain, bool whole) {
  const auto slices = corpusSlices(kind, size);
  double chosen = -1;
  runSlices(state, slices, [&](size_t, std::span<const uint8_t> in) {
    if (whole) {
      const AutoPackResult result = packSmallest(in, {});
      const auto chains = autoPackChains(in.size());
      chosen = static_cast<double>(std::find(chains.begin(), chains.end(), result.chain) -
                                   chains.begin());
      return result.result.bytes.size();
    }
    const PackResult result = runPackChain(in, chain, {});
    return result.bytes.size();
  });
  if (whole) state.counters["chosen"] = chosen;
}

// Random bytes 00 and 01, 1 MiB: every trigram recurs all over the window and
// matches stay short, the hardest input for a search at every position.
const Bytes& zeroOneBytes() {
  static const Bytes bytes = [] {
    Bytes b(kMiB);
    uint64_t x = 0x9E3779B97F4A7C15u;
    for (uint8_t& byte : b) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      byte = static_cast<uint8_t>(x >> 63);
    }
    return b;
  }();
  return bytes;
}

void benchLz77ZeroOne(benchmark::State& state, bool optimal) {
  const Bytes& in = zeroOneBytes();
  Bytes out(lz77Bound(in.size()));
  Lz77Matcher matcher;
  const size_t greedy = encodeLz77(in, 1, out, matcher);
  const size_t best = encodeLz77Optimal(in, 1, out, matcher);
  runSlices(state, {std::span<const uint8_t>(in)}, [&](size_t, std::span<const uint8_t> slice) {
    const size_t length =
        optimal ? encodeLz77Optimal(slice, 1, out, matcher) : encodeLz77(slice, 1, out, matcher);
    benchmark::DoNotOptimize(out.data());
    return length;
  });
  if (optimal) state.counters["vs_greedy"] = static_cast<double>(best) / greedy;
}

std::string chainLabel(const std::vector<PackStage>& chain) {
  if (chain.empty()) return "none";
  std::string label;
  for (const PackStage stage : chain) {
    if (!label.empty()) label += '+';
    label += packStageName(stage);
  }
  return label;
}

void registerPackingEncoders() {
  const std::span<const size_t> upTo1M(kSizes.data(), 3);
  for (const Corpus kind : userCorpora()) {
    const std::string corpus(corpusName(kind));
    for (const size_t size : upTo1M) {
      registerBench(benchName("encode", "lz77_greedy_kept", corpus, size),
                    [=](benchmark::State& state) { benchLz77Greedy(state, kind, size, 1); });
      registerBench(benchName("encode", "lz77_optimal", corpus, size),
                    [=](benchmark::State& state) { benchLz77Optimal(state, kind, size, 1); });
      registerBench(benchName("encode", "huff4_optimal", corpus, size),
                    [=](benchmark::State& state) { benchHuffmanOptimal(state, kind, size, 4); });
      registerBench(benchName("encode", "huff8_optimal", corpus, size),
                    [=](benchmark::State& state) { benchHuffmanOptimal(state, kind, size, 8); });
    }
    registerBench(benchName("encode", "lz77_vram_greedy_kept", corpus, kMiB),
                  [=](benchmark::State& state) { benchLz77Greedy(state, kind, kMiB, 2); });
    registerBench(benchName("encode", "lz77_vram_optimal", corpus, kMiB),
                  [=](benchmark::State& state) { benchLz77Optimal(state, kind, kMiB, 2); });
  }
  for (const Corpus kind : adversarialCorpora()) {
    const std::string corpus(corpusName(kind));
    registerBench(benchName("encode", "lz77_greedy_kept", corpus, kMiB),
                  [=](benchmark::State& state) { benchLz77Greedy(state, kind, kMiB, 1); });
    registerBench(benchName("encode", "lz77_optimal", corpus, kMiB),
                  [=](benchmark::State& state) { benchLz77Optimal(state, kind, kMiB, 1); });
  }
  registerBench(benchName("encode", "lz77_greedy_kept", "zero_one", kMiB),
                [](benchmark::State& state) { benchLz77ZeroOne(state, false); });
  registerBench(benchName("encode", "lz77_optimal", "zero_one", kMiB),
                [](benchmark::State& state) { benchLz77ZeroOne(state, true); });
  // Whole automatic choices, and each of its candidates, at 1 MiB.
  for (const Corpus kind : {Corpus::text, Corpus::tilesSmooth, Corpus::tileMap, Corpus::audio}) {
    const std::string corpus(corpusName(kind));
    registerBench(benchName("pack", "auto", corpus, kMiB),
                  [=](benchmark::State& state) { benchPack(state, kind, kMiB, {}, true); });
    for (const auto& chain : autoPackChains(kMiB)) {
      registerBench(benchName("pack", chainLabel(chain), corpus, kMiB),
                    [=](benchmark::State& state) { benchPack(state, kind, kMiB, chain, false); });
    }
  }
}

}  // namespace

void registerEncodeBenchmarks() {
  for (const Corpus kind : userCorpora()) {
    const std::string corpus(corpusName(kind));
    for (const size_t size : kSizes) {
      registerBench(benchName("encode", "rle", corpus, size),
                    [=](benchmark::State& state) { benchRunLength(state, kind, size); });
      registerBench(benchName("encode", "huff4", corpus, size),
                    [=](benchmark::State& state) { benchHuffman(state, kind, size, 4); });
      registerBench(benchName("encode", "huff8", corpus, size),
                    [=](benchmark::State& state) { benchHuffman(state, kind, size, 8); });
    }
  }
  for (const Corpus kind : {Corpus::audio, Corpus::tilesSmooth, Corpus::random}) {
    for (const size_t size : kSizes) {
      registerBench(benchName("encode", "diff8", corpusName(kind), size),
                    [=](benchmark::State& state) { benchDiff(state, kind, size, 8); });
    }
  }
  for (const Corpus kind : {Corpus::tileMap, Corpus::random}) {
    for (const size_t size : kSizes) {
      registerBench(benchName("encode", "diff16", corpusName(kind), size),
                    [=](benchmark::State& state) { benchDiff(state, kind, size, 16); });
    }
  }
  for (const Corpus kind : userCorpora()) registerLz77(kind, kSizes);
  // The adversarial inputs cost the stage, by design, close to what they cost
  // the reference: up to 1 MiB.
  for (const Corpus kind : adversarialCorpora()) {
    registerLz77(kind, std::span<const size_t>(kSizes.data(), 3));
  }
  registerPackingEncoders();
}

}  // namespace tarn::bench
