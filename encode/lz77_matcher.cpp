// Lz77Matcher: the tables' lifecycle and the insertion passes; the search
// itself and the reasoning behind it are in encode/lz77_match_walk.h.

#include "encode/lz77_matcher.h"

#include "encode/lz77_match_walk.h"

namespace tarn {

using namespace lz77_detail;

// The tables are left uninitialised: start() sets the heads, and the rings are
// read only where written (see "Why rings of 8192 entries are enough").
Lz77Matcher::Lz77Matcher() : state_(std::make_unique_for_overwrite<MatcherState>()) {}
Lz77Matcher::~Lz77Matcher() = default;
Lz77Matcher::Lz77Matcher(Lz77Matcher&&) noexcept = default;
Lz77Matcher& Lz77Matcher::operator=(Lz77Matcher&&) noexcept = default;

void Lz77Matcher::start(std::span<const uint8_t> in, uint32_t minDistance, bool everyPosition) {
  MatcherState& s = *state_;
  s.src = in.data();
  s.n = static_cast<uint32_t>(in.size());
  s.minD = std::max<uint32_t>(minDistance, 1);
  s.six = false;
  s.inserted = 0;
  s.currentRun = 0;
  s.insertEnd = s.n >= kMinMatch ? s.n - (kMinMatch - 1) : 0;
  s.insertEnd4 = s.n >= 4 ? s.n - 3 : 0;
  s.insertEndWide = s.n >= 7 ? s.n - 6 : 0;  // q - 1 + 8 <= n
  if (s.minD > kWindow) {
    s.mode = SearchMode::none;
  } else if (kWindow - s.minD < kScanLimit) {
    s.mode = SearchMode::scan;
  } else {
    s.mode = s.minD <= kLinkedMaxMinD ? SearchMode::linked : SearchMode::delayed;
    std::fill(std::begin(s.head), std::end(s.head), kNone);
    std::fill(std::begin(s.head4), std::end(s.head4), kNone);
    s.six = everyPosition && s.mode == SearchMode::linked;
    if (s.six) std::fill(std::begin(s.head6), std::end(s.head6), kNone);
  }
}

Lz77Match Lz77Matcher::find(uint32_t p) {
  MatcherState& s = *state_;
  switch (s.mode) {
    case SearchMode::scan:
      return findLongest<SearchMode::scan>(s, p);
    case SearchMode::linked:
      return findLongest<SearchMode::linked>(s, p);
    case SearchMode::delayed:
      return findLongest<SearchMode::delayed>(s, p);
    case SearchMode::none:
      break;
  }
  return {};
}

}  // namespace tarn
