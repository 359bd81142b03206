/*
 * Undoes the stages a section was packed with and checks the result against what its header
 * states. Cheap comparisons come first (stored size, chain length, loader sizes, outermost type),
 * then the blocks are peeled one after another, the output of one being the input of the next. The
 * first mismatch ends the work with a reason. The caller's budget is shared between calls, so what
 * one section spends is gone for the next.
 */
#include "readback/section_decode.h"

#include <algorithm>
#include <optional>

#include "format/block_format.h"
#include "format/modern_stages.h"

namespace tarn {
namespace {

// Two digits, the leading zero kept: 10 gives 0x0a.
std::string hex(uint8_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 15];
}

// The loader's macros that need no decoding: BUFFER_SIZE from DECODED_SIZE,
// STAGES from the chain. "" or what is wrong.
std::string checkLoaderSizes(const HeaderSection& section) {
  const std::string& name = section.macroPrefix;
  // Rounded up to whole words: 13 gives 16, and 16 stays 16.
  const uint64_t buffer = (section.decodedSize + 3) / 4 * 4;
  // A macro the header leaves out is an empty optional and is not checked.
  if (section.bufferSize && *section.bufferSize != buffer) {
    return "the header's " + name + "_BUFFER_SIZE is " + std::to_string(*section.bufferSize) +
           " but DECODED_SIZE " + std::to_string(section.decodedSize) + " rounds up to " +
           std::to_string(buffer);
  }
  if (section.stageCount && *section.stageCount != section.chain.size()) {
    return "the header's " + name + "_STAGES is " + std::to_string(*section.stageCount) +
           " but its chain has " + std::to_string(section.chain.size()) + " stages";
  }
  return {};
}

}  // namespace

// Walks the flags and references without writing any output, counting only how many bytes they
// would produce. Distances are not checked against the bytes produced so far, so decodeSection
// calls it after decodeBlock has accepted the block.
uint32_t lz77SmallestDistance(std::span<const uint8_t> block) {
  if (block.size() < 4) return 0;
  const uint32_t size = headerSize(block.data());
  uint32_t produced = 0;
  uint32_t smallest = 0;
  // The first four bytes are the header word, from which the decoded size was read.
  size_t at = 4;
  // Flag bytes, most significant bit first: 1 is a two-byte reference
  // (length - 3 in the high nibble, distance - 1 in the other 12 bits).
  while (produced < size && at < block.size()) {
    const uint8_t flags = block[at++];
    // The last flag byte may have bits left over; the size test stops before they are taken for
    // items.
    for (int bit = 7; bit >= 0 && produced < size && at < block.size(); --bit) {
      if ((flags >> bit & 1) == 0) {
        ++produced;
        ++at;
        continue;
      }
      // A reference cut off after its first byte ends the walk, since reading the second would
      // pass the end of the block.
      if (at + 1 >= block.size()) return smallest;
      const uint32_t length = (block[at] >> 4) + 3u;
      // Bytes 0x31 0x04 give length 3 + 3 = 6 and distance 0x104 + 1 = 261. Bytes 0x00 0x00 give
      // length 3 and distance 1, the one decodeSection looks for.
      const uint32_t distance = ((block[at] & 15u) << 8 | block[at + 1]) + 1u;
      at += 2;
      produced += length;
      // A distance is at least 1, so 0 can stand for "none seen yet".
      if (smallest == 0 || distance < smallest) smallest = distance;
    }
  }
  return smallest;
}

// On failure `ok` stays false and `data` empty, while `chain` keeps the blocks decoded before the
// fault.
SectionDecodeResult decodeSection(const HeaderSection& section, std::span<const uint8_t> stored,
                                  DecodeBudget& budget) {
  SectionDecodeResult result;
  const std::string name = section.macroPrefix;
  // C has no empty arrays: the C form stores an empty section as one zero byte.
  if (section.size == 0 && stored.size() == 1 && stored[0] == 0) stored = {};
  if (stored.size() != section.size) {
    result.reason = name + ": " + std::to_string(stored.size()) +
                    " bytes stored, the header says " + std::to_string(section.size);
    return result;
  }
  const size_t count = section.chain.size();
  if (count > kMaxModernStages) {
    result.reason = name + ": a chain of " + std::to_string(count) + " stages, more than " +
                    std::to_string(kMaxModernStages);
    return result;
  }
  if (const std::string error = checkLoaderSizes(section); !error.empty()) {
    result.reason = name + ": " + error;
    return result;
  }
  // Without a chain, or with fewer than four bytes, there is no block header to read and the type
  // counts as 0; FORMAT must then be 0 too.
  const uint8_t outer = section.chain.empty() ? 0 : stored.size() >= 4 ? stored[0] : 0;
  if (section.format != outer) {
    result.reason = name + ": the header's FORMAT is " + hex(section.format) +
                    " but the outermost block is of type " + hex(outer);
    return result;
  }
  const bool videoMemory = section.memory == "vram";
  // A copy, because `stored` is a view of the caller's bytes and `current` is replaced after each
  // block.
  std::vector<uint8_t> current(stored.begin(), stored.end());
  uint64_t largestScratch = 0;
  for (size_t i = 0; i < count; ++i) {
    // The chain is listed in the order the stages ran, so undoing starts at its end: with two
    // stages, i = 0 takes chain[1] and i = 1 takes chain[0].
    const std::string& stage = section.chain[count - 1 - i];
    const std::string where = name + ": block " + std::to_string(i + 1) + " of " +
                              std::to_string(count) + " (" + stage + ")";
    const std::optional<PackStage> known = packStageByName(stage);
    if (!known) {
      result.reason = where + ": no stage of that name";
      return result;
    }
    const ModernStageInfo& info = modernStage(*known);
    const uint8_t type = current.size() >= 4 ? current[0] : 0;
    if (type != info.type) {
      result.reason = where + ": type " + hex(type) + " is no block of this stage";
      return result;
    }
    if (!budget.charge(current)) {
      result.reason = where + ": " + budget.exceeded();
      return result;
    }
    // Strict: nothing may follow the zero padding.
    DecodeResult decoded = decodeBlock(current);
    if (!decoded.ok) {
      result.reason = where + ": " + decoded.error;
      return result;
    }
    // The block decoded last writes the destination; in video memory an
    // LZ77 block there must not copy from the byte just before. A block of
    // the video-memory form must never do so, wherever it is decoded.
    const bool last = i + 1 == count;
    const bool intoVideoMemory = last && videoMemory;
    if (info.kind == StageKind::lz77 && (intoVideoMemory || videoMemorySafe(*known)) &&
        lz77SmallestDistance(current) == 1) {
      result.reason = where + (intoVideoMemory ? ", decoded last into video memory" : "") +
                      ": a back-reference of distance 1, which video memory breaks";
      return result;
    }
    // Must come before the move below: type, stated size and encoded size are all read from the
    // block still in `current`.
    result.chain.push_back({type, headerSize(current.data()), current.size()});
    current = std::move(decoded.data);
    // Output that another stage reads next needs scratch space; the last output goes to the
    // destination and is left out. Three blocks decoding to 61, 50 and 200 bytes need max(64, 52)
    // = 64.
    if (!last) largestScratch = std::max<uint64_t>(largestScratch, roundUpToWord(current.size()));
  }
  // Without stages `current` is still the stored bytes, so the stored and decoded sizes must
  // agree.
  if (current.size() != section.decodedSize) {
    result.reason = name + ": decodes to " + std::to_string(current.size()) +
                    " bytes, the header's DECODED_SIZE says " + std::to_string(section.decodedSize);
    return result;
  }
  // With one stage or none nothing lies between two stages, and a stated size must be 0.
  if (section.scratchSize && *section.scratchSize != largestScratch) {
    result.reason = name + ": the header's " + name + "_SCRATCH_SIZE is " +
                    std::to_string(*section.scratchSize) + " but the largest block between two " +
                    "stages needs " + std::to_string(largestScratch);
    return result;
  }
  result.data = std::move(current);
  result.ok = true;
  return result;
}

}  // namespace tarn
