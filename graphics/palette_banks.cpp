// Bank assignment. A cell's colours are a 256-bit set (four words); cells
// with equal sets form one group, placed once in the rule's order, which is
// the groups sorted by decreasing colour count, ties by first use (groups
// are numbered in order of first use and the sort is stable).

#include "graphics/palette_banks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>

namespace tarn {

namespace {

constexpr size_t kTileBytes = 64;

using ColorSet = std::array<uint64_t, 4>;

struct ColorSetHash {
  size_t operator()(const ColorSet& set) const {
    uint64_t h = 0;
    for (const uint64_t word : set) h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};

// Four registers rather than an indexed array: an |= into memory would
// chain every pixel to the one before through a store and a load.
ColorSet colorsOf(const uint8_t* cell) {
  uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
  for (size_t i = 0; i < kTileBytes; ++i) {
    const uint64_t bit = uint64_t{1} << (cell[i] & 63);
    const uint32_t word = cell[i] >> 6;
    w0 |= word == 0 ? bit : 0;
    w1 |= word == 1 ? bit : 0;
    w2 |= word == 2 ? bit : 0;
    w3 |= word == 3 ? bit : 0;
  }
  return {w0 & ~uint64_t{1}, w1, w2, w3};  // index 0 is transparent in every bank
}

uint32_t countOf(const ColorSet& set) {
  uint32_t count = 0;
  for (const uint64_t word : set) count += static_cast<uint32_t>(std::popcount(word));
  return count;
}

ColorSet unite(const ColorSet& a, const ColorSet& b) {
  return {a[0] | b[0], a[1] | b[1], a[2] | b[2], a[3] | b[3]};
}

}  // namespace

BankAssignment assignBanks(std::span<const uint8_t> cells, uint32_t maxBanks) {
  BankAssignment result;
  const size_t count = cells.size() / kTileBytes;

  std::unordered_map<ColorSet, uint32_t, ColorSetHash> groupOf;
  std::vector<ColorSet> groupSets;
  std::vector<uint32_t> groupFirstCell;
  std::vector<uint32_t> cellGroup(count);
  for (size_t c = 0; c < count; ++c) {
    const ColorSet set = colorsOf(cells.data() + c * kTileBytes);
    const auto [it, added] = groupOf.try_emplace(set, static_cast<uint32_t>(groupSets.size()));
    if (added) {
      groupSets.push_back(set);
      groupFirstCell.push_back(static_cast<uint32_t>(c));
    }
    cellGroup[c] = it->second;
  }

  std::vector<uint32_t> order(groupSets.size());
  std::vector<uint32_t> groupCount(groupSets.size());
  for (uint32_t g = 0; g < order.size(); ++g) {
    order[g] = g;
    groupCount[g] = countOf(groupSets[g]);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return groupCount[a] > groupCount[b]; });

  std::vector<ColorSet> banks;
  std::vector<uint8_t> groupBank(groupSets.size(), 0);
  bool failed = false;
  for (const uint32_t g : order) {
    if (groupCount[g] > kBankColors) {
      result.cellTooColorful = true;
      result.firstFailed = groupFirstCell[g];
      result.banksNeeded = 0;
      return result;
    }
    size_t bank = 0;
    while (bank < banks.size() && countOf(unite(banks[bank], groupSets[g])) > kBankColors) ++bank;
    if (bank == banks.size()) banks.push_back(ColorSet{});
    banks[bank] = unite(banks[bank], groupSets[g]);
    groupBank[g] = static_cast<uint8_t>(std::min<size_t>(bank, 255));
    if (bank >= maxBanks && !failed) {
      failed = true;
      result.firstFailed = groupFirstCell[g];
    }
  }
  if (banks.empty()) banks.push_back(ColorSet{});
  result.banksNeeded = static_cast<uint32_t>(banks.size());
  result.ok = !failed;
  if (!result.ok) return result;

  result.cellBank.resize(count);
  result.bankColors.resize(banks.size());
  // Every cell of a group holds all of the group's colours, so only the
  // group's first cell can list colours its bank has not listed yet.
  std::vector<ColorSet> listed(banks.size(), ColorSet{});
  for (size_t c = 0; c < count; ++c) {
    const uint8_t bank = groupBank[cellGroup[c]];
    result.cellBank[c] = bank;
    if (groupFirstCell[cellGroup[c]] != c) continue;
    const uint8_t* cell = cells.data() + c * kTileBytes;
    for (size_t i = 0; i < kTileBytes; ++i) {
      const uint8_t color = cell[i];
      uint64_t& word = listed[bank][color >> 6];
      const uint64_t bit = uint64_t{1} << (color & 63);
      if (color == 0 || (word & bit) != 0) continue;
      word |= bit;
      result.bankColors[bank].push_back(color);
    }
  }
  return result;
}

void applyBanks(const BankAssignment& banks, std::span<uint8_t> cells) {
  std::vector<std::array<uint8_t, 256>> local(banks.bankColors.size());
  for (size_t b = 0; b < local.size(); ++b) {
    local[b].fill(0);
    for (size_t i = 0; i < banks.bankColors[b].size(); ++i) {
      local[b][banks.bankColors[b][i]] = static_cast<uint8_t>(i + 1);
    }
  }
  const size_t count = cells.size() / kTileBytes;
  for (size_t c = 0; c < count; ++c) {
    const std::array<uint8_t, 256>& map = local[banks.cellBank[c]];
    for (size_t i = 0; i < kTileBytes; ++i)
      cells[c * kTileBytes + i] = map[cells[c * kTileBytes + i]];
  }
}

}  // namespace tarn
