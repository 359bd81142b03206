// Bank fitting. Colours are renumbered densely in order of first use and
// every colour set is a row of `words` 64-bit words, so a union and its
// count are a few ORs and popcounts. Before any row is allocated, more
// colours than 256 banks hold are refused: from there on a row is at most
// 60 words.
//
// The search is an explicit stack of frames, one per set placed, so that
// thousands of sets cannot overflow the call stack. Each frame lists its
// choices (open banks, or kNewBank) on a shared stack of candidates and
// saves the bank and the covered colours it changed, to undo on the way back.

#include "graphics/bank_fitting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>

namespace tarn {

namespace {

using Word = uint64_t;

constexpr uint32_t kMaxBanks = 256;  // a unit's bank is one byte
constexpr uint32_t kCliqueSeeds = 64;
// Pairs of sets the cliques of the lower bound may compare (some 0.05 s).
constexpr uint64_t kCliquePairs = 20'000'000;
// Pairs of banks the greedy merging may compare (some 0.1 s); it compares
// about n * n / 2 to start and up to n for every bank a merge touches.
constexpr uint64_t kMergeSteps = 30'000'000;
constexpr uint32_t kNewBank = std::numeric_limits<uint32_t>::max();

// Rows of `words` words: sets of dense colour ids.
struct Rows {
  uint32_t words = 1;
  std::vector<Word> bits;

  size_t size() const { return bits.size() / words; }
  Word* row(size_t r) { return bits.data() + r * words; }
  const Word* row(size_t r) const { return bits.data() + r * words; }
  void add() { bits.resize(bits.size() + words, 0); }
};

uint32_t countOf(const Word* a, uint32_t words) {
  uint32_t count = 0;
  for (uint32_t w = 0; w < words; ++w) count += static_cast<uint32_t>(std::popcount(a[w]));
  return count;
}

uint32_t unionCount(const Word* a, const Word* b, uint32_t words) {
  uint32_t count = 0;
  for (uint32_t w = 0; w < words; ++w) count += static_cast<uint32_t>(std::popcount(a[w] | b[w]));
  return count;
}

// Colours of `a` that `b` lacks.
uint32_t missingCount(const Word* a, const Word* b, uint32_t words) {
  uint32_t count = 0;
  for (uint32_t w = 0; w < words; ++w) count += static_cast<uint32_t>(std::popcount(a[w] & ~b[w]));
  return count;
}

// Calls `visit` with every id in the set, in increasing order.
template <typename Visit>
void forEachId(const Word* set, uint32_t words, Visit visit) {
  for (uint32_t w = 0; w < words; ++w) {
    for (Word bits = set[w]; bits != 0; bits &= bits - 1) {
      visit(w * 64 + static_cast<uint32_t>(std::countr_zero(bits)));
    }
  }
}

void uniteInto(Word* into, const Word* from, uint32_t words) {
  for (uint32_t w = 0; w < words; ++w) into[w] |= from[w];
}

struct VectorHash {
  size_t operator()(const std::vector<Word>& set) const {
    uint64_t h = 0;
    for (const Word word : set) h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};

// The input in dense ids, and its distinct sets ("groups") in order of first use.
struct Prepared {
  std::vector<uint16_t> colorOf;               ///< dense id -> 15-bit colour
  std::vector<std::vector<uint32_t>> unitIds;  ///< per unit, distinct ids in order
  Rows groups;
  std::vector<uint32_t> groupCount;
  std::vector<uint32_t> unitGroup;
};

BankFit refusal(std::string reason, uint32_t banksNeeded) {
  BankFit fit;
  fit.reason = std::move(reason);
  fit.banksNeeded = banksNeeded;
  return fit;
}

enum class Need { atLeast, exactly, firstFit, bestFound };

// "the colours need 17 palette banks of 15 colours; 16 are allowed", with
// how sure the count is.
std::string needReason(Need need, uint32_t needed, uint32_t allowed) {
  static constexpr std::string_view kHow[] = {"at least ", "", "by first-fit ",
                                              "in the best fit found "};
  return "the colours need " + std::string(kHow[static_cast<int>(need)]) + std::to_string(needed) +
         " palette banks of " + std::to_string(kBankColors) + " colours; " +
         std::to_string(allowed) + (allowed == 1 ? " is" : " are") + " allowed";
}

// Dense ids and per-unit lists; refuses a unit of more than 15 colours.
std::string renumber(std::span<const std::vector<uint16_t>> unitColors, Prepared& p) {
  std::vector<uint32_t> idOf(32768, kNewBank);
  std::vector<bool> inUnit;
  p.unitIds.resize(unitColors.size());
  for (size_t u = 0; u < unitColors.size(); ++u) {
    std::vector<uint32_t>& ids = p.unitIds[u];
    for (const uint16_t color : unitColors[u]) {
      const uint16_t c = color & 0x7FFF;
      if (idOf[c] == kNewBank) {
        idOf[c] = static_cast<uint32_t>(p.colorOf.size());
        p.colorOf.push_back(c);
        inUnit.push_back(false);
      }
      if (inUnit[idOf[c]]) continue;
      inUnit[idOf[c]] = true;
      ids.push_back(idOf[c]);
    }
    for (const uint32_t id : ids) inUnit[id] = false;
    if (ids.size() > kBankColors) {
      return "unit " + std::to_string(u) + " has " + std::to_string(ids.size()) +
             " colours; a palette bank holds " + std::to_string(kBankColors) +
             " beside the transparent index 0";
    }
  }
  return {};
}

void groupUnits(Prepared& p) {
  p.groups.words = std::max<uint32_t>(1, static_cast<uint32_t>((p.colorOf.size() + 63) / 64));
  std::unordered_map<std::vector<Word>, uint32_t, VectorHash> groupOf;
  std::vector<Word> set(p.groups.words);
  p.unitGroup.resize(p.unitIds.size());
  for (size_t u = 0; u < p.unitIds.size(); ++u) {
    std::fill(set.begin(), set.end(), 0);
    for (const uint32_t id : p.unitIds[u]) set[id / 64] |= Word{1} << (id % 64);
    const auto [it, added] = groupOf.try_emplace(set, static_cast<uint32_t>(p.groupCount.size()));
    if (added) {
      p.groups.add();
      std::copy(set.begin(), set.end(), p.groups.row(p.groups.size() - 1));
      p.groupCount.push_back(static_cast<uint32_t>(p.unitIds[u].size()));
    }
    p.unitGroup[u] = it->second;
  }
}

// Groups by decreasing size, ties in order of first use.
std::vector<uint32_t> bySize(const std::vector<uint32_t>& count, std::vector<uint32_t> order) {
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return count[a] > count[b]; });
  return order;
}

std::vector<uint32_t> allOf(size_t n) {
  std::vector<uint32_t> all(n);
  for (uint32_t i = 0; i < n; ++i) all[i] = i;
  return all;
}

// First-fit over the groups: the banks' colour sets.
Rows firstFit(const Prepared& p) {
  Rows banks{p.groups.words, {}};
  for (const uint32_t g : bySize(p.groupCount, allOf(p.groupCount.size()))) {
    size_t bank = 0;
    while (bank < banks.size() &&
           unionCount(banks.row(bank), p.groups.row(g), banks.words) > kBankColors)
      ++bank;
    if (bank == banks.size()) banks.add();
    uniteInto(banks.row(bank), p.groups.row(g), banks.words);
  }
  return banks;
}

// Groups that no other group contains, by decreasing size. A superset of
// group g contains g's rarest colour, so only the groups holding that
// colour are compared with g.
std::vector<uint32_t> maximalGroups(const Prepared& p) {
  const uint32_t words = p.groups.words;
  std::vector<std::vector<uint32_t>> holding(p.colorOf.size());
  for (uint32_t g = 0; g < p.groupCount.size(); ++g) {
    forEachId(p.groups.row(g), p.groups.words, [&](uint32_t id) { holding[id].push_back(g); });
  }
  std::vector<uint32_t> kept;
  for (const uint32_t g : bySize(p.groupCount, allOf(p.groupCount.size()))) {
    if (p.groupCount[g] == 0) continue;
    const Word* row = p.groups.row(g);
    const std::vector<uint32_t>* rarest = nullptr;
    forEachId(row, words, [&](uint32_t id) {
      if (!rarest || holding[id].size() < rarest->size()) rarest = &holding[id];
    });
    bool contained = false;
    for (const uint32_t other : *rarest) {
      if (other != g && p.groupCount[other] > p.groupCount[g] &&
          missingCount(row, p.groups.row(other), words) == 0) {
        contained = true;
        break;
      }
    }
    if (!contained) kept.push_back(g);
  }
  return kept;
}

uint32_t lowerBoundOf(const Prepared& p, const std::vector<uint32_t>& sets) {
  const uint32_t colors = static_cast<uint32_t>(p.colorOf.size());
  uint32_t bound = std::max<uint32_t>(1, (colors + kBankColors - 1) / kBankColors);
  const uint32_t words = p.groups.words;
  std::vector<uint32_t> clique;
  uint64_t pairs = 0;
  for (size_t seed = 0; seed < std::min<size_t>(sets.size(), kCliqueSeeds); ++seed) {
    clique.assign(1, sets[seed]);
    // Out of budget, the clique found so far is still a clique: a bound.
    for (size_t i = 0; i < sets.size() && pairs <= kCliquePairs; ++i) {
      const uint32_t g = sets[i];
      const bool apart = std::all_of(clique.begin(), clique.end(), [&](uint32_t c) {
        ++pairs;
        return unionCount(p.groups.row(c), p.groups.row(g), words) > kBankColors;
      });
      if (apart) clique.push_back(g);
    }
    bound = std::max(bound, static_cast<uint32_t>(clique.size()));
  }
  return bound;
}

// Greedy merging, a second upper bound: every set starts as its own bank
// and the two banks sharing the most colours (ties: the fuller union, then
// the lower pair of indices) whose union fits are merged, until no two fit.
// Sets of one palette share colours, so they gather before banks of
// unrelated colours are paired; first-fit, placing by size alone, mixes them.
// Each bank keeps its best partner, recomputed only where a merge touched it.
class Merging {
 public:
  Merging(const Prepared& p, const std::vector<uint32_t>& sets) : banks_{p.groups.words, {}} {
    for (const uint32_t g : sets) {
      banks_.add();
      std::copy_n(p.groups.row(g), banks_.words, banks_.row(banks_.size() - 1));
      count_.push_back(p.groupCount[g]);
    }
    alive_.assign(count_.size(), true);
    partner_.resize(count_.size());
  }

  /// The merged banks, in order of their largest set; nothing when the
  /// merging would compare more than kMergeSteps pairs of banks.
  std::optional<Rows> run();

 private:
  struct Pair {
    uint32_t shared = 0;
    uint32_t united = 0;
    uint32_t other = kNewBank;  ///< kNewBank: no bank fits with this one
  };

  // Whether pair x (of bank a) is better than pair y (of bank b).
  static bool better(const Pair& x, uint32_t a, const Pair& y, uint32_t b) {
    if (x.other == kNewBank || y.other == kNewBank)
      return y.other == kNewBank && x.other != kNewBank;
    if (x.shared != y.shared) return x.shared > y.shared;
    if (x.united != y.united) return x.united > y.united;
    const auto lowHigh = [](uint32_t i, uint32_t j) {
      return std::pair{std::min(i, j), std::max(i, j)};
    };
    return lowHigh(a, x.other) < lowHigh(b, y.other);
  }

  Pair pairWith(uint32_t a, uint32_t b) {
    ++pairs_;
    const uint32_t united = unionCount(banks_.row(a), banks_.row(b), banks_.words);
    if (united > kBankColors) return {};
    return {count_[a] + count_[b] - united, united, b};
  }

  Pair bestPartner(uint32_t a) {
    Pair best;
    for (uint32_t b = 0; b < count_.size(); ++b) {
      if (b == a || !alive_[b]) continue;
      const Pair candidate = pairWith(a, b);
      if (better(candidate, a, best, a)) best = candidate;
    }
    return best;
  }

  Rows banks_;
  std::vector<uint32_t> count_;
  std::vector<bool> alive_;
  std::vector<Pair> partner_;
  uint64_t pairs_ = 0;  ///< pairs compared
};

std::optional<Rows> Merging::run() {
  const uint32_t n = static_cast<uint32_t>(count_.size());
  // The first partners alone compare n * (n - 1) pairs.
  if (uint64_t{n} * n > kMergeSteps) return std::nullopt;
  for (uint32_t a = 0; a < n; ++a) partner_[a] = bestPartner(a);
  for (;;) {
    if (pairs_ > kMergeSteps) return std::nullopt;
    uint32_t a = kNewBank;
    for (uint32_t i = 0; i < n; ++i) {
      if (alive_[i] && (a == kNewBank || better(partner_[i], i, partner_[a], a))) a = i;
    }
    if (a == kNewBank || partner_[a].other == kNewBank) break;
    const uint32_t b = std::max(a, partner_[a].other);
    a = std::min(a, partner_[a].other);
    uniteInto(banks_.row(a), banks_.row(b), banks_.words);
    count_[a] = countOf(banks_.row(a), banks_.words);
    alive_[b] = false;
    for (uint32_t i = 0; i < n; ++i) {
      if (!alive_[i]) continue;
      if (i == a || partner_[i].other == a || partner_[i].other == b) {
        partner_[i] = bestPartner(i);
      } else {
        const Pair withA = pairWith(i, a);
        if (better(withA, i, partner_[i], i)) partner_[i] = withA;
      }
    }
  }
  Rows merged{banks_.words, {}};
  for (uint32_t i = 0; i < n; ++i) {
    if (!alive_[i]) continue;
    merged.add();
    std::copy_n(banks_.row(i), banks_.words, merged.row(merged.size() - 1));
  }
  return merged;
}

class Search {
 public:
  Search(const Prepared& p, const std::vector<uint32_t>& sets, uint32_t best, uint32_t lowerBound,
         uint64_t budget)
      : words_(p.groups.words), best_(best), lowerBound_(lowerBound), budget_(budget) {
    const size_t n = sets.size();
    sets_.words = words_;
    for (const uint32_t g : sets) {
      sets_.add();
      std::copy_n(p.groups.row(g), words_, sets_.row(sets_.size() - 1));
      counts_.push_back(p.groupCount[g]);
    }
    suffix_.words = words_;
    suffix_.bits.assign((n + 1) * words_, 0);
    for (size_t i = n; i-- > 0;) {
      std::copy_n(suffix_.row(i + 1), words_, suffix_.row(i));
      uniteInto(suffix_.row(i), sets_.row(i), words_);
    }
    banks_.words = words_;
    banks_.bits.assign(size_t{best} * words_, 0);
    bankCount_.assign(best, 0);
    covered_.assign(words_, 0);
    savedBank_.assign(n * words_, 0);
    savedCovered_.assign(n * words_, 0);
    assign_.assign(n, 0);
  }

  /// Runs to the end, the lower bound or the budget; true when it found
  /// fewer banks than it was given.
  bool run();
  bool exhausted() const { return stopped_ && best_ > lowerBound_; }
  uint32_t best() const { return best_; }
  uint64_t steps() const { return steps_; }
  /// Banks of the best assignment found, in the order they were opened.
  Rows bestBanks() const;

 private:
  struct Frame {
    size_t firstChoice = 0;  ///< its choices are choices_[firstChoice, end)
    size_t next = 0;
    bool applied = false;
    uint32_t bank = 0;  ///< the bank of the applied choice
  };

  void enter(size_t depth);
  void apply(size_t depth, uint32_t choice);
  void undo(size_t depth);

  uint32_t words_;
  uint32_t best_;
  uint32_t lowerBound_;
  uint64_t budget_;
  uint64_t steps_ = 0;
  bool stopped_ = false;
  bool improved_ = false;
  Rows sets_, suffix_, banks_;
  std::vector<uint32_t> counts_, bankCount_, assign_, bestAssign_;
  std::vector<Word> covered_, savedBank_, savedCovered_;
  uint32_t open_ = 0;
  uint32_t freeSlots_ = 0;  ///< colours the open banks can still take
  struct Option {
    uint32_t added;
    uint32_t bank;
  };

  std::vector<Frame> frames_;
  std::vector<uint32_t> choices_;
  std::vector<Option> options_;  ///< scratch of enter(), kept to reuse its memory
};

// Pushes the frame that places set `depth`, with its choices (none when the
// bound cuts the branch).
void Search::enter(size_t depth) {
  Frame frame;
  frame.firstChoice = choices_.size();
  frame.next = frame.firstChoice;
  frames_.push_back(frame);
  // A placement costs a step and one for every open bank it looks at.
  steps_ += 1 + open_;
  if (steps_ > budget_) {
    stopped_ = true;
    return;
  }
  const uint32_t uncovered = missingCount(suffix_.row(depth), covered_.data(), words_);
  const uint32_t beyond = uncovered > freeSlots_ ? uncovered - freeSlots_ : 0;
  if (open_ + (beyond + kBankColors - 1) / kBankColors >= best_) return;
  const Word* set = sets_.row(depth);
  // Most shared colours first: fewest added, ties by bank index (an
  // insertion sort, stable, on a few dozen banks at most).
  options_.clear();
  for (uint32_t b = 0; b < open_; ++b) {
    const uint32_t added = missingCount(set, banks_.row(b), words_);
    if (added == 0) {
      choices_.push_back(b);  // holding the set changes nothing: no other choice is better
      return;
    }
    if (bankCount_[b] + added > kBankColors) continue;
    options_.push_back({added, b});
    for (size_t i = options_.size() - 1; i > 0 && options_[i - 1].added > options_[i].added; --i) {
      std::swap(options_[i - 1], options_[i]);
    }
  }
  for (const Option& option : options_) choices_.push_back(option.bank);
  choices_.push_back(kNewBank);
}

void Search::apply(size_t depth, uint32_t choice) {
  Frame& frame = frames_.back();
  const uint32_t bank = choice == kNewBank ? open_ : choice;
  if (choice == kNewBank) {
    ++open_;
    freeSlots_ += kBankColors;
  }
  Word* row = banks_.row(bank);
  std::copy_n(row, words_, savedBank_.data() + depth * words_);
  std::copy_n(covered_.data(), words_, savedCovered_.data() + depth * words_);
  uniteInto(row, sets_.row(depth), words_);
  uniteInto(covered_.data(), sets_.row(depth), words_);
  const uint32_t grown = countOf(row, words_) - bankCount_[bank];
  bankCount_[bank] += grown;
  freeSlots_ -= grown;
  assign_[depth] = bank;
  frame.applied = true;
  frame.bank = bank;
}

void Search::undo(size_t depth) {
  Frame& frame = frames_.back();
  const uint32_t bank = frame.bank;
  Word* row = banks_.row(bank);
  std::copy_n(savedBank_.data() + depth * words_, words_, row);
  std::copy_n(savedCovered_.data() + depth * words_, words_, covered_.data());
  const uint32_t count = countOf(row, words_);
  freeSlots_ += bankCount_[bank] - count;
  bankCount_[bank] = count;
  if (count == 0) {  // the bank was opened by this frame
    --open_;
    freeSlots_ -= kBankColors;
  }
  frame.applied = false;
}

bool Search::run() {
  const size_t n = counts_.size();
  if (n == 0) return false;
  enter(0);
  while (!frames_.empty()) {
    const size_t depth = frames_.size() - 1;
    Frame& frame = frames_.back();
    if (frame.applied) undo(depth);
    if (stopped_ || frame.next == choices_.size()) {
      choices_.resize(frame.firstChoice);
      frames_.pop_back();
      continue;
    }
    const uint32_t choice = choices_[frame.next++];
    // The best count may have fallen since the choices were listed.
    if (open_ + (choice == kNewBank ? 1u : 0u) >= best_) continue;
    apply(depth, choice);
    if (depth + 1 < n) {
      enter(depth + 1);
      continue;
    }
    best_ = open_;
    bestAssign_ = assign_;
    improved_ = true;
    if (best_ <= lowerBound_) stopped_ = true;
  }
  return improved_;
}

Rows Search::bestBanks() const {
  Rows banks{words_, {}};
  for (size_t i = 0; i < bestAssign_.size(); ++i) {
    while (banks.size() <= bestAssign_[i]) banks.add();
    uniteInto(banks.row(bestAssign_[i]), sets_.row(i), words_);
  }
  return banks;
}

// Every unit into the first bank holding its colours; banks listed from
// their units; banks no unit takes dropped.
void finish(const Prepared& p, const Rows& banks, BankFit& fit) {
  const uint32_t words = p.groups.words;
  std::vector<uint32_t> groupBank(p.groupCount.size(), 0);
  for (size_t g = 0; g < groupBank.size(); ++g) {
    uint32_t b = 0;
    while (b + 1 < banks.size() && missingCount(p.groups.row(g), banks.row(b), words) != 0) ++b;
    groupBank[g] = b;
  }
  std::vector<std::vector<uint16_t>> lists(std::max<size_t>(banks.size(), 1));
  std::vector<bool> taken(lists.size(), false);
  Rows listed{words, {}};
  for (size_t b = 0; b < lists.size(); ++b) listed.add();
  for (size_t u = 0; u < p.unitIds.size(); ++u) {
    const uint32_t b = groupBank[p.unitGroup[u]];
    taken[b] = true;
    Word* row = listed.row(b);
    for (const uint32_t id : p.unitIds[u]) {
      const Word bit = Word{1} << (id % 64);
      if (row[id / 64] & bit) continue;
      row[id / 64] |= bit;
      lists[b].push_back(p.colorOf[id]);
    }
  }
  std::vector<uint32_t> renamed(lists.size(), 0);
  for (size_t b = 0; b < lists.size(); ++b) {
    // No units at all still give the one empty bank that assignBanks gives.
    if (!taken[b] && !p.unitIds.empty()) continue;
    renamed[b] = static_cast<uint32_t>(fit.bankColors.size());
    fit.bankColors.push_back(std::move(lists[b]));
  }
  fit.unitBank.resize(p.unitIds.size());
  for (size_t u = 0; u < p.unitIds.size(); ++u) {
    fit.unitBank[u] = static_cast<uint8_t>(renamed[groupBank[p.unitGroup[u]]]);
  }
  fit.banksNeeded = static_cast<uint32_t>(fit.bankColors.size());
}

BankFit fit(std::span<const std::vector<uint16_t>> unitColors, const BankFitOptions& options) {
  const uint32_t allowed = std::min(options.maxBanks, kMaxBanks);
  Prepared p;
  std::string tooColorful = renumber(unitColors, p);
  if (!tooColorful.empty()) return refusal(std::move(tooColorful), 0);
  const uint32_t byColors = std::max<uint32_t>(
      1, static_cast<uint32_t>((p.colorOf.size() + kBankColors - 1) / kBankColors));
  // The rows below are as wide as the colours: beyond what the most banks
  // counted could hold, the colour count alone refuses.
  if (byColors > kMaxBanks) {
    return refusal(needReason(Need::atLeast, byColors, options.maxBanks), byColors);
  }
  groupUnits(p);

  BankFit result;
  Rows banks = firstFit(p);
  result.firstFitBanks = std::max<uint32_t>(1, static_cast<uint32_t>(banks.size()));
  if (options.rule == BankRule::fewest) {
    const std::vector<uint32_t> sets = maximalGroups(p);
    result.lowerBound = lowerBoundOf(p, sets);
    uint32_t best = result.firstFitBanks;
    if (best > result.lowerBound) {
      std::optional<Rows> merged = Merging(p, sets).run();
      if (merged && merged->size() < best) {
        best = static_cast<uint32_t>(merged->size());
        banks = std::move(*merged);
      }
    }
    result.proven = best <= result.lowerBound;
    if (!result.proven) {
      Search search(p, sets, best, result.lowerBound, options.stepBudget);
      if (search.run()) banks = search.bestBanks();
      result.proven = !search.exhausted();
      result.steps = search.steps();
    }
  }
  finish(p, banks, result);
  if (result.banksNeeded > allowed) {
    result.unitBank.clear();
    result.bankColors.clear();
    const Need need = options.rule == BankRule::firstFit ? Need::firstFit
                      : result.proven                    ? Need::exactly
                                                         : Need::bestFound;
    result.reason = needReason(need, result.banksNeeded, options.maxBanks);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

BankFit fitBanks(std::span<const std::vector<uint16_t>> unitColors, const BankFitOptions& options) {
  try {
    return fit(unitColors, options);
  } catch (const std::bad_alloc&) {
    return refusal("out of memory while fitting the palette banks", 0);
  }
}

std::vector<std::vector<uint16_t>> unitColorsOfCells(std::span<const uint8_t> cells,
                                                     size_t cellsPerUnit) {
  constexpr size_t kCellBytes = 64;
  const size_t unitBytes = kCellBytes * std::max<size_t>(cellsPerUnit, 1);
  std::vector<std::vector<uint16_t>> units(cells.size() / unitBytes);
  std::array<bool, 256> seen{};
  for (size_t u = 0; u < units.size(); ++u) {
    for (const uint8_t index : cells.subspan(u * unitBytes, unitBytes)) {
      if (index == 0 || seen[index]) continue;
      seen[index] = true;
      units[u].push_back(index);
    }
    for (const uint16_t index : units[u]) seen[index] = false;
  }
  return units;
}

BankAssignment asBankAssignment(const BankFit& fit, size_t cellsPerUnit) {
  BankAssignment banks;
  banks.ok = fit.ok;
  banks.banksNeeded = fit.banksNeeded;
  for (const uint8_t bank : fit.unitBank)
    banks.cellBank.insert(banks.cellBank.end(), cellsPerUnit, bank);
  for (const std::vector<uint16_t>& colors : fit.bankColors) {
    banks.bankColors.emplace_back();
    for (const uint16_t index : colors)
      banks.bankColors.back().push_back(static_cast<uint8_t>(index));
  }
  return banks;
}

}  // namespace tarn
