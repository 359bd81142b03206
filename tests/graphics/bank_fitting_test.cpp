// Bank fitting: first-fit against assignBanks on cells, the fewest banks
// against the exhaustive partition reference, crafted instances, refusals.

#include "graphics/bank_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "support/bank_reference.h"

namespace tarn {
namespace {

using Units = std::vector<std::vector<uint16_t>>;

// The contract every result keeps: banks of at most 15 distinct colours,
// each unit in the first bank holding all its colours, every bank taken.
void expectValid(const Units& units, const BankFit& fit) {
  ASSERT_TRUE(fit.ok) << fit.reason;
  ASSERT_EQ(fit.unitBank.size(), units.size());
  ASSERT_EQ(fit.bankColors.size(), fit.banksNeeded);
  std::vector<std::set<uint16_t>> banks;
  for (const auto& colours : fit.bankColors) {
    banks.emplace_back(colours.begin(), colours.end());
    EXPECT_EQ(banks.back().size(), colours.size()) << "a colour listed twice in a bank";
    EXPECT_LE(colours.size(), kBankColors);
  }
  std::vector<bool> taken(banks.size(), false);
  for (size_t u = 0; u < units.size(); ++u) {
    const auto holds = [&](const std::set<uint16_t>& bank) {
      return std::all_of(units[u].begin(), units[u].end(),
                         [&](uint16_t c) { return bank.count(c) != 0; });
    };
    const auto first = std::find_if(banks.begin(), banks.end(), holds);
    ASSERT_NE(first, banks.end()) << "unit " << u;
    EXPECT_EQ(fit.unitBank[u], first - banks.begin()) << "unit " << u;
    taken[fit.unitBank[u]] = true;
  }
  if (!units.empty()) {
    EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [](bool t) { return t; }));
  }
}

BankFit fitBy(const Units& units, BankRule rule, uint32_t maxBanks = 16) {
  BankFitOptions options;
  options.rule = rule;
  options.maxBanks = maxBanks;
  return fitBanks(units, options);
}

std::vector<uint16_t> run(uint16_t first, uint16_t count) {
  std::vector<uint16_t> colours;
  for (uint16_t i = 0; i < count; ++i) colours.push_back(static_cast<uint16_t>(first + i));
  return colours;
}

// Cells of 64 pixels whose colours come from a few overlapping pools, so
// that bank counts vary from one seed to the next and first-fit sometimes
// has to open a bank late; with the units they make for fitBanks (a
// cell's non-zero indices in order of first use).
struct CellCase {
  std::vector<uint8_t> cells;
  Units units;
};

CellCase randomCells(uint32_t seed) {
  std::mt19937 random(seed);
  CellCase c;
  const uint32_t count = 1 + random() % 40;
  for (uint32_t t = 0; t < count; ++t) {
    const uint32_t base = 1 + random() % 40;
    const uint32_t spread = 1 + random() % 20;
    const uint32_t wanted = 1 + random() % 15;
    std::vector<uint8_t> palette{0};
    while (palette.size() <= wanted)
      palette.push_back(static_cast<uint8_t>(base + random() % spread));
    std::vector<uint16_t> unit;
    for (uint32_t i = 0; i < 64; ++i) {
      const uint8_t index = palette[random() % palette.size()];
      c.cells.push_back(index);
      if (index != 0 && std::find(unit.begin(), unit.end(), index) == unit.end())
        unit.push_back(index);
    }
    c.units.push_back(unit);
  }
  return c;
}

TEST(FitBanks, FirstFitGivesAssignBanksBanksAndColourOrder) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    const CellCase c = randomCells(seed);
    ASSERT_EQ(unitColorsOfCells(c.cells), c.units);
    const BankAssignment expected = assignBanks(c.cells, 16);
    for (const BankRule rule : {BankRule::firstFit, BankRule::fewest}) {
      const BankFit fit = fitBy(c.units, rule);
      if (rule == BankRule::firstFit) {
        ASSERT_EQ(fit.ok, expected.ok) << fit.reason;
      }
      if (!expected.ok) continue;
      ASSERT_TRUE(fit.ok) << fit.reason;
      EXPECT_EQ(fit.firstFitBanks, expected.banksNeeded);
      // The fewest rule keeps first-fit's output whenever it found no fewer banks.
      if (rule == BankRule::fewest && fit.banksNeeded < expected.banksNeeded) continue;
      const BankAssignment banks = asBankAssignment(fit);
      EXPECT_EQ(banks.cellBank, expected.cellBank);
      EXPECT_EQ(banks.bankColors, expected.bankColors);
      EXPECT_EQ(banks.banksNeeded, expected.banksNeeded);
      std::vector<uint8_t> ours = c.cells, theirs = c.cells;
      applyBanks(banks, ours);
      applyBanks(expected, theirs);
      EXPECT_EQ(ours, theirs);
    }
  }
}

TEST(FitBanks, SpritesTakeOneBankForAllTheirCells) {
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    // Four cells a sprite, each sprite's cells drawing from one pool of 15.
    std::mt19937 random(seed);
    std::vector<uint8_t> cells;
    const uint32_t sprites = 1 + random() % 12;
    for (uint32_t s = 0; s < sprites; ++s) {
      const uint32_t base = random() % 100;
      for (uint32_t i = 0; i < 4 * 64; ++i) {
        const uint32_t pick = random() % 16;
        cells.push_back(static_cast<uint8_t>(pick == 0 ? 0 : base + pick));
      }
    }
    const Units units = unitColorsOfCells(cells, 4);
    ASSERT_EQ(units.size(), sprites);
    for (size_t s = 0; s < sprites; ++s) {
      EXPECT_EQ(units[s], unitColorsOfCells(std::span(cells).subspan(s * 256, 256), 4)[0]);
    }
    const BankFit fit = fitBy(units, BankRule::fewest);
    expectValid(units, fit);
    const BankAssignment banks = asBankAssignment(fit, 4);
    ASSERT_EQ(banks.cellBank.size(), size_t{sprites} * 4);
    std::vector<uint8_t> local = cells;
    applyBanks(banks, local);
    for (size_t i = 0; i < cells.size(); ++i) {
      const uint8_t bank = fit.unitBank[i / 256];
      EXPECT_EQ(banks.cellBank[i / 64], bank);
      if (cells[i] == 0) {
        EXPECT_EQ(local[i], 0);
        continue;
      }
      ASSERT_GE(local[i], 1);
      EXPECT_EQ(fit.bankColors[bank][local[i] - 1], cells[i]) << "pixel " << i;
    }
  }
}

// Up to 12 distinct sets (and repeats and subsets of earlier ones) of 1 to
// 12 colours from a pool of 14 to 40: tight enough that sets share banks
// in many ways.
Units randomSets(uint32_t seed) {
  std::mt19937 random(seed);
  Units units;
  const uint32_t pool = 14 + random() % 27;
  const uint32_t count = 1 + random() % 12;
  while (units.size() < count) {
    std::vector<uint16_t> set;
    if (!units.empty() && random() % 5 == 0) {
      set = units[random() % units.size()];  // a repeat, or below a subset of one
      if (random() % 2 && set.size() > 1) set.resize(1 + random() % (set.size() - 1));
    } else {
      const uint32_t size = 1 + random() % 12;
      while (set.size() < size) {
        const uint16_t colour = static_cast<uint16_t>(0x100 + random() % pool);
        if (std::find(set.begin(), set.end(), colour) == set.end()) set.push_back(colour);
      }
    }
    units.push_back(set);
  }
  return units;
}

TEST(FitBanks, FewestEqualsTheExhaustiveReference) {
  uint32_t firstFitBeaten = 0;
  uint32_t searched = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    const Units units = randomSets(seed);
    const uint32_t fewest = test::fewestBanksByPartition(units);
    const BankFit fit = fitBy(units, BankRule::fewest, 256);
    expectValid(units, fit);
    EXPECT_EQ(fit.banksNeeded, fewest);
    EXPECT_TRUE(fit.proven);
    EXPECT_LE(fit.lowerBound, fewest);
    searched += fit.steps > 0 ? 1 : 0;
    if (fewest > 1) {
      // One bank fewer allowed: refused with the proven count.
      const BankFit refused = fitBy(units, BankRule::fewest, fewest - 1);
      EXPECT_FALSE(refused.ok);
      EXPECT_EQ(refused.banksNeeded, fewest);
      EXPECT_EQ(refused.reason, "the colours need " + std::to_string(fewest) +
                                    " palette banks of 15 colours; " + std::to_string(fewest - 1) +
                                    (fewest == 2 ? " is" : " are") + " allowed");
    }
    const BankFit firstFit = fitBy(units, BankRule::firstFit, 256);
    expectValid(units, firstFit);
    EXPECT_EQ(fit.firstFitBanks, firstFit.banksNeeded);
    if (firstFit.banksNeeded == fewest) {
      EXPECT_EQ(fit.unitBank, firstFit.unitBank);
      EXPECT_EQ(fit.bankColors, firstFit.bankColors);
    } else {
      ++firstFitBeaten;
    }
  }
  // The instances must include some where first-fit is beaten, and some
  // that the greedy merging leaves to the search.
  EXPECT_GT(firstFitBeaten, 0u);
  EXPECT_GT(searched, 0u);
}

struct CraftedCase {
  const char* name;
  Units units;
  uint32_t firstFitBanks;
  uint32_t fewest;
};

TEST(FitBanks, CraftedInstances) {
  const CraftedCase cases[] = {
      // Disjoint sets of 6, 6, 5, 5, 4, 4 colours: first-fit fills bank 0
      // with 6 + 6 and bank 1 with 5 + 5 + 4, leaving the last 4 a third
      // bank; 6 + 5 + 4 twice fills two banks exactly.
      {"first-fit needs a third bank",
       {run(1, 6), run(11, 6), run(21, 5), run(31, 5), run(41, 4), run(51, 4)},
       3,
       2},
      {"sets sharing colours fill one bank", {run(1, 10), run(5, 10), run(3, 6)}, 1, 1},
      {"pairwise too many for one bank", {run(1, 8), run(20, 8), run(40, 8)}, 3, 3},
      {"a full bank and a subset of it", {run(1, 3), run(1, 15)}, 1, 1},
      {"units without colours take bank 0", {{}, run(1, 15), {}, run(20, 15)}, 2, 2},
      {"a colour listed twice counts once", {{5, 6, 5, 6}, run(100, 13)}, 1, 1},
      {"no units: one empty bank", {}, 1, 1},
  };
  for (const CraftedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BankFit fit = fitBy(c.units, BankRule::fewest);
    expectValid(c.units, fit);
    EXPECT_EQ(fit.firstFitBanks, c.firstFitBanks);
    EXPECT_EQ(fit.banksNeeded, c.fewest);
    EXPECT_TRUE(fit.proven);
    const BankFit firstFit = fitBy(c.units, BankRule::firstFit);
    expectValid(c.units, firstFit);
    EXPECT_EQ(firstFit.banksNeeded, c.firstFitBanks);
  }
}

TEST(FitBanks, BankColoursInOrderOfFirstUse) {
  // Two banks: {9..23} and {1..8}, units 0 and 2 in bank 1, unit 1 (placed
  // first, as the largest) in bank 0. Colours are listed from the units in
  // order, each unit's colours in its order.
  const Units units = {{3, 1, 2}, run(9, 15), {8, 7, 6, 5, 4, 3, 2, 1}};
  const BankFit fit = fitBy(units, BankRule::fewest);
  expectValid(units, fit);
  EXPECT_EQ(fit.unitBank, (std::vector<uint8_t>{1, 0, 1}));
  ASSERT_EQ(fit.bankColors.size(), 2u);
  EXPECT_EQ(fit.bankColors[0], run(9, 15));
  EXPECT_EQ(fit.bankColors[1], (std::vector<uint16_t>{3, 1, 2, 8, 7, 6, 5, 4}));
}

struct RefusalCase {
  const char* name;
  Units units;
  BankRule rule;
  uint32_t maxBanks;
  const char* reason;
  uint32_t banksNeeded;
};

TEST(FitBanks, Refusals) {
  const Units sixFiveFour = {run(1, 6), run(11, 6), run(21, 5), run(31, 5), run(41, 4), run(51, 4)};
  const RefusalCase cases[] = {
      {"a unit of 16 colours",
       {run(1, 3), run(1, 3), run(10, 16)},
       BankRule::fewest,
       16,
       "unit 2 has 16 colours; a palette bank holds 15 beside the transparent index 0",
       0},
      {"more colours than the banks hold",
       {run(1, 15), run(16, 15), run(31, 1)},
       BankRule::fewest,
       2,
       "the colours need 3 palette banks of 15 colours; 2 are allowed",
       3},
      {"first-fit alone needs a bank more", sixFiveFour, BankRule::firstFit, 2,
       "the colours need by first-fit 3 palette banks of 15 colours; 2 are allowed", 3},
      {"the fewest exceed the maximum",
       {run(1, 8), run(20, 8), run(40, 8)},
       BankRule::fewest,
       2,
       "the colours need 3 palette banks of 15 colours; 2 are allowed",
       3},
      {"one bank allowed",
       {run(1, 8), run(20, 8)},
       BankRule::fewest,
       1,
       "the colours need 2 palette banks of 15 colours; 1 is allowed",
       2},
  };
  Units disjoint;  // 258 banks' worth of colours: refused by their count
  for (uint16_t b = 0; b < 258; ++b) disjoint.push_back(run(static_cast<uint16_t>(1 + b * 15), 15));
  const RefusalCase more[] = {
      {"more colours than 256 banks hold", disjoint, BankRule::fewest, 16,
       "the colours need at least 258 palette banks of 15 colours; 16 are allowed", 258}};
  for (const RefusalCase& c : more) {
    SCOPED_TRACE(c.name);
    const BankFit fit = fitBy(c.units, c.rule, c.maxBanks);
    EXPECT_EQ(fit.reason, c.reason);
    EXPECT_EQ(fit.banksNeeded, c.banksNeeded);
  }
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BankFit fit = fitBy(c.units, c.rule, c.maxBanks);
    EXPECT_FALSE(fit.ok);
    EXPECT_EQ(fit.reason, c.reason);
    EXPECT_EQ(fit.banksNeeded, c.banksNeeded);
    EXPECT_TRUE(fit.unitBank.empty());
  }
  // Where first-fit alone is refused, the fewest fit in the same banks.
  EXPECT_TRUE(fitBy(sixFiveFour, BankRule::fewest, 2).ok);
}

// Sprites of `minColours` to `maxColours` colours drawn from 16 disjoint
// groups of 15, so 16 banks suffice and are needed once every group's
// colours are used.
Units hiddenGroups(uint32_t seed, uint32_t minColours, uint32_t maxColours, uint32_t sprites) {
  std::mt19937 random(seed);
  Units units;
  for (uint32_t s = 0; s < sprites; ++s) {
    const uint32_t group = random() % 16;
    std::vector<uint16_t> local = run(0, 15);
    std::shuffle(local.begin(), local.end(), random);
    local.resize(minColours + random() % (maxColours + 1 - minColours));
    for (uint16_t& c : local) c = static_cast<uint16_t>(group * 15 + c + 1);
    units.push_back(local);
  }
  return units;
}

TEST(FitBanks, HiddenGroupsNeedSixteenBanks) {
  // 8 to 15 colours: no two groups share a bank, so first-fit finds the
  // groups too. 2 to 6: small sprites of two groups fit one bank, first-fit
  // (by size alone) mixes groups into some 50 banks, and the fit must find
  // the groups again.
  const std::pair<uint32_t, uint32_t> ranges[] = {{8, 15}, {3, 15}, {2, 6}};
  for (const auto& [minColours, maxColours] : ranges) {
    SCOPED_TRACE(std::to_string(minColours) + " to " + std::to_string(maxColours));
    const Units units = hiddenGroups(minColours, minColours, maxColours, 256);
    const BankFit fit = fitBy(units, BankRule::fewest);
    expectValid(units, fit);
    EXPECT_EQ(fit.banksNeeded, 16u);
    EXPECT_TRUE(fit.proven);
    EXPECT_GE(fit.firstFitBanks, fit.banksNeeded);
  }
}

// Sprites of 3 to 8 colours from one pool of 40: no hidden structure, so
// the lower bound stays below every fit and the search runs to its budget.
Units pooled(uint32_t seed) {
  std::mt19937 random(seed);
  Units units;
  for (int s = 0; s < 60; ++s) {
    std::vector<uint16_t> pool = run(1, 40);
    std::shuffle(pool.begin(), pool.end(), random);
    pool.resize(3 + random() % 6);
    units.push_back(pool);
  }
  return units;
}

TEST(FitBanks, BudgetKeepsTheBestFoundAndIsDeterministic) {
  const Units units = pooled(7);
  BankFitOptions options;
  options.stepBudget = 500;
  const BankFit small = fitBanks(units, options);
  expectValid(units, small);
  EXPECT_LE(small.banksNeeded, small.firstFitBanks);
  EXPECT_FALSE(small.proven);
  EXPECT_GT(small.steps, options.stepBudget);
  EXPECT_LE(small.steps, options.stepBudget + 1 + small.firstFitBanks);
  const BankFit again = fitBanks(units, options);
  EXPECT_EQ(again.unitBank, small.unitBank);
  EXPECT_EQ(again.bankColors, small.bankColors);
  // Refused by what the budget found, and said so.
  BankFitOptions tight = options;
  tight.maxBanks = small.banksNeeded - 1;
  const BankFit refused = fitBanks(units, tight);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason,
            "the colours need in the best fit found " + std::to_string(small.banksNeeded) +
                " palette banks of 15 colours; " + std::to_string(tight.maxBanks) + " are allowed");
  // A larger budget walks the same branches further: never more banks.
  options.stepBudget = 200000;
  const BankFit large = fitBanks(units, options);
  expectValid(units, large);
  EXPECT_LE(large.banksNeeded, small.banksNeeded);
}

}  // namespace
}  // namespace tarn
