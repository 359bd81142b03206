// Differential filter: any input, with 8- or 16-bit units (chosen by the first
// byte), filters within diffFilterBound, and the running sums of the decoder
// give the input back. With 16-bit units an odd last byte is not carried, so
// it comes back as 0 (an input of one byte comes back whole: its first unit
// is always written).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/diff_decoder.h"
#include "encode/diff_filter.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  if (size == 0) return 0;
  const int unitBits = data[0] & 1 ? 16 : 8;
  const std::span<const uint8_t> in(data + 1, size - 1);

  std::vector<uint8_t> out(diffFilterBound(in.size()));
  const size_t length = encodeDiff(in, unitBits, out);
  fuzz::check(length <= out.size(), "block longer than diffFilterBound");
  fuzz::check(length % 4 == 0, "block length not a multiple of 4");
  const size_t units = unitBits == 16 ? in.size() / 2 : in.size();
  const size_t unitBytes = static_cast<size_t>(unitBits / 8);
  fuzz::check(length == ((4 + unitBytes * (units > 0 ? units : 1) + 3) & ~size_t{3}),
              "block length differs from 4 + units, rounded up");

  const DecodeResult decoded = decodeDiff(std::span<const uint8_t>(out.data(), length));
  fuzz::check(decoded.ok, "decoder refused the encoder's block");
  fuzz::check(decoded.consumed == length, "decoder used a different block length");
  std::vector<uint8_t> expected(in.begin(), in.end());
  if (unitBits == 16 && expected.size() % 2 == 1 && expected.size() > 1) expected.back() = 0;
  fuzz::checkSameBytes(decoded.data, expected, "differential filter round trip");
  return 0;
}
