// Huffman stage: with 4- or 8-bit symbols (chosen by the first byte) the input
// encodes within huffmanBound, the TreeTable fits its 512 bytes, and the block
// decoder gives the input back. The encoder may refuse only an 8-bit tree whose
// TreeTable offsets do not fit; such inputs are skipped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/huffman_decoder.h"
#include "encode/huffman.h"
#include "encode/tree_table.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  if (size == 0) return 0;
  const int symbolBits = data[0] & 1 ? 8 : 4;
  const std::span<const uint8_t> in(data + 1, size - 1);

  std::vector<uint8_t> out(huffmanBound(in.size()));
  const HuffmanResult result = encodeHuffman(in, symbolBits, out);
  if (!result.ok) {
    fuzz::check(symbolBits == 8, "a 4-bit TreeTable was refused");
    return 0;
  }
  fuzz::check(result.length <= out.size(), "block longer than huffmanBound");
  fuzz::check(result.length % 4 == 0, "block length not a multiple of 4");
  fuzz::check(result.treeTableLength % 4 == 0 && result.treeTableLength >= 4 &&
                  result.treeTableLength <= kTreeTableCapacity,
              "TreeTable length outside 4 to 512 or not a multiple of 4");
  fuzz::check(4 + result.treeTableLength <= result.length, "TreeTable runs past the block");

  const DecodeResult decoded = decodeHuffman(std::span<const uint8_t>(out.data(), result.length));
  fuzz::check(decoded.ok, "decoder refused the encoder's block");
  fuzz::check(decoded.consumed == result.length, "decoder used a different block length");
  fuzz::checkSameBytes(decoded.data, in, "Huffman round trip");
  return 0;
}
