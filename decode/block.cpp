#include "decode/block.h"

#include <algorithm>
#include <array>

#include "decode/diff_decoder.h"
#include "decode/huffman_decoder.h"
#include "decode/lz77_decoder.h"
#include "decode/run_length_decoder.h"
#include "format/stages.h"

namespace tarn {

namespace {

constexpr std::string_view kRawKind = "raw header";

// Data behind a raw header word. Producers count the size either in bytes or
// in halfwords, the header word included in both cases; the data runs to the
// end of the input because nothing else marks its end.
DecodeResult decodeRaw(std::span<const uint8_t> block) {
  DecodeResult result;
  BlockHeader header;
  const std::array<uint8_t, 1> types = {kTypeRaw};
  if (!readBlockHeader(block, types, kRawKind, header, result)) return result;
  const bool countsBytes = header.size == block.size();
  const bool countsHalfwords = size_t{header.size} * 2 == block.size();
  if (!countsBytes && !countsHalfwords) {
    failBlock(result, kRawKind,
              "size " + std::to_string(header.size) + " counts neither the " +
                  std::to_string(block.size()) + " bytes nor the halfwords of the data");
    return result;
  }
  result.data.assign(block.begin() + 4, block.end());
  result.consumed = block.size();
  result.ok = true;
  return result;
}

}  // namespace

std::string dataEndsEarly(size_t produced, uint32_t statedSize) {
  return "data ends after " + std::to_string(produced) + " of " + std::to_string(statedSize) +
         " bytes";
}

std::string hexByte(uint8_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string{'0', 'x', kDigits[value >> 4], kDigits[value & 15]};
}

bool failBlock(DecodeResult& result, std::string_view kind, std::string_view message) {
  result.ok = false;
  result.error.assign(kind);
  result.error += ": ";
  result.error += message;
  return false;
}

bool readBlockHeader(std::span<const uint8_t> block, std::span<const uint8_t> acceptedTypes,
                     std::string_view kind, BlockHeader& header, DecodeResult& result) {
  if (block.size() < 4) {
    return failBlock(result, kind,
                     "block of " + std::to_string(block.size()) + " bytes has no header word");
  }
  header.type = block[0];
  header.size = headerSize(block.data());
  if (!acceptedTypes.empty() &&
      std::find(acceptedTypes.begin(), acceptedTypes.end(), header.type) == acceptedTypes.end()) {
    return failBlock(result, kind, "unexpected type byte " + hexByte(header.type));
  }
  return true;
}

bool finishBlock(std::span<const uint8_t> block, size_t end, Trailing trailing,
                 std::string_view kind, DecodeResult& result) {
  const size_t padded = roundUpToWord(end);
  if (padded > block.size()) {
    return failBlock(result, kind,
                     "block ends at " + std::to_string(block.size()) +
                         " inside the padding that runs to " + std::to_string(padded));
  }
  for (size_t i = end; i < padded; ++i) {
    if (block[i] != 0) {
      return failBlock(result, kind, "non-zero padding byte at offset " + std::to_string(i));
    }
  }
  if (trailing == Trailing::reject && padded != block.size()) {
    return failBlock(result, kind,
                     std::to_string(block.size() - padded) + " trailing bytes after offset " +
                         std::to_string(padded));
  }
  result.consumed = padded;
  result.ok = true;
  return true;
}

size_t outputReserve(uint32_t statedSize, size_t blockSize, size_t maxRatio) {
  return std::min<size_t>(statedSize, blockSize * maxRatio);
}

DecodeResult decodeBlock(std::span<const uint8_t> block, Trailing trailing) {
  DecodeResult result;
  if (block.size() < 4) {
    failBlock(result, "block",
              "block of " + std::to_string(block.size()) + " bytes has no header word");
    return result;
  }
  if (block[0] == kTypeRaw) return decodeRaw(block);
  const StageInfo* stage = stageByType(block[0]);
  if (stage == nullptr) {
    failBlock(result, "block", "unknown type byte " + hexByte(block[0]));
    return result;
  }
  switch (stage->kind) {
    case StageKind::diff:
      return decodeDiff(block, trailing);
    case StageKind::runLength:
      return decodeRunLength(block, trailing);
    case StageKind::lz77:
      return decodeLz77(block, trailing);
    case StageKind::huffman:
      return decodeHuffman(block, trailing);
  }
  return result;
}

bool DecodeBudget::charge(std::span<const uint8_t> block) {
  if (block.size() < 4 || stageByType(block[0]) == nullptr) return true;
  const uint32_t stated = headerSize(block.data());
  if (stated > limit_ - spent_) return false;
  spent_ += stated;
  return true;
}

std::string DecodeBudget::exceeded() const {
  return "decoding needs more than the budget of " + std::to_string(limit_) + " bytes (" +
         std::to_string(limit_ >> 20) + " MiB)";
}

// Each level decodes strictly: a block that decodes only with trailing bytes
// tolerated is not what a stage wrote. The data of a level is the whole output
// of the stage before it, so the outermost failure is an error and an inner one
// only means that the producer's data has been reached. The budget is charged
// before each attempt, since a failing decode may produce most of its stated
// size before it fails.
PeelResult peelBlocks(std::span<const uint8_t> data, size_t maxStages, DecodeBudget* budget) {
  DecodeBudget fresh;
  DecodeBudget& spend = budget != nullptr ? *budget : fresh;
  PeelResult peel;
  peel.data.assign(data.begin(), data.end());
  size_t stages = 0;
  while (peel.chain.size() < maxStages) {
    if (!spend.charge(peel.data)) {
      peel.error = spend.exceeded();
      peel.overBudget = true;
      return peel;
    }
    DecodeResult decoded = decodeBlock(peel.data);
    if (!decoded.ok) {
      if (peel.chain.empty()) {
        peel.error = std::move(decoded.error);
        return peel;
      }
      break;
    }
    const BlockInfo info = {peel.data[0], headerSize(peel.data.data()), decoded.consumed};
    peel.chain.push_back(info);
    if (info.type == kTypeRaw) break;
    if (++stages > spend.maxStages()) {
      peel.error = "more than " + std::to_string(spend.maxStages()) + " nested stage blocks";
      return peel;
    }
    peel.data = std::move(decoded.data);
  }
  peel.ok = true;
  return peel;
}

}  // namespace tarn
