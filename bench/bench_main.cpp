// The benchmark suite: every stage, decoder, array writer and image
// conversion over the generated corpus, followed by the summary of ratios and
// targets. Accepts the usual --benchmark_* flags (filter, out, format).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "bench/bench_support.h"

int main(int argc, char** argv) {
  tarn::bench::registerEncodeBenchmarks();
  tarn::bench::registerDecodeBenchmarks();
  tarn::bench::registerWriterBenchmarks();
  tarn::bench::registerImageBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colours only on a terminal, so that saved output stays plain text.
  const bool terminal = isatty(fileno(stdout)) != 0;
  tarn::bench::SummaryReporter reporter(terminal ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
