/*
 * Turns a string of stage letters into a list of stages with their parameters, then passes a byte
 * buffer through them in order. Each stage's target is first sized to its worst case, filled by
 * the encoder and cut to the length that the encoder reports; it then becomes the next stage's
 * input. An allocation that fails while the stages run comes back in the result, not as an
 * exception.
 */
#include "encode/stage_chain.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/lz77.h"
#include "encode/run_length.h"
#include "format/block_format.h"

namespace tarn {

namespace {

int32_t parameterOf(StageKind kind, const ChainParameters& parameters) {
  switch (kind) {
    case StageKind::diff:
      return parameters.diffBits;
    case StageKind::lz77:
      return parameters.lzSearch;
    case StageKind::huffman:
      return parameters.huffmanBits;
    case StageKind::runLength:
      break;
  }
  return 0;
}

// The worst-case output of a stage for `n` input bytes.
size_t stageBound(StageKind kind, size_t n) {
  switch (kind) {
    case StageKind::diff:
      return diffFilterBound(n);
    case StageKind::runLength:
      return runLengthBound(n);
    case StageKind::lz77:
      return lz77Bound(n);
    case StageKind::huffman:
      break;
  }
  return huffmanBound(n);
}

// Runs one stage from `source` into `target` (sized to the stage's bound
// before, to the block after); false when the Huffman stage fails.
bool runStage(const ChainStage& stage, std::span<const uint8_t> source,
              std::vector<uint8_t>& target, size_t& treeTableLength) {
  // resize clears only the bytes it adds, so the target may still hold part of an earlier block;
  // an encoder must write every byte it counts, padding included.
  target.resize(stageBound(stage.kind, source.size()));
  size_t length = 0;
  // Reset for each stage, so a Huffman stage followed by another, as in "hl", leaves 0 at the end.
  treeTableLength = 0;
  switch (stage.kind) {
    case StageKind::diff:
      length = encodeDiff(source, stage.parameter, target);
      break;
    case StageKind::runLength:
      length = encodeRunLength(source, target);
      break;
    case StageKind::lz77:
      length = encodeLz77(source, static_cast<uint32_t>(stage.parameter), target);
      break;
    case StageKind::huffman: {
      const HuffmanResult huffman = encodeHuffman(source, stage.parameter, target);
      if (!huffman.ok) return false;
      length = huffman.length;
      treeTableLength = huffman.treeTableLength;
      break;
    }
  }
  target.resize(length);
  return true;
}

}  // namespace

std::vector<ChainStage> chainFromLetters(std::string_view letters,
                                         const ChainParameters& parameters) {
  std::vector<ChainStage> chain;
  for (const char letter : letters) {
    const StageInfo* stage = stageByLetter(letter);
    // Unknown letters are skipped without an error, and a repeated letter adds its stage again.
    if (stage != nullptr) chain.push_back({stage->kind, parameterOf(stage->kind, parameters)});
  }
  return chain;
}

// Two buffers take turns: each stage reads one and writes the other.
ChainResult runStageChain(std::vector<uint8_t> data, std::span<const ChainStage> chain) {
  ChainResult result;
  std::vector<uint8_t> other;
  try {
    for (const ChainStage& stage : chain) {
      // Checked before each stage but not after the last, so the final block may be larger than
      // the limit: run-length over 16777215 bytes can need up to 16908292.
      if (data.size() > kMaxHeaderSize) {
        result.failure = ChainFailure::headerLimit;
        result.failedSize = data.size();
        return result;
      }
      if (!runStage(stage, data, other, result.treeTableLength)) {
        result.failure = ChainFailure::treeTable;
        return result;
      }
      // The newest block is now in `data`; the old input's storage becomes the next target. With
      // an empty chain `data` passes through unchanged.
      std::swap(data, other);
      result.layout = stage.kind == StageKind::huffman ? BlockLayout::huffman : BlockLayout::stage;
    }
  } catch (const std::bad_alloc&) {
    result.failure = ChainFailure::memory;
    return result;
  } catch (const std::length_error&) {
    result.failure = ChainFailure::memory;
    return result;
  }
  result.bytes = std::move(data);
  return result;
}

}  // namespace tarn
