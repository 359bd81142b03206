// Palette bank assignment against the cell-by-cell reference.

#include "graphics/palette_banks.h"

#include <gtest/gtest.h>

#include <random>

#include "support/tile_reference.h"

namespace tarn {
namespace {

// A cell whose pixels cycle through `colours` (index 0 where 0 is given).
std::vector<uint8_t> cellOf(const std::vector<uint8_t>& colours) {
  std::vector<uint8_t> cell(64);
  for (size_t i = 0; i < 64; ++i) cell[i] = colours[i % colours.size()];
  return cell;
}

std::vector<uint8_t> join(const std::vector<std::vector<uint8_t>>& cells) {
  std::vector<uint8_t> out;
  for (const auto& cell : cells) out.insert(out.end(), cell.begin(), cell.end());
  return out;
}

std::vector<uint8_t> range(uint8_t first, uint8_t count) {
  std::vector<uint8_t> colours;
  for (uint8_t i = 0; i < count; ++i) colours.push_back(static_cast<uint8_t>(first + i));
  return colours;
}

TEST(AssignBanks, MostColourfulFirstTiesByFirstUseColoursByFirstUse) {
  const std::vector<uint8_t> cells = join({
      cellOf({0, 20, 21}),         // 2 colours
      cellOf(range(1, 10)),        // 10 colours: placed first, bank 0
      cellOf(range(30, 10)),       // 10: does not fit bank 0, bank 1
      cellOf({0, 5, 31, 40, 41}),  // 4: bank 0 would reach 13 colours
      cellOf({21, 20, 50}),        // 3: bank 0 is full at 14+... see below
  });
  const BankAssignment banks = assignBanks(cells, 4);
  ASSERT_TRUE(banks.ok);
  // Order: cell 1 (10), cell 2 (10), cell 3 (4), cell 4 (3), cell 0 (2).
  // Cell 3 into bank 0: 1-10 with 5, 31, 40, 41 = 13. Cell 4: bank 0 with
  // 20, 21, 50 = 16 > 15, bank 1: 30-39 with 20, 21, 50 = 13. Cell 0:
  // bank 0 with 20, 21 = 15: fits.
  EXPECT_EQ(banks.cellBank, (std::vector<uint8_t>{0, 0, 1, 0, 1}));
  EXPECT_EQ(banks.banksNeeded, 2u);
  // Colours in order of first use: cell 0's first, then cell 1's...
  EXPECT_EQ(banks.bankColors[0],
            (std::vector<uint8_t>{20, 21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 31, 40, 41}));
  EXPECT_EQ(banks.bankColors[1],
            (std::vector<uint8_t>{30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 21, 20, 50}));

  std::vector<uint8_t> local = cells;
  applyBanks(banks, local);
  EXPECT_EQ(local[0], 0);
  EXPECT_EQ(local[1], 1);        // colour 20 is bank 0's first
  EXPECT_EQ(local[4 * 64], 11);  // colour 21 in bank 1
  EXPECT_EQ(local[4 * 64 + 2], 13);
}

TEST(AssignBanks, FailureNamesTheFirstCellThatFittedNoBank) {
  const std::vector<uint8_t> cells = join({
      cellOf(range(1, 3)),
      cellOf(range(1, 15)),
      cellOf(range(100, 12)),
      cellOf(range(200, 12)),
      cellOf(range(150, 14)),
  });
  const BankAssignment banks = assignBanks(cells, 2);
  EXPECT_FALSE(banks.ok);
  // Order: 1 (15), 4 (14), 2 (12), 3 (12), 0 (3); cell 2 is the third bank.
  EXPECT_EQ(banks.firstFailed, 2u);
  EXPECT_EQ(banks.banksNeeded, 4u);
  EXPECT_FALSE(banks.cellTooColorful);

  const BankAssignment crowded = assignBanks(join({cellOf(range(1, 3)), cellOf(range(1, 16))}), 16);
  EXPECT_FALSE(crowded.ok);
  EXPECT_TRUE(crowded.cellTooColorful);
  EXPECT_EQ(crowded.firstFailed, 1u);
}

TEST(AssignBanks, MatchesTheReferenceOnRandomCells) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    // A pool of colour groups; each cell takes a few colours of one or two
    // groups, so equal sets repeat and banks fill up.
    const uint32_t pool = 8 + random() % 60;
    std::vector<std::vector<uint8_t>> cells;
    const size_t count = 1 + random() % 80;
    for (size_t c = 0; c < count; ++c) {
      std::vector<uint8_t> colours{0};
      const uint32_t base = random() % pool;
      const uint32_t n = random() % 9;
      for (uint32_t i = 0; i < n; ++i)
        colours.push_back(static_cast<uint8_t>(1 + (base + random() % 7) % pool));
      cells.push_back(cellOf(colours));
    }
    const std::vector<uint8_t> joined = join(cells);
    const uint32_t maxBanks = 1 + random() % 6;
    const BankAssignment fast = assignBanks(joined, maxBanks);
    const BankAssignment slow = test::referenceAssignBanks(joined, maxBanks);
    const std::string what = "seed " + std::to_string(seed);
    ASSERT_EQ(fast.ok, slow.ok) << what;
    ASSERT_EQ(fast.banksNeeded, slow.banksNeeded) << what;
    ASSERT_EQ(fast.cellTooColorful, slow.cellTooColorful) << what;
    if (!fast.ok) {
      ASSERT_EQ(fast.firstFailed, slow.firstFailed) << what;
      continue;
    }
    ASSERT_EQ(fast.cellBank, slow.cellBank) << what;
    ASSERT_EQ(fast.bankColors, slow.bankColors) << what;
    for (const auto& colours : fast.bankColors) ASSERT_LE(colours.size(), kBankColors) << what;
  }
}

}  // namespace
}  // namespace tarn
