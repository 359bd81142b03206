/*
 * Encodes short and long inputs into run-length blocks and compares them with bytes written out by
 * hand, with control bytes at set offsets, and with the size bound. The encoder gets a buffer
 * sized from runLengthBound before the call, and the length it returns says how much of that
 * buffer counts. Buffers start out as 0xEE, so a byte left alone differs from a zero written as
 * padding.
 */
#include "encode/run_length.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;

Bytes encode(const Bytes& in) {
  Bytes out(runLengthBound(in.size()), 0xEE);
  out.resize(encodeRunLength(in, out));
  return out;
}

// n bytes in which no three neighbours are equal.
Bytes noTriples(size_t n) {
  Bytes bytes(n);
  // The conditional covers the whole sum: odd places hold 0x10 and even ones 0x20 to 0x26, so even
  // two neighbours differ and no run can start.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i % 2 ? 0x10 : 0x20 + i % 7);
  return bytes;
}

Bytes repeated(size_t n, uint8_t value) { return Bytes(n, value); }

struct Case {
  const char* name;
  Bytes input;
  Bytes expected;
};

TEST(RunLength, ExactBlocks) {
  const Case cases[] = {
      {"worked example", hexBytes("41 42 41 41 41 41 43"),
       hexBytes("30 07 00 00 01 41 42 81 41 00 43 00")},
      {"empty", {}, hexBytes("30 00 00 00")},
      {"one byte", hexBytes("5a"), hexBytes("30 01 00 00 00 5a 00 00")},
      {"two equal", hexBytes("5a 5a"), hexBytes("30 02 00 00 01 5a 5a 00")},
      {"three equal", hexBytes("5a 5a 5a"), hexBytes("30 03 00 00 80 5a 00 00")},
      {"130 equal", repeated(130, 7), hexBytes("30 82 00 00 ff 07 00 00")},
      {"131 equal", repeated(131, 7), hexBytes("30 83 00 00 ff 07 00 07")},
      {"132 equal", repeated(132, 7), hexBytes("30 84 00 00 ff 07 01 07 07 00 00 00")},
      {"133 equal", repeated(133, 7), hexBytes("30 85 00 00 ff 07 80 07")},
      {"run cut at end", hexBytes("01 09 09 09 09"), hexBytes("30 05 00 00 00 01 81 09")},
      {"last two never run", hexBytes("01 02 09 09"), hexBytes("30 04 00 00 03 01 02 09 09 00 00 00")},
  };
  for (const Case& c : cases) EXPECT_EQ(test::toHex(encode(c.input)), test::toHex(c.expected)) << c.name;
}

TEST(RunLength, LongLiteralsSplitAt128) {
  struct Literal {
    size_t n;
    std::vector<std::pair<size_t, uint8_t>> controls;  // offset, expected control byte
    size_t length;
  };
  // The first control follows the 4 header bytes. With n = 130 its 128 literals end at offset 132,
  // the control 0x01 at 133 covers the last 2 bytes, and all 136 bytes are used without padding.
  const Literal cases[] = {
      {128, {{4, 0x7f}}, 136},
      {129, {{4, 0x7f}, {133, 0x00}}, 136},
      {130, {{4, 0x7f}, {133, 0x01}}, 136},
  };
  for (const Literal& c : cases) {
    const Bytes out = encode(noTriples(c.n));
    EXPECT_EQ(out.size(), c.length) << c.n;
    EXPECT_EQ(out[1] | out[2] << 8 | out[3] << 16, static_cast<int>(c.n));
    for (auto [offset, control] : c.controls) EXPECT_EQ(out[offset], control) << c.n;
  }
}

TEST(RunLength, BoundHoldsOnWorstCases) {
  for (size_t n : {0u, 1u, 2u, 127u, 128u, 129u, 255u, 256u, 1000u, 65537u}) {
    const Bytes inputs[] = {noTriples(n), test::randomBytes(n, static_cast<uint32_t>(n))};
    for (const Bytes& in : inputs) {
      // The 64 spare bytes make a small overrun show as a changed 0xEE inside the buffer.
      Bytes out(runLengthBound(n) + 64, 0xEE);
      const size_t length = encodeRunLength(in, out);
      EXPECT_LE(length, runLengthBound(n));
      EXPECT_EQ(length % 4, 0u);
      // Nothing is written past the returned length.
      for (size_t i = length; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << n;
    }
  }
}

}  // namespace
}  // namespace tarn
