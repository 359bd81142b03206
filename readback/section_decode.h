#pragma once
// Undoing a section's chain of stages, strictly: the stored bytes must have
// the size the header states; each block, from the outermost (the stage that
// ran last) inwards, must carry its stage's type byte and decode to exactly
// the size its header word states with nothing after its zero padding; the
// outermost type must be the header's FORMAT, and what is left must have the
// DECODED_SIZE. A stage named lz77-vram must hold no back-reference of
// distance 1, which the handheld's 16-bit stores into video memory break.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/block.h"
#include "readback/asset_header.h"

namespace tarn {

/// The type bytes a stage name of the header's chains allows, or an empty
/// span for a name that is no stage.
std::span<const uint8_t> stageTypes(std::string_view name);

struct SectionDecodeResult {
  bool ok = false;
  std::string reason;            ///< names the block and what was wrong, when !ok
  std::vector<BlockInfo> chain;  ///< the blocks, outermost first
  std::vector<uint8_t> data;     ///< the decoded bytes
};

SectionDecodeResult decodeSection(const HeaderSection& section, std::span<const uint8_t> stored);

/// The smallest back-reference distance of an LZ77 block that decodes
/// cleanly, or 0 when it has no back-reference.
uint32_t lz77SmallestDistance(std::span<const uint8_t> block);

}  // namespace tarn
