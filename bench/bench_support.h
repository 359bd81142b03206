#pragma once
// What the benchmark files share: the input sizes, the naming scheme that the
// summary reads, registration with the common settings, and the reporter that
// prints the console table followed by the derived ratios and target checks.
//
// Names are "<group>/<subject>/<corpus>/<size>", for example
// "encode/lz77/text/1048576" or "reference/lz77/text/1048576". The summary
// pairs runs by these parts: a subject at consecutive sizes (growth), an
// encoder with its reference (speed-up), a text writer with the printf
// baseline at the same size.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus.h"

namespace tarn::bench {

inline constexpr size_t kKiB = 1024;
inline constexpr size_t kMiB = 1024 * 1024;

/// 4 KiB to the largest input a header word can describe, each 16 times the one before.
inline constexpr std::array<size_t, 4> kSizes = {4 * kKiB, 64 * kKiB, kMiB, 16 * kMiB - 1};

/// "<group>/<subject>/<corpus>/<size>".
std::string benchName(std::string_view group, std::string_view subject, std::string_view corpus,
                      size_t size);

/// Registers `body` under `name` with the suite's settings: times in
/// milliseconds, a short minimum time (the sizes themselves give the spread),
/// rates from CPU time. Every benchmark runs on one thread and never waits
/// (its output goes to /dev/null), so CPU time is its cost, and unlike wall
/// time it leaves out the time the thread spends preempted on a busy machine.
benchmark::internal::Benchmark* registerBench(const std::string& name,
                                              std::function<void(benchmark::State&)> body);

/// The inputs of `size` bytes of `kind` that a benchmark cycles through, one
/// per iteration: 16 different slices of the corpus for sizes up to 64 KiB,
/// a single input from 1 MiB on. Repeating one small input would let the
/// branch predictor learn its branches by heart and make small inputs look
/// faster per byte than any real file is.
std::vector<std::span<const uint8_t>> corpusSlices(Corpus kind, size_t size);

/// Reports `bytesPerIteration` input bytes per iteration (the MB/s column).
void setInputBytes(benchmark::State& state, size_t bytesPerIteration);

/// Registration functions of the benchmark files.
void registerEncodeBenchmarks();
void registerDecodeBenchmarks();
void registerWriterBenchmarks();
void registerImageBenchmarks();

/// The console table, then a summary of ratios: LZ77 against the brute-force
/// reference, growth of every subject over 16 times the input, text writers
/// against printf per byte, each with its target and whether it holds.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& reports) override;
  void Finalize() override;

  struct Result {
    double seconds = 0;  ///< CPU time per iteration
    bool failed = false;
    std::string error;
  };

 private:
  std::map<std::string, Result> results_;
};

}  // namespace tarn::bench
