#include "decode/diff_decoder.h"

#include <algorithm>
#include <string>

#include "format/stages.h"

namespace tarn {

namespace {

constexpr std::string_view kKind = "differential";

}  // namespace

// The block holds max(units, 1) units from offset 4: the first unit is written
// even for an input too short to fill it. The running sums of all units
// written are laid out little-endian and cut or zero-extended to the stated
// size, which covers both short first units (sizes 0 and 1) and the odd byte
// that 16-bit filtering drops.
DecodeResult decodeDiff(std::span<const uint8_t> block, Trailing trailing) {
  DecodeResult result;
  BlockHeader header;
  if (!readBlockHeader(block, stageInfo(StageKind::diff).typeBytes(), kKind, header, result))
    return result;
  const size_t unitBytes = header.type & 0x03;
  const size_t units = std::max<size_t>(header.size / unitBytes, 1);
  const size_t end = 4 + units * unitBytes;
  if (end > block.size()) {
    failBlock(result, kKind,
              "block of " + std::to_string(block.size()) + " bytes ends before unit " +
                  std::to_string((block.size() - 4) / unitBytes) + " of " + std::to_string(units));
    return result;
  }
  // Sized once: the units written, cut or zero-extended to the stated size.
  std::vector<uint8_t>& out = result.data;
  out.assign(std::max<size_t>(units * unitBytes, header.size), 0);
  const uint8_t* const in = block.data() + 4;
  if (unitBytes == 1) {
    uint8_t sum = 0;
    for (size_t i = 0; i < units; ++i) {
      sum = static_cast<uint8_t>(sum + in[i]);
      out[i] = sum;
    }
  } else {
    uint16_t sum = 0;
    for (size_t i = 0; i < units; ++i) {
      const uint16_t unit = static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8);
      sum = static_cast<uint16_t>(sum + unit);
      out[2 * i] = static_cast<uint8_t>(sum);
      out[2 * i + 1] = static_cast<uint8_t>(sum >> 8);
    }
  }
  out.resize(header.size);
  finishBlock(block, end, trailing, kKind, result);
  return result;
}

}  // namespace tarn
