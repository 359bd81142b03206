// LZ77 stage: greedy parse with an exact longest-match finder.
//
// What the output must be
// -----------------------
// At every token position p the encoder must emit the token that the
// exhaustive search would choose: among all displacements d with
//
//     minD <= d <= maxD,   minD = max(minDistance, 1),   maxD = min(4096, p),
//
// the one whose match (the number of equal bytes between in[p - d ...] and
// in[p ...]) is longest, the match being capped at cap = min(18, n - p); a
// match shorter than 3 is no match; on a tie the smallest d wins. The parse is
// greedy: the chosen token is emitted at once and p moves past it. A source
// may overlap the bytes it produces (d < length); the comparison simply reads
// the input, which already holds those bytes.
//
// writeTokens emits the groups and asks one of four searches for each token:
// none when minD > 4096 (no displacement is left: all literals); scanLongest,
// which tries each displacement in turn like the exhaustive search, when at
// most kScanLimit displacements are in reach (minD close to 4096), where that
// is cheaper than keeping any index; findLinked on link arrays (see "Link
// arrays" at the end) when minD <= kLinkedMaxMinD, the common case; and
// otherwise findLongest on hash chains, described below.
//
// Hash chains
// -----------
// Every match of 3 bytes or more starts with the three bytes at p, so only
// sources q = p - d with the same 3-byte prefix (trigram) can give a token.
// The finder keeps the positions in chains by the hash of their trigram:
//
//   head[h]             the most recently inserted position whose trigram
//                       hashes to h, or kNone;
//   prev[q % 4096]      for an inserted position q, the position inserted
//                       before q with the same hash (or kNone);
//   runStart[q % 4096]  the first position of the run of equal bytes that
//                       holds q (see "Runs" below);
//   head4[], prev4[]    the same chains by the hash of the first four bytes
//                       (see "Four-byte chains" below).
//
// Positions are inserted in increasing order, so head[] followed by prev[]
// gives positions in strictly decreasing order, that is by increasing
// displacement: nearest first. A chain also holds positions whose trigram
// differs but hashes alike; the byte comparison rejects them, so collisions
// cost time but never change a result.
//
// Delayed insertion. A position q is inserted only once it is reachable, when
// p >= q + minD (insertUpTo); nearer positions are not in the chains at all.
// So every position a walk meets has d >= minD, and with a large minD the
// walk does not wade through near positions that it would have to skip (with
// minD = 4096 on a long run that would be 4095 useless steps per token). Each
// position is inserted exactly once, whether it begins a token or lies inside
// a match. Positions with fewer than three bytes left are never inserted: no
// search can use them, since a source starts before p and a search at p needs
// three bytes from p. Likewise only positions with four bytes left enter the
// 4-byte chains.
//
// A walk ends at the first position farther than maxD (or at kNone): as the
// chain decreases, everything behind it is farther still.
//
// Why rings of 4096 entries are enough. prev[], prev4[] and runStart[] are
// indexed by q % 4096, so the entries of q are overwritten when q + 4096 is inserted,
// which happens when p >= q + 4096 + minD > q + 4096. From then on q is more
// than 4096 behind every search position, outside every window. A walk reads
// the entries of a position q only after it has checked that q is within reach
// (p - q <= 4096); then q + 4096 >= p is not inserted yet, so the entries read
// are q's own. A link may point to a position long overwritten or out of
// reach, but the walk checks that position's distance before it reads its
// entries. So the rings never need clearing; only head[] starts as all kNone.
// The tables are fixed, 304 KiB on the stack, whatever the input size.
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
// any collisions. The ring, reach and delayed-insertion arguments above hold
// for the 4-byte chains unchanged.
//
// Insertion. Inside a run, where in[q - 1 .. q + 3] are one byte value, q has
// the trigram and the four bytes of q - 1, and q - 1 was the last position
// inserted, so it heads both of q's chains: prev[q] and prev4[q] are q - 1,
// and head[] and head4[] would be set to q. The head stores of such positions
// are put off to the end of the run (or of the insertion step, before any
// search reads them), where the last one is written; the chains come out the
// same as with one insertion after another, at lower cost on blank tiles.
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
//    from the run's start s, via prev[s], to the first chain position before
//    the run. All positions between are in the run (so nothing else is
//    skipped), s itself has the trigram b b b (so it is in this chain), and
//    runStart[] gives s.
//
// 2. When runP < cap, let c = in[p + runP] (not b). A match longer than runP
//    consists of runP bytes b and then c, so its source x has the trigram
//    b b c at x + runP - 2. The search first walks the chain of that trigram,
//    which holds only run ends followed by c, taking only matches of more than
//    runP bytes. Its positions x + runP - 2 must be inserted, which holds for
//    d >= minD + runP - 2; the few displacements from minD below that are
//    tried directly, first, so the order stays nearest first. If this finds a
//    match, no other source can be longer. If not, no match exceeds runP, and
//    the walk of rule 1 stops at the first source that reaches runP.
//
// Cost
// ----
// Each position is hashed and inserted once into each kind of chain. A walk visits at most
// maxD - minD + 1 positions, no more than the displacements the exhaustive
// search tries, and usually far fewer: only those with an equal (or colliding)
// trigram, runs counted once; in the four-byte case only those with equal four
// bytes, and then the first trigram match. Where many equal trigrams in reach give only
// short matches (short-period patterns, tiny alphabets) a walk costs about as
// much per position as the exhaustive search, never much more.
//
// Link arrays
// -----------
// With the hash chains, inserting a position and searching from it take
// turns, and each search waits for the insertions before it. For small minD
// the encoder instead links positions in passes of kLinkBlock positions that
// run ahead of the parse, in a tight loop of their own, and a search only
// reads links. For each position q with three (four) bytes left:
//
//   link[q % 8192]     the previous position with the same trigram hash
//                      (kHeadNone when there is none);
//   link4[q % 8192]    the same for the hash of four bytes;
//   runStart[q % 8192] the first position of the run of equal bytes that
//                      holds q.
//
// The head tables are used by the passes alone. Every position is linked,
// including those nearer to p than minD, and also positions past p: the
// links of p itself (and of p + runP - 2 for rule 2 of "Runs") are where a
// search starts. Following links from p gives the earlier positions of p's
// hash in strictly decreasing order, exactly the chain that findLongest
// walks, with nothing withheld by delayed insertion. So a search first steps
// past the positions nearer than minD (fewer than minD steps, which is why
// large minD keeps the delayed insertion of the hash chains) and from there
// visits the very positions that findLongest visits, in the same order, with
// the same tests. Rule 2 needs no direct tries: the chain from p + runP - 2
// holds every source of a match longer than runP, from displacement 1 on, so
// it is walked from minD on. The results are therefore findLongest's, exact by
// the argument of "Exactness".
//
// A walk checks a position's distance from p before it reads that position's
// links, and ends beyond 4096; a link of kHeadNone gives a distance above
// 4096 without overflow, since positions are below 2^24. The links are whole
// positions rather than distances: following one is a single load, and
// filling one needs no clamp. Rings of 8192 entries are enough: a pass runs
// when fewer than kLinkAhead positions from p on are linked, so at most
// p + kLinkAhead + kLinkBlock <= p + 4096 positions are linked, and the ring
// holds the 8192 positions below that, which include every position a search
// reads, p - 4096 to p + 15. The tables take
// 352 KiB of stack (the hash chains 304 KiB; only one set is live).
//
// Block layout: header word (type 0x10, input size), then groups of a flag byte
// and up to eight tokens, the first token in bit 7; a literal is the byte, a
// back-reference two bytes ((length - 3) << 4 | (d - 1) >> 8, (d - 1) & 0xFF);
// then zero padding to a multiple of 4. Positions are 32-bit: the input never
// exceeds the header's 24-bit size field.

#include "encode/lz77.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "encode/stage_header.h"

namespace tarn {

namespace {

constexpr uint32_t kWindow = 4096;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 18;
// 2^15 heads for each kind of chain: a colliding position in a chain costs a
// wasted step, and on text and noisy tiles 2^15 buckets walk measurably fewer
// of them than 2^14; more buckets gain nothing further.
constexpr int kHashBits = 15;
constexpr uint32_t kHashSize = uint32_t{1} << kHashBits;
constexpr uint32_t kNone = UINT32_MAX;
// With minDistance above 4096 - kScanLimit, trying the few displacements left
// one by one is cheaper than keeping the chains.
constexpr uint32_t kScanLimit = 8;

/// The match finder's tables; see the opening comment.
struct HashChains {
  uint32_t head[kHashSize];
  uint32_t prev[kWindow];
  uint32_t runStart[kWindow];
  uint32_t head4[kHashSize];
  uint32_t prev4[kWindow];
};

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

struct Match {
  uint32_t length = 0;  ///< 0: no match of 3 bytes or more
  uint32_t distance = 0;
};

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
  Match best;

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
    const uint32_t length =
        wide ? matchLengthWide(src + q, cur, cap) : matchLength(src + q, cur, cap);
    if (length < need) return false;
    best = {length, p - q};
    need = length + 1;
    return length >= stop;
  }
};

/// The token search at p: the longest match within [minD, min(4096, p)],
/// nearest on a tie, or length 0. cap >= 3 is the longest match allowed at p;
/// the chains hold exactly the positions up to p - minD.
inline Match findLongest(const HashChains& chains, const uint8_t* src, uint32_t n, uint32_t p,
                         uint32_t cap, uint32_t minD) {
  const uint32_t maxDistance = std::min(kWindow, p);
  const uint32_t farthest = p - maxDistance;
  const uint8_t* const cur = src + p;
  const uint8_t b = cur[0];
  const bool runAtP = cur[1] == b && cur[2] == b;
  const uint32_t runP = runAtP ? runLength(cur, cap) : 0;
  BestMatch m{src, cur, p, cap, cap, p + 24 <= n, kMinMatch, {}};

  if (runAtP && runP < cap) {
    // Rule 2 of "Runs": matches longer than the run, found through the
    // trigram b b c at x + runP - 2; the nearest sources, whose trigram
    // position is not inserted yet, are tried directly first.
    m.need = runP + 1;
    const uint32_t shift = runP - 2;
    bool done = false;
    const uint32_t directEnd = std::min(minD + shift - 1, maxDistance);
    for (uint32_t d = minD; d <= directEnd && !done; ++d) done = m.consider(p - d);
    for (uint32_t y = chains.head[hash3(cur + shift)];
         !done && y != kNone && p - y + shift <= maxDistance; y = chains.prev[y % kWindow]) {
      done = m.consider(y - shift);
    }
    if (m.best.length > 0) return m.best;
    // No match is longer than the run: the nearest one that reaches it wins.
    m.need = kMinMatch;
    m.stop = runP;
  }

  uint32_t q = chains.head[hash3(cur)];
  if (!runAtP && m.wide) {
    // "Four-byte chains": the longest match of 4 bytes or more, else the
    // nearest of 3. Lengths come from the first word (the bytes past the
    // first difference do not count), the best is kept without a branch on
    // the unpredictable outcome, and d - 1 < maxDistance also ends a walk at
    // kNone (d - 1 wraps to p).
    const uint64_t head = load64(cur);
    uint32_t bestLength = kMinMatch;
    uint32_t bestQ = 0;
    for (uint32_t r = chains.head4[hash4(cur)]; p - r - 1 < maxDistance;
         r = chains.prev4[r % kWindow]) {
      const uint64_t x = load64(src + r) ^ head;
      const uint32_t length = x != 0 ? static_cast<uint32_t>(std::countr_zero(x)) / 8
                                     : matchLengthWide(src + r, cur, cap);
      const bool longer = length > bestLength;
      bestQ = longer ? r : bestQ;
      bestLength = longer ? length : bestLength;
      if (bestLength >= cap) break;
    }
    if (bestLength > kMinMatch) return Match{bestLength, p - bestQ};
    for (; p - q - 1 < maxDistance; q = chains.prev[q % kWindow]) {
      // The first chain position whose three bytes are p's (not a collision).
      if ((load64(src + q) ^ head) << 40 == 0) return Match{kMinMatch, p - q};
    }
    return Match{};
  }
  while (q != kNone && q >= farthest) {
    const uint32_t start = runAtP ? chains.runStart[q % kWindow] : q;
    if (start < q && src[q] == b && src[q + 1] == b && src[q + 2] == b) {
      // Rule 1 of "Runs": q and every chain position down to start lie in
      // one run of b; take its best source and continue before start.
      const uint32_t runQ = runLength(src + q, runP + 1);
      const uint32_t first = std::max(start, farthest);
      uint32_t target = q;
      if (runQ <= runP) {
        const uint32_t end = q + runQ;
        target = end - first >= runP ? end - runP : first;
      }
      if (m.consider(target) || start < farthest) break;
      q = chains.prev[start % kWindow];
    } else {
      if (m.consider(q)) break;
      q = chains.prev[q % kWindow];
    }
  }
  return m.best;
}

/// The search when at most kScanLimit displacements are in reach: each is
/// tried in turn, as the exhaustive search does.
inline Match scanLongest(const uint8_t* src, uint32_t p, uint32_t cap, uint32_t minD) {
  const uint8_t* const cur = src + p;
  const uint32_t maxDistance = std::min(kWindow, p);
  Match best;
  for (uint32_t d = minD; d <= maxDistance; ++d) {
    if (src[p - d] != cur[0]) continue;
    const uint32_t length = matchLength(src + p - d, cur, cap);
    if (length < kMinMatch || length <= best.length) continue;
    best = {length, d};
    if (length == cap) break;
  }
  return best;
}

/// Writes the groups and the padding behind the header word, asking
/// search(p, cap) for the token at each position p with cap >= 3 and
/// p >= minD. Returns the block length.
template <typename Search>
size_t writeTokens(const uint8_t* src, uint32_t n, uint32_t minD, uint8_t* dst, Search&& search) {
  size_t length = 4;
  uint32_t p = 0;
  while (p < n) {
    const size_t flagAt = length++;
    uint8_t flags = 0;
    for (int slot = 0; slot < 8; ++slot) {
      flags = static_cast<uint8_t>(flags << 1);
      if (p >= n) continue;
      const uint32_t cap = std::min(kMaxMatch, n - p);
      const Match match = cap >= kMinMatch && p >= minD ? search(p, cap) : Match{};
      if (match.length > 0) {
        flags |= 1;
        const uint32_t field = match.distance - 1;
        dst[length++] = static_cast<uint8_t>((match.length - kMinMatch) << 4 | field >> 8);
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

/// minDistance up to this value uses the link arrays; above it the hash
/// chains with delayed insertion, where a walk never meets a position nearer
/// than minD.
constexpr uint32_t kLinkedMaxMinD = 8;
/// Ring of link entries: the window behind p plus the positions computed ahead.
constexpr uint32_t kRing = 2 * kWindow;
/// Positions linked per insertion pass.
constexpr uint32_t kLinkBlock = 2048;
/// A search reads links up to 15 positions past p; a pass runs once fewer
/// than this many positions from p on are linked.
constexpr uint32_t kLinkAhead = 32;
/// Initial head, and the link of a position with no earlier one of its hash:
/// p - kHeadNone exceeds 4096 for every p < 2^24.
constexpr uint32_t kHeadNone = 0xFFFF0000u;

/// Tables of the link search; see "Link arrays" in the opening comment.
struct LinkTables {
  uint32_t head[kHashSize];
  uint32_t head4[kHashSize];
  uint32_t link[kRing];
  uint32_t link4[kRing];
  uint32_t runStart[kRing];
};

/// The token search at p on the link arrays: the longest match within
/// [minD, min(4096, p)], nearest on a tie, or length 0. cap >= 3; links are
/// computed for every position up to p + 15 that has three bytes left.
inline Match findLinked(const LinkTables& t, const uint8_t* src, uint32_t n, uint32_t p,
                        uint32_t cap, uint32_t minD) {
  const uint32_t maxDistance = std::min(kWindow, p);
  const uint32_t farthest = p - maxDistance;
  const uint8_t* const cur = src + p;
  const uint8_t b = cur[0];
  const bool runAtP = cur[1] == b && cur[2] == b;
  const uint32_t runP = runAtP ? runLength(cur, cap) : 0;
  BestMatch m{src, cur, p, cap, cap, p + 24 <= n, kMinMatch, {}};
  // Every step moves at least one byte farther back; a position is read only
  // after its distance from p is checked, so kHeadNone ends the walk.
  auto next = [&t](uint32_t q) { return t.link[q % kRing]; };

  if (runAtP && runP < cap) {
    // Rule 2 of "Runs", from the trigram b b c at top = p + runP - 2: its
    // chain holds every earlier position y of that trigram, the source
    // y - shift at displacement top - y.
    m.need = runP + 1;
    const uint32_t shift = runP - 2;
    const uint32_t top = p + shift;
    uint32_t y = next(top);
    while (top - y < minD) y = next(y);
    for (; top - y <= maxDistance; y = next(y)) {
      if (m.consider(y - shift)) break;
    }
    if (m.best.length > 0) return m.best;
    m.need = kMinMatch;
    m.stop = runP;
  }

  uint32_t q = next(p);
  while (p - q < minD) q = next(q);
  if (!runAtP && m.wide) {
    // "Four-byte chains", as in findLongest.
    const uint64_t head = load64(cur);
    uint32_t bestLength = kMinMatch;
    uint32_t bestQ = 0;
    auto next4 = [&t](uint32_t r) { return t.link4[r % kRing]; };
    uint32_t r = next4(p);
    while (p - r < minD) r = next4(r);
    for (; p - r <= maxDistance; r = next4(r)) {
      const uint64_t x = load64(src + r) ^ head;
      const uint32_t length = x != 0 ? static_cast<uint32_t>(std::countr_zero(x)) / 8
                                     : matchLengthWide(src + r, cur, cap);
      const bool longer = length > bestLength;
      bestQ = longer ? r : bestQ;
      bestLength = longer ? length : bestLength;
      if (bestLength >= cap) break;
    }
    if (bestLength > kMinMatch) return Match{bestLength, p - bestQ};
    for (; p - q <= maxDistance; q = next(q)) {
      if ((load64(src + q) ^ head) << 40 == 0) return Match{kMinMatch, p - q};
    }
    return Match{};
  }
  while (p - q <= maxDistance) {
    const uint32_t start = runAtP ? t.runStart[q % kRing] : q;
    if (start < q && src[q] == b && src[q + 1] == b && src[q + 2] == b) {
      // Rule 1 of "Runs".
      const uint32_t runQ = runLength(src + q, runP + 1);
      const uint32_t first = std::max(start, farthest);
      uint32_t target = q;
      if (runQ <= runP) {
        const uint32_t end = q + runQ;
        target = end - first >= runP ? end - runP : first;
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

/// The encoder for minD <= kLinkedMaxMinD: insertion passes of kLinkBlock
/// positions ahead of the parse, and searches that only follow links.
size_t encodeLinked(const uint8_t* src, uint32_t n, uint32_t minD, uint8_t* dst) {
  LinkTables t;
  std::fill(std::begin(t.head), std::end(t.head), kHeadNone);
  std::fill(std::begin(t.head4), std::end(t.head4), kHeadNone);
  const uint32_t insertEnd = n >= kMinMatch ? n - (kMinMatch - 1) : 0;
  const uint32_t insertEnd4 = n >= 4 ? n - 3 : 0;
  const uint32_t insertEndWide = n >= 7 ? n - 6 : 0;  // q - 1 + 8 <= n
  // Positions below `linked` have their links; runStart begins the run of
  // equal bytes that holds linked - 1.
  uint32_t linked = 0;
  uint32_t runStart = 0;
  // Links one position by its hashes (position 0, and the last ones).
  auto linkOne = [&](uint32_t q) {
    const uint32_t slot = q % kRing;
    const uint32_t h = hash3(src + q);
    t.link[slot] = t.head[h];
    t.head[h] = q;
    if (q < insertEnd4) {
      const uint32_t h4 = hash4(src + q);
      t.link4[slot] = t.head4[h4];
      t.head4[h4] = q;
    } else {
      t.link4[slot] = kHeadNone;
    }
    runStart = q == 0 || src[q - 1] != src[q] ? q : runStart;
    t.runStart[slot] = runStart;
  };
  auto linkUpTo = [&](uint32_t end) {
    if (linked == 0) linkOne(linked++);
    uint32_t deferred = kNone;  // last run position whose head stores wait
    for (const uint32_t endWide = std::min(end, insertEndWide); linked < endWide; ++linked) {
      const uint32_t q = linked;
      const uint32_t slot = q % kRing;
      const uint64_t w = load64(src + q - 1);
      if (((w ^ w >> 8) & 0xFFFFFFFF) == 0) {
        // in[q - 1 .. q + 3] are equal: q - 1 is the last position of both
        // of q's hashes ("Insertion").
        t.link[slot] = q - 1;
        t.link4[slot] = q - 1;
        t.runStart[slot] = runStart;
        deferred = q;
        continue;
      }
      if (deferred != kNone) {
        t.head[hash3(src + deferred)] = deferred;
        t.head4[hash4(src + deferred)] = deferred;
        deferred = kNone;
      }
      const uint32_t v = static_cast<uint32_t>(w >> 8);
      const uint32_t h = hashWord(v & 0xFFFFFF);
      t.link[slot] = t.head[h];
      t.head[h] = q;
      const uint32_t h4 = hashWord(v);
      t.link4[slot] = t.head4[h4];
      t.head4[h4] = q;
      runStart = ((w ^ w >> 8) & 0xFF) != 0 ? q : runStart;
      t.runStart[slot] = runStart;
    }
    if (deferred != kNone) {
      t.head[hash3(src + deferred)] = deferred;
      t.head4[hash4(src + deferred)] = deferred;
    }
    while (linked < end) linkOne(linked++);
  };
  return writeTokens(src, n, minD, dst, [&](uint32_t p, uint32_t cap) {
    while (p + kLinkAhead > linked && linked < insertEnd) {
      linkUpTo(std::min(linked + kLinkBlock, insertEnd));
    }
    return findLinked(t, src, n, p, cap, minD);
  });
}

}  // namespace

size_t lz77Bound(size_t n) {
  return roundUpToWord(4 + n + (n + 7) / 8);
}

size_t encodeLz77(std::span<const uint8_t> in, uint32_t minDistance, std::span<uint8_t> out) {
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  const uint32_t n = static_cast<uint32_t>(in.size());
  const uint32_t minD = std::max<uint32_t>(minDistance, 1);
  putHeaderWord(dst, n, kTypeLz77);
  if (minD > kWindow) {
    return writeTokens(src, n, minD, dst, [](uint32_t, uint32_t) { return Match{}; });
  }
  if (kWindow - minD < kScanLimit) {
    return writeTokens(src, n, minD, dst,
                       [&](uint32_t p, uint32_t cap) { return scanLongest(src, p, cap, minD); });
  }

  if (minD <= kLinkedMaxMinD) return encodeLinked(src, n, minD, dst);

  HashChains chains;
  std::fill(std::begin(chains.head), std::end(chains.head), kNone);
  std::fill(std::begin(chains.head4), std::end(chains.head4), kNone);
  // The chains hold the positions below nextInsert; only positions below
  // insertEnd have the three bytes that a trigram needs, below insertEnd4
  // the four of a 4-byte chain.
  uint32_t nextInsert = 0;
  uint32_t runStart = 0;  // start of the run of equal bytes that holds nextInsert - 1
  const uint32_t insertEnd = n >= kMinMatch ? n - (kMinMatch - 1) : 0;
  const uint32_t insertEnd4 = n >= 4 ? n - 3 : 0;
  const uint32_t insertEndWide = n >= 7 ? n - 6 : 0;  // q - 1 + 8 <= n
  // Inserts q (0, or one of the last positions) into the trigram chains and,
  // with four bytes left, the 4-byte chains; `start` begins q's run.
  auto insertOne = [&](uint32_t q, uint32_t start) {
    const uint32_t slot = q % kWindow;
    const uint32_t h = hash3(src + q);
    chains.prev[slot] = chains.head[h];
    chains.head[h] = q;
    if (q < insertEnd4) {
      const uint32_t h4 = hash4(src + q);
      chains.prev4[slot] = chains.head4[h4];
      chains.head4[h4] = q;
    }
    runStart = start;
    chains.runStart[slot] = start;
  };
  auto insertUpTo = [&](uint32_t end) {
    end = std::min(end, insertEnd);
    if (nextInsert == 0 && end > 0) {
      // Position 0 starts a run; later ones compare with the byte before.
      insertOne(0, 0);
      nextInsert = 1;
    }
    // Positions with seven bytes from q - 1 on: one word gives the byte
    // before q (for runStart) and the four bytes of both hashes.
    uint32_t deferred = kNone;  // last run position whose head stores wait
    auto storeDeferredHeads = [&] {
      chains.head[hash3(src + deferred)] = deferred;
      chains.head4[hash4(src + deferred)] = deferred;
    };
    for (const uint32_t endWide = std::min(end, insertEndWide); nextInsert < endWide;
         ++nextInsert) {
      const uint32_t q = nextInsert;
      const uint32_t slot = q % kWindow;
      const uint64_t w = load64(src + q - 1);
      if (((w ^ w >> 8) & 0xFFFFFFFF) == 0) {
        // in[q - 1 .. q + 3] are equal: see "Insertion" in the opening comment.
        chains.prev[slot] = q - 1;
        chains.prev4[slot] = q - 1;
        chains.runStart[slot] = runStart;
        deferred = q;
        continue;
      }
      if (deferred != kNone) {
        storeDeferredHeads();
        deferred = kNone;
      }
      const uint32_t v = static_cast<uint32_t>(w >> 8);
      const uint32_t h = hashWord(v & 0xFFFFFF);
      chains.prev[slot] = chains.head[h];
      chains.head[h] = q;
      const uint32_t h4 = hashWord(v);
      chains.prev4[slot] = chains.head4[h4];
      chains.head4[h4] = q;
      runStart = ((w ^ w >> 8) & 0xFF) != 0 ? q : runStart;
      chains.runStart[slot] = runStart;
    }
    if (deferred != kNone) storeDeferredHeads();
    for (; nextInsert < end; ++nextInsert) {
      insertOne(nextInsert, src[nextInsert - 1] != src[nextInsert] ? nextInsert : runStart);
    }
  };
  return writeTokens(src, n, minD, dst, [&](uint32_t p, uint32_t cap) {
    insertUpTo(p - minD + 1);
    return findLongest(chains, src, n, p, cap, minD);
  });
}

}  // namespace tarn
