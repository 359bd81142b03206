// Bank fitting by splitting and moving.
//
// The error of a unit under a bank is the sum, over its colours, of count x
// the error of the colour's nearest bank entry. A table of that nearest
// error for every (bank, distinct colour) makes the error of a unit under a
// bank a short sum over the unit's own colours, so every unit is weighed
// against every bank in each pass.
//
// Splitting: the bank of the largest error is cut in two by its units'
// mean colours (along the channel where the means vary most, where the two
// halves vary least), each half gets a fitted palette, and a few passes
// move units between just those two. Fitting a palette to a bank's units is
// a palette for the histogram of all their pixels.
//
// Moving: each pass gives every unit its least-error bank (a unit stays
// where it is on a tie, so passes settle), then re-fits the banks that
// changed by Lloyd passes started from their palettes. Neither step raises
// the total error, so the passes stop when it no longer falls, or at a
// limit. A bank left empty takes the unit of the largest error.

#include "graphics/bank_clusters.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tarn {

namespace {

constexpr uint32_t kFitIterations = 12;
constexpr uint32_t kRefitIterations = 6;
constexpr uint32_t kSplitPasses = 3;
constexpr uint32_t kGlobalPasses = 16;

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
    while (banks_.size() < maxBanks) {
      const uint32_t worst = worstBank();
      if (worst == kNone) break;
      split(worst);
    }
    movePasses();
    return {banks_, unitBanks_};
  }

 private:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

  std::vector<uint32_t> unitsOf(uint32_t bank) const {
    std::vector<uint32_t> list;
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) {
      if (unitBanks_[u] == bank) list.push_back(u);
    }
    return list;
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
    const std::vector<uint32_t> list = unitsOf(bank);
    const std::vector<WeightedColor> histogram = histogramOf(list);
    std::vector<Color5>& palette = banks_[bank];
    if (palette.size() < bankColors_ && histogram.size() > palette.size()) {
      // A bank that had few colours gained more than it can show exactly.
      palette = fitPalette(histogram, bankColors_, kFitIterations);
    } else {
      refinePalette(histogram, palette, kRefitIterations);
    }
    errors_[bank] = errorsUnder(palette);
  }

  std::vector<int32_t> errorsUnder(const std::vector<Color5>& palette) const {
    return bankErrorTable(units_.colors, std::span(&palette, 1));
  }

  uint64_t unitError(uint32_t unit, uint32_t bank) const {
    const std::vector<int32_t>& table = errors_[bank];
    uint64_t total = 0;
    for (uint32_t i = units_.start[unit]; i < units_.start[unit + 1]; ++i) {
      total += uint64_t{units_.counts[i]} * static_cast<uint64_t>(table[units_.colorIds[i]]);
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

  // Mean colour of a unit, as channel sums and the pixel count.
  struct UnitMean {
    uint32_t unit = 0;
    std::array<uint64_t, 3> sum{};
    uint64_t weight = 0;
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

  // Cuts the bank's units in two by their mean colours; the second half
  // goes to a new bank.
  void split(uint32_t bank) {
    std::vector<UnitMean> means;
    for (uint32_t u : unitsOf(bank)) {
      UnitMean m = meanOf(u);
      if (m.weight > 0) means.push_back(m);
    }
    if (means.size() < 2) return;
    // Per unit, its mean channel value (as a double, weighted by its pixels):
    // the channel of the largest weighted variance is the cutting axis.
    const auto value = [](const UnitMean& m, int axis) {
      return static_cast<double>(m.sum[axis]) / static_cast<double>(m.weight);
    };
    int axis = 0;
    double bestSpread = -1;
    for (int a = 0; a < 3; ++a) {
      double w = 0, s = 0, q = 0;
      for (const UnitMean& m : means) {
        const double x = value(m, a), n = static_cast<double>(m.weight);
        w += n;
        s += n * x;
        q += n * x * x;
      }
      const double spread = q - s * s / w;
      if (spread > bestSpread) {
        bestSpread = spread;
        axis = a;
      }
    }
    std::sort(means.begin(), means.end(), [&](const UnitMean& x, const UnitMean& y) {
      const double a = value(x, axis), b = value(y, axis);
      return a != b ? a < b : x.unit < y.unit;
    });
    double totalW = 0, totalS = 0;
    for (const UnitMean& m : means) {
      totalW += static_cast<double>(m.weight);
      totalS += static_cast<double>(m.weight) * value(m, axis);
    }
    // The cut where the two halves' weighted means are furthest apart in
    // the sense of the between-group spread, the same as the least
    // within-group spread.
    size_t cut = 1;
    double bestBetween = -1, w = 0, s = 0;
    for (size_t i = 1; i < means.size(); ++i) {
      w += static_cast<double>(means[i - 1].weight);
      s += static_cast<double>(means[i - 1].weight) * value(means[i - 1], axis);
      const double rest = totalW - w, restS = totalS - s;
      const double between = s * s / w + restS * restS / rest;
      if (between > bestBetween) {
        bestBetween = between;
        cut = i;
      }
    }
    const uint32_t added = static_cast<uint32_t>(banks_.size());
    for (size_t i = cut; i < means.size(); ++i) unitBanks_[means[i].unit] = added;
    banks_.push_back({});
    errors_.push_back({});
    banks_[bank] = fitFresh(unitsOf(bank));
    errors_[bank] = errorsUnder(banks_[bank]);
    banks_[added] = fitFresh(unitsOf(added));
    errors_[added] = errorsUnder(banks_[added]);
    const std::array<uint32_t, 2> pair{bank, added};
    for (uint32_t pass = 0; pass < kSplitPasses; ++pass) {
      if (!moveUnits(pair)) break;
    }
  }

  // One pass over the units of the `among` banks: each goes to the one of
  // least error (staying on a tie); the banks that changed are re-fitted.
  // True when a unit moved.
  bool moveUnits(std::span<const uint32_t> among) {
    std::vector<bool> changed(banks_.size(), false);
    std::vector<bool> member(banks_.size(), false);
    for (uint32_t b : among) member[b] = true;
    bool moved = false;
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) {
      const uint32_t current = unitBanks_[u];
      if (!member[current]) continue;
      uint32_t best = current;
      uint64_t bestError = unitError(u, current);
      for (uint32_t b : among) {
        if (bestError == 0) break;
        const uint64_t error = unitError(u, b);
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
      if (changed[b]) refill(b), refit(b);
    }
    return moved;
  }

  // A bank left without units takes the unit of the largest error under its
  // own bank (the first of equals) from a bank that keeps others.
  void refill(uint32_t bank) {
    std::vector<uint32_t> size(banks_.size(), 0);
    for (uint32_t b : unitBanks_) ++size[b];
    if (size[bank] > 0) return;
    uint32_t worst = kNone;
    uint64_t worstError = 0;
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) {
      if (size[unitBanks_[u]] < 2) continue;
      const uint64_t error = unitError(u, unitBanks_[u]);
      if (error > worstError) {
        worstError = error;
        worst = u;
      }
    }
    if (worst == kNone) return;
    const uint32_t from = unitBanks_[worst];
    unitBanks_[worst] = bank;
    banks_[bank].clear();
    refit(from);
  }

  uint64_t totalError() const {
    uint64_t total = 0;
    for (uint32_t u = 0; u < unitBanks_.size(); ++u) total += unitError(u, unitBanks_[u]);
    return total;
  }

  void movePasses() {
    std::vector<uint32_t> all(banks_.size());
    for (uint32_t b = 0; b < all.size(); ++b) all[b] = b;
    uint64_t error = totalError();
    for (uint32_t pass = 0; pass < kGlobalPasses && error > 0; ++pass) {
      if (!moveUnits(all)) break;
      const uint64_t next = totalError();
      if (next >= error) break;
      error = next;
    }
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
  std::vector<int32_t> table(colors.size() * banks.size());
  for (size_t b = 0; b < banks.size(); ++b) {
    int32_t* row = table.data() + b * colors.size();
    for (size_t i = 0; i < colors.size(); ++i) {
      int32_t best = std::numeric_limits<int32_t>::max();
      for (const Color5& entry : banks[b]) best = std::min(best, colorError(colors[i], entry));
      row[i] = best;
    }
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
