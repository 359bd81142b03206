#pragma once
// Peeling the stage blocks off TarnUnpack's data, and the chain report.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/block.h"

namespace tarn {

struct PeelOutcome {
  bool ok = false;
  std::string error;
  std::vector<BlockInfo> chain;  ///< outermost first; a raw header word last, when present
  std::vector<uint8_t> data;     ///< the producer's data, a raw header word included
  bool rawHeader = false;        ///< the data starts with a raw header word
};

/// How to peel.
struct PeelRequest {
  /// Stage letters d, r, l, h of the blocks expected, outermost first.
  std::string stages;
  /// true: exactly `stages` are peeled; each must decode and have its type.
  /// false: blocks are peeled while they decode.
  bool exact = false;
  /// Without `exact`: the data must hold a block, a raw header word at least
  /// (binary input, which names no chain).
  bool requireBlock = false;
  /// The data must start with a raw header word once the stages are peeled.
  bool expectRawHeader = false;
};

/// Peels `data` as asked, every decoding paid from `budget`. Every failure
/// names the block (its place in the chain and the suffix that promised it)
/// and what its decoder found; a block the budget cannot pay for ends the
/// peeling with the budget's message.
PeelOutcome peelData(std::span<const uint8_t> data, const PeelRequest& request,
                     DecodeBudget& budget);

/// The name of a block type: "LZ77", "Huffman 8-bit", "raw header", ...
std::string blockKind(uint8_t type);

/// One line per block: its type, the size its header word states, its encoded
/// size (header and padding included) and the destination a decompression
/// routine needs: the stated size rounded up to a multiple of 4, since the
/// routines write whole units. For a raw header word, what its size counts.
std::string chainReport(const PeelOutcome& peel);

}  // namespace tarn
