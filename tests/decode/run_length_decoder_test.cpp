/*
 * Checks decodeRunLength on hand-written blocks, covering both kinds of data block at their
 * shortest and longest. After the header word, a flag byte with its top bit clear introduces
 * literal bytes, and one with the bit set is followed by a single value to repeat. Further tests
 * look at what is left behind the block and at how much output a failing block may produce.
 */
#include "decode/run_length_decoder.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;
using test::toHex;

Bytes repeated(size_t n, uint8_t value) {
  return Bytes(n, value);
}

TEST(RunLengthDecoder, DecodesHandWrittenBlocks) {
  struct Case {
    const char* name;
    Bytes block;
    Bytes expected;
  };
  // Flag 01 means 1 + 1 = 2 literals, and flag 81 means 1 + 3 = 4 repeats. A run is therefore 3 to
  // 130 bytes long, which is why 132 equal bytes need a run of 130 and a two-byte literal, while
  // 133 fit into two runs.
  const Case cases[] = {
      {"literal, run, literal", hexBytes("30 07 00 00 01 41 42 81 41 00 43 00"),
       hexBytes("41 42 41 41 41 41 43")},
      {"empty", hexBytes("30 00 00 00"), {}},
      {"one byte", hexBytes("30 01 00 00 00 5a 00 00"), hexBytes("5a")},
      {"two equal bytes as a literal", hexBytes("30 02 00 00 01 5a 5a 00"), hexBytes("5a 5a")},
      {"shortest run", hexBytes("30 03 00 00 80 5a 00 00"), hexBytes("5a 5a 5a")},
      {"longest run", hexBytes("30 82 00 00 ff 5a 00 00"), repeated(130, 0x5a)},
      {"longest run and a literal", hexBytes("30 83 00 00 ff 5a 00 5a"), repeated(131, 0x5a)},
      {"longest run and a two-byte literal", hexBytes("30 84 00 00 ff 5a 01 5a 5a 00 00 00"),
       repeated(132, 0x5a)},
      {"two runs", hexBytes("30 85 00 00 ff 5a 80 5a"), repeated(133, 0x5a)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeRunLength(c.block);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(toHex(result.data), toHex(c.expected));
    EXPECT_EQ(result.consumed, c.block.size());
  }
}

TEST(RunLengthDecoder, DecodesLongestLiteral) {
  Bytes literal(128);
  for (size_t i = 0; i < literal.size(); ++i) literal[i] = static_cast<uint8_t>(i);
  Bytes block = hexBytes("30 80 00 00 7f");
  block.insert(block.end(), literal.begin(), literal.end());
  // Header, flag byte and 128 literals make 133 bytes, padded to 136.
  block.resize(136, 0);
  const DecodeResult result = decodeRunLength(block);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.data, literal);
}

TEST(RunLengthDecoder, RejectsMalformedBlocks) {
  struct Case {
    const char* name;
    Bytes block;
    const char* error;  // part of the expected message
  };
  // Progress in the messages counts completed data blocks: the literal cut off after 3 of its 5
  // bytes is reported as 0 of 5. A data block that would pass the stated size is refused as a
  // whole.
  const Case cases[] = {
      {"no header word", hexBytes("30 01 00"), "no header word"},
      {"wrong type", hexBytes("31 01 00 00 00 41 00 00"), "unexpected type byte 0x31"},
      {"blocks end before the size", hexBytes("30 07 00 00 01 41 42 81 41"),
       "data ends after 6 of 7"},
      {"literal cut off", hexBytes("30 05 00 00 04 41 42 00"), "data ends after 0 of 5"},
      {"run without its value", hexBytes("30 03 00 00 80"), "data ends after 0 of 3"},
      {"run crosses the size", hexBytes("30 02 00 00 80 41 00 00"), "run of 3 bytes"},
      {"literal crosses the size", hexBytes("30 01 00 00 01 41 42 00"), "literal of 2 bytes"},
      {"padding missing", hexBytes("30 01 00 00 00 41"), "inside the padding"},
      {"non-zero padding", hexBytes("30 01 00 00 00 41 00 01"),
       "non-zero padding byte at offset 7"},
      {"trailing word", hexBytes("30 01 00 00 00 41 00 00 00 00 00 00"), "4 trailing bytes"},
      {"trailing bytes after an empty block", hexBytes("30 00 00 00 00 00 00 00"),
       "4 trailing bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeRunLength(c.block);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

// The two padding bytes belong to the block, so consumed is 8 and points at the first ee, where a
// caller can continue.
TEST(RunLengthDecoder, AllowedTrailingBytesAreLeftOver) {
  const Bytes block = hexBytes("30 01 00 00 00 41 00 00 ee ee");
  const DecodeResult result = decodeRunLength(block, Trailing::allow);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.data, hexBytes("41"));
  EXPECT_EQ(result.consumed, 8u);
}

// The header claims 0xffffff bytes, but the input holds a single run of 130. The output made
// before the failure stays in result.data. Two input bytes yield at most 130, or 65 per byte, so
// the capacity limit of 8 * 65 = 520 shows that memory follows the input and not the stated size.
TEST(RunLengthDecoder, ForgedSizeFailsWithoutHugeOutput) {
  const DecodeResult result = decodeRunLength(hexBytes("30 ff ff ff ff 41"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.data.size(), 130u);
  EXPECT_LE(result.data.capacity(), 8u * 65);
}

}  // namespace
}  // namespace tarn
