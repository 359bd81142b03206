/*
 * Collects one timing per benchmark while the suite runs and turns them into ratios that are
 * checked against fixed targets. Names built by `benchName` carry the data: `ReportRuns` stores
 * each timing in `results_` under its full name, and `Finalize` splits the names again into series
 * ordered by size. Three section builders then pair up runs and return both table rows and a
 * verdict, which `Finalize` prints. It must therefore run after the last `ReportRuns`. Pairs with
 * a missing partner are skipped, so a filtered run still gives a summary of what it has.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <tuple>

namespace tarn::bench {

namespace {

struct NameParts {
  std::string group, subject, corpus;
  size_t size = 0;
};

// Accepts exactly four fields, so a slash inside a subject or corpus makes the name unusable for
// the summary; `parts` is then left untouched. The last field must begin with a number, because
// `std::stoull` throws otherwise.
bool splitName(const std::string& name, NameParts& parts) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
    fields.push_back(name.substr(start, slash - start));
  }
  fields.push_back(name.substr(start));
  if (fields.size() != 4) return false;
  parts = {fields[0], fields[1], fields[2], std::stoull(fields[3])};
  return true;
}

// Cuts the result at 511 characters. Arguments pass through C varargs, so strings must be given as
// `c_str()`.
std::string format(const char* pattern, ...) {
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// Tests MiB before KiB, since a whole number of MiB is also a whole number of KiB: 1048576 gives
// "1 MiB", not "1024 KiB". The largest suite size, 16777215, would otherwise print as a bare byte
// count.
std::string sizeText(size_t size) {
  if (size % kMiB == 0) return format("%zu MiB", size / kMiB);
  if (size + 1 == 16 * kMiB) return "16 MiB-1";
  if (size % kKiB == 0) return format("%zu KiB", size / kKiB);
  return format("%zu B", size);
}

const char* verdict(bool holds) {
  return holds ? "holds" : "FAILS";
}

bool isTileOrText(const std::string& corpus) {
  return corpus == "text" || corpus == "tiles_smooth" || corpus == "tiles_noisy" ||
         corpus == "tilemap";
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
bool isAdversarial(const std::string& corpus) {
  return corpus.rfind("lz_", 0) == 0;
}

}  // namespace

std::string benchName(std::string_view group, std::string_view subject, std::string_view corpus,
                      size_t size) {
  return std::string(group) + "/" + std::string(subject) + "/" + std::string(corpus) + "/" +
         std::to_string(size);
}

benchmark::internal::Benchmark* registerBench(const std::string& name,
                                              std::function<void(benchmark::State&)> body) {
  // The lambda keeps its own copy of `body`, because the benchmark runs long after this call has
  // returned.
  return benchmark::RegisterBenchmark(name.c_str(),
                                      [body](benchmark::State& state) { body(state); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.2);
}

// The slices lie end to end in one cached corpus and do not overlap. They stay valid until the
// program ends, as the cache never drops an entry. At 64 KiB the 16 slices span 1 MiB, the same
// cache entry that the 1 MiB input uses.
std::vector<std::span<const uint8_t>> corpusSlices(Corpus kind, size_t size) {
  const size_t count = size <= 64 * kKiB ? 16 : 1;
  const Bytes& corpus = cachedCorpus(kind, size * count);
  std::vector<std::span<const uint8_t>> slices;
  for (size_t k = 0; k < count; ++k) slices.emplace_back(corpus.data() + k * size, size);
  return slices;
}

// The library expects the total over the whole run, so call this after the timing loop, when the
// iteration count is final.
void setInputBytes(benchmark::State& state, size_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytesPerIteration));
}

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    // Repeated runs also produce aggregates such as mean and median; these are not timings of
    // their own and would overwrite the real one.
    if (run.run_type != Run::RT_Iteration) continue;
    Result result;
    result.failed = run.error_occurred;
    result.error = run.error_message;
    // A run that stopped before iterating would divide by zero. Its `seconds` stays 0, which the
    // sections treat as having no usable time.
    if (run.iterations > 0) {
      result.seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
    }
    // `function_name` is the name as registered, without the minimum-time suffix that the library
    // shows in the console and that would break `splitName`. With repetitions the last one wins.
    results_[run.run_name.function_name] = result;
  }
}

namespace {

using Result = SummaryReporter::Result;
using SeriesKey = std::tuple<std::string, std::string, std::string>;  // group, subject, corpus
using Series = std::map<SeriesKey, std::map<size_t, Result>>;

// The pointer refers into `series` and is valid only as long as that map is.
const Result* findRun(const Series& series, const std::string& group, const std::string& subject,
                      const std::string& corpus, size_t size) {
  const auto it = series.find({group, subject, corpus});
  if (it == series.end()) return nullptr;
  const auto at = it->second.find(size);
  return at == it->second.end() ? nullptr : &at->second;
}

/// A section's rows and whether its target holds; `seen` is false when the
/// run had nothing for it (a filtered run).
struct Section {
  std::string rows;
  bool seen = false;
  bool holds = true;
  std::vector<std::string> failures;
};

// Starts from the reference runs and looks up the stage on the same corpus and size. On 1 MiB of
// text, 250 ms against 2 ms gives 125x, which holds.
Section lz77Section(const Series& series) {
  Section section;
  for (const auto& [key, bySize] : series) {
    const auto& [group, subject, corpus] = key;
    if (group != "reference" || subject != "lz77") continue;
    for (const auto& [size, reference] : bySize) {
      const Result* stage = findRun(series, "encode", "lz77", corpus, size);
      if (stage == nullptr || reference.failed || stage->seconds <= 0) continue;
      const double speedup = reference.seconds / stage->seconds;
      const bool identical = !stage->failed;
      // Stays "-" for rows that are shown without a target, such as text at 64 KiB.
      std::string target = "-";
      if (isTileOrText(corpus) && size == kMiB) {
        const bool holds = identical && speedup >= 100;
        target = std::string(">= 100x: ") + verdict(holds);
        section.seen = true;
        section.holds = section.holds && holds;
      } else if (isAdversarial(corpus)) {
        const bool holds = identical && speedup >= 1;
        target = std::string(">= 1x: ") + verdict(holds);
        section.holds = section.holds && holds;
      }
      // The speed-up takes ten columns including its "x", matching the heading in `Finalize`;
      // change both patterns together.
      section.rows += format("  %-14s %-9s %12.3f %12.3f %9.1fx %10s  %s\n", corpus.c_str(),
                             sizeText(size).c_str(), reference.seconds * 1e3, stage->seconds * 1e3,
                             speedup, identical ? "yes" : "NO", target.c_str());
    }
  }
  return section;
}

// Consecutive sizes of a series 16 times apart; each step lands in the
// column of its place in 4 KiB -> 64 KiB -> 1 MiB -> 16 MiB.
Section growthSection(const Series& series) {
  Section section;
  for (const auto& [key, bySize] : series) {
    const auto& [group, subject, corpus] = key;
    std::string cells[3] = {"-", "-", "-"};
    bool holds = true;
    bool judged = false;
    // The map is ordered by size, so the next entry is the next larger input that was run.
    for (auto small = bySize.begin(); small != bySize.end(); ++small) {
      const auto big = std::next(small);
      if (big == bySize.end()) break;
      const double sizeRatio = static_cast<double>(big->first) / static_cast<double>(small->first);
      // The tolerance admits the last step, whose ratio is just under 16. If a filter removed the
      // size between, the ratio is about 256 and the pair is skipped.
      if (sizeRatio < 15 || sizeRatio > 17) continue;
      const double place =
          std::log(static_cast<double>(small->first) / (4.0 * kKiB)) / std::log(16.0);
      // The base-16 logarithm gives 0 for 4 KiB, 1 for 64 KiB and 2 for 1 MiB. Clamping keeps
      // other sizes inside the three cells: 256 B gives -1 and lands in column 0.
      const auto column = static_cast<size_t>(std::clamp(std::lround(place), 0L, 2L));
      if (small->second.failed || big->second.failed || small->second.seconds <= 0) {
        cells[column] = "error";
        continue;
      }
      // Normalised to a 16-fold step: 15 times the time for 15 times the input counts as 16. A
      // step from 2 ms to 40 ms at exactly 16x gives 20, which still passes.
      const double growth = big->second.seconds / small->second.seconds * 16.0 / sizeRatio;
      cells[column] = format("%.1f", growth);
      judged = true;
      if (growth > 20) {
        holds = false;
        cells[column] += "!";
      }
    }
    // Without one measured step there is no row; failed runs are still listed by `Finalize`.
    if (!judged) continue;
    const std::string label = group + "/" + subject + "/" + corpus;
    // The reference is the yardstick, not a stage: shown, not judged.
    const bool isJudged = group != "reference";
    if (isJudged) {
      section.seen = true;
      if (!holds) {
        section.holds = false;
        section.failures.push_back(label);
      }
    }
    section.rows +=
        format("  %-40s %12s %12s %12s  %s\n", label.c_str(), cells[0].c_str(), cells[1].c_str(),
               cells[2].c_str(), isJudged ? verdict(holds) : "(info)");
  }
  return section;
}

// The baseline's time for `size` bytes: its run on the same corpus and size,
// else its run on random bytes of the nearest size, scaled to `size`
// (formatting one item costs the same for every byte value).
double baselineTime(const Series& series, const std::string& corpus, size_t size) {
  // A failed baseline on the same corpus returns 0 rather than falling back to random bytes;
  // callers take 0 as "no baseline".
  if (const Result* same = findRun(series, "write", "printf_per_byte", corpus, size)) {
    return same->failed ? 0 : same->seconds;
  }
  const auto it = series.find({"write", "printf_per_byte", "random"});
  if (it == series.end()) return 0;
  const Result* nearest = nullptr;
  double nearestRatio = 0;
  for (const auto& [baselineSize, result] : it->second) {
    const double ratio = static_cast<double>(size) / static_cast<double>(baselineSize);
    if (result.failed || ratio < 0.5 || ratio > 2) continue;
    // Logarithms make half and double the size equally distant. For 5000 bytes, a baseline at 4096
    // (ratio 1.22) beats one at 8192 (0.61), and its time is multiplied by 1.22.
    if (nearest == nullptr || std::abs(std::log(ratio)) < std::abs(std::log(nearestRatio))) {
      nearest = &result;
      nearestRatio = ratio;
    }
  }
  return nearest == nullptr ? 0 : nearest->seconds * nearestRatio;
}

Section writerSection(const Series& series) {
  Section section;
  for (const auto& [key, bySize] : series) {
    const auto& [group, subject, corpus] = key;
    // The baseline is not compared with itself, and "binary" gets no speed-up target; both are
    // still judged for growth.
    if (group != "write" || subject == "printf_per_byte" || subject == "binary") continue;
    for (const auto& [size, writer] : bySize) {
      const double baseline = baselineTime(series, corpus, size);
      if (baseline <= 0 || writer.failed || writer.seconds <= 0) continue;
      const double speedup = baseline / writer.seconds;
      // The bound is inclusive: 40 ms against 8 ms is 5x and holds.
      const bool holds = speedup >= 5;
      section.seen = true;
      section.holds = section.holds && holds;
      section.rows += format("  %-26s %-9s %12.3f %12.3f %9.1fx  %s\n",
                             (subject + "/" + corpus).c_str(), sizeText(size).c_str(),
                             baseline * 1e3, writer.seconds * 1e3, speedup, verdict(holds));
    }
  }
  return section;
}

}  // namespace

void SummaryReporter::Finalize() {
  std::ostream& out = GetOutputStream();
  Series series;
  for (const auto& [name, result] : results_) {
    NameParts parts;
    // Names that do not split are left out of the ratios, but their errors still appear below
    // because that loop reads `results_`.
    if (splitName(name, parts)) {
      series[{parts.group, parts.subject, parts.corpus}][parts.size] = result;
    }
  }
  const Section lz77 = lz77Section(series);
  const Section growth = growthSection(series);
  const Section writers = writerSection(series);

  out << "\n== Summary (ratios of CPU time per iteration, all from this run)\n";
  if (!lz77.rows.empty()) {
    out << "\nLZ77 stage against the brute-force reference: speed-up = reference time / stage "
           "time.\nTarget: >= 100x on text and tile data of 1 MiB with identical output; >= 1x "
           "on the\nadversarial inputs (lz_*). \"identical\" is checked in the stage's setup.\n"
        << format("  %-14s %-9s %12s %12s %10s %10s  %s\n", "corpus", "size", "reference ms",
                  "stage ms", "speed-up", "identical", "target")
        << lz77.rows;
  }
  if (!growth.rows.empty()) {
    out << "\nGrowth: time at 16x the input / time at the input (scaled to exactly 16x).\n"
           "Target for every stage, decoder and writer: <= 20. The reference is shown, not "
           "judged.\n"
        << format("  %-40s %12s %12s %12s  %s\n", "series", "4K->64K", "64K->1M", "1M->16M",
                  "target")
        << growth.rows;
  }
  if (!writers.rows.empty()) {
    out << "\nText writers against the printf-per-byte baseline: speed-up = baseline time / "
           "writer time.\nTarget: >= 5x. Where the writer's corpus has no baseline run, the "
           "baseline on random\nbytes of the nearest size is scaled to the writer's size.\n"
        << format("  %-26s %-9s %12s %12s %10s  %s\n", "writer", "size", "baseline ms", "writer ms",
                  "speed-up", "target")
        << writers.rows;
  }

  // Delays the heading until the first failure, so a run without errors prints none.
  bool anyFailed = false;
  for (const auto& [name, result] : results_) {
    if (!result.failed) continue;
    if (!anyFailed) out << "\nBenchmarks that reported an error (not timed):\n";
    anyFailed = true;
    out << "  " << name << ": " << result.error << "\n";
  }

  out << "\nTargets\n";
  // A verdict needs at least one judged row; without this check an empty section would report
  // "holds", its starting value.
  if (lz77.seen) {
    out << "  LZ77 >= 100x the reference on text and tile data of 1 MiB, never slower: "
        << verdict(lz77.holds) << "\n";
  }
  if (growth.seen) {
    out << "  Every stage grows linearly (16x input <= 20x time): " << verdict(growth.holds)
        << "\n";
    for (const std::string& label : growth.failures) out << "    exceeded by " << label << "\n";
  }
  if (writers.seen) {
    out << "  Text writers >= 5x faster than printf per byte: " << verdict(writers.holds) << "\n";
  }
  out.flush();
}

}  // namespace tarn::bench
