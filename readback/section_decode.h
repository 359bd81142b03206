#pragma once
// Undoing a section's chain of stages, strictly: the stored bytes must have
// the size the header states; each block, from the outermost (the stage that
// ran last) inwards, must carry its stage's type byte and decode to exactly
// the size its header word states with nothing after its zero padding; the
// outermost type must be the header's FORMAT, and what is left must have the
// DECODED_SIZE. A stage named lz77-vram, and the block decoded last of a
// section the header sends to video memory ("vram") when it is LZ77, must
// hold no back-reference of distance 1, which the handheld's 16-bit stores
// into video memory break. Where the header states the loader's sizes
// (BUFFER_SIZE, STAGES, SCRATCH_SIZE) they must be those of the blocks.
//
// Every block is paid for from one budget for the whole run before it is
// decoded, and a chain holds at most kMaxModernStages stages, so that no
// header or block can make the read-back do more than a bounded amount of
// work.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/block.h"
#include "format/modern_stages.h"
#include "readback/asset_header.h"

namespace tarn {

struct SectionDecodeResult {
  bool ok = false;
  std::string reason;            ///< names the block and what was wrong, when !ok
  std::vector<BlockInfo> chain;  ///< the blocks, outermost first
  std::vector<uint8_t> data;     ///< the decoded bytes
};

/// Decodes one section, charging every block to `budget`.
SectionDecodeResult decodeSection(const HeaderSection& section, std::span<const uint8_t> stored,
                                  DecodeBudget& budget);

/// The smallest back-reference distance of an LZ77 block that decodes
/// cleanly, or 0 when it has no back-reference.
uint32_t lz77SmallestDistance(std::span<const uint8_t> block);

}  // namespace tarn
