// The encoders of the data packing: the optimal LZ77 parse (byte 0 even) and
// the optimal Huffman codes (byte 0 odd). Byte 0 also picks the variant: the
// smallest displacement 1 or 2, or 4- or 8-bit symbols. The rest is the data.
//
// LZ77: the block decodes to the input, is no longer than the greedy block,
// copies nothing nearer than the smallest displacement, and on inputs of up
// to 300 bytes has exactly the size of the exhaustive optimum.
// Huffman: the encoder never refuses, the block decodes to the input, and its
// data part is no longer than that of the compatible tree where that one
// succeeds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/huffman_decoder.h"
#include "decode/lz77_decoder.h"
#include "encode/huffman.h"
#include "encode/huffman_optimal.h"
#include "encode/lz77.h"
#include "encode/lz77_optimal.h"
#include "fuzz/fuzz_check.h"
#include "support/lz77_optimal_reference.h"

namespace {

using namespace tarn;

void checkLz77(std::span<const uint8_t> in, uint32_t minDistance) {
  std::vector<uint8_t> out(lz77Bound(in.size()));
  const size_t length = encodeLz77Optimal(in, minDistance, out);
  fuzz::check(length <= out.size() && length % 4 == 0, "block length");
  const std::span<const uint8_t> block(out.data(), length);
  const DecodeResult decoded = decodeLz77(block);
  fuzz::check(decoded.ok, "decoder refused the optimal block");
  fuzz::checkSameBytes(decoded.data, in, "optimal LZ77 round trip");
  const uint32_t nearest = test::nearestLz77Reference(block);
  fuzz::check(nearest == 0 || nearest >= minDistance, "a copy nearer than allowed");
  std::vector<uint8_t> greedy(lz77Bound(in.size()));
  fuzz::check(length <= encodeLz77(in, minDistance, greedy), "longer than the greedy block");
  if (in.size() <= 300) {
    fuzz::check(length == test::lz77BlockLength(test::optimalLz77Bits(in, minDistance)),
                "not the exhaustive optimum");
  }
}

void checkHuffman(std::span<const uint8_t> in, int symbolBits) {
  std::vector<uint8_t> out(huffmanBound(in.size()));
  const HuffmanResult result = encodeHuffmanOptimal(in, symbolBits, out);
  fuzz::check(result.ok, "optimal Huffman refused an input");
  fuzz::check(result.length <= out.size() && result.length % 4 == 0, "block length");
  const DecodeResult decoded = decodeHuffman(std::span<const uint8_t>(out.data(), result.length));
  fuzz::check(decoded.ok, "decoder refused the optimal block");
  fuzz::checkSameBytes(decoded.data, in, "optimal Huffman round trip");
  std::vector<uint8_t> compatible(huffmanBound(in.size()));
  const HuffmanResult old = encodeHuffman(in, symbolBits, compatible);
  if (old.ok) {
    fuzz::check(result.length - result.treeTableLength <= old.length - old.treeTableLength,
                "more data than the compatible tree");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::span<const uint8_t> in(data + 1, size - 1);
  if (mode % 2 == 0) {
    checkLz77(in, mode % 4 == 0 ? 1 : 2);
  } else {
    checkHuffman(in, mode % 4 == 1 ? 4 : 8);
  }
  return 0;
}
