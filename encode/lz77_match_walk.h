#pragma once
// LZ77 match finder, internal to the encoders: the tables and the search
// behind Lz77Matcher, inline so that the parsers' loops (encode/lz77.cpp,
// encode/lz77_optimal.cpp) take a search without a call. Everyone else uses
// Lz77Matcher::find().
//
// What a search must return
// -------------------------
// For a position p of an input of n bytes: among all displacements d with
//
//     minD <= d <= maxD,   minD = max(minDistance, 1),   maxD = min(4096, p),
//
// the one whose match (the number of equal bytes between in[p - d ...] and
// in[p ...]) is longest, the match being capped at cap = min(18, n - p); a
// match shorter than 3 is no match; on a tie the smallest d wins. This is the
// exhaustive search over every displacement. A source may overlap the bytes
// it produces (d < length); the comparison simply reads the input, which
// already holds those bytes.
//
// find() answers with one of four searches, chosen once per input by start():
// none when minD > 4096 (no displacement is left); scanLongest, which tries
// each displacement in turn like the exhaustive search, when at most
// kScanLimit displacements are in reach (minD close to 4096), where that is
// cheaper than keeping any index; and otherwise the walk over hash chains
// described below, in one of two modes that differ only in how far ahead of
// p the chains are filled (see "Filling the chains").
//
// Hash chains
// -----------
// Every match of 3 bytes or more starts with the three bytes at p, so only
// sources q = p - d with the same 3-byte prefix (trigram) can give a match.
// The finder keeps the positions in chains by the hash of their trigram:
//
//   head[h]             the most recently inserted position whose trigram
//                       hashes to h (kNone at the start);
//   link[q % 8192]      for an inserted position q, the position inserted
//                       before q with the same hash (or kNone);
//   runStart[q % 8192]  the first position of the run of equal bytes that
//                       holds q (see "Runs" below);
//   head4[], link4[]    the same chains by the hash of the first four bytes
//                       (see "Four-byte chains" below).
//
// Positions are inserted in increasing order, so following links gives
// positions in strictly decreasing order, that is by increasing displacement:
// nearest first. A chain also holds positions whose trigram differs but
// hashes alike; the byte comparison rejects them, so collisions cost time but
// never change a result. Positions with fewer than three bytes left are never
// inserted: no search can use them, since a source starts before p and a
// search at p needs three bytes from p. Likewise only positions with four
// bytes left enter the 4-byte chains.
//
// A walk checks a position's distance from p before it reads that position's
// entries, and ends at the first position farther than maxD: as the chain
// decreases, everything behind it is farther still. kNone gives a distance
// above 4096 without overflow, since positions are below 2^24, so it ends a
// walk by the same test. Links are whole positions rather than distances:
// following one is a single load, and filling one needs no clamp.
//
// Filling the chains
// ------------------
// Linked mode (minD <= kLinkedMaxMinD, the common case). Inserting a position
// and searching from it would take turns, each search waiting for the
// insertions before it. Instead positions are inserted in passes of
// kLinkBlock positions that run ahead of p, in a tight loop of their own, and
// a search only reads links. Every position is inserted, including those
// nearer to p than minD, and positions past p: the links of p itself (and of
// p + runP - 2 for rule 2 of "Runs") are where a search starts. So a search
// first steps past the positions nearer than minD (fewer than minD steps).
//
// Delayed mode (larger minD). A position q is inserted only once it is
// reachable, when p >= q + minD, and a search starts from the heads. So every
// position a walk meets has d >= minD, and with a large minD the walk does
// not wade through near positions that it would have to skip (with minD =
// 4096 on a long run that would be 4095 useless steps per search). Rule 2 of
// "Runs" then tries the few displacements whose trigram position is not
// inserted yet directly, first.
//
// Both modes visit the same positions in the same order with the same tests,
// so they give the same results: exact by the argument of "Exactness".
//
// Why rings of 8192 entries are enough. The entries of q are overwritten when
// q + 8192 is inserted. In linked mode a pass runs when fewer than kLinkAhead
// positions from p on are inserted, so at most p + kLinkAhead + kLinkBlock <=
// p + 4096 positions are, and the ring holds the 8192 positions below that,
// which include every position a search reads, p - 4096 to p + 15. In delayed
// mode q + 8192 is inserted only once p >= q + 8192 + minD, when q is far out
// of every window. So the rings never need clearing; only the heads start as
// kNone. The tables take 512 KiB (352 KiB without the six-byte chains below),
// held by the matcher and allocated once.
//
// Exactness. A walk visits every position in [p - maxD, p - minD] whose
// trigram hashes like p's, in increasing order of d, or skips positions that
// provably cannot win (runs, below). A candidate replaces the best only when
// its match is strictly longer (and at least 3), which is the rule of the
// exhaustive search, so on a tie the nearer candidate, met first, stays. The
// search stops early only at a match of the greatest length still possible
// (cap, or less where that is proven), which no later candidate can beat.
//
// Counting. A match is counted a word at a time where 24 bytes are readable
// at p (the xor of two little-endian 8-byte words has its lowest set bit in
// the first differing byte), else byte by byte; either way it stops at cap,
// and q + cap <= p + cap <= n, so nothing past the input counts. Where 24
// bytes are readable a candidate is taken without a branch on the outcome
// (selects), which is unpredictable; elsewhere the one byte in[q + need - 1]
// that it must match to reach need = best + 1 (at least 3) bytes is tested
// first.
//
// Four-byte chains
// ----------------
// Most searches (no run at p, 24 bytes readable) go another way, because on
// text a trigram chain holds many sources whose matches end at 3 or 4 bytes.
// Every match of 4 bytes or more has the four bytes at p, so its source is in
// p's 4-byte chain, which is walked in full (nearest first, strictly longer
// replaces, stop at cap) and yields the longest match of at least 4, the
// nearest on a tie. Only if there is none can a 3-byte match win, and then
// every match is exactly 3 bytes long, so the nearest source whose three
// bytes equal p's wins: the first such position of the trigram chain, past
// any collisions.
//
// Insertion. Inside a run, where in[q - 1 .. q + 3] are one byte value, q has
// the trigram and the four bytes of q - 1, and q - 1 was the last position
// inserted, so it heads both of q's chains: link[q] and link4[q] are q - 1,
// and head[] and head4[] would be set to q. The head stores of such positions
// are put off to the end of the run (or of the insertion step, before any
// search reads them), where the last one is written; the chains come out the
// same as with one insertion after another, at lower cost on blank tiles.
//
// Six-byte chains
// ----------------
// A search at every position (the optimal parser) mostly lands inside
// matches, where the 4-byte chains are long: a phrase that repeats has many
// earlier copies, and every one of them is walked. But there the answer is
// half known: a match of A bytes at p - 1 at displacement d gives A - 1 bytes
// at p at the same d, so only sources of at least A bytes can change it, and
// each of them matches the bytes p .. p + A - 1. Any four (A - 1 >= 4) or six
// (A - 1 >= 5) of those bytes, at p + shift, pick a chain that holds every
// such source (at y - shift for a chain position y). findLonger walks one of
// them alone (nearest first, strictly longer replaces, stop at cap) and keeps
// (A - 1, d) when nothing is longer; the result is the longest match, though
// not always the nearest of the longest, which the optimal parser does not
// need. The parser picks the bytes that end at p + A - 1, the byte where the
// known copy stops matching: few earlier copies of the phrase go on there the
// way p does, so that chain is short. When those bytes are one value (a run,
// whose chain holds every run position) it takes the six bytes at p, or at a
// position that begins a run of runP >= 6 equal bytes (runP below the cap,
// A - 1 > runP) the six bytes at p + runP - 4, the end of the run and the two
// bytes after it; else the full search. The six-byte chains are kept only in
// linked mode and only when start() is told that every position will be
// searched; the insertion passes then fill them next to the others, without
// deferring heads in runs (the full search handles positions that begin six
// equal bytes).
//
// Runs
// ----
// Data with long runs of one byte value b (blank tiles, zero rows) fills the
// chain of the trigram b b b with every position of every run, which would
// make each walk from a run long. Two rules keep it short. Let runP (>= 3) be
// the number of bytes b from p, at most cap.
//
// 1. A run of b in the window, [s, e) with e the first later byte that is not
//    b, counts as one candidate. A source x in it has e - x bytes b, so its
//    match is e - x when e - x < runP (a strictly growing length as x moves
//    farther), at least runP when e - x == runP, and exactly runP (or cap)
//    when e - x > runP. The nearest source with the greatest match of the run
//    is therefore x = e - runP, or the run's farthest reachable position when
//    the run is shorter, or the first source met when the run from it is
//    longer than runP already. The walk takes that one source and then jumps
//    from the run's start s, via link[s], to the first chain position before
//    the run. All positions between are in the run (so nothing else is
//    skipped), s itself has the trigram b b b (so it is in this chain), and
//    runStart[] gives s.
//
// 2. When runP < cap, let c = in[p + runP] (not b). A match longer than runP
//    consists of runP bytes b and then c, so its source x has the trigram
//    b b c at x + runP - 2. The search first walks the chain of that trigram,
//    which holds only run ends followed by c, taking only matches of more than
//    runP bytes. If this finds a match, no other source can be longer. If
//    not, no match exceeds runP, and the walk of rule 1 stops at the first
//    source that reaches runP.
//
// Cost
// ----
// Each position is hashed and inserted once into each kind of chain. A walk
// visits at most maxD - minD + 1 positions, no more than the displacements
// the exhaustive search tries, and usually far fewer: only those with an
// equal (or colliding) trigram, runs counted once; in the four-byte case only
// those with equal four bytes, and then the first trigram match. Where many
// equal trigrams in reach give only short matches (short-period patterns,
// tiny alphabets) a walk costs about as much per position as the exhaustive
// search, never much more.

#include <algorithm>
#include <bit>
#include <cstring>

#include "encode/lz77_matcher.h"
#include "format/block_format.h"

namespace tarn::lz77_detail {

inline constexpr uint32_t kWindow = kLz77Window;
inline constexpr uint32_t kMinMatch = kLz77MinMatch;
inline constexpr uint32_t kMaxMatch = kLz77MaxMatch;
// 2^15 heads for each kind of chain: a colliding position in a chain costs a
// wasted step, and on text and noisy tiles 2^15 buckets walk measurably fewer
// of them than 2^14; more buckets gain nothing further.
inline constexpr int kHashBits = 15;
inline constexpr uint32_t kHashSize = uint32_t{1} << kHashBits;
/// Initial head, and the link of a position with no earlier one of its hash:
/// p - kNone exceeds 4096 for every p < 2^24.
inline constexpr uint32_t kNone = 0xFFFF0000u;
/// Marks no run position waiting for its head stores.
inline constexpr uint32_t kNoPosition = UINT32_MAX;
// With minDistance above 4096 - kScanLimit, trying the few displacements left
// one by one is cheaper than keeping the chains.
inline constexpr uint32_t kScanLimit = 8;
/// minDistance up to this value uses linked mode; above it delayed mode.
inline constexpr uint32_t kLinkedMaxMinD = 8;
/// Ring of link entries: the window behind p plus the positions linked ahead.
inline constexpr uint32_t kRing = 2 * kWindow;
/// Positions linked per pass in linked mode.
inline constexpr uint32_t kLinkBlock = 2048;
/// A search reads links up to 15 positions past p; a pass runs once fewer
/// than this many positions from p on are linked.
inline constexpr uint32_t kLinkAhead = 32;

/// Most positions insertEach takes in one step without insertUpTo: fewer
/// than a short copy, so that long copies (runs) keep the deferred heads.
inline constexpr uint32_t kInsertEachLimit = 8;

/// Multiplicative hash of a prefix packed little-endian in v (top kHashBits
/// bits of the product).
inline uint32_t hashWord(uint32_t v) {
  return (v * 0x9E3779B1u) >> (32 - kHashBits);
}

/// Hash of the three bytes at s.
inline uint32_t hash3(const uint8_t* s) {
  return hashWord(uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16);
}

/// Number of equal bytes at a and b, at most cap.
inline uint32_t matchLength(const uint8_t* a, const uint8_t* b, uint32_t cap) {
  uint32_t length = 0;
  while (length < cap && a[length] == b[length]) ++length;
  return length;
}

/// The eight bytes at s as a little-endian word (byte s[0] lowest), so that
/// countr_zero of the xor of two words finds their first differing byte.
inline uint64_t load64(const uint8_t* s) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t word;
    std::memcpy(&word, s, sizeof word);
    return word;
  } else {
    return uint64_t{s[0]} | uint64_t{s[1]} << 8 | uint64_t{s[2]} << 16 | uint64_t{s[3]} << 24 |
           uint64_t{s[4]} << 32 | uint64_t{s[5]} << 40 | uint64_t{s[6]} << 48 |
           uint64_t{s[7]} << 56;
  }
}

/// The four bytes at s as a little-endian word.
inline uint32_t load32(const uint8_t* s) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t word;
    std::memcpy(&word, s, sizeof word);
    return word;
  } else {
    return uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16 | uint32_t{s[3]} << 24;
  }
}

/// Hash of the six low bytes of v.
inline uint32_t hashWide(uint64_t v) {
  return static_cast<uint32_t>(((v << 16) * 0x9E3779B97F4A7C15u) >> (64 - kHashBits));
}

/// Hash of the four bytes at s.
inline uint32_t hash4(const uint8_t* s) {
  return hashWord(load32(s));
}

/// matchLength for cap <= 18, a word at a time; reads 24 bytes at a and at b.
inline uint32_t matchLengthWide(const uint8_t* a, const uint8_t* b, uint32_t cap) {
  uint64_t x = load64(a) ^ load64(b);
  uint32_t length;
  if (x != 0) {
    length = std::countr_zero(x) / 8;
  } else if ((x = load64(a + 8) ^ load64(b + 8)) != 0) {
    length = 8 + std::countr_zero(x) / 8;
  } else {
    length = 16 + std::countr_zero((load64(a + 16) ^ load64(b + 16)) | uint64_t{1} << 63) / 8;
  }
  return std::min(length, cap);
}

/// Number of bytes from s equal to s[0], at most cap.
inline uint32_t runLength(const uint8_t* s, uint32_t cap) {
  uint32_t length = 1;
  while (length < cap && s[length] == s[0]) ++length;
  return length;
}

/// Candidate evaluation shared by the walks of one search: keeps the longest
/// match (the first one met on a tie) among those of at least `need` bytes.
struct BestMatch {
  const uint8_t* src;
  const uint8_t* cur;  ///< src + p
  uint32_t p;
  uint32_t cap;   ///< longest match allowed at p
  uint32_t stop;  ///< a match this long ends the search: nothing longer exists
  bool wide;      ///< 24 bytes are readable at p
  uint32_t need;  ///< length a candidate must reach to be taken
  Lz77Match best;

  /// Takes the source q if its match is long enough; true once `stop` is reached.
  bool consider(uint32_t q) {
    if (wide) {
      // Counted a word at a time and taken without a branch on the
      // outcome. While the search runs, need <= stop, so a match that
      // reaches stop has been taken.
      const uint32_t length = matchLengthWide(src + q, cur, cap);
      const bool take = length >= need;
      best.length = take ? length : best.length;
      best.distance = take ? p - q : best.distance;
      need = take ? length + 1 : need;
      return length >= stop;
    }
    if (src[q + need - 1] != cur[need - 1]) return false;
    const uint32_t length = matchLength(src + q, cur, cap);
    if (length < need) return false;
    best = {length, p - q};
    need = length + 1;
    return length >= stop;
  }
};

/// The search when at most kScanLimit displacements are in reach: each is
/// tried in turn, as the exhaustive search does.
inline Lz77Match scanLongest(const uint8_t* src, uint32_t p, uint32_t cap, uint32_t minD) {
  const uint8_t* const cur = src + p;
  const uint32_t maxDistance = std::min(kWindow, p);
  Lz77Match best;
  for (uint32_t d = minD; d <= maxDistance; ++d) {
    if (src[p - d] != cur[0]) continue;
    const uint32_t length = matchLength(src + p - d, cur, cap);
    if (length < kMinMatch || length <= best.length) continue;
    best = {length, d};
    if (length == cap) break;
  }
  return best;
}

/// How start() chose to search the input.
enum class SearchMode : uint8_t { none, scan, linked, delayed };

/// The tables (see the opening comment) and the input being searched.
struct MatcherState {
  uint32_t head[kHashSize];
  uint32_t head4[kHashSize];
  uint32_t link[kRing];
  uint32_t link4[kRing];
  uint32_t runStart[kRing];
  uint32_t head6[kHashSize];
  uint32_t link6[kRing];

  const uint8_t* src = nullptr;
  uint32_t n = 0;
  uint32_t minD = 1;
  SearchMode mode = SearchMode::none;
  /// Linked mode also keeps the 6-byte chains ("Six-byte chains").
  bool six = false;
  /// Positions below `inserted` are in the chains; `currentRun` begins the
  /// run of equal bytes that holds inserted - 1.
  uint32_t inserted = 0;
  uint32_t currentRun = 0;
  /// Only positions below insertEnd have the three bytes of a trigram, below
  /// insertEnd4 the four of a 4-byte chain; below insertEndWide one word from
  /// q - 1 on is readable.
  uint32_t insertEnd = 0;
  uint32_t insertEnd4 = 0;
  uint32_t insertEndWide = 0;

  void insertOne(uint32_t q);
  void insertHashed(uint32_t q, uint32_t slot, uint64_t w, uint32_t& run);
  template <bool kSix>
  void insertUpTo(uint32_t end);
  void insertEach(uint32_t end);
  void insertUpTo(uint32_t end) { six ? insertUpTo<true>(end) : insertUpTo<false>(end); }
  template <bool kDelayed>
  Lz77Match walk(uint32_t p, uint32_t cap) const;
};

// Inserts q (0, or one of the last positions) by its hashes.
inline void MatcherState::insertOne(uint32_t q) {
  const uint32_t slot = q % kRing;
  const uint32_t h = hash3(src + q);
  link[slot] = head[h];
  head[h] = q;
  if (q < insertEnd4) {
    const uint32_t h4 = hash4(src + q);
    link4[slot] = head4[h4];
    head4[h4] = q;
  } else {
    link4[slot] = kNone;
  }
  if (six && q + 8 <= n) {
    const uint32_t h6 = hashWide(load64(src + q));
    link6[slot] = head6[h6];
    head6[h6] = q;
  } else {
    link6[slot] = kNone;
  }
  currentRun = q == 0 || src[q - 1] != src[q] ? q : currentRun;
  runStart[slot] = currentRun;
}

// Enters q, whose word from q - 1 on is `w`, at the heads of its trigram and
// 4-byte chains, and records the start of the run of equal bytes that holds
// q (`run`, carried from one position to the next).
[[gnu::always_inline]] inline void MatcherState::insertHashed(uint32_t q, uint32_t slot, uint64_t w,
                                                              uint32_t& run) {
  const uint32_t v = static_cast<uint32_t>(w >> 8);
  const uint32_t h = hashWord(v & 0xFFFFFF);
  link[slot] = head[h];
  head[h] = q;
  const uint32_t h4 = hashWord(v);
  link4[slot] = head4[h4];
  head4[h4] = q;
  run = ((w ^ w >> 8) & 0xFF) != 0 ? q : run;
  runStart[slot] = run;
}

// Inserts every position below min(end, insertEnd) not inserted yet.
template <bool kSix>
inline void MatcherState::insertUpTo(uint32_t end) {
  end = std::min(end, insertEnd);
  if (inserted >= end) return;
  if (inserted == 0) insertOne(inserted++);
  // Positions with seven bytes from q - 1 on: one word gives the byte before
  // q (for runStart) and the four bytes of both hashes.
  // The loop keeps the position and the run in locals: stores into the
  // tables could alias the members, which would then be reloaded each time.
  uint32_t deferred = kNoPosition;  // last run position whose head stores wait
  uint32_t q = inserted;
  uint32_t run = currentRun;
  for (const uint32_t endWide = std::min(end, insertEndWide); q < endWide; ++q) {
    const uint32_t slot = q % kRing;
    const uint64_t w = load64(src + q - 1);
    if constexpr (kSix) {
      const uint32_t h6 = hashWide(w >> 8);
      link6[slot] = head6[h6];
      head6[h6] = q;
    }
    if (((w ^ w >> 8) & 0xFFFFFFFF) == 0) {
      // in[q - 1 .. q + 3] are equal: q - 1 is the last position of both of
      // q's hashes ("Insertion").
      link[slot] = q - 1;
      link4[slot] = q - 1;
      runStart[slot] = run;
      deferred = q;
      continue;
    }
    if (deferred != kNoPosition) {
      head[hash3(src + deferred)] = deferred;
      head4[hash4(src + deferred)] = deferred;
      deferred = kNoPosition;
    }
    insertHashed(q, slot, w, run);
  }
  inserted = q;
  currentRun = run;
  if (deferred != kNoPosition) {
    head[hash3(src + deferred)] = deferred;
    head4[hash4(src + deferred)] = deferred;
  }
  while (inserted < end) insertOne(inserted++);
}

// insertUpTo for the few positions a search in delayed mode has passed: one
// position after the other, every head stored at once (the chains come out
// the same), with the counters in locals. Longer steps, which runs make
// (long copies), go through insertUpTo, whose deferred head stores are what
// makes runs cheap.
inline void MatcherState::insertEach(uint32_t end) {
  end = std::min(end, insertEnd);
  uint32_t q = inserted;
  if (q >= end) return;
  if (q == 0 || end > insertEndWide || end - q > kInsertEachLimit) {
    insertUpTo<false>(end);
    return;
  }
  uint32_t run = currentRun;
  for (; q < end; ++q) {
    const uint32_t slot = q % kRing;
    const uint64_t w = load64(src + q - 1);
    insertHashed(q, slot, w, run);
  }
  inserted = q;
  currentRun = run;
}

// The search at p: the longest match within [minD, min(4096, p)], nearest on a
// tie, or length 0. cap >= 3 and p >= minD. In linked mode links exist for
// every position up to p + 15 that has three bytes left; in delayed mode the
// chains hold exactly the positions up to p - minD, and walks start at the
// heads.
template <bool kDelayed>
[[gnu::always_inline]] inline Lz77Match MatcherState::walk(uint32_t p, uint32_t cap) const {
  const uint32_t maxDistance = std::min(kWindow, p);
  const uint32_t farthest = p - maxDistance;
  const uint8_t* const cur = src + p;
  const uint8_t b = cur[0];
  const bool runAtP = cur[1] == b && cur[2] == b;
  const uint32_t runP = runAtP ? runLength(cur, cap) : 0;
  BestMatch m{src, cur, p, cap, cap, p + 24 <= n, kMinMatch, {}};
  auto next = [this](uint32_t q) { return link[q % kRing]; };
  // The first chain position of the trigram or four bytes at `from` whose
  // distance from `from` is at least minD.
  auto first = [&](uint32_t from, const uint32_t* heads, const uint32_t* links, uint32_t hash) {
    if constexpr (kDelayed) {
      return heads[hash];
    } else {
      uint32_t q = links[from % kRing];
      while (from - q < minD) q = links[q % kRing];
      return q;
    }
  };

  if (runAtP && runP < cap) {
    // Rule 2 of "Runs", from the trigram b b c at top = p + runP - 2: its
    // chain holds earlier positions y of that trigram, the source y - shift
    // at displacement top - y. In delayed mode the nearest sources, whose
    // trigram position is not inserted yet, are tried directly first.
    m.need = runP + 1;
    const uint32_t shift = runP - 2;
    const uint32_t top = p + shift;
    bool done = false;
    if constexpr (kDelayed) {
      const uint32_t directEnd = std::min(minD + shift - 1, maxDistance);
      for (uint32_t d = minD; d <= directEnd && !done; ++d) done = m.consider(p - d);
    }
    for (uint32_t y = first(top, head, link, hash3(cur + shift)); !done && top - y <= maxDistance;
         y = next(y)) {
      done = m.consider(y - shift);
    }
    if (m.best.length > 0) return m.best;
    // No match is longer than the run: the nearest one that reaches it wins.
    m.need = kMinMatch;
    m.stop = runP;
  }

  uint32_t q = first(p, head, link, hash3(cur));
  if (!runAtP && m.wide) {
    // "Four-byte chains": the longest match of 4 bytes or more, else the
    // nearest of 3. Lengths come from the first word (the bytes past the
    // first difference do not count), and the best is kept without a branch
    // on the unpredictable outcome.
    const uint64_t word = load64(cur);
    uint32_t bestLength = kMinMatch;
    uint32_t bestQ = 0;
    for (uint32_t r = first(p, head4, link4, hash4(cur)); p - r <= maxDistance;
         r = link4[r % kRing]) {
      const uint64_t x = load64(src + r) ^ word;
      const uint32_t length = x != 0 ? static_cast<uint32_t>(std::countr_zero(x)) / 8
                                     : matchLengthWide(src + r, cur, cap);
      const bool longer = length > bestLength;
      bestQ = longer ? r : bestQ;
      bestLength = longer ? length : bestLength;
      if (bestLength >= cap) break;
    }
    if (bestLength > kMinMatch) return Lz77Match{bestLength, p - bestQ};
    for (; p - q <= maxDistance; q = next(q)) {
      // The first chain position whose three bytes are p's (not a collision).
      if ((load64(src + q) ^ word) << 40 == 0) return Lz77Match{kMinMatch, p - q};
    }
    return Lz77Match{};
  }
  while (p - q <= maxDistance) {
    const uint32_t start = runAtP ? runStart[q % kRing] : q;
    if (start < q && src[q] == b && src[q + 1] == b && src[q + 2] == b) {
      // Rule 1 of "Runs": q and every chain position down to start lie in
      // one run of b; take its best source and continue before start.
      const uint32_t runQ = runLength(src + q, runP + 1);
      const uint32_t firstInRun = std::max(start, farthest);
      uint32_t target = q;
      if (runQ <= runP) {
        const uint32_t end = q + runQ;
        target = end - firstInRun >= runP ? end - runP : firstInRun;
      }
      if (m.consider(target) || start < farthest) break;
      q = next(start);
    } else {
      if (m.consider(q)) break;
      q = next(q);
    }
  }
  return m.best;
}

/// Lz77Matcher::find() on the state `s`, whose mode is kMode: a parser
/// switches on the mode once per input and runs its loop with this search.
template <SearchMode kMode>
[[gnu::always_inline]] inline Lz77Match findLongest(MatcherState& s, uint32_t p) {
  const uint32_t cap = std::min(kMaxMatch, s.n - p);
  if (cap < kMinMatch || p < s.minD) return {};
  if constexpr (kMode == SearchMode::scan) {
    return scanLongest(s.src, p, cap, s.minD);
  } else if constexpr (kMode == SearchMode::linked) {
    while (p + kLinkAhead > s.inserted && s.inserted < s.insertEnd) {
      s.insertUpTo(s.inserted + kLinkBlock);
    }
    return s.walk<false>(p, cap);
  } else if constexpr (kMode == SearchMode::delayed) {
    s.insertEach(p - s.minD + 1);
    return s.walk<true>(p, cap);
  } else {
    return {};
  }
}

/// The longest match at p when a match of `known` bytes at displacement
/// `distance` is already known there ("Six-byte chains"): only sources of at
/// least known + 1 bytes can beat it, and each of them shares the kBytes (4
/// or 6) bytes at p + shift (shift + kBytes <= known + 1), so it stands at
/// y - shift for some y in the kBytes-byte chain of p + shift. Linked mode
/// with six-byte chains, p + 24 <= n, known < cap.
///
/// With `reach` given (p >= 4096 + 8, so that 8 bytes before any source are
/// readable), it also receives, for the last byte e = p + shift + kBytes - 1
/// of those bytes, the most bytes ending at e that any source of the chain
/// has in common with the bytes ending at e, or kMaxReach when a source has
/// eight or more: a later position r that walks the same chain meets a
/// source longer than its known copy only if that source agrees from r
/// through e, that is only if reach >= e - r + 1.
/// findLonger's `reach` when a source has 8 common bytes or more: more than
/// any known copy's end is away from a later position.
inline constexpr uint32_t kMaxReach = kMaxMatch;
/// Sources of a chain whose common bytes findLonger counts for `reach`.
inline constexpr uint32_t kReachSources = 8;

template <int kBytes, bool kReach = false>
inline Lz77Match findLonger(MatcherState& s, uint32_t p, uint32_t known, uint32_t distance,
                            uint32_t shift, uint32_t* reach = nullptr) {
  static_assert(kBytes == 4 || kBytes == 6);
  while (p + kLinkAhead > s.inserted && s.inserted < s.insertEnd) {
    s.insertUpTo<true>(s.inserted + kLinkBlock);
  }
  const uint32_t* const links = kBytes == 6 ? s.link6 : s.link4;
  const uint8_t* const cur = s.src + p;
  const uint32_t cap = std::min(kMaxMatch, s.n - p);
  const uint32_t maxDistance = std::min(kWindow, p);
  const uint32_t top = p + shift;
  const uint64_t word = load64(cur);
  uint32_t bestLength = known;
  uint32_t bestQ = p - distance;
  // Takes the source of chain position y if longer; true once nothing can be.
  auto consider = [&](uint32_t y) {
    const uint32_t q = y - shift;
    const uint64_t x = load64(s.src + q) ^ word;
    const uint32_t length = x != 0 ? static_cast<uint32_t>(std::countr_zero(x)) / 8
                                   : matchLengthWide(s.src + q, cur, cap);
    const bool longer = length > bestLength;
    bestQ = longer ? q : bestQ;
    bestLength = longer ? length : bestLength;
    return bestLength >= cap;
  };
  uint32_t y = links[top % kRing];
  while (top - y < s.minD) y = links[y % kRing];
  uint32_t most = 0;
  bool done = false;
  if constexpr (kReach) {
    // The 8 bytes ending at e: readable only because p >= 4096 + 8 here (near
    // the start of the input they would lie before it).
    const uint8_t* const tail = s.src + top + kBytes - 8;
    const uint64_t tailWord = load64(tail);
    // Common bytes ending at e, from the word that ends there (the byte at e
    // is its highest), for the first kReachSources sources; eight or more
    // count as the most, and so does a longer chain (where the count would
    // cost more than the walks it spares): only ever too many, never too few.
    for (uint32_t counted = 0; top - y <= maxDistance; y = links[y % kRing]) {
      if (counted++ == kReachSources) {
        most = kMaxReach;
        break;
      }
      done = consider(y);
      if (done) break;
      const uint64_t back = load64(tail - (top - y)) ^ tailWord;
      const uint32_t common =
          back == 0 ? kMaxReach : static_cast<uint32_t>(std::countl_zero(back)) / 8;
      most = std::max(most, common);
    }
  }
  for (; !done && top - y <= maxDistance; y = links[y % kRing]) done = consider(y);
  if constexpr (kReach) *reach = most;
  return Lz77Match{bestLength, p - bestQ};
}

/// Calls parse(search) with the search of s's mode, a callable taking a
/// position and returning its longest match, and returns what parse returns.
template <typename Parse>
auto withSearch(MatcherState& s, Parse&& parse) {
  switch (s.mode) {
    case SearchMode::scan:
      return parse([&s](uint32_t p) { return findLongest<SearchMode::scan>(s, p); });
    case SearchMode::linked:
      return parse([&s](uint32_t p) { return findLongest<SearchMode::linked>(s, p); });
    case SearchMode::delayed:
      return parse([&s](uint32_t p) { return findLongest<SearchMode::delayed>(s, p); });
    case SearchMode::none:
      break;
  }
  return parse([&s](uint32_t p) { return findLongest<SearchMode::none>(s, p); });
}

/// The tokens of a block, for the greedy and the optimal parse alike: writes
/// the groups (a flag byte, first token in bit 7, then up to eight tokens) and
/// the padding behind the header word, taking at each token position p the
/// match search(p) (length 0: a literal). Returns the block length.
template <typename Search>
size_t writeTokens(const uint8_t* src, uint32_t n, uint8_t* dst, Search search) {
  size_t length = 4;
  uint32_t p = 0;
  while (p < n) {
    const size_t flagAt = length++;
    uint8_t flags = 0;
    for (int slot = 0; slot < 8; ++slot) {
      flags = static_cast<uint8_t>(flags << 1);
      if (p >= n) continue;
      const Lz77Match match = search(p);
      if (match.length > 0) {
        flags |= 1;
        const uint32_t field = match.distance - 1;
        dst[length++] = static_cast<uint8_t>((match.length - kLz77MinMatch) << 4 | field >> 8);
        dst[length++] = static_cast<uint8_t>(field & 0xFF);
        p += match.length;
      } else {
        dst[length++] = src[p];
        p += 1;
      }
    }
    dst[flagAt] = flags;
  }
  return padToWord(dst, length);
}

}  // namespace tarn::lz77_detail
