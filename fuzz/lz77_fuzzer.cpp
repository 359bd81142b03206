// LZ77 stage: the input encodes within lz77Bound, the block decoder gives it
// back, and the fast encoder's block equals, byte for byte, the block of the
// exhaustive reference search kept in the tests (same greedy parse, same
// tie-break to the nearest match).
//
// Input layout: byte 0 picks the smallest displacement. Below 192 it is that
// value mod 24 (0 reads as 1); below 248 the next two bytes give one from 4000
// to 4200, around the end of the window; otherwise the next four bytes give any
// 32-bit value, little-endian (the -l setting read as unsigned, so negative
// settings arrive as huge ones). The rest is the data.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/lz77_decoder.h"
#include "encode/lz77.h"
#include "fuzz/fuzz_check.h"
#include "support/lz77_reference.h"

namespace {

// Reads the smallest displacement from the front of `data` and drops the bytes used.
uint32_t takeMinDistance(std::span<const uint8_t>& data) {
  const uint8_t mode = data[0];
  data = data.subspan(1);
  if (mode < 192) return mode % 24;
  const size_t width = mode < 248 ? 2 : 4;
  uint32_t value = 0;
  for (size_t i = 0; i < width && i < data.size(); ++i) value |= uint32_t{data[i]} << (8 * i);
  data = data.subspan(data.size() < width ? data.size() : width);
  return mode < 248 ? 4000 + value % 201 : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  if (size == 0) return 0;
  std::span<const uint8_t> in(data, size);
  const uint32_t minDistance = takeMinDistance(in);

  std::vector<uint8_t> out(lz77Bound(in.size()));
  const size_t length = encodeLz77(in, minDistance, out);
  fuzz::check(length <= out.size(), "block longer than lz77Bound");
  fuzz::check(length % 4 == 0, "block length not a multiple of 4");

  std::vector<uint8_t> reference(lz77Bound(in.size()));
  const size_t referenceLength = test::encodeLz77Reference(in, minDistance, reference);
  fuzz::checkSameBytes(std::span<const uint8_t>(out.data(), length),
                       std::span<const uint8_t>(reference.data(), referenceLength),
                       "encoder differs from the exhaustive reference");

  const DecodeResult decoded = decodeLz77(std::span<const uint8_t>(out.data(), length));
  fuzz::check(decoded.ok, "decoder refused the encoder's block");
  fuzz::check(decoded.consumed == length, "decoder used a different block length");
  fuzz::checkSameBytes(decoded.data, in, "LZ77 round trip");
  return 0;
}
