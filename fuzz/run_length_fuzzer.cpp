// Run-length stage: any input encodes within runLengthBound into one complete
// block, and the block decoder gives the input back exactly.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/run_length_decoder.h"
#include "encode/run_length.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  const std::span<const uint8_t> in(data, size);
  // Exactly the bound: a write past it is a heap overflow the sanitizer reports.
  std::vector<uint8_t> out(runLengthBound(size));
  const size_t length = encodeRunLength(in, out);
  fuzz::check(length <= out.size(), "block longer than runLengthBound");
  fuzz::check(length % 4 == 0, "block length not a multiple of 4");

  const DecodeResult decoded = decodeRunLength(std::span<const uint8_t>(out.data(), length));
  fuzz::check(decoded.ok, "decoder refused the encoder's block");
  fuzz::check(decoded.consumed == length, "decoder used a different block length");
  fuzz::checkSameBytes(decoded.data, in, "run-length round trip");
  return 0;
}
