#pragma once
// What the modern tool's -z options name, and the one place where the tool
// hands data to the encoders: a chain of stages such as "diff16,lz77" (the
// first runs first), "none", or "auto" (every candidate tried, the smallest
// kept). The encoding itself is encode/pack_chain.h's.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encode/pack_chain.h"

namespace tarn {

struct Compression {
  bool automatic = false;
  std::vector<PackStage> stages;  ///< empty: stored plain (unless automatic)
};

/// Reads "none", "auto" or stage names joined by commas (lz77, lz77-vram,
/// rle, huff4, huff8, diff8, diff16). Returns "" or why the text is refused.
std::string parseCompression(std::string_view text, Compression& compression);

/// The stage names joined by commas; "" for none.
std::string chainName(std::span<const PackStage> stages);

/// One chain auto tried and the bytes it stored.
struct ChainSize {
  std::string chain;  ///< as run, "none" when plain
  size_t size = 0;
};

struct Compressed {
  bool ok = false;
  std::string reason;          ///< when !ok: one clause, no line end
  std::vector<uint8_t> bytes;  ///< the stored bytes
  uint8_t format = 0;          ///< outermost block's type byte, 0 when plain
  std::string chain;           ///< the stages as run, joined by commas; "" when plain
  uint32_t stageCount = 0;     ///< stages run; 0 when plain
  /// The largest block between two stages (every block but the stored one),
  /// rounded up to 4; 0 for fewer than two stages.
  uint32_t scratchSize = 0;
  /// With auto: every candidate that encoded, in the order tried.
  std::vector<ChainSize> candidates;
};

/// Runs `data` through `compression`. With `vram` (the data is decoded into
/// video memory), the stage that runs first (so the handheld decodes it last,
/// into that memory) is run in its video-memory form, lz77 as lz77-vram, in
/// auto's candidates too: auto compares safe chains only. Refusals are runPackChain's: any
/// stage on 2^24 bytes or more, diff16 on an odd number of bytes (auto leaves
/// such candidates out), a Huffman tree no table can hold, memory running out.
Compressed compress(std::span<const uint8_t> data, const Compression& compression, Lz77Parse parse,
                    bool vram);

}  // namespace tarn
