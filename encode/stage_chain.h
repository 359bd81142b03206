#pragma once
// The stage chain: the producer's bytes run through the stages in order, each
// stage reading the block the one before it wrote (the producer's bytes for
// the first) and writing a block of its own. The chain is pure: it opens no
// file and ends no run; it returns the final bytes, the text layout the
// writer needs for them, or the reason it failed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "format/stages.h"

namespace tarn {

/// One stage of a chain and its parameter: the unit bits of the differential
/// filter (8 or 16), the smallest LZ77 displacement tried, or the Huffman
/// symbol bits (4 or 8). Run-length has none.
struct ChainStage {
  StageKind kind;
  int32_t parameter = 0;
};

/// The parameters the compatible tools give every stage of a kind.
struct ChainParameters {
  int32_t diffBits = 8;
  int32_t lzSearch = 1;
  int32_t huffmanBits = 8;
};

/// The chain that stage letters (d, r, l, h, in order) name; other
/// characters name no stage.
std::vector<ChainStage> chainFromLetters(std::string_view letters,
                                         const ChainParameters& parameters);

/// Which text layout the final bytes take.
enum class BlockLayout {
  producer,  ///< no stage ran: the producer's own layout
  stage,     ///< a d, r or l block
  huffman,   ///< a Huffman block, whose TreeTable stands on its own lines
};

enum class ChainFailure {
  none,
  headerLimit,  ///< a stage input larger than a header word's size field holds
  treeTable,    ///< the Huffman stage could not build a TreeTable
  memory,       ///< a work buffer could not be allocated
};

struct ChainResult {
  ChainFailure failure = ChainFailure::none;
  uint64_t failedSize = 0;     ///< headerLimit: the size of the stage input refused
  std::vector<uint8_t> bytes;  ///< the final bytes
  BlockLayout layout = BlockLayout::producer;
  size_t treeTableLength = 0;  ///< huffman: bytes of the TreeTable after the header word

  bool ok() const { return failure == ChainFailure::none; }
};

/// Runs `chain` over `data`. Every stage input must fit a header word's
/// 24-bit size field (the producer's bytes for the first stage, the whole
/// previous block, header and padding included, for the others).
ChainResult runStageChain(std::vector<uint8_t> data, std::span<const ChainStage> chain);

}  // namespace tarn
