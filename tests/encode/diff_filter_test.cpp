/*
 * Checks the difference filter in two ways: against blocks spelled out byte by byte, and by adding
 * the written differences up again to get the input. Both tests go through encode, which also
 * checks that the output stays within diffFilterBound.
 */
#include "encode/diff_filter.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;

// The buffer is 16 bytes larger than the bound and filled with 0xEE, so a write past the returned
// length shows up as a changed byte.
Bytes encode(const Bytes& in, int bits) {
  Bytes out(diffFilterBound(in.size()) + 16, 0xEE);
  const size_t length = encodeDiff(in, bits, out);
  EXPECT_LE(length, diffFilterBound(in.size()));
  for (size_t i = length; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "written past the end";
  out.resize(length);
  return out;
}

struct Case {
  const char* name;
  int bits;
  Bytes input;
  Bytes expected;
};

TEST(DiffFilter, ExactBlocks) {
  // Differences wrap at the unit size: 06 to 02 is -4, stored as fc. In the 16-bit example the odd
  // last byte 07 counts in the size but is not written.
  const Case cases[] = {
      {"8-bit worked example", 8, hexBytes("01 03 06 06 02"),
       hexBytes("81 05 00 00 01 02 03 00 fc 00 00 00")},
      {"16-bit worked example", 16, hexBytes("10 00 30 00 20 00 07"),
       hexBytes("82 07 00 00 10 00 20 00 f0 ff 00 00")},
      {"one byte", 8, hexBytes("9c"), hexBytes("81 01 00 00 9c 00 00 00")},
      {"wrap up", 8, hexBytes("ff 00"), hexBytes("81 02 00 00 ff 01 00 00")},
      {"wrap down", 8, hexBytes("00 ff"), hexBytes("81 02 00 00 00 ff 00 00")},
      {"equal bytes", 8, hexBytes("07 07 07 07 07"), hexBytes("81 05 00 00 07 00 00 00 00 00 00 00")},
      {"two bytes 16", 16, hexBytes("34 12"), hexBytes("82 02 00 00 34 12 00 00")},
      {"three bytes 16", 16, hexBytes("34 12 99"), hexBytes("82 03 00 00 34 12 00 00")},
      {"four bytes 16", 16, hexBytes("01 00 00 01"), hexBytes("82 04 00 00 01 00 ff 00")},
      {"16-bit borrow", 16, hexBytes("ff 00 00 01"), hexBytes("82 04 00 00 ff 00 01 00")},
      // The always-written first unit: bytes past a too-short input are 0.
      {"empty 8", 8, {}, hexBytes("81 00 00 00 00 00 00 00")},
      {"empty 16", 16, {}, hexBytes("82 00 00 00 00 00 00 00")},
      {"one byte 16", 16, hexBytes("9c"), hexBytes("82 01 00 00 9c 00 00 00")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::toHex(encode(c.input, c.bits)), test::toHex(c.expected)) << c.name;
  }
}

TEST(DiffFilter, RunningSumsGiveTheInputBack) {
  for (int bits : {8, 16}) {
    for (size_t n : {2u, 3u, 17u, 1000u, 1001u}) {
      const Bytes in = test::randomBytes(n, static_cast<uint32_t>(n * bits));
      const Bytes out = encode(in, bits);
      const size_t unit = bits / 8;
      unsigned sum = 0;
      // Stops before an incomplete unit: with n = 17 and 16 bits the last i is 14, so byte 16 is
      // not compared.
      for (size_t i = 0; i + unit <= n; i += unit) {
        const unsigned delta = unit == 1 ? out[4 + i] : out[4 + i] | out[5 + i] << 8;
        // The mask undoes the wrap: ff plus 01 is 0x100, which becomes 00.
        sum = (sum + delta) & (unit == 1 ? 0xFF : 0xFFFF);
        const unsigned original = unit == 1 ? in[i] : in[i] | in[i + 1] << 8;
        ASSERT_EQ(sum, original) << bits << "-bit, n=" << n << ", at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tarn
