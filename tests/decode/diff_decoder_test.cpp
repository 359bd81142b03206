/*
 * Checks decodeDiff on small hex blocks worked out by hand, so no encoder has a part in the
 * result. A well-formed block here is a type byte, a 24-bit little-endian output size, the
 * difference units and zero padding up to a multiple of four bytes. One table lists blocks that
 * must decode in full, the other blocks that must fail with a given message, and a loop feeds each
 * row to the decoder.
 */
#include "decode/diff_decoder.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;
using test::toHex;

TEST(DiffDecoder, DecodesHandWrittenBlocks) {
  struct Case {
    const char* name;
    Bytes block;
    Bytes expected;
  };
  // Each unit is added to the running value modulo the unit width: 01 02 03 00 fc gives 01, 03,
  // 06, 06, then 06 + fc = 02. In 16-bit mode size 7 stores three units, and the odd last byte
  // comes back as 00.
  const Case cases[] = {
      {"8-bit slope and a step down", hexBytes("81 05 00 00 01 02 03 00 fc 00 00 00"),
       hexBytes("01 03 06 06 02")},
      {"8-bit one byte", hexBytes("81 01 00 00 9c 00 00 00"), hexBytes("9c")},
      {"8-bit wrap upwards", hexBytes("81 02 00 00 ff 01 00 00"), hexBytes("ff 00")},
      {"8-bit wrap downwards", hexBytes("81 02 00 00 00 ff 00 00"), hexBytes("00 ff")},
      {"8-bit equal bytes", hexBytes("81 04 00 00 07 00 00 00"), hexBytes("07 07 07 07")},
      {"8-bit empty: the unit written is not data", hexBytes("81 00 00 00 00 00 00 00"), {}},
      {"16-bit wrap, odd size", hexBytes("82 07 00 00 10 00 20 00 f0 ff 00 00"),
       hexBytes("10 00 30 00 20 00 00")},
      {"16-bit one unit", hexBytes("82 02 00 00 34 12 00 00"), hexBytes("34 12")},
      {"16-bit three bytes", hexBytes("82 03 00 00 34 12 00 00"), hexBytes("34 12 00")},
      {"16-bit carries into the high byte", hexBytes("82 04 00 00 ff 00 01 00"),
       hexBytes("ff 00 00 01")},
      {"16-bit one byte lives in the first unit", hexBytes("82 01 00 00 5a 00 00 00"),
       hexBytes("5a")},
      {"16-bit empty", hexBytes("82 00 00 00 00 00 00 00"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeDiff(c.block);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(toHex(result.data), toHex(c.expected));
    // Padding counts as consumed, and so does the unit written for size 0: 4 + 1 + 3 = 8 bytes.
    EXPECT_EQ(result.consumed, c.block.size());
  }
}

TEST(DiffDecoder, RejectsMalformedBlocks) {
  struct Case {
    const char* name;
    Bytes block;
    const char* error;  // part of the expected message
  };
  // Unit numbers count from 0, and size 0 still requires one unit, hence "unit 0 of 1".
  const Case cases[] = {
      {"no header word", hexBytes("81 05 00"), "no header word"},
      {"unit size 0", hexBytes("80 01 00 00 05 00 00 00"), "unexpected type byte 0x80"},
      {"unit size 3", hexBytes("83 03 00 00 05 00 00 00"), "unexpected type byte 0x83"},
      {"8-bit units missing", hexBytes("81 05 00 00 01 02 03 00"), "ends before unit 4 of 5"},
      {"8-bit first unit missing", hexBytes("81 00 00 00"), "ends before unit 0 of 1"},
      {"16-bit unit cut", hexBytes("82 04 00 00 01 02 03"), "ends before unit 1 of 2"},
      {"padding missing", hexBytes("81 01 00 00 05"), "inside the padding"},
      {"non-zero padding", hexBytes("81 01 00 00 05 00 00 07"),
       "non-zero padding byte at offset 7"},
      {"trailing word", hexBytes("81 04 00 00 01 02 03 04 00 00 00 00"), "4 trailing bytes"},
      {"forged size", hexBytes("81 ff ff ff 01 00 00 00"), "of 16777215"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeDiff(c.block);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace tarn
