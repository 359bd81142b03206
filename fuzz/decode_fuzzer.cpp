// Block decoders on arbitrary bytes: they must refuse what is not a block, never
// read or write out of bounds, always terminate, and agree with themselves:
//  - a block accepted strictly is accepted with trailing bytes allowed, with the
//    same data;
//  - a block accepted with trailing bytes allowed decodes strictly from its first
//    `consumed` bytes, to the same data;
//  - an accepted stage block yields exactly the size its header word states,
//    and `consumed` is a multiple of 4 within the input; accepted raw data is
//    everything after its header word.
// peelBlocks must keep to its budget and its stage limit and leave, at every
// level, a result that is itself consistent. The budget is smaller than the
// tool's, so that one input costs little time; it still pays for two blocks of
// the largest size a header word states.

#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/block.h"
#include "format/block_format.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace tarn;

void checkAccepted(std::span<const uint8_t> block, const DecodeResult& result) {
  if (!result.ok) {
    fuzz::check(!result.error.empty(), "refusal without a message");
    return;
  }
  fuzz::check(result.consumed >= 4 && result.consumed <= block.size(),
              "consumed lies outside the input");
  if (block[0] == kTypeRaw) {
    // The unencoded data runs to the end of the input, padded or not.
    fuzz::check(result.consumed == block.size(), "raw data does not run to the end");
    fuzz::checkSameBytes(result.data, block.subspan(4), "raw data");
  } else {
    fuzz::check(result.consumed % 4 == 0, "consumed is not a multiple of 4");
    fuzz::check(result.data.size() == headerSize(block.data()),
                "decoded size differs from the header word");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> block(data, size);

  const DecodeResult strict = decodeBlock(block, Trailing::reject);
  checkAccepted(block, strict);
  if (strict.ok) fuzz::check(strict.consumed == size, "strict decoding left bytes over");

  const DecodeResult lenient = decodeBlock(block, Trailing::allow);
  checkAccepted(block, lenient);
  if (strict.ok) {
    fuzz::check(lenient.ok, "accepted strictly but refused with trailing bytes allowed");
    fuzz::checkSameBytes(lenient.data, strict.data, "strict and lenient data");
  }
  if (lenient.ok && lenient.consumed < size) {
    const DecodeResult head = decodeBlock(block.first(lenient.consumed), Trailing::reject);
    fuzz::check(head.ok, "the consumed bytes alone do not decode strictly");
    fuzz::checkSameBytes(head.data, lenient.data, "data of the consumed bytes alone");
  }

  DecodeBudget budget(uint64_t{32} << 20);
  const PeelResult peel = peelBlocks(block, SIZE_MAX, &budget);
  fuzz::check(budget.spent() <= budget.limit(), "spent past the budget");
  if (!strict.ok && !peel.overBudget) {
    fuzz::check(!peel.ok, "peeling accepted what the outermost decoder refused");
  }
  if (strict.ok && !peel.ok && !peel.overBudget) {
    fuzz::check(peel.chain.size() > budget.maxStages(), "peeling failed inside the stage limit");
  }
  if (peel.ok) {
    fuzz::check(!peel.chain.empty(), "peeled no block");
    fuzz::check(peel.chain.front().encodedSize == size, "outermost block size");
    fuzz::check(peel.chain.size() <= budget.maxStages() + 1, "peeled past the stage limit");
  }

  // A limit of one stage stops after the outermost block.
  const PeelResult one = peelBlocks(block, 1);
  fuzz::check(one.ok == strict.ok, "a one-stage peel disagrees with the outermost decoder");
  if (one.ok) {
    fuzz::check(one.chain.size() == 1, "a one-stage peel peeled more");
    if (block[0] != kTypeRaw) fuzz::checkSameBytes(one.data, strict.data, "one-stage peel data");
  }
  return 0;
}
