#include "decode/run_length_decoder.h"

#include <string>

#include "format/stages.h"

namespace tarn {

namespace {

constexpr std::string_view kKind = "run-length";

// A run block of two bytes expands to at most 130 bytes.
constexpr size_t kMaxExpansion = 65;

}  // namespace

// Walks the control bytes from offset 4 until the stated size is produced.
// Every block is checked against the bytes left in the input and against the
// bytes still owed to the output before anything is copied, so a block never
// reads past the input nor writes past the stated size. Each step consumes at
// least one input byte, so the walk ends.
DecodeResult decodeRunLength(std::span<const uint8_t> block, Trailing trailing) {
  DecodeResult result;
  BlockHeader header;
  if (!readBlockHeader(block, stageInfo(StageKind::runLength).typeBytes(), kKind, header, result))
    return result;
  std::vector<uint8_t>& out = result.data;
  out.reserve(outputReserve(header.size, block.size(), kMaxExpansion));
  size_t pos = 4;
  while (out.size() < header.size) {
    if (pos >= block.size()) {
      failBlock(result, kKind, dataEndsEarly(out.size(), header.size));
      return result;
    }
    const size_t controlAt = pos;
    const uint8_t control = block[pos++];
    const bool run = (control & 0x80) != 0;
    const size_t length = run ? (control & 0x7F) + size_t{3} : control + size_t{1};
    const size_t operandBytes = run ? 1 : length;
    if (block.size() - pos < operandBytes) {
      failBlock(result, kKind,
                dataEndsEarly(out.size(), header.size) + " inside the block at offset " +
                    std::to_string(controlAt));
      return result;
    }
    if (length > header.size - out.size()) {
      failBlock(result, kKind,
                std::string(run ? "run" : "literal") + " of " + std::to_string(length) +
                    " bytes at offset " + std::to_string(controlAt) + " crosses the size " +
                    std::to_string(header.size) + " after " + std::to_string(out.size()) +
                    " bytes");
      return result;
    }
    if (run) {
      out.insert(out.end(), length, block[pos]);
    } else {
      out.insert(out.end(), block.begin() + pos, block.begin() + pos + length);
    }
    pos += operandBytes;
  }
  finishBlock(block, pos, trailing, kKind, result);
  return result;
}

}  // namespace tarn
