#pragma once
// The one table of encoding stages: the letter that selects a stage on the
// compatible tools' command lines, the suffix it adds to output and array
// names, the type bytes of the blocks it writes, and its name in messages and
// in the modern tool's chains.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "format/block_format.h"

namespace tarn {

enum class StageKind : uint8_t { diff, runLength, lz77, huffman };

struct StageInfo {
  StageKind kind;
  char letter;                   ///< d, r, l, h
  std::string_view suffix;       ///< "_Diff", "_RL", "_LZ", "_Huff"
  std::array<uint8_t, 2> types;  ///< the type bytes its blocks may carry
  uint8_t typeCount;             ///< how many of `types` are used
  std::string_view name;         ///< "diff", "rle", "lz77", "huff"

  std::span<const uint8_t> typeBytes() const { return {types.data(), typeCount}; }
  bool hasType(uint8_t type) const {
    for (const uint8_t t : typeBytes()) {
      if (t == type) return true;
    }
    return false;
  }
};

inline constexpr std::array<StageInfo, 4> kStages = {{
    {StageKind::diff, 'd', "_Diff", {kTypeDiff | 1, kTypeDiff | 2}, 2, "diff"},
    {StageKind::runLength, 'r', "_RL", {kTypeRunLength, 0}, 1, "rle"},
    {StageKind::lz77, 'l', "_LZ", {kTypeLz77, 0}, 1, "lz77"},
    {StageKind::huffman, 'h', "_Huff", {kTypeHuffman | 4, kTypeHuffman | 8}, 2, "huff"},
}};

/// The stage a command-line letter selects, if any.
inline constexpr const StageInfo* stageByLetter(char letter) {
  for (const StageInfo& stage : kStages) {
    if (stage.letter == letter) return &stage;
  }
  return nullptr;
}

/// The stage whose blocks carry `type`, if any (raw header words have none).
inline constexpr const StageInfo* stageByType(uint8_t type) {
  for (const StageInfo& stage : kStages) {
    if (stage.hasType(type)) return &stage;
  }
  return nullptr;
}

inline constexpr const StageInfo& stageInfo(StageKind kind) {
  return kStages[static_cast<size_t>(kind)];
}

}  // namespace tarn
