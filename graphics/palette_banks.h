#pragma once
// Palette banks: 16-colour palettes of which each 4 bpp tile uses one.
// Index 0 is transparent in every bank, so a bank holds 15 colours.
//
// The assignment is a fixed greedy rule, so the output is the same
// everywhere: cells are taken in order of decreasing count of colours
// (index 0 aside), ties in order of first use (storing order); each goes
// into the first bank whose colours together with its own still number at
// most 15, else into a new bank. Cells with the same colour set always land
// in the same bank (banks only grow, so a bank that could not take the set
// once never can), so each distinct set is placed once. Each bank then lists
// its colours in order of first use: cells in storing order, each cell's
// pixels row by row.

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

/// Colours a bank holds beside the transparent index 0.
inline constexpr uint32_t kBankColors = 15;

struct BankAssignment {
  bool ok = false;                ///< false when more than maxBanks banks were needed
  std::vector<uint8_t> cellBank;  ///< per cell: its bank (counted from 0)
  /// Per bank: the source indices of its colours in order of first use;
  /// bank-local index i + 1 is colour bankColors[bank][i].
  std::vector<std::vector<uint8_t>> bankColors;
  uint32_t banksNeeded = 0;  ///< banks the rule used (all of them, also when !ok)
  uint32_t firstFailed = 0;  ///< when !ok: the first cell (in the rule's order) that fitted no bank
  /// When a cell has more than 15 colours itself; firstFailed names it.
  bool cellTooColorful = false;
};

/// Assigns banks to `cells` (64 source indices each, in storing order).
BankAssignment assignBanks(std::span<const uint8_t> cells, uint32_t maxBanks);

/// Rewrites each cell's indices to its bank's local indices (0 stays 0).
void applyBanks(const BankAssignment& banks, std::span<uint8_t> cells);

}  // namespace tarn
