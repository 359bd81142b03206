#pragma once
// The exact longest-match finder of the LZ77 stage: for a position p of an
// input, the longest earlier copy of the bytes at p within the window (3 to 18
// bytes, displacement from minDistance to 4096), the nearest one on a tie.
// The greedy encoder asks it at every token position, the optimal parser at
// every position of the input. Its tables (about 512 KiB) live in the object,
// so a caller that encodes many inputs keeps one and reuses it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tarn {

namespace lz77_detail {
struct MatcherState;
}

/// A back-reference candidate: `length` bytes copied from `distance` bytes
/// back. length 0 means no match of 3 bytes or more is within reach.
struct Lz77Match {
  uint32_t length = 0;
  uint32_t distance = 0;
};

/// Shortest and longest back-reference, and the window.
inline constexpr uint32_t kLz77MinMatch = 3;
inline constexpr uint32_t kLz77MaxMatch = 18;
inline constexpr uint32_t kLz77Window = 4096;

class Lz77Matcher {
 public:
  /// Allocates the tables; may throw std::bad_alloc.
  Lz77Matcher();
  ~Lz77Matcher();
  Lz77Matcher(Lz77Matcher&&) noexcept;
  Lz77Matcher& operator=(Lz77Matcher&&) noexcept;
  Lz77Matcher(const Lz77Matcher&) = delete;
  Lz77Matcher& operator=(const Lz77Matcher&) = delete;

  /// Starts on a new input; forgets the previous one. `minDistance` is the
  /// smallest displacement allowed (0 is taken as 1; above 4096 nothing is in
  /// reach). `in` must stay alive and unchanged while find() is called, and
  /// hold at most 2^24 - 1 bytes. `everyPosition` prepares for a search at
  /// every position (the optimal parser): small minimum displacements then
  /// also keep chains of six bytes, which cost a little on every position and
  /// make searches inside long matches cheap.
  void start(std::span<const uint8_t> in, uint32_t minDistance, bool everyPosition = false);

  /// The longest match at p, capped at min(18, n - p): among displacements d
  /// with minDistance <= d <= min(4096, p) the one whose copy is longest, the
  /// smallest d on a tie; length 0 when no copy of 3 bytes or more exists.
  /// Calls after start() must ask for strictly increasing positions p < n
  /// (any gaps allowed); each search costs about what the exhaustive search
  /// over the window finds, usually far less.
  Lz77Match find(uint32_t p);

  /// The tables, for the parsers' inline searches (encode/lz77_match_walk.h).
  lz77_detail::MatcherState& state() { return *state_; }

 private:
  std::unique_ptr<lz77_detail::MatcherState> state_;
};

}  // namespace tarn
