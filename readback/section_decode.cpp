#include "readback/section_decode.h"

#include <array>

#include "format/block_format.h"

namespace tarn {
namespace {

struct StageName {
  std::string_view name;
  std::array<uint8_t, 2> types;
  uint8_t count;
};

// The names the converters write into NAME_S_CHAIN; "huff" and "diff" without
// a width take either of their block types.
constexpr StageName kStageNames[] = {
    {"lz77", {kTypeLz77, 0}, 1},
    {"lz77-vram", {kTypeLz77, 0}, 1},
    {"rle", {kTypeRunLength, 0}, 1},
    {"huff4", {kTypeHuffman | 4, 0}, 1},
    {"huff8", {kTypeHuffman | 8, 0}, 1},
    {"huff", {kTypeHuffman | 4, kTypeHuffman | 8}, 2},
    {"diff8", {kTypeDiff | 1, 0}, 1},
    {"diff16", {kTypeDiff | 2, 0}, 1},
    {"diff", {kTypeDiff | 1, kTypeDiff | 2}, 2},
};

std::string hex(uint8_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 15];
}

}  // namespace

std::span<const uint8_t> stageTypes(std::string_view name) {
  for (const StageName& stage : kStageNames) {
    if (stage.name == name) return {stage.types.data(), stage.count};
  }
  return {};
}

uint32_t lz77SmallestDistance(std::span<const uint8_t> block) {
  if (block.size() < 4) return 0;
  const uint32_t size = headerSize(block.data());
  uint32_t produced = 0;
  uint32_t smallest = 0;
  size_t at = 4;
  // Flag bytes, most significant bit first: 1 is a two-byte reference
  // (length - 3 in the high nibble, distance - 1 in the other 12 bits).
  while (produced < size && at < block.size()) {
    const uint8_t flags = block[at++];
    for (int bit = 7; bit >= 0 && produced < size && at < block.size(); --bit) {
      if ((flags >> bit & 1) == 0) {
        ++produced;
        ++at;
        continue;
      }
      if (at + 1 >= block.size()) return smallest;
      const uint32_t length = (block[at] >> 4) + 3u;
      const uint32_t distance = ((block[at] & 15u) << 8 | block[at + 1]) + 1u;
      at += 2;
      produced += length;
      if (smallest == 0 || distance < smallest) smallest = distance;
    }
  }
  return smallest;
}

SectionDecodeResult decodeSection(const HeaderSection& section, std::span<const uint8_t> stored) {
  SectionDecodeResult result;
  const std::string name = section.macroPrefix;
  // C has no empty arrays: the C form stores an empty section as one zero byte.
  if (section.size == 0 && stored.size() == 1 && stored[0] == 0) stored = {};
  if (stored.size() != section.size) {
    result.reason = name + ": " + std::to_string(stored.size()) +
                    " bytes stored, the header says " + std::to_string(section.size);
    return result;
  }
  const uint8_t outer = section.chain.empty() ? 0 : stored.size() >= 4 ? stored[0] : 0;
  if (section.format != outer) {
    result.reason = name + ": the header's FORMAT is " + hex(section.format) +
                    " but the outermost block is of type " + hex(outer);
    return result;
  }
  std::vector<uint8_t> current(stored.begin(), stored.end());
  const size_t count = section.chain.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string& stage = section.chain[count - 1 - i];
    const std::string where = name + ": block " + std::to_string(i + 1) + " of " +
                              std::to_string(count) + " (" + stage + ")";
    const std::span<const uint8_t> types = stageTypes(stage);
    if (types.empty()) {
      result.reason = where + ": no stage of that name";
      return result;
    }
    const uint8_t type = current.size() >= 4 ? current[0] : 0;
    bool known = false;
    for (const uint8_t t : types) known = known || t == type;
    if (!known) {
      result.reason = where + ": type " + hex(type) + " is no block of this stage";
      return result;
    }
    // Strict: nothing may follow the zero padding.
    DecodeResult decoded = decodeBlock(current);
    if (!decoded.ok) {
      result.reason = where + ": " + decoded.error;
      return result;
    }
    if (stage == "lz77-vram") {
      if (lz77SmallestDistance(current) == 1) {
        result.reason = where + ": a back-reference of distance 1, which video memory breaks";
        return result;
      }
    }
    result.chain.push_back({type, headerSize(current.data()), current.size()});
    current = std::move(decoded.data);
  }
  if (current.size() != section.decodedSize) {
    result.reason = name + ": decodes to " + std::to_string(current.size()) +
                    " bytes, the header's DECODED_SIZE says " + std::to_string(section.decodedSize);
    return result;
  }
  result.data = std::move(current);
  result.ok = true;
  return result;
}

}  // namespace tarn
