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
#include "encode/lz77.h"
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
}

}  // namespace tarn::bench
