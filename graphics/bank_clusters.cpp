// Bank fitting by splitting, moving, merging and swapping.
//
// The error of a unit under a bank is the sum, over its colours, of count x
// the error of the colour's nearest bank entry. A table of that nearest
// error for every (bank, distinct colour) makes the error of a unit under a
// bank a short sum over the unit's own colours, so every unit is weighed
// against every bank in each pass. Fitting a bank is fitting a palette to
// the histogram of all its units' pixels.
//
// Splitting: each bank is cut in two by its units' mean colours (along the
// channel where the means vary most, where the two halves vary least); the
// gain of that cut, the error the two halves' fitted palettes remove, is
// kept per bank until the bank changes. The bank of the largest gain is
// split, and a few passes move units between just the two halves. Banks
// are split to three times the count asked for (finer groups than the count
// allows), then merged back.
//
// Merging: the bank whose loss costs least (each of its units going to its
// next best bank) is emptied into those banks and removed, with passes
// after each removal, until the count is reached.
//
// Moving: each pass gives every unit its least-error bank (a unit stays
// where it is on a tie, so passes settle), then re-fits the banks that
// changed: Lloyd passes from the bank's palette, one entry swap, and a fresh
// fit when that is better. No step raises the total error, so the passes
// stop when it no longer falls, or at a limit.
//
// Swapping leaves the passes' local optimum: the bank whose loss costs least
// is emptied and the bank of the largest error split into it, then passes follow. The change is
// kept when the total error falls; the next cheapest banks are tried when it does not, and the
// swaps stop when none of them gains. Then the same rounds with the cheapest bank removed and
// the bank whose cut gains most split in its place, which is often not the bank of the largest
// error.
//
// The mean-colour cut uses doubles in a fixed order; everything else is
// integer arithmetic. Ties go to the lower bank or unit.

#include "graphics/bank_clusters.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tarn {

namespace {

constexpr uint32_t kFitIterations = 12;
constexpr uint32_t kRefitIterations = 6;
constexpr uint32_t kRefitSwaps = 1;
constexpr uint32_t kSplitPasses = 3;
constexpr uint32_t kMovePasses = 16;
constexpr uint32_t kSwapRounds = 6;
constexpr uint32_t kSwapCandidates = 3;
constexpr uint32_t kOverSplit = 3;
constexpr uint32_t kResplitRounds = 4;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

class Clusterer {
 public:
  Clusterer(const UnitHistograms& units, uint32_t bankColors)
      : units_(units),
        bankColors_(bankColors),
        weightOf_(units.colors.size(), 0),
        unitBanks_(units.unitCount(), 0) {}

  BankFit run(uint32_t maxBanks) {
    banks_.push_back(fitFresh(unitsOf(0)));
    errors_.push_back(errorsUnder(banks_[0]));
    splitToCount(maxBanks == 1 ? 1 : maxBanks * kOverSplit);
    movePasses();
    mergeToCount(maxBanks);
    swapBanks();
    resplitBanks(maxBanks);
    return {banks_, unitBanks_};
  }

 private:
  // What run() changes, kept to undo a swap that does not gain.
  struct State {
    std::vector<std::vector<Color5>> banks;
    std::vector<std::vector<int32_t>> errors;
    std::vector<uint32_t> unitBanks;
  };
  State save() const { return {banks_, errors_, unitBanks_}; }
  void restore(State state) {
    banks_ = std::move(state.banks);
    errors_ = std::move(state.errors);
    unitBanks_ = std::move(state.unitBanks);
  }

  std::vector<uint32_t> unitsOf(uint32_t bank) const {
    std::vector<uint32_t> list;
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) {
      if (unitBanks_[u] == bank) list.push_back(u);
    }
    return list;
  }

  std::vector<uint32_t> allBanks() const {
    std::vector<uint32_t> all(banks_.size());
    for (uint32_t b = 0; b < all.size(); ++b) all[b] = b;
    return all;
  }

  // The histogram of the listed units' pixels, colours in order of first
  // appearance over the units in order.
  std::vector<WeightedColor> histogramOf(std::span<const uint32_t> list) {
    std::vector<uint32_t> touched;
    for (uint32_t u : list) {
      for (uint32_t i = units_.start[u]; i < units_.start[u + 1]; ++i) {
        const uint32_t id = units_.colorIds[i];
        if (weightOf_[id] == 0) touched.push_back(id);
        weightOf_[id] += units_.counts[i];
      }
    }
    std::vector<WeightedColor> histogram;
    histogram.reserve(touched.size());
    for (uint32_t id : touched) {
      histogram.push_back({units_.colors[id], weightOf_[id]});
      weightOf_[id] = 0;
    }
    return histogram;
  }

  std::vector<Color5> fitFresh(std::span<const uint32_t> list) {
    return fitPalette(histogramOf(list), bankColors_, kFitIterations);
  }

  void refit(uint32_t bank) {
    const std::vector<WeightedColor> histogram = histogramOf(unitsOf(bank));
    std::vector<Color5>& palette = banks_[bank];
    if (palette.size() < bankColors_ && histogram.size() > palette.size()) {
      // A bank that had few colours (or none) gained more than it shows.
      palette = fitPalette(histogram, bankColors_, kFitIterations);
    } else {
      uint64_t error = refinePalette(histogram, palette, kRefitIterations);
      error = swapEntries(histogram, palette, error, kRefitSwaps, kRefitIterations);
      PaletteFit fresh = fitPaletteWithError(histogram, bankColors_, kFitIterations);
      if (fresh.error < error) palette = std::move(fresh.colors);
    }
    errors_[bank] = errorsUnder(palette);
  }

  std::vector<int32_t> errorsUnder(const std::vector<Color5>& palette) const {
    return bankErrorTable(units_.colors, std::span(&palette, 1));
  }

  uint64_t unitError(uint32_t unit, uint32_t bank) const {
    return unitErrorBelow(unit, bank, std::numeric_limits<uint64_t>::max());
  }

  // The unit's error under the bank, or some value of at least `bound` once
  // the sum reaches it: a bank that cannot beat the best so far is left
  // early. Errors are never negative, so the partial sum only grows.
  uint64_t unitErrorBelow(uint32_t unit, uint32_t bank, uint64_t bound) const {
    const int32_t* table = errors_[bank].data();
    const uint32_t* ids = units_.colorIds.data();
    const uint32_t* counts = units_.counts.data();
    uint64_t total = 0;
    for (uint32_t i = units_.start[unit], end = units_.start[unit + 1]; i < end; ++i) {
      total += uint64_t{counts[i]} * static_cast<uint64_t>(table[ids[i]]);
      if (total >= bound) break;
    }
    return total;
  }

  uint64_t bankError(uint32_t bank) const {
    uint64_t total = 0;
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) {
      if (unitBanks_[u] == bank) total += unitError(u, bank);
    }
    return total;
  }

  uint64_t totalError() const {
    uint64_t total = 0;
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) total += unitError(u, unitBanks_[u]);
    return total;
  }

  // The bank of the largest error (the first of equals); kNone when no bank
  // has any.
  uint32_t worstBank() const {
    uint32_t worst = kNone;
    uint64_t worstError = 0;
    for (uint32_t b = 0; b < banks_.size(); ++b) {
      const uint64_t error = bankError(b);
      if (error > worstError) {
        worstError = error;
        worst = b;
      }
    }
    return worst;
  }

  // Splits the bank of the largest gain until there are `maxBanks` or no
  // cut gains anything.
  void splitToCount(uint32_t maxBanks) {
    std::vector<int64_t> gains;  // per bank; -1: to be worked out
    while (banks_.size() < maxBanks) {
      gains.resize(banks_.size(), -1);
      uint32_t best = kNone;
      int64_t bestGain = 0;
      for (uint32_t b = 0; b < banks_.size(); ++b) {
        if (gains[b] < 0) gains[b] = splitGain(b);
        if (gains[b] > bestGain) {
          bestGain = gains[b];
          best = b;
        }
      }
      if (best == kNone) break;
      // A cut with a gain always has two non-empty halves.
      split(best, static_cast<uint32_t>(banks_.size()));
      gains[best] = -1;
    }
  }

  // The error a cut of `bank` by mean colours removes once each half has its
  // own fitted palette; 0 when the bank cannot be cut.
  int64_t splitGain(uint32_t bank) {
    const std::vector<uint32_t> second = cutByMeans(bank);
    if (second.empty()) return 0;
    std::vector<bool> inSecond(unitBanks_.size(), false);
    for (uint32_t u : second) inSecond[u] = true;
    std::vector<uint32_t> first;
    for (uint32_t u : unitsOf(bank)) {
      if (!inSecond[u]) first.push_back(u);
    }
    const std::vector<WeightedColor> one = histogramOf(first), two = histogramOf(second);
    const uint64_t after = fitPaletteWithError(one, bankColors_, kFitIterations).error +
                           fitPaletteWithError(two, bankColors_, kFitIterations).error;
    return static_cast<int64_t>(bankError(bank)) - static_cast<int64_t>(after);
  }

  // Mean colour of a unit, as channel sums and the pixel count.
  struct UnitMean {
    uint32_t unit = 0;
    std::array<uint64_t, 3> sum{};
    uint64_t weight = 0;
    double channel(int axis) const {
      return static_cast<double>(sum[axis]) / static_cast<double>(weight);
    }
  };

  UnitMean meanOf(uint32_t unit) const {
    UnitMean mean{unit, {}, 0};
    for (uint32_t i = units_.start[unit]; i < units_.start[unit + 1]; ++i) {
      const Color5& c = units_.colors[units_.colorIds[i]];
      const uint64_t n = units_.counts[i];
      mean.sum[0] += n * static_cast<uint64_t>(c.red);
      mean.sum[1] += n * static_cast<uint64_t>(c.green);
      mean.sum[2] += n * static_cast<uint64_t>(c.blue);
      mean.weight += n;
    }
    return mean;
  }

  // The units of the second half of a cut of `bank` by mean colours; empty
  // when the bank has fewer than two units with pixels.
  std::vector<uint32_t> cutByMeans(uint32_t bank) const {
    std::vector<UnitMean> means;
    for (uint32_t u : unitsOf(bank)) {
      UnitMean m = meanOf(u);
      if (m.weight > 0) means.push_back(m);
    }
    if (means.size() < 2) return {};
    // The axis: the channel of the largest weighted variance of the means.
    int axis = 0;
    double widest = -1;
    for (int a = 0; a < 3; ++a) {
      double w = 0, s = 0, q = 0;
      for (const UnitMean& m : means) {
        const double x = m.channel(a), n = static_cast<double>(m.weight);
        w += n;
        s += n * x;
        q += n * x * x;
      }
      const double spread = q - s * s / w;
      if (spread > widest) {
        widest = spread;
        axis = a;
      }
    }
    std::sort(means.begin(), means.end(), [axis](const UnitMean& x, const UnitMean& y) {
      const double a = x.channel(axis), b = y.channel(axis);
      return a != b ? a < b : x.unit < y.unit;
    });
    // The least within-half variance is the largest S1^2/W1 + S2^2/W2.
    double totalW = 0, totalS = 0;
    for (const UnitMean& m : means) {
      totalW += static_cast<double>(m.weight);
      totalS += static_cast<double>(m.weight) * m.channel(axis);
    }
    size_t cut = 1;
    double best = -1, w = 0, s = 0;
    for (size_t i = 1; i < means.size(); ++i) {
      w += static_cast<double>(means[i - 1].weight);
      s += static_cast<double>(means[i - 1].weight) * means[i - 1].channel(axis);
      const double restW = totalW - w, restS = totalS - s;
      const double between = s * s / w + restS * restS / restW;
      if (between > best) {
        best = between;
        cut = i;
      }
    }
    std::vector<uint32_t> second;
    for (size_t i = cut; i < means.size(); ++i) second.push_back(means[i].unit);
    return second;
  }

  // Moves the second half of a cut of `bank` into bank `added` (a new bank
  // when it equals the count of banks), fits both, and moves units between
  // the two. False when the bank cannot be cut.
  bool split(uint32_t bank, uint32_t added) {
    const std::vector<uint32_t> second = cutByMeans(bank);
    if (second.empty()) return false;
    if (added == banks_.size()) {
      banks_.push_back({});
      errors_.push_back({});
    }
    for (uint32_t u : second) unitBanks_[u] = added;
    for (uint32_t b : {bank, added}) {
      banks_[b] = fitFresh(unitsOf(b));
      errors_[b] = errorsUnder(banks_[b]);
    }
    const std::array<uint32_t, 2> pair{bank, added};
    for (uint32_t pass = 0; pass < kSplitPasses; ++pass) {
      if (!moveUnits(pair)) break;
    }
    return true;
  }

  // One pass over the units of the `among` banks: each goes to the one of
  // least error (staying on a tie); the banks that changed are re-fitted.
  // True when a unit moved.
  bool moveUnits(std::span<const uint32_t> among) {
    std::vector<bool> member(banks_.size(), false), changed(banks_.size(), false);
    for (uint32_t b : among) member[b] = true;
    bool moved = false;
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) {
      const uint32_t current = unitBanks_[u];
      if (!member[current]) continue;
      uint32_t best = current;
      uint64_t bestError = unitError(u, current);
      for (uint32_t b : among) {
        if (bestError == 0) break;
        const uint64_t error = unitErrorBelow(u, b, bestError);
        if (error < bestError) {
          bestError = error;
          best = b;
        }
      }
      if (best != current) {
        changed[current] = changed[best] = true;
        unitBanks_[u] = best;
        moved = true;
      }
    }
    for (uint32_t b : among) {
      if (changed[b]) refit(b);
    }
    return moved;
  }

  void movePasses() {
    const std::vector<uint32_t> all = allBanks();
    uint64_t error = totalError();
    for (uint32_t pass = 0; pass < kMovePasses && error > 0; ++pass) {
      if (!moveUnits(all)) break;
      const uint64_t next = totalError();
      if (next >= error) break;
      error = next;
    }
  }

  // Per bank, the error its loss would add; per unit its next best bank.
  void losses(std::vector<int64_t>& loss, std::vector<uint32_t>& nextBest) const {
    loss.assign(banks_.size(), 0);
    nextBest.assign(unitBanks_.size(), 0);
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) {
      const uint32_t current = unitBanks_[u];
      uint64_t best = std::numeric_limits<uint64_t>::max();
      for (uint32_t b = 0; b < banks_.size(); ++b) {
        if (b == current) continue;
        const uint64_t e = unitErrorBelow(u, b, best);
        if (e < best) {
          best = e;
          nextBest[u] = b;
        }
      }
      loss[current] += static_cast<int64_t>(best) - static_cast<int64_t>(unitError(u, current));
    }
  }

  // Removes the bank whose loss costs least, with passes after each, until
  // `maxBanks` are left.
  void mergeToCount(uint32_t maxBanks) {
    while (banks_.size() > maxBanks) {
      std::vector<int64_t> loss;
      std::vector<uint32_t> nextBest;
      losses(loss, nextBest);
      const uint32_t victim =
          static_cast<uint32_t>(std::min_element(loss.begin(), loss.end()) - loss.begin());
      removeBank(victim, nextBest);
      movePasses();
    }
  }

  // Empties `bank` into the banks of `nextBest` and takes it out of the
  // list; the banks after it move down by one.
  void removeBank(uint32_t bank, std::span<const uint32_t> nextBest) {
    emptyInto(bank, nextBest);
    banks_.erase(banks_.begin() + bank);
    errors_.erase(errors_.begin() + bank);
    for (uint32_t& b : unitBanks_) b -= b > bank ? 1 : 0;
  }

  // Rounds of a change that is kept only when the total error falls: each
  // round tries `change(victim, nextBest)` on the `candidates` banks whose
  // loss costs least, in that order, and keeps the first that gains; the
  // rounds stop when one gains nothing.
  template <typename Change>
  void improveByRounds(uint32_t rounds, uint32_t candidateCount, Change&& change) {
    uint64_t error = totalError();
    for (uint32_t round = 0; round < rounds && error > 0; ++round) {
      std::vector<int64_t> loss;
      std::vector<uint32_t> nextBest;
      losses(loss, nextBest);
      std::vector<uint32_t> candidates = allBanks();
      std::stable_sort(candidates.begin(), candidates.end(),
                       [&](uint32_t x, uint32_t y) { return loss[x] < loss[y]; });
      candidates.resize(std::min<size_t>(candidates.size(), candidateCount));
      bool gained = false;
      for (uint32_t victim : candidates) {
        State saved = save();
        change(victim, nextBest);
        movePasses();
        const uint64_t next = totalError();
        if (next < error) {
          error = next;
          gained = true;
          break;
        }
        restore(std::move(saved));
      }
      if (!gained) break;
    }
  }

  // The cheapest bank emptied and the bank of the largest error split into it.
  void swapBanks() {
    if (banks_.size() < 3) return;
    improveByRounds(kSwapRounds, kSwapCandidates,
                    [this](uint32_t victim, std::span<const uint32_t> nextBest) {
                      emptyInto(victim, nextBest);
                      const uint32_t worst = worstBank();
                      if (worst != kNone) split(worst, victim);
                    });
  }

  // The cheapest bank removed and the bank whose cut gains most split in
  // its place: the split's own choice, which after the swaps is often
  // another bank than the one of the largest error.
  void resplitBanks(uint32_t maxBanks) {
    if (banks_.size() < 3) return;
    improveByRounds(kResplitRounds, 1,
                    [this, maxBanks](uint32_t victim, std::span<const uint32_t> nextBest) {
                      removeBank(victim, nextBest);
                      splitToCount(maxBanks);
                    });
  }

  // Moves every unit of `bank` to its bank in `nextBest`, re-fits those.
  void emptyInto(uint32_t bank, std::span<const uint32_t> nextBest) {
    std::vector<bool> receiving(banks_.size(), false);
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) {
      if (unitBanks_[u] != bank) continue;
      unitBanks_[u] = nextBest[u];
      receiving[nextBest[u]] = true;
    }
    for (uint32_t b = 0; b < banks_.size(); ++b) {
      if (receiving[b]) refit(b);
    }
    banks_[bank].clear();
    errors_[bank] = errorsUnder(banks_[bank]);
  }

  const UnitHistograms& units_;
  uint32_t bankColors_;
  std::vector<uint64_t> weightOf_;  // scratch for histogramOf, all 0 between calls
  std::vector<uint32_t> unitBanks_;
  std::vector<std::vector<Color5>> banks_;
  std::vector<std::vector<int32_t>> errors_;  // per bank: nearest error of every colour
};

}  // namespace

std::vector<int32_t> bankErrorTable(std::span<const Color5> colors,
                                    std::span<const std::vector<Color5>> banks) {
  // An empty bank serves no colour: the largest error, which no sum of
  // 64-bit errors over a picture can overflow. The colours are held channel
  // by channel and each entry sweeps over all of them in 16-bit lanes (an
  // error of 5-bit channels is at most 3 x 31^2 = 2883), a loop the compiler
  // turns into vector code with twice the lanes of 32-bit values.
  std::vector<int16_t> red, green, blue;
  red.reserve(colors.size());
  green.reserve(colors.size());
  blue.reserve(colors.size());
  for (const Color5& c : colors) {
    red.push_back(static_cast<int16_t>(c.red));
    green.push_back(static_cast<int16_t>(c.green));
    blue.push_back(static_cast<int16_t>(c.blue));
  }
  std::vector<int32_t> table(colors.size() * banks.size());
  std::vector<int16_t> nearest(colors.size());
  for (size_t b = 0; b < banks.size(); ++b) {
    int32_t* row = table.data() + b * colors.size();
    if (banks[b].empty()) {
      std::fill(row, row + colors.size(), std::numeric_limits<int32_t>::max());
      continue;
    }
    std::fill(nearest.begin(), nearest.end(), std::numeric_limits<int16_t>::max());
    for (const Color5& entry : banks[b]) {
      const int16_t er = static_cast<int16_t>(entry.red), eg = static_cast<int16_t>(entry.green),
                    eb = static_cast<int16_t>(entry.blue);
      for (size_t i = 0; i < colors.size(); ++i) {
        const int16_t dr = static_cast<int16_t>(red[i] - er),
                      dg = static_cast<int16_t>(green[i] - eg),
                      db = static_cast<int16_t>(blue[i] - eb);
        const int16_t error = static_cast<int16_t>(dr * dr + dg * dg + db * db);
        nearest[i] = std::min(nearest[i], error);
      }
    }
    std::copy(nearest.begin(), nearest.end(), row);
  }
  return table;
}

std::vector<uint32_t> bestBanks(const UnitHistograms& units, std::span<const int32_t> errorTable,
                                size_t bankCount) {
  const size_t colorCount = units.colors.size();
  std::vector<uint32_t> chosen(units.unitCount(), 0);
  for (size_t u = 0; u < units.unitCount(); ++u) {
    uint64_t bestError = std::numeric_limits<uint64_t>::max();
    for (size_t b = 0; b < bankCount; ++b) {
      uint64_t error = 0;
      for (uint32_t i = units.start[u]; i < units.start[u + 1]; ++i) {
        error += uint64_t{units.counts[i]} *
                 static_cast<uint64_t>(errorTable[b * colorCount + units.colorIds[i]]);
      }
      if (error < bestError) {
        bestError = error;
        chosen[u] = static_cast<uint32_t>(b);
      }
    }
  }
  return chosen;
}

BankFit fitBanks(const UnitHistograms& units, uint32_t maxBanks, uint32_t bankColors) {
  return Clusterer(units, bankColors).run(maxBanks);
}

}  // namespace tarn
