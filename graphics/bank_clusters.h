#pragma once
// Fitting palette banks to units (tiles or sprites) of which each shows the
// colours of one bank only.

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/color_clusters.h"

namespace tarn {

/// The units' colour contents, all units in one list: unit u holds the
/// entries [start[u], start[u + 1]) of `colorIds` and `counts`, each an index
/// into `colors` and the number of the unit's pixels with that colour.
struct UnitHistograms {
  std::vector<Color5> colors;  ///< distinct colours over all units
  std::vector<uint32_t> start{0};
  std::vector<uint32_t> colorIds;
  std::vector<uint32_t> counts;

  size_t unitCount() const { return start.size() - 1; }
};

struct BankFit {
  std::vector<std::vector<Color5>> banks;  ///< each at most bankColors colours, none empty
  std::vector<uint32_t> unitBanks;         ///< per unit, its bank
};

/// At most `maxBanks` banks of at most `bankColors` colours, and a bank for
/// every unit, with a small total error of every unit's pixels under its
/// bank. Banks are split (the one whose cut gains most) to 3 x maxBanks
/// or until no cut gains, then merged back (the one whose loss costs least)
/// to maxBanks; between the steps, passes move each unit to its least-error
/// bank and re-fit the banks while the total error falls; bank swaps and
/// re-splits end it. Banks may be left without units or colours. Needs at least one unit.
BankFit fitBanks(const UnitHistograms& units, uint32_t maxBanks, uint32_t bankColors);

/// For every bank, the error of each of `colors` under it (its nearest
/// entry's error), bank after bank: colors.size() values per bank.
std::vector<int32_t> bankErrorTable(std::span<const Color5> colors,
                                    std::span<const std::vector<Color5>> banks);

/// The bank of least error for every unit under the table of
/// bankErrorTable (the lowest bank on a tie).
std::vector<uint32_t> bestBanks(const UnitHistograms& units, std::span<const int32_t> errorTable,
                                size_t bankCount);

}  // namespace tarn
