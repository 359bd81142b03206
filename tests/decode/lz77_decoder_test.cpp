/*
 * Checks decodeLz77 on hand-written blocks and on generated ones that are too long to write out.
 * After the header word come groups of one flag byte and up to eight slots, where a clear flag
 * means a literal byte and a set flag a two-byte back-reference. The tests cover references that
 * overlap their own output, the greatest length, the greatest distance, and input that breaks off
 * or contradicts its stated size.
 */
#include "decode/lz77_decoder.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;
using test::toHex;

TEST(Lz77Decoder, DecodesHandWrittenBlocks) {
  struct Case {
    const char* name;
    Bytes block;
    Bytes expected;
  };
  // Flags are read from the top bit down: 08 marks the fifth slot as a reference. Its bytes 10 00
  // mean length 1 + 3 = 4 and displacement 0 + 1 = 1, so the last 41 is repeated four times.
  // Copying must go byte by byte, since the source runs into bytes the same reference has just
  // written.
  const Case cases[] = {
      {"overlapping reference", hexBytes("10 09 00 00 08 41 42 43 41 10 00 42"),
       hexBytes("41 42 43 41 41 41 41 41 42")},
      {"reference at displacement 2", hexBytes("10 09 00 00 04 41 42 43 41 41 00 01 42 00 00 00"),
       hexBytes("41 42 43 41 41 41 41 41 42")},
      {"empty", hexBytes("10 00 00 00"), {}},
      {"one literal", hexBytes("10 01 00 00 00 5a 00 00"), hexBytes("5a")},
      {"three literals", hexBytes("10 03 00 00 00 41 41 41"), hexBytes("41 41 41")},
      {"literal and shortest reference", hexBytes("10 04 00 00 40 41 00 00"),
       hexBytes("41 41 41 41")},
      {"second group", hexBytes("10 0a 00 00 00 41 42 43 44 45 46 47 48 00 49 4a"),
       hexBytes("41 42 43 44 45 46 47 48 49 4a")},
      {"period-3 reference", hexBytes("10 09 00 00 10 41 42 43 30 02 00 00"),
       hexBytes("41 42 43 41 42 43 41 42 43")},
      {"two references in one group", hexBytes("10 0c 00 00 0a 41 42 43 31 00 03 32 00 03 33 00"),
       hexBytes("41 42 43 31 41 42 43 32 41 42 43 33")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeLz77(c.block);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(toHex(result.data), toHex(c.expected));
    EXPECT_EQ(result.consumed, c.block.size());
  }
}

// Length nibble f gives the maximum of 18 bytes. Flag byte 7e marks slots 1 to 6 as references, so
// the output is 1 + 5 * 18 + 9 = 100 bytes.
TEST(Lz77Decoder, DecodesLongestReferences) {
  const DecodeResult result =
      decodeLz77(hexBytes("10 64 00 00 7e 41 f0 00 f0 00 f0 00 f0 00 f0 00 60 00 00 00"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.data, Bytes(100, 0x41));
}

// A block of `literals` distinct-ish literal bytes followed by one reference of
// length 3 with the displacement field 0xFFF (4096 bytes back).
Bytes farReferenceBlock(size_t literals) {
  const size_t size = literals + 3;
  // The top size byte is fixed at 0, so the size must stay below 65536.
  Bytes block = {0x10, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0};
  size_t slot = 0;
  // Kept as an index, because push_back may move the buffer and would invalidate a pointer to the
  // flag byte.
  size_t flagAt = 0;
  // The extra pass at i == literals writes the reference, opening a new group first if the last
  // one is full.
  for (size_t i = 0; i <= literals; ++i) {
    if (slot == 0) {
      flagAt = block.size();
      block.push_back(0);
    }
    if (i == literals) {
      block[flagAt] |= static_cast<uint8_t>(0x80 >> slot);
      block.push_back(0x0f);
      block.push_back(0xff);
    } else {
      // The i / 256 term shifts the pattern every 256 bytes; i * 7 alone would repeat with that
      // period, and a copy from a wrong distance could go unnoticed.
      block.push_back(static_cast<uint8_t>(i * 7 + i / 256));
    }
    slot = (slot + 1) % 8;
  }
  block.resize((block.size() + 3) / 4 * 4, 0);
  return block;
}

// With 4096 literals the reference starts at position 4096 and copies from position 0. With one
// literal fewer the source would be position -1, so the same reference must be refused.
TEST(Lz77Decoder, ReachesExactly4096BytesBack) {
  const DecodeResult result = decodeLz77(farReferenceBlock(4096));
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.data.size(), 4099u);
  EXPECT_EQ(Bytes(result.data.end() - 3, result.data.end()),
            Bytes(result.data.begin(), result.data.begin() + 3));

  const DecodeResult tooFar = decodeLz77(farReferenceBlock(4095));
  EXPECT_FALSE(tooFar.ok);
  EXPECT_NE(tooFar.error.find("reaches 4096 bytes back from output position 4095"),
            std::string::npos)
      << tooFar.error;
}

TEST(Lz77Decoder, RejectsMalformedBlocks) {
  struct Case {
    const char* name;
    Bytes block;
    const char* error;  // part of the expected message
  };
  // A reference may not run past the stated size: with size 3 and one literal written, 2 bytes
  // remain but the shortest reference yields 3. Flags for slots after the last byte must be clear
  // as well.
  const Case cases[] = {
      {"no header word", hexBytes("10"), "no header word"},
      {"wrong type", hexBytes("30 01 00 00 00 41 00 00"), "unexpected type byte 0x30"},
      {"no flag byte", hexBytes("10 01 00 00"), "before a flag byte"},
      {"literal missing", hexBytes("10 02 00 00 00 41"), "before a literal"},
      {"reference cut off", hexBytes("10 04 00 00 40 41 00"), "inside a back-reference"},
      {"reference before the start", hexBytes("10 03 00 00 80 00 00 00"),
       "reaches 1 bytes back from output position 0"},
      {"reference too far back", hexBytes("10 05 00 00 40 41 00 01"),
       "reaches 2 bytes back from output position 1"},
      {"reference crosses the size", hexBytes("10 03 00 00 40 41 00 00"),
       "back-reference of 3 bytes"},
      {"flag set for an unused slot", hexBytes("10 01 00 00 40 41 00 00"),
       "after the end of the data"},
      {"non-zero padding", hexBytes("10 01 00 00 00 41 01 00"), "non-zero padding"},
      {"trailing group", hexBytes("10 01 00 00 00 41 00 00 00 41 00 00"), "4 trailing bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeLz77(c.block);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace tarn
