// The table of every colour's nearest error under every bank, against a
// plain search over each bank's entries.

#include "graphics/bank_clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace tarn {
namespace {

TEST(BankClusters, ErrorTableHoldsEachColoursNearestErrorUnderEachBank) {
  // The corners of the cube give the largest errors there are.
  std::vector<Color5> colors;
  for (int32_t r : {0, 31, 7})
    for (int32_t g : {0, 31, 19})
      for (int32_t b : {0, 31, 2}) colors.push_back({r, g, b});
  const std::vector<std::vector<Color5>> banks{
      {{0, 0, 0}},
      {},  // an empty bank serves no colour
      {{31, 31, 31}, {0, 31, 0}, {16, 16, 16}},
      {{5, 5, 5},
       {31, 0, 31},
       {31, 0, 0},
       {0, 0, 31},
       {20, 31, 9},
       {1, 2, 3},
       {30, 29, 28},
       {9, 9, 9},
       {12, 3, 27},
       {27, 12, 3},
       {3, 27, 12},
       {15, 15, 0},
       {0, 15, 15},
       {15, 0, 15},
       {31, 31, 0},
       {22, 22, 22}},
  };
  const std::vector<int32_t> table = bankErrorTable(colors, banks);
  ASSERT_EQ(table.size(), colors.size() * banks.size());
  for (size_t b = 0; b < banks.size(); ++b) {
    for (size_t i = 0; i < colors.size(); ++i) {
      int32_t expected = std::numeric_limits<int32_t>::max();
      for (const Color5& entry : banks[b])
        expected = std::min(expected, colorError(colors[i], entry));
      EXPECT_EQ(table[b * colors.size() + i], expected) << "bank " << b << ", colour " << i;
    }
  }
}

}  // namespace
}  // namespace tarn
