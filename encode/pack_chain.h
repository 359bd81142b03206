#pragma once
// The encoders of the modern tool's data packing, as one pure function that
// runs a chain of stages over bytes, and the automatic choice of the chain
// that gives the smallest block. No I/O, no messages printed: results carry
// their reasons, and the tool prints them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/modern_stages.h"

namespace tarn {

/// How the LZ77 stages parse: greedy gives exactly the compatible tool's
/// tokens (-l 1, or -l 2 for lz77-vram); optimal the fewest bits.
enum class Lz77Parse : uint8_t { greedy, optimal };

struct PackOptions {
  Lz77Parse parse = Lz77Parse::optimal;
  /// The data is finally decoded into video memory: the stage that runs
  /// first (and so is decoded last) is run in its video-memory form
  /// (stageAsRun), lz77 as lz77-vram.
  bool vram = false;
};

/// What one stage of a chain did.
struct PackStageInfo {
  PackStage stage;        ///< as run (stageAsRun under PackOptions::vram)
  uint8_t type = 0;       ///< type byte of the block it wrote
  size_t inputSize = 0;   ///< bytes it encoded (the header word's size field)
  size_t outputSize = 0;  ///< block length, header and padding included
};

struct PackResult {
  bool ok = false;
  std::string reason;                 ///< when !ok: why, as a sentence without the file name
  std::vector<uint8_t> bytes;         ///< the final block (the input itself for an empty chain)
  std::vector<PackStageInfo> stages;  ///< in the order they ran
};

/// Runs `chain` over `in`, first stage first: each stage encodes the whole
/// block of the one before. Huffman stages use the optimal codes of
/// encode/huffman_optimal.h. Fails when a stage's input holds 2^24 bytes or
/// more (a header word cannot state its size), when diff16 gets an input of
/// odd length (it keeps whole 16-bit units only, so the block would not
/// decode to its whole input), when a TreeTable cannot be laid out, and when
/// memory runs out. An empty chain returns the input unchanged (no limit here:
/// the tool applies its own).
PackResult runPackChain(std::span<const uint8_t> in, std::span<const PackStage> chain,
                        const PackOptions& options);

/// One chain that the automatic choice tried.
struct PackCandidate {
  std::vector<PackStage> chain;  ///< empty: no encoding
  bool ok = false;               ///< false: refused (see runPackChain)
  size_t size = 0;  ///< length of its final block when ok; for no encoding, of the input
};

struct AutoPackResult {
  std::vector<PackStage> chain;           ///< the chain chosen (empty: none)
  PackResult result;                      ///< its output
  std::vector<PackCandidate> candidates;  ///< every chain tried, in the order tried
};

/// The chains the automatic choice tries, in order: none, lz77, rle, huff4,
/// huff8, then diff8 and diff16 each alone and followed by each of lz77, rle,
/// huff4 and huff8. Chains with diff16 are left out for input of odd length.
/// lz77 stands for the stage as given; runPackChain turns it into lz77-vram
/// under PackOptions::vram where it runs first.
std::vector<std::vector<PackStage>> autoPackChains(size_t inputSize);

/// Runs every chain of autoPackChains with `options` and keeps the smallest
/// final block; on equal sizes the earlier chain in that order wins, so no
/// encoding wins over any stage that saves nothing. Chains refused (a block
/// too large for a header word, a TreeTable failure) are listed with ok false
/// and never chosen; "none" always succeeds, so the result is ok unless
/// memory runs out.
AutoPackResult packSmallest(std::span<const uint8_t> in, const PackOptions& options);

}  // namespace tarn
