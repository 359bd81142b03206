// Quality and speed of colour reduction on true-colour pictures.
//
//   tarn_quantize_bench [--runs N] [--reference PROGRAM|none] PICTURE.png...
//
// For each picture: the reducer at 16, 8, 4 and 1 banks of 15 colours
// (8x8 tiles, 4 bpp) and at 8 bpp with 255 colours, and the reference
// program reducing the same file to 255 colours, run as a separate process
// ("PROGRAM 255 --force --output OUT PICTURE"), its runs interleaved with
// ours. Prints PSNR5 (source and result truncated to 5 bits a channel) and
// the median time of N runs per picture, the means over the pictures, the
// ratio of the 16-bank time to the reference's, and the quality targets.
// "--reference none" leaves the reference out (its columns show 0).
//
// Then the bank fitting on real colour sets: each picture's 8x8 tiles after
// its 16-bank reduction (every tile's distinct colours, at most 15, which
// 16 banks hold by construction), and all pictures' tiles as one set, fitted
// again from their colours by the fewest-banks search and by first-fit
// alone: the banks each needs and the median time.
// Exits with 1 when a picture cannot be read or a run fails; 0 otherwise,
// whether or not the targets hold.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/bank_fitting.h"
#include "graphics/indexed_image.h"
#include "graphics/picture.h"
#include "graphics/quantize.h"
#include "graphics/read_picture.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Setting {
  const char* name;
  uint32_t bitsPerPixel;
  uint32_t banks;
  double target;  // dB, on the mean
};

constexpr Setting kSettings[] = {
    {"16 banks", 4, 16, 35.5}, {"8 banks", 4, 8, 33.8}, {"4 banks", 4, 4, 32.4},
    {"1 bank", 4, 1, 29.5},    {"8 bpp", 8, 0, 41.0},
};
constexpr size_t kSettingCount = std::size(kSettings);

struct Measure {
  double psnr = 0;
  double milliseconds = 0;
};

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The picture's pixels as RGBA, indexed pictures through their palette.
bool readRgba(const std::string& path, tarn::Picture& picture, std::vector<tarn::Rgba>& pixels) {
  std::vector<uint8_t> bytes;
  if (!readFile(path, bytes)) return false;
  tarn::PictureResult read = tarn::readPicture(bytes);
  if (!read.ok) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), read.reason.c_str());
    return false;
  }
  picture = std::move(read.picture);
  if (picture.kind == tarn::PictureKind::trueColor) {
    pixels = picture.pixels;
  } else {
    pixels.clear();
    for (uint8_t index : picture.indices) pixels.push_back(picture.palette[index]);
  }
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the reference once; the time of the whole process, or a negative
// value when it fails.
double runReference(const std::string& program, const std::string& input,
                    const std::string& output) {
  std::vector<std::string> words{program, "255", "--force", "--output", output, input};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const double elapsed = millisecondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// PSNR5 of the reference's result in `output` against `source`; NaN when
// it cannot be read or differs in size. The file is removed.
double referencePsnr(const tarn::QuantizeInput& source, const std::string& output) {
  tarn::Picture reduced;
  std::vector<tarn::Rgba> pixels;
  const bool read = readRgba(output, reduced, pixels);
  std::remove(output.c_str());
  if (!read || pixels.size() != source.pixels.size()) return std::nan("");
  // The result as a palette of its distinct 15-bit colours and an index per
  // pixel. At most 255 colours were asked for, so the indices fit a byte.
  std::vector<int> slot(32768, -1);
  std::vector<uint16_t> palette;
  std::vector<uint8_t> indices;
  for (const tarn::Rgba& c : pixels) {
    const uint16_t c15 = tarn::color15(c);
    if (slot[c15] < 0) {
      if (palette.size() == 256) return std::nan("");
      slot[c15] = static_cast<int>(palette.size());
      palette.push_back(c15);
    }
    indices.push_back(static_cast<uint8_t>(slot[c15]));
  }
  return tarn::psnr5(source, indices, palette);
}

std::string shortName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string decibels(double value) {
  if (std::isinf(value)) return "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

// Each 8x8 tile's distinct 15-bit colours in order of first use (pixels of
// the tile row by row), tiles row by row; index 0 (transparent) left out.
std::vector<std::vector<uint16_t>> tileColours(uint32_t width, uint32_t height,
                                               const tarn::QuantizedPicture& picture,
                                               std::span<const uint16_t> palette) {
  std::vector<std::vector<uint16_t>> units;
  for (uint32_t ty = 0; ty < height; ty += 8) {
    for (uint32_t tx = 0; tx < width; tx += 8) {
      std::vector<uint16_t> colours;
      for (uint32_t y = ty; y < std::min(ty + 8, height); ++y) {
        for (uint32_t x = tx; x < std::min(tx + 8, width); ++x) {
          const uint8_t index = picture.indices[size_t{y} * width + x];
          if (index == 0) continue;
          const uint16_t colour = palette[index];
          if (std::find(colours.begin(), colours.end(), colour) == colours.end()) {
            colours.push_back(colour);
          }
        }
      }
      units.push_back(std::move(colours));
    }
  }
  return units;
}

// Prints one row of the bank-fitting table: the fewest-banks search and
// first-fit on `units`, the median of `runs` timed fits each.
bool printBankFitting(const std::string& name, std::span<const std::vector<uint16_t>> units,
                      int runs) {
  std::printf("| %s | %zu |", name.c_str(), units.size());
  for (const tarn::BankRule rule : {tarn::BankRule::fewest, tarn::BankRule::firstFit}) {
    tarn::BankFitOptions options;
    options.rule = rule;
    options.maxBanks = 256;
    std::vector<double> times;
    tarn::BankFit fit;
    for (int run = 0; run < runs; ++run) {
      const Clock::time_point start = Clock::now();
      fit = tarn::fitBanks(units, options);
      times.push_back(millisecondsSince(start));
    }
    if (!fit.ok) {
      std::printf("\n");
      std::fprintf(stderr, "%s: bank fitting: %s\n", name.c_str(), fit.reason.c_str());
      return false;
    }
    if (rule == tarn::BankRule::fewest) {
      std::printf(" %u | %s | %.2f |", fit.banksNeeded, fit.proven ? "yes" : "no", median(times));
    } else {
      std::printf(" %u | %.2f |\n", fit.banksNeeded, median(times));
    }
  }
  return true;
}

int main(int argc, char** argv) {
  int runs = 5;
  std::string reference = "pngquant";
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--reference") == 0 && i + 1 < argc) {
      reference = argv[++i];
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr,
                 "usage: tarn_quantize_bench [--runs N] [--reference PROGRAM] PICTURE.png...\n");
    return 2;
  }

  std::printf("| picture |");
  for (const Setting& s : kSettings) std::printf(" %s dB | ms |", s.name);
  std::printf(" reference 255 dB | ms | 16 banks / reference time |\n|---|");
  for (size_t i = 0; i < kSettingCount; ++i) std::printf("---|---|");
  std::printf("---|---|---|\n");

  std::vector<std::vector<Measure>> ours(kSettingCount);
  std::vector<Measure> theirs;
  // Per picture its name and its tiles' colours at 16 banks, for the bank
  // fitting table.
  std::vector<std::pair<std::string, std::vector<std::vector<uint16_t>>>> tiles;
  bool failed = false;
  for (const std::string& path : paths) {
    tarn::Picture picture;
    std::vector<tarn::Rgba> pixels;
    if (!readRgba(path, picture, pixels)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      failed = true;
      continue;
    }
    const tarn::QuantizeInput input{picture.width, picture.height, pixels};
    std::vector<std::vector<double>> times(kSettingCount);
    std::vector<double> referenceTimes;
    std::vector<double> psnr(kSettingCount, 0);
    const std::string output = path + ".reference.png";
    for (int run = 0; run < runs; ++run) {
      for (size_t s = 0; s < kSettingCount; ++s) {
        tarn::QuantizeOptions options;
        options.bitsPerPixel = kSettings[s].bitsPerPixel;
        options.maxBanks = std::max(kSettings[s].banks, 1u);
        const Clock::time_point start = Clock::now();
        const tarn::QuantizeResult result = tarn::quantize(std::span(&input, 1), options);
        times[s].push_back(millisecondsSince(start));
        if (!result.ok) {
          std::fprintf(stderr, "%s, %s: %s\n", path.c_str(), kSettings[s].name,
                       result.reason.c_str());
          failed = true;
          break;
        }
        psnr[s] = tarn::psnr5(input, result.pictures[0].indices, result.palette);
        if (s == 0 && run == 0) {
          tiles.emplace_back(shortName(path), tileColours(picture.width, picture.height,
                                                          result.pictures[0], result.palette));
        }
      }
      if (reference == "none") continue;
      const double t = runReference(reference, path, output);
      if (t < 0) {
        std::fprintf(stderr, "%s: %s failed\n", path.c_str(), reference.c_str());
        failed = true;
        break;
      }
      referenceTimes.push_back(t);
    }
    if (failed) continue;

    Measure reference255{0, 0};
    if (reference != "none") {
      const double psnr255 = referencePsnr(input, output);
      if (std::isnan(psnr255)) {
        std::fprintf(stderr, "cannot read the reference's %s\n", output.c_str());
        failed = true;
        continue;
      }
      reference255 = {psnr255, median(referenceTimes)};
    }
    theirs.push_back(reference255);

    std::printf("| %s |", shortName(path).c_str());
    for (size_t s = 0; s < kSettingCount; ++s) {
      const Measure m{psnr[s], median(times[s])};
      ours[s].push_back(m);
      std::printf(" %s | %.1f |", decibels(m.psnr).c_str(), m.milliseconds);
    }
    std::printf(
        " %s | %.1f | %.2f |\n", decibels(reference255.psnr).c_str(), reference255.milliseconds,
        reference255.milliseconds > 0 ? ours[0].back().milliseconds / reference255.milliseconds
                                      : 0);
    std::fflush(stdout);
  }
  if (theirs.empty()) return 1;

  const auto meanOf = [](const std::vector<Measure>& list, bool time) {
    double total = 0;
    for (const Measure& m : list) total += time ? m.milliseconds : m.psnr;
    return total / static_cast<double>(list.size());
  };
  std::printf("| mean |");
  for (size_t s = 0; s < kSettingCount; ++s) {
    std::printf(" %s | %.1f |", decibels(meanOf(ours[s], false)).c_str(), meanOf(ours[s], true));
  }
  const double ratio = meanOf(ours[0], true) / meanOf(theirs, true);
  std::printf(" %s | %.1f | %.2f |\n\n", decibels(meanOf(theirs, false)).c_str(),
              meanOf(theirs, true), ratio);

  std::printf("Targets on the mean of %zu pictures:\n", theirs.size());
  for (size_t s = 0; s < kSettingCount; ++s) {
    const double mean = meanOf(ours[s], false);
    std::printf("- %s: %s dB (target >= %.1f: %s)\n", kSettings[s].name, decibels(mean).c_str(),
                kSettings[s].target, mean >= kSettings[s].target ? "holds" : "FAILS");
  }
  std::printf("- 16 banks time / reference 255 time: %.2f (target <= 3: %s)\n", ratio,
              ratio <= 3 ? "holds" : "FAILS");

  std::printf(
      "\nBank fitting on each picture's tiles after its 16-bank reduction, and on all of them:\n\n"
      "| tiles of | colour sets | fewest banks | proven | ms | first-fit banks | ms |\n"
      "|---|---|---|---|---|---|---|\n");
  std::vector<std::vector<uint16_t>> all;
  for (const auto& [name, units] : tiles) {
    failed = !printBankFitting(name, units, runs) || failed;
    all.insert(all.end(), units.begin(), units.end());
  }
  if (tiles.size() > 1) failed = !printBankFitting("all pictures", all, runs) || failed;
  return failed ? 1 : 0;
}
