// Optimal LZ77 parse: the shortest path through the input under the block's
// real costs.
//
// Costs. Each token has one flag bit; a literal adds its byte, a
// back-reference two bytes, so a literal costs 9 bits and a back-reference 17,
// whatever its length (3 to 18) and displacement. A block of B bits of tokens
// takes ceil(B / 8) bytes behind its header word (the flag bytes are B mod 8
// bits short only in the last group), so the parse with the fewest bits gives
// the shortest block.
//
// Which tokens are possible at p. If the longest match at p has L bytes at
// displacement d, every length from 3 to L is available at d too (a prefix of
// a copy is a copy), and no token at p covers more than L bytes. As every
// back-reference costs the same, the displacement never matters for the
// cost, so the longest match at every position is all the parse needs: the
// set of tokens at p is {literal} and {back-reference of length l : 3 <= l <= L}.
//
// Passes.
//  1. Matches: the longest match at every position, from Lz77Matcher's
//     search, stored in two arrays: its length in a byte and its displacement
//     in 16 bits, 3 bytes per position (a packed word would need 17 bits:
//     seventeen lengths, counting none, and 4096 displacements). When the
//     match at p reaches 18 bytes and its copy goes on further (a long
//     repeat), every following position whose copy at the same displacement
//     still has 18 bytes gets that match without a search: 18 is the cap, so
//     nothing is longer. On long repeats and runs this skips most searches.
//  2. Costs, from the end back: cost(n) = 0, cost(p) = the least of
//     9 + cost(p + 1) and 17 + cost(p + l) for 3 <= l <= L(p), the second
//     from a monotone queue over the window of targets (see chooseTokens), so
//     each position costs a constant amount. Ties: the longest
//     back-reference, and a back-reference before a literal; so fewer tokens
//     on equal size, and a result that depends on the input alone. The chosen
//     length replaces the longest one in its byte; the displacement stays.
//  3. Tokens, from the start, following the choices, written in groups of
//     eight behind a flag byte exactly as the greedy encoder writes them.
//
// The greedy parse is one of the paths, so the result is never longer.

#include "encode/lz77_optimal.h"

#include <array>
#include <memory>

#include "encode/lz77.h"
#include "encode/lz77_match_walk.h"
#include "format/block_format.h"

namespace tarn {

namespace {

constexpr uint32_t kLiteralBits = 9;
constexpr uint32_t kReferenceBits = 17;

/// The match of every position: `length` 0 (none; after the choice, a
/// literal) or 3 to 18, `distance` 1 to 4096 (0 with length 0). Left
/// uninitialised: pass 1 writes every position before anything reads it.
struct MatchTable {
  std::unique_ptr<uint8_t[]> length;
  std::unique_ptr<uint16_t[]> distance;

  explicit MatchTable(uint32_t n)
      : length(std::make_unique_for_overwrite<uint8_t[]>(n)),
        distance(std::make_unique_for_overwrite<uint16_t[]>(n)) {}
  void set(uint32_t p, uint32_t matchLength, uint32_t matchDistance) {
    length[p] = static_cast<uint8_t>(matchLength);
    distance[p] = static_cast<uint16_t>(matchDistance);
  }
};

/// True when the six bytes at s are one value: the six-byte chain of such a
/// position holds every position of every such run, and the run rules of the
/// full search are faster.
inline bool startsSixByteRun(const uint8_t* s) {
  const uint64_t w = lz77_detail::load64(s);
  return ((w ^ w >> 8) & 0xFFFFFFFFFFu) == 0;
}

/// No reach computed (findLonger's `reach`).
constexpr uint32_t kNoReach = UINT32_MAX;
/// From here on a window holds 4096 bytes and 8 bytes before every source
/// in it are readable, which findLonger's `reach` needs.
constexpr uint32_t kReachFrom = kLz77Window + 8;

/// True when the four bytes at s are one value.
inline bool startsFourByteRun(const uint8_t* s) {
  const uint64_t w = lz77_detail::load64(s);
  return ((w ^ w >> 8) & 0xFFFFFFu) == 0;
}

/// Pass 1: the longest match at every position. With six-byte chains, a
/// position inside a match of 4 bytes or more at p - 1 knows one of one byte
/// less, `known`, and looks only for longer ones (lz77_detail::findLonger):
/// each of them also matches the byte at p + known, where the known copy
/// ends, so the chain of the four or six bytes ending there holds it. That
/// chain is far shorter than the one of the bytes at p, which holds every
/// earlier copy of the phrase being repeated; it is used unless its bytes are
/// one value (the chain of a run holds every run position), and the full
/// search, with its run rules, takes positions that begin runs.
template <typename Search>
void findMatches(lz77_detail::MatcherState& state, uint32_t n, Search search, MatchTable& matches) {
  const uint8_t* src = state.src;
  const uint32_t longerEnd = n >= 24 ? n - 24 : 0;  // wide reads allowed below
  uint32_t p = 0;
  uint32_t known = 0;  // a match of this length at p - 1 less one byte
  uint32_t knownDistance = 0;
  while (p < n) {
    Lz77Match match;
    const bool longerAllowed = state.six && known >= kLz77MinMatch && p <= longerEnd &&
                               known < std::min(kLz77MaxMatch, n - p);
    // Where the known copy ends (its first byte that differs from p's) and
    // how far its chain's sources reach back from there; see skipKnown.
    uint32_t reach = kNoReach;
    uint32_t* const reachOut = p >= kReachFrom ? &reach : nullptr;
    // Only worth it where a walk could be spared (see below).
    uint32_t* const reachOut6 = known >= 6 ? reachOut : nullptr;
    uint32_t chainBytes = 0;
    if (!longerAllowed) {
      match = search(p);
    } else if (known >= 5) {
      // The six bytes that end at p + known, the first byte the known copy
      // misses, unless they are one value (a run's chain is long).
      if (!startsSixByteRun(src + p + known - 5)) {
        match = reachOut6 != nullptr
                    ? lz77_detail::findLonger<6, true>(state, p, known, knownDistance, known - 5,
                                                       reachOut6)
                    : lz77_detail::findLonger<6>(state, p, known, knownDistance, known - 5);
        chainBytes = 6;
      } else if (!startsSixByteRun(src + p)) {
        match = lz77_detail::findLonger<6>(state, p, known, knownDistance, 0);
      } else {
        const uint32_t run = lz77_detail::runLength(src + p, kLz77MaxMatch);
        match = run < kLz77MaxMatch && known > run
                    ? lz77_detail::findLonger<6>(state, p, known, knownDistance, run - 4)
                    : search(p);
      }
    } else if (!startsFourByteRun(src + p + known - 3)) {
      match = lz77_detail::findLonger<4>(state, p, known, knownDistance, known - 3);
      chainBytes = 4;
    } else {
      match = search(p);
    }
    if (reach != kNoReach && match.length == known) {
      // No source of the chain is longer at p. A later position r walks the
      // same chain while its known copy has at least chainBytes - 1 bytes
      // (r <= end + 1 - chainBytes), and finds a longer source only once
      // end - r + 1 <= reach: every position before both keeps the known
      // copy, one byte shorter each time, without a walk.
      const uint32_t end = p + known;
      const uint32_t stop = std::min({end + 1 - chainBytes, end - std::max(reach, 1u), longerEnd});
      matches.set(p, match.length, match.distance);
      while (++p <= stop) matches.set(p, end - p, knownDistance);
      known = end - p;
      continue;
    }
    known = match.length > 0 ? match.length - 1 : 0;
    knownDistance = match.distance;
    matches.set(p, match.length, match.distance);
    ++p;
    if (match.length != kLz77MaxMatch) continue;
    // The copy at the same displacement keeps 18 bytes for as long as the
    // byte after its end still repeats.
    const uint8_t* from = src - match.distance;
    while (p + kLz77MaxMatch <= n && src[p + kLz77MaxMatch - 1] == from[p + kLz77MaxMatch - 1]) {
      matches.set(p++, kLz77MaxMatch, match.distance);
    }
    known = match.length - 1;
  }
}

/// Pass 2: the cheapest choice at every position, written over its match.
///
/// The targets of the back-references at p are the window [p + 3, p + L(p)].
/// Its right end never moves right as p goes down: a copy of L bytes at p - 1
/// gives one of L - 1 bytes at p at the same displacement, so
/// L(p - 1) <= L(p) + 1 (and the caps 18 and n - p keep that). Its left end
/// moves down by one per position. So the cheapest target is kept in a
/// monotone queue: positions enter at the front as p + 3, leave at the back
/// once beyond the right end, and a position whose cost is higher than a new
/// one's is dropped, since the new one stays in the window longer. From front
/// to back costs never rise, so the back is the cheapest, and on equal cost
/// the farthest, that is the longest back-reference.
void chooseTokens(uint32_t n, uint8_t* lengths) {
  constexpr uint32_t kMask = 31;  // rings of 32: more than 18 positions ahead
  std::array<uint32_t, kMask + 1> cost{};
  // The queue: entries (position, its cost) in a ring from `front` (the
  // nearest) to `back` (exclusive). It never holds more than 16 entries.
  struct Entry {
    uint32_t position;
    uint32_t cost;
  };
  std::array<Entry, kMask + 1> queue{};
  uint32_t front = 0;
  uint32_t back = 0;
  for (uint32_t p = n; p-- > 0;) {
    const uint32_t target = p + kLz77MinMatch;
    if (target <= n) {
      const uint32_t c = cost[target & kMask];
      while (front != back && queue[front & kMask].cost > c) ++front;
      queue[--front & kMask] = {target, c};
    }
    const uint32_t longest = lengths[p];
    uint32_t best = kLiteralBits + cost[(p + 1) & kMask];
    uint32_t chosen = 0;
    if (longest != 0) {
      // Mostly one entry or none leaves; the first without a branch.
      back -= queue[(back - 1) & kMask].position > p + longest ? 1 : 0;
      while (queue[(back - 1) & kMask].position > p + longest) --back;
      const Entry& cheapest = queue[(back - 1) & kMask];
      if (kReferenceBits + cheapest.cost <= best) {
        best = kReferenceBits + cheapest.cost;
        chosen = cheapest.position - p;
      }
    }
    cost[p & kMask] = best;
    lengths[p] = static_cast<uint8_t>(chosen);
  }
}

}  // namespace

size_t encodeLz77Optimal(std::span<const uint8_t> in, uint32_t minDistance, std::span<uint8_t> out,
                         Lz77Matcher& matcher) {
  const uint32_t n = static_cast<uint32_t>(in.size());
  putHeaderWord(out.data(), n, kTypeLz77);
  MatchTable matches(n);
  matcher.start(in, minDistance, true);
  lz77_detail::withSearch(matcher.state(), [&](auto search) {
    findMatches(matcher.state(), n, search, matches);
    return 0;
  });
  chooseTokens(n, matches.length.get());
  // Pass 3: the tokens along the choices.
  const uint8_t* lengths = matches.length.get();
  const uint16_t* distances = matches.distance.get();
  return lz77_detail::writeTokens(in.data(), n, out.data(), [lengths, distances](uint32_t p) {
    return Lz77Match{lengths[p], distances[p]};
  });
}

size_t encodeLz77Optimal(std::span<const uint8_t> in, uint32_t minDistance,
                         std::span<uint8_t> out) {
  Lz77Matcher matcher;
  return encodeLz77Optimal(in, minDistance, out, matcher);
}

}  // namespace tarn
