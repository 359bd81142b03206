#pragma once
// What the modern tool's -z options name, and the one place where data goes
// through the encoders: a chain of stages such as "diff16,lz77" (the first
// runs first), "none", or "auto" (every candidate tried, the smallest kept).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/stages.h"

namespace tarn {

enum class LzParse { greedy, optimal };

/// One stage of a chain.
struct ChainStage {
  StageKind kind = StageKind::lz77;
  uint32_t bits = 0;  ///< diff: 8 or 16; huff: 4 or 8; otherwise 0
  bool vram = false;  ///< lz77: no back-reference of distance 1
};

struct Compression {
  bool automatic = false;
  std::vector<ChainStage> stages;  ///< empty: stored plain (unless automatic)
};

/// Reads "none", "auto" or names joined by commas: lz77, lz77-vram, rle,
/// huff4, huff8, diff8, diff16. Returns "" or why the text is refused.
std::string parseCompression(std::string_view text, Compression& compression);

/// The name of a stage as parseCompression reads it and the header's chain string shows it.
std::string stageName(const ChainStage& stage);

/// The chain as text: "none", or the stage names joined by commas.
std::string compressionName(const std::vector<ChainStage>& stages);

struct Compressed {
  bool ok = false;
  std::string error;           ///< when !ok: one clause, no line end
  std::vector<uint8_t> bytes;  ///< the stored bytes
  uint8_t format = 0;          ///< outermost block's type byte, 0 when plain
  std::string chain;           ///< stage names joined by commas, "" when plain
  /// With auto: "chose X (N bytes); none N, lz77 N, ..." listing every
  /// candidate tried with its size, in the order tried.
  std::string autoReport;
};

/// Runs `data` through `compression`. With `vram`, an lz77 stage that runs
/// first (so the handheld decodes it last, into video memory) becomes
/// lz77-vram, in auto's candidates too. Refused: any stage when `data` holds
/// 2^24 bytes or more (a header word cannot state the size); diff16 on an odd
/// number of bytes (auto leaves such candidates out); a Huffman tree that no
/// table can hold.
Compressed compress(std::span<const uint8_t> data, const Compression& compression, LzParse parse,
                    bool vram);

}  // namespace tarn
