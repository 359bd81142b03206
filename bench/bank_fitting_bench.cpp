// Fitting sprites' colours into palette banks: the search for the fewest
// banks against first-fit alone, on the same generated sprites.
//
// 256 sprites of 32x32 pixels, each drawing its colours from one of 16
// hidden groups of 15 colours (the groups share no colour), so 16 banks
// suffice and, once every group's colours are used, are needed. Two sets:
// "groups8" with 8 to 15 colours a sprite (no two groups fit one bank
// together, so first-fit finds the groups as well) and "groups3" with 3 to
// 15 (small sprites of two groups fit one bank, and first-fit, placing them
// in decreasing size, mixes groups and needs more banks). Each iteration
// lists every sprite's colours from its pixels, as the tool does, and fits
// them. Counters: the banks found, the banks first-fit needs, the search's
// placements and whether the result is proven the fewest.
//
// These benchmarks register themselves at static initialisation.

#include <algorithm>
#include <array>
#include <map>
#include <random>

#include "bench/bench_support.h"
#include "graphics/bank_fitting.h"

namespace tarn::bench {

namespace {

constexpr uint32_t kSprites = 256;
constexpr uint32_t kSide = 32;

struct SpriteSet {
  const char* name;
  uint32_t groups;
  uint32_t groupColours;
  uint32_t minColours;  ///< a sprite's colours, from one group
  uint32_t maxColours;
};

constexpr SpriteSet kSets[] = {
    {"groups8to15", 16, 15, 8, 15},
    {"groups3to15", 16, 15, 3, 15},
    {"groups4to10", 16, 15, 4, 10},
    {"groups3to8", 16, 15, 3, 8},
    {"groups2to6", 16, 15, 2, 6},
    // No hidden groups: 3 to 8 of 120 colours a sprite. The lower bound (8)
    // is far below what any fit needs, so the search runs its whole budget.
    {"pool120", 1, 120, 3, 8},
};

using Sprite = std::vector<uint16_t>;  // 15-bit colours, 0 transparent

std::vector<Sprite> makeSprites(const SpriteSet& set) {
  std::mt19937 random(set.minColours * 16 + set.maxColours);
  std::vector<Sprite> sprites;
  for (uint32_t s = 0; s < kSprites; ++s) {
    const uint32_t group = random() % set.groups;
    std::vector<uint16_t> colours;
    for (uint32_t c = 0; c < set.groupColours; ++c) {
      colours.push_back(static_cast<uint16_t>((group * set.groupColours + c + 1) * 97 % 32768));
    }
    std::shuffle(colours.begin(), colours.end(), random);
    colours.resize(set.minColours + random() % (set.maxColours + 1 - set.minColours));
    Sprite sprite(colours.begin(), colours.end());  // every chosen colour at least once
    while (sprite.size() < kSide * kSide) {
      sprite.push_back(random() % 4 == 0 ? uint16_t{0} : colours[random() % colours.size()]);
    }
    std::shuffle(sprite.begin(), sprite.end(), random);
    sprites.push_back(std::move(sprite));
  }
  return sprites;
}

const std::vector<Sprite>& sprites(const SpriteSet& set) {
  static std::map<std::string, std::vector<Sprite>> cache;
  std::vector<Sprite>& slot = cache[set.name];
  if (slot.empty()) slot = makeSprites(set);
  return slot;
}

// Each sprite's colours in order of first use, transparent left out.
std::vector<std::vector<uint16_t>> unitColours(const std::vector<Sprite>& sprites) {
  static std::array<bool, 32768> seen{};
  std::vector<std::vector<uint16_t>> units;
  for (const Sprite& sprite : sprites) {
    std::vector<uint16_t> colours;
    for (const uint16_t c : sprite) {
      if (c == 0 || seen[c]) continue;
      seen[c] = true;
      colours.push_back(c);
    }
    for (const uint16_t c : colours) seen[c] = false;
    units.push_back(std::move(colours));
  }
  return units;
}

void fit(benchmark::State& state, const SpriteSet& set, BankRule rule) {
  const std::vector<Sprite>& input = sprites(set);
  BankFitOptions options;
  options.rule = rule;
  options.maxBanks = 256;
  BankFit last;
  for (auto _ : state) {
    last = fitBanks(unitColours(input), options);
    benchmark::DoNotOptimize(last.unitBank.data());
  }
  if (!last.ok) {
    state.SkipWithError(last.reason.c_str());
    return;
  }
  state.counters["banks"] = last.banksNeeded;
  state.counters["firstFit"] = last.firstFitBanks;
  state.counters["steps"] = static_cast<double>(last.steps);
  state.counters["proven"] = last.proven ? 1 : 0;
  setInputBytes(state, size_t{kSprites} * kSide * kSide);
}

void registerBankFittingBenchmarks() {
  for (const SpriteSet& set : kSets) {
    for (const BankRule rule : {BankRule::fewest, BankRule::firstFit}) {
      registerBench(
          benchName("banks", rule == BankRule::fewest ? "fewest" : "first-fit", set.name, kSprites),
          [&set, rule](benchmark::State& s) { fit(s, set, rule); });
    }
  }
}

const bool kRegistered = (registerBankFittingBenchmarks(), true);

}  // namespace

}  // namespace tarn::bench
