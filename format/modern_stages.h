#pragma once
// The one table of the modern tool's stage names: what each name means (its
// kind of block, unit width and type byte) and which stage replaces it when
// its block is decoded straight into video memory. The chain runner, the
// command-line parsing, the automatic choice and the read-back all look
// names up here.
//
// Video memory (and palette memory) takes 16-bit stores only, so the
// handheld's LZ77 routine for it writes two bytes at a time: a back-reference
// of distance 1 would read the byte of the pair not yet stored. Only the
// stage decoded last writes the destination; it is the first stage of a
// chain (the first one run), so that is the one stage the rule concerns.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "format/block_format.h"
#include "format/name_lookup.h"
#include "format/stages.h"

namespace tarn {

/// One stage of a modern chain. Names (kModernStages): "lz77", "lz77-vram",
/// "rle", "huff4", "huff8", "diff8", "diff16".
enum class PackStage : uint8_t { lz77, lz77Vram, runLength, huff4, huff8, diff8, diff16 };

struct ModernStageInfo {
  PackStage stage;
  std::string_view name;
  StageKind kind;
  uint8_t width;       ///< bits a unit: 8 for LZ77 and run-length, 4/8 Huffman, 8/16 diff
  uint8_t type;        ///< type byte of the blocks it writes
  PackStage vramForm;  ///< the stage written instead when its output goes to video memory
};

inline constexpr std::array<ModernStageInfo, 7> kModernStages = {{
    {PackStage::lz77, "lz77", StageKind::lz77, 8, kTypeLz77, PackStage::lz77Vram},
    {PackStage::lz77Vram, "lz77-vram", StageKind::lz77, 8, kTypeLz77, PackStage::lz77Vram},
    {PackStage::runLength, "rle", StageKind::runLength, 8, kTypeRunLength, PackStage::runLength},
    {PackStage::huff4, "huff4", StageKind::huffman, 4, kTypeHuffman | 4, PackStage::huff4},
    {PackStage::huff8, "huff8", StageKind::huffman, 8, kTypeHuffman | 8, PackStage::huff8},
    {PackStage::diff8, "diff8", StageKind::diff, 8, kTypeDiff | 1, PackStage::diff8},
    {PackStage::diff16, "diff16", StageKind::diff, 16, kTypeDiff | 2, PackStage::diff16},
}};

static_assert(
    [] {
      for (size_t i = 0; i < kModernStages.size(); ++i) {
        if (static_cast<size_t>(kModernStages[i].stage) != i) return false;
      }
      return true;
    }(),
    "kModernStages is indexed by PackStage");

/// Stages a chain holds at most: the most that every chain written reads
/// back within the decode budget, and what the compatible unpacker takes.
inline constexpr size_t kMaxModernStages = 16;

inline constexpr const ModernStageInfo& modernStage(PackStage stage) {
  return kModernStages[static_cast<size_t>(stage)];
}

inline constexpr std::string_view packStageName(PackStage stage) {
  return modernStage(stage).name;
}

/// The stage a name of kModernStages stands for.
inline constexpr std::optional<PackStage> packStageByName(std::string_view name) {
  return valueByName(kModernStages, name, &ModernStageInfo::stage);
}

/// Whether a block of `stage` may be decoded straight into video memory.
inline constexpr bool videoMemorySafe(PackStage stage) {
  return modernStage(stage).vramForm == stage;
}

/// The rule, in one place: when the data ends in video memory, the stage
/// decoded last (the chain's first) is written in its video-memory form.
/// Stages decoded into scratch buffers in work memory stay as asked.
inline constexpr PackStage stageAsRun(std::span<const PackStage> chain, size_t index,
                                      bool videoMemory) {
  const PackStage stage = chain[index];
  return index == 0 && videoMemory ? modernStage(stage).vramForm : stage;
}

}  // namespace tarn
