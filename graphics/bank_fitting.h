#pragma once
// Fitting the colours of units (tiles, or sprites where a sprite takes one
// bank) into the fewest palette banks of kBankColors colours each; index 0,
// transparent, is in every bank and in no unit's colour list.
//
// Input: per unit, its distinct 15-bit colours in order of first use (for a
// tile or sprite: its pixels row by row). A colour listed twice in a unit
// counts once. The values are only compared, so a caller may pass source
// palette indices (1 to 255) instead: entries equal in 15 bits then stay
// apart, as they do in assignBanks, and unitColorsOfCells with
// asBankAssignment make the fit a drop-in for assignBanks and applyBanks.
//
// Two rules:
//   firstFit  the rule of assignBanks (graphics/palette_banks.h), on colour
//             sets instead of cells: distinct sets in order of first use,
//             stably sorted by decreasing size, each into the first bank
//             whose colours with its own number at most 15, else a new bank.
//   fewest    first-fit, then greedy merging and a search for fewer banks.
//             First-fit's result is kept unless they find strictly fewer
//             banks, so where first-fit already needs the fewest, its output
//             is unchanged.
//
// The search. Equal sets are merged and sets contained in another set are
// dropped (any bank holding the larger holds the smaller). A lower bound is
// the largest of ceil(distinct colours / 15) and the size of a clique of
// sets no two of which fit one bank together (found greedily from up to 64
// starting sets, within 20 million comparisons); when first-fit meets it,
// nothing else runs. Otherwise greedy merging gives a second candidate:
// every set starts as its own bank and the two banks sharing the most
// colours whose union still fits are merged, until no two fit (sets drawn
// from one palette gather before unrelated ones are paired). If neither
// meets the lower bound, a depth-first branch and bound starts from the
// better of the two and places the sets in decreasing size (ties in order
// of first use): a set that an open bank already holds goes there and
// nowhere else; else into each open bank it fits, most shared colours
// first, then into one new bank (all new banks are alike, so one branch
// covers them). A branch is cut when its open banks plus the banks that the
// colours not yet placed need beyond the open banks' free room reach the
// best count found.
//
// The bound: the search stops at the lower bound, when it has tried every
// branch (the result is then the fewest possible: `proven`), or after
// BankFitOptions::stepBudget steps (default kDefaultStepBudget, 10 million),
// keeping the best found. A placement costs one step and one for every open
// bank it looks at, so the budget is a bound on time whatever the count of
// banks: about 0.12 s (measured on 256 sprites whose fit stays far above the
// lower bound). The placements of set d number at most the partitions
// of the d sets before it (Bell(d)) and look at most at d banks, so n sets
// take at most the sum of Bell(d) * (d + 1) for d below n: 9,676,148 steps
// for 12. Up to 12 distinct sets the search therefore always completes
// within the default budget (200,000 random instances of 12 sets took at
// most 6,000 placements). The greedy merging is bounded too: when it would
// compare more than 30 million pairs of banks (thousands of sets), it is
// left out. Colours more than 256 banks hold are refused from their count
// alone, before anything else runs. Inputs far from the hardware's banks
// cost more in first-fit and the bounds: 4,096 distinct tiles of random
// colours from 240, which need some 1,900 banks, took 1.2 s in all; 256
// sprites of 16 hidden groups take 1 to 7 ms.
//
// Output of both rules, in one form: every unit takes the FIRST bank that
// holds all its colours (for first-fit that is the bank the rule chose);
// each bank lists the colours of its units in order of first use, units in
// order, each unit's colours in its order, so bank-local index i + 1 is
// bankColors[bank][i]; banks that no unit takes are dropped. For first-fit
// this gives exactly assignBanks' banks and colour order.
//
// Deterministic: the same input and options give the same output.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/palette_banks.h"

namespace tarn {

enum class BankRule { fewest, firstFit };

/// Search steps taken before the best found is kept unproven.
inline constexpr uint64_t kDefaultStepBudget = 10'000'000;

struct BankFitOptions {
  BankRule rule = BankRule::fewest;
  uint32_t maxBanks = 16;  ///< more banks than this is a refusal (at most 256 are counted)
  uint64_t stepBudget = kDefaultStepBudget;  ///< bound of the search (fewest only)
};

struct BankFit {
  bool ok = false;
  /// When !ok: a unit with more than 15 colours (named by its number from 0),
  /// or the count of banks needed and the count allowed. One clause.
  std::string reason;
  std::vector<uint8_t> unitBank;                  ///< per unit, counted from 0 (when ok)
  std::vector<std::vector<uint16_t>> bankColors;  ///< per bank, 15-bit colours (when ok)
  /// Banks of the result (at least 1: no units, or units without colours,
  /// give one empty bank, as assignBanks does). When !ok for too many banks:
  /// the count the reason gives, a lower bound where it says "at least"; 0
  /// when a unit has too many colours.
  uint32_t banksNeeded = 0;
  uint32_t firstFitBanks = 0;  ///< banks first-fit needs
  uint32_t lowerBound = 0;     ///< no assignment needs fewer (fewest only)
  bool proven = false;         ///< banksNeeded is the fewest possible (fewest only)
  uint64_t steps = 0;          ///< steps the search took
};

/// Fits `unitColors` (per unit, its distinct 15-bit colours in order of
/// first use) into banks by `options.rule`.
BankFit fitBanks(std::span<const std::vector<uint16_t>> unitColors,
                 const BankFitOptions& options = {});

/// The units of `cells` (64 source indices each, the layout assignBanks
/// takes), `cellsPerUnit` consecutive cells a unit (1 for tiles; a sprite's
/// cells for a sprite): each unit's non-zero indices in order of first use,
/// cells in order, each cell's pixels in order. Trailing cells that do not
/// make a whole unit are left out.
std::vector<std::vector<uint16_t>> unitColorsOfCells(std::span<const uint8_t> cells,
                                                     size_t cellsPerUnit = 1);

/// An ok fit of source indices (values below 256) as assignBanks' result,
/// each unit's bank repeated for its `cellsPerUnit` cells: what applyBanks
/// takes.
BankAssignment asBankAssignment(const BankFit& fit, size_t cellsPerUnit = 1);

}  // namespace tarn
