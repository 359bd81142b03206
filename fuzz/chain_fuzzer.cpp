// Chains of stages as the tools run them: the data passes through up to eight
// stages chosen by the input, each encoding the whole previous block (header
// word and padding included), and peelBlocks, told the number of stages, must
// take the chain apart again: one block per stage, outermost first, each of
// the type of its stage, and the producer's data at the end.
//
// Input layout: byte 0 gives the number of stages (mod 9), the next bytes one
// stage each (mod 8: run-length; LZ77 from distance 1, 2 or 4097; Huffman with
// 4- or 8-bit symbols; the differential filter with 8- or 16-bit units); the
// rest is the data. A chain whose 8-bit Huffman stage cannot build its
// TreeTable is skipped, as the tool would refuse it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/block.h"
#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/lz77.h"
#include "encode/run_length.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace tarn;
using Bytes = std::vector<uint8_t>;

// Runs stage `kind` over `in`; false when the Huffman stage refuses. Sets `type`
// to the type byte its block must carry.
bool runStage(uint8_t kind, const Bytes& in, Bytes& out, uint8_t& type) {
  switch (kind % 8) {
    case 0:
      out.resize(runLengthBound(in.size()));
      out.resize(encodeRunLength(in, out));
      type = 0x30;
      return true;
    case 1:
    case 2:
    case 3: {
      const uint32_t minDistance = kind % 8 == 1 ? 1 : kind % 8 == 2 ? 2 : 4097;
      out.resize(lz77Bound(in.size()));
      out.resize(encodeLz77(in, minDistance, out));
      type = 0x10;
      return true;
    }
    case 4:
    case 5: {
      const int bits = kind % 8 == 4 ? 4 : 8;
      out.resize(huffmanBound(in.size()));
      const HuffmanResult result = encodeHuffman(in, bits, out);
      if (!result.ok) return false;
      out.resize(result.length);
      type = static_cast<uint8_t>(0x20 | bits);
      return true;
    }
    default: {
      const int bits = kind % 8 == 6 ? 8 : 16;
      out.resize(diffFilterBound(in.size()));
      out.resize(encodeDiff(in, bits, out));
      type = static_cast<uint8_t>(0x80 | bits / 8);
      return true;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t stages = data[0] % 9;
  if (size < 1 + stages) return 0;
  const std::span<const uint8_t> kinds(data + 1, stages);
  const Bytes original(data + 1 + stages, data + size);

  Bytes current = original;
  std::vector<uint8_t> types;
  for (const uint8_t kind : kinds) {
    Bytes next;
    uint8_t type = 0;
    if (!runStage(kind, current, next, type)) return 0;
    types.push_back(type);
    current = std::move(next);
  }
  if (stages == 0) return 0;

  const PeelResult peel = peelBlocks(current, stages);
  fuzz::check(peel.ok, "peelBlocks refused a chain the encoders wrote");
  fuzz::check(peel.chain.size() == stages, "peelBlocks found another number of stages");
  for (size_t i = 0; i < stages; ++i) {
    fuzz::check(peel.chain[i].type == types[stages - 1 - i], "a peeled block of the wrong type");
  }
  Bytes expected = original;
  // The first stage alone sees the data as it is: a 16-bit filter drops an odd last byte.
  if (types[0] == 0x82 && expected.size() % 2 == 1 && expected.size() > 1) expected.back() = 0;
  fuzz::checkSameBytes(peel.data, expected, "data after peeling the chain");
  return 0;
}
