/*
 * Checks decodeHuffman on blocks whose tables and bit streams are spelled out in hex or assembled
 * from a string of bits. A block holds the header word, a TreeTable whose first byte gives its
 * length, and the codes in 32-bit words. The malformed cases are mostly copies of one good block
 * with a single byte changed, which ties each message to one cause.
 */
#include "decode/huffman_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;
using test::toHex;

// Codes 1 = 0, 2 = 10, 3 = 110 over 4-bit symbols; 26 bits of stream.
const char* const kThreeSymbols =
    "24 08 00 00 07 80 01 80 02 80 03 00 00 00 00 00 00 c0 00 0c 80 2c d0 34";

TEST(HuffmanDecoder, DecodesHandWrittenBlocks) {
  struct Case {
    const char* name;
    Bytes block;
    Bytes expected;
  };
  // In kThreeSymbols the length byte 07 means (7 + 1) * 2 = 16 table bytes, so the stream starts
  // at offset 20. Its bytes 80 2c d0 34 form the word 0x34d02c80, whose bits begin 0 0 110 10,
  // giving symbols 1, 1, 3, 2. The first symbol of a pair goes into the low nibble, so the output
  // starts 11 23.
  const Case cases[] = {
      {"three symbols, 4 bits", hexBytes(kThreeSymbols), hexBytes("11 23 31 12 11 11 32 21")},
      {"every 4-bit symbol once",
       hexBytes("24 08 00 00 0f 00 00 01 01 02 02 03 c3 c4 c4 c5 c5 c6 c6 c7"
                "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 67 45 23 01 ef cd ab 89"),
       hexBytes("10 32 54 76 98 ba dc fe")},
      {"one 8-bit symbol",
       hexBytes("28 09 00 00 09 80 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 c0 00 fe"
                "00 00 00 00"),
       Bytes(9, 0x05)},
      {"two equal counts, 4 bits",
       hexBytes("24 03 00 00 07 80 01 80 00 00 00 00 00 00 00 c0 00 0d 00 00 00 00 00 92"),
       hexBytes("10 10 10")},
      {"empty, 4 bits", hexBytes("24 00 00 00 05 00 00 00 00 00 00 c0 00 0f 00 00"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeHuffman(c.block);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(toHex(result.data), toHex(c.expected));
    EXPECT_EQ(result.consumed, c.block.size());
  }
}

// Appends a bit string ('0' and '1') as the data words of a block: 32-bit
// little-endian words, first bit in bit 31, the last word filled with zeros.
void appendStream(Bytes& block, std::string_view bits) {
  for (size_t first = 0; first < bits.size(); first += 32) {
    uint32_t word = 0;
    for (size_t i = 0; i < 32 && first + i < bits.size(); ++i) {
      if (bits[first + i] == '1') word |= 0x80000000u >> i;
    }
    // Lowest byte first: the bits "110" make 0xc0000000, stored as 00 00 00 c0.
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
}

// Codes as in kThreeSymbols (3 = 110): the 11th code straddles the first word
// boundary and the 22nd the second, so codes are read across words.
TEST(HuffmanDecoder, ReadsCodesAcrossWords) {
  Bytes block = hexBytes("24 0b 00 00 07 80 01 80 02 80 03 00 00 00 00 00 00 c0 00 0c");
  std::string bits;
  for (int i = 0; i < 22; ++i) bits += "110";
  appendStream(block, bits);
  // 20 bytes of header and table plus 66 bits, which need three words: 20 + 12 = 32.
  ASSERT_EQ(block.size(), 32u);
  const DecodeResult result = decodeHuffman(block);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(toHex(result.data), toHex(Bytes(11, 0x33)));
}

TEST(HuffmanDecoder, RejectsMalformedBlocks) {
  const Bytes good = hexBytes(kThreeSymbols);
  // Works on a copy, so the rows stay independent of each other and of their order.
  auto changed = [&good](size_t offset, uint8_t value) {
    Bytes block = good;
    block[offset] = value;
    return block;
  };
  Bytes withTrailingWord = good;
  withTrailingWord.insert(withTrailingWord.end(), 4, 0);
  struct Case {
    const char* name;
    Bytes block;
    const char* error;  // part of the expected message
  };
  // Size 0x0c asks for 24 symbols: the 16 real ones use 26 bits, and the 6 zero bits left each
  // read as code 0, so decoding stops after 22. Root entry 0x87 has offset 7, which leads to byte
  // 7 * 2 + 2 = 16, just past the 16-byte table. Byte 20 is the low byte of the stream word, so
  // 0x81 sets a bit behind the last code.
  const Case cases[] = {
      {"no header word", hexBytes("24 08"), "no header word"},
      {"wrong type", changed(0, 0x26), "unexpected type byte 0x26"},
      {"no table", hexBytes("24 00 00 00"), "before the TreeTable"},
      {"table longer than the block", changed(4, 0x0b), "more than the block of 24"},
      {"odd number of pairs", hexBytes("24 00 00 00 00 80 00 00"), "odd number of pairs"},
      {"walk leaves the table", changed(5, 0x87), "walk leaves the table"},
      {"walk without a leaf", hexBytes("24 01 00 00 01 00 00 00 00 00 00 00"),
       "entry 0x00 at byte 2 leads to byte 4 of 4"},
      {"leaf above 15", changed(6, 0x11), "no 4-bit symbol"},
      {"stream missing", Bytes(good.begin(), good.end() - 4), "ends after 0 of 16 symbols"},
      {"stream too short", changed(1, 0x0c), "ends after 22 of 24 symbols"},
      {"set bits after the last code", changed(20, 0x81), "set bits after the last code"},
      {"trailing word", withTrailingWord, "4 trailing bytes"},
      {"data no whole word", Bytes(good.begin(), good.end() - 1), "ends after 0 of 16 symbols"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeHuffman(c.block);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace tarn
