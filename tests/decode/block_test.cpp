/*
 * Checks block decoding against fixed byte strings and against chains built by the run-length
 * encoder. decodeBlock handles one block, chosen by its first byte, and reports the data, the
 * bytes consumed or an error text; peelBlocks repeats this on its own output and records one chain
 * entry per block, outermost first. A DecodeBudget passed to peelBlocks is shared state that adds
 * up what the call spends, so the tests give each measured call a fresh one. The last test feeds
 * random and damaged blocks to both functions and compares their verdicts.
 */
#include "decode/block.h"

#include <gtest/gtest.h>

#include <random>

#include "encode/run_length.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using test::Bytes;
using test::hexBytes;
using test::toHex;

// One hand-written block of every type the dispatcher knows.
TEST(DecodeBlock, DispatchesByTypeByte) {
  struct Case {
    const char* name;
    Bytes block;
    Bytes expected;
  };
  // Most of these encode the same seven bytes. In the run-length block, 01 copies two literals (41
  // 42), 81 repeats 41 four times, 00 copies the single literal 43, and the last 00 pads the block
  // to 12 bytes. The two raw headers differ in unit: 0b counts all 11 bytes including the header,
  // while 04 counts the halfwords of an 8-byte block.
  const Case cases[] = {
      {"run-length", hexBytes("30 07 00 00 01 41 42 81 41 00 43 00"),
       hexBytes("41 42 41 41 41 41 43")},
      {"LZ77", hexBytes("10 07 00 00 10 41 42 41 00 00 43 00"), hexBytes("41 42 41 41 41 41 43")},
      {"Huffman 4",
       hexBytes("24 08 00 00 07 80 01 80 02 80 03 00 00 00 00 00 00 c0 00 0c"
                "80 2c d0 34"),
       hexBytes("11 23 31 12 11 11 32 21")},
      {"Huffman 8",
       hexBytes("28 09 00 00 09 80 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 c0 00 fe"
                "00 00 00 00"),
       Bytes(9, 0x05)},
      {"diff 8", hexBytes("81 07 00 00 41 01 ff 00 00 00 02 00"), hexBytes("41 42 41 41 41 41 43")},
      {"diff 16", hexBytes("82 08 00 00 41 42 00 ff 00 00 02 02"),
       hexBytes("41 42 41 41 41 41 43 43")},
      {"raw header counting bytes", hexBytes("00 0b 00 00 41 42 41 41 41 41 43"),
       hexBytes("41 42 41 41 41 41 43")},
      {"raw header counting halfwords", hexBytes("00 04 00 00 00 80 1f 80"),
       hexBytes("00 80 1f 80")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeBlock(c.block);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(toHex(result.data), toHex(c.expected));
    EXPECT_EQ(result.consumed, c.block.size());
  }
}

TEST(DecodeBlock, RejectsWhatNoDecoderTakes) {
  struct Case {
    const char* name;
    Bytes block;
    const char* error;
  };
  // The raw entry is 8 bytes long, so a size of 7 matches neither 8 bytes nor 4 halfwords. The
  // LZ77 entry starts with a back-reference while no output exists to copy from, which shows that
  // a decoder's own message passes through the dispatcher.
  const Case cases[] = {
      {"empty input", {}, "block of 0 bytes has no header word"},
      {"short input", hexBytes("30 00 00"), "block of 3 bytes has no header word"},
      {"unknown type", hexBytes("20 00 00 00"), "unknown type byte 0x20"},
      {"Huffman of 2-bit symbols", hexBytes("22 00 00 00"), "unknown type byte 0x22"},
      {"raw size fits neither count", hexBytes("00 07 00 00 41 42 43 44"), "counts neither"},
      {"error from the decoder", hexBytes("10 03 00 00 80 00 00 00"), "LZ77: back-reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decodeBlock(c.block);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

TEST(DecodeBlock, AllowedTrailingBytesReachEveryDecoder) {
  // Each block is already padded to a multiple of four bytes. That padding counts as consumed, so
  // the expected count is the block's full size and excludes only the two bytes appended below.
  const Bytes blocks[] = {
      hexBytes("30 01 00 00 00 41 00 00"),
      hexBytes("10 01 00 00 00 41 00 00"),
      hexBytes("81 01 00 00 41 00 00 00"),
      hexBytes("24 00 00 00 05 00 00 00 00 00 00 c0 00 0f 00 00"),
  };
  for (const Bytes& block : blocks) {
    SCOPED_TRACE(toHex(block));
    Bytes followed = block;
    followed.insert(followed.end(), {0xde, 0xad});
    EXPECT_FALSE(decodeBlock(followed).ok);
    const DecodeResult result = decodeBlock(followed, Trailing::allow);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.consumed, block.size());
  }
}

// Nests `stages` run-length blocks around `data`.
Bytes nestRunLength(Bytes data, size_t stages) {
  // Each pass encodes the previous result, so the last pass produces the outermost block. The
  // buffer starts at the worst-case size and is then cut to the length the encoder returns. With
  // zero stages the data comes back unchanged.
  for (size_t i = 0; i < stages; ++i) {
    Bytes out(runLengthBound(data.size()));
    out.resize(encodeRunLength(data, out));
    data = std::move(out);
  }
  return data;
}

TEST(PeelBlocks, KeepsRawHeaderInTheData) {
  // TarnComp -h -r over 41 42 41 41 41 41 43: the raw header is part of the
  // run-length stage's input.
  const Bytes raw = hexBytes("00 0b 00 00 41 42 41 41 41 41 43");
  // Here 05 copies six literals, the raw header and 41 42; 81 41 then adds four bytes and 00 43
  // one more. That makes the 11 bytes stated by 0b, followed by one byte of padding.
  const PeelResult peel = peelBlocks(hexBytes("30 0b 00 00 05 00 0b 00 00 41 42 81 41 00 43 00"));
  ASSERT_TRUE(peel.ok) << peel.error;
  ASSERT_EQ(peel.chain.size(), 2u);
  EXPECT_EQ(peel.chain[0].type, 0x30);
  EXPECT_EQ(peel.chain[0].statedSize, 11u);
  EXPECT_EQ(peel.chain[0].encodedSize, 16u);
  EXPECT_EQ(peel.chain[1].type, 0x00);
  EXPECT_EQ(peel.chain[1].statedSize, 11u);
  EXPECT_EQ(peel.chain[1].encodedSize, 11u);
  EXPECT_EQ(toHex(peel.data), toHex(raw));
}

TEST(PeelBlocks, StopsAtDataThatIsNoBlock) {
  const Bytes data = test::bytesOf("plain text, no block");
  const PeelResult peel = peelBlocks(nestRunLength(data, 3));
  ASSERT_TRUE(peel.ok) << peel.error;
  ASSERT_EQ(peel.chain.size(), 3u);
  for (const BlockInfo& info : peel.chain) EXPECT_EQ(info.type, 0x30);
  EXPECT_EQ(peel.chain[2].statedSize, data.size());
  // What the outer block decodes to is the next block in full, header and padding included, so the
  // two sizes must agree.
  EXPECT_EQ(peel.chain[0].statedSize, peel.chain[1].encodedSize);
  EXPECT_EQ(peel.data, data);
}

TEST(PeelBlocks, StopsAtTheStageLimitGiven) {
  const Bytes data = test::bytesOf("abc");
  const Bytes once = nestRunLength(data, 1);
  const PeelResult none = peelBlocks(nestRunLength(data, 2), 0);
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_TRUE(none.chain.empty());
  EXPECT_EQ(none.data, nestRunLength(data, 2));

  // Reaching the caller's limit is a success: the remaining block is returned still encoded,
  // although it could be decoded.
  const PeelResult one = peelBlocks(nestRunLength(data, 2), 1);
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(one.chain.size(), 1u);
  EXPECT_EQ(one.data, once);
}

TEST(PeelBlocks, OutermostBlockMustDecode) {
  const PeelResult notABlock = peelBlocks(test::bytesOf("plain"));
  EXPECT_FALSE(notABlock.ok);
  EXPECT_NE(notABlock.error.find("unknown type byte 0x70"), std::string::npos) << notABlock.error;

  Bytes truncated = nestRunLength(test::bytesOf("abcdefgh"), 2);
  // Word padding takes at most three bytes, so dropping four also cuts into the coded data.
  truncated.resize(truncated.size() - 4);
  const PeelResult cut = peelBlocks(truncated);
  EXPECT_FALSE(cut.ok);
  EXPECT_NE(cut.error.find("run-length: data ends"), std::string::npos) << cut.error;
}

TEST(PeelBlocks, RefusesMoreStagesThanTheBudgetAllows) {
  const Bytes data = test::bytesOf("x");
  constexpr size_t kStages = 255;
  DecodeBudget fits(kDefaultDecodeBudget, kStages);
  // SIZE_MAX lifts the caller's own limit, leaving the budget's stage count as the only bound.
  const PeelResult full = peelBlocks(nestRunLength(data, kStages), SIZE_MAX, &fits);
  ASSERT_TRUE(full.ok) << full.error;
  EXPECT_EQ(full.chain.size(), kStages);
  EXPECT_EQ(full.data, data);

  DecodeBudget tight(kDefaultDecodeBudget, kStages);
  const PeelResult over = peelBlocks(nestRunLength(data, kStages + 1), SIZE_MAX, &tight);
  EXPECT_FALSE(over.ok);
  // Too many stages is an error but leaves overBudget false; that flag is set when the byte
  // allowance runs out.
  EXPECT_FALSE(over.overBudget);
  EXPECT_NE(over.error.find("more than 255 nested stage blocks"), std::string::npos) << over.error;
}

// Chains longer than a byte's worth of stages are read with the default budget.
TEST(PeelBlocks, ReadsLongChainsByDefault) {
  const Bytes data = test::bytesOf("abc");
  const PeelResult peel = peelBlocks(nestRunLength(data, 300));
  ASSERT_TRUE(peel.ok) << peel.error;
  EXPECT_EQ(peel.chain.size(), 300u);
  EXPECT_EQ(peel.data, data);
}

// Every stage block is paid for by its stated size before it is decoded:
// the sum of a chain's stated sizes is exactly what it takes.
TEST(PeelBlocks, ChargesTheStatedSizesAgainstTheBudget) {
  const Bytes chain = nestRunLength(test::bytesOf("budgeted bytes, budgeted bytes"), 3);
  DecodeBudget measure;
  const PeelResult first = peelBlocks(chain, SIZE_MAX, &measure);
  ASSERT_TRUE(first.ok) << first.error;
  uint64_t stated = 0;
  for (const BlockInfo& info : first.chain) stated += info.statedSize;
  EXPECT_EQ(measure.spent(), stated);

  DecodeBudget exact(stated);
  EXPECT_TRUE(peelBlocks(chain, SIZE_MAX, &exact).ok);

  // One byte less than the exact sum must fail. The sum is far below 1 MiB, so the message shows
  // the budget as 0 MiB.
  DecodeBudget short1(stated - 1);
  const PeelResult refused = peelBlocks(chain, SIZE_MAX, &short1);
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.overBudget);
  EXPECT_EQ(refused.error, "decoding needs more than the budget of " + std::to_string(stated - 1) +
                               " bytes (0 MiB)");
}

// A run of zero bytes as long as a header word can state, run-length coded
// twice: a chain of a few hundred kilobytes whose inner block states nearly
// 16 MiB. The budget refuses that block before decoding it.
TEST(PeelBlocks, RefusesABlockThatPromisesMoreThanIsLeft) {
  const Bytes chain = nestRunLength(Bytes(kMaxHeaderSize, 0), 2);
  DecodeBudget ample(uint64_t{2} * kMaxHeaderSize);
  EXPECT_TRUE(peelBlocks(chain, SIZE_MAX, &ample).ok);

  DecodeBudget small(kMaxHeaderSize);
  // This would cover the inner block alone, but the outer block's stated size is charged first and
  // leaves too little. The chain therefore holds one entry, and spending stays under 1 MiB because
  // the refused block is not charged.
  const PeelResult refused = peelBlocks(chain, SIZE_MAX, &small);
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.overBudget);
  EXPECT_EQ(refused.chain.size(), 1u);
  EXPECT_LT(small.spent(), uint64_t{1} << 20);
}

// Arbitrary and damaged blocks: every decoder must fail cleanly or produce
// exactly the stated size from exactly the bytes it was given.
TEST(DecodeBlock, SurvivesDamagedAndRandomInput) {
  const Bytes seeds[] = {
      hexBytes("30 07 00 00 01 41 42 81 41 00 43 00"),
      hexBytes("10 09 00 00 08 41 42 43 41 10 00 42"),
      hexBytes("24 08 00 00 07 80 01 80 02 80 03 00 00 00 00 00 00 c0 00 0c 80 2c d0 34"),
      hexBytes("24 08 00 00 0f 00 00 01 01 02 02 03 c3 c4 c4 c5 c5 c6 c6 c7"
               "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 67 45 23 01 ef cd ab 89"),
      hexBytes("28 09 00 00 09 80 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 c0 00 fe"
               "00 00 00 00"),
      hexBytes("81 05 00 00 01 02 03 00 fc 00 00 00"),
      hexBytes("82 07 00 00 10 00 20 00 f0 ff 00 00"),
      hexBytes("00 0b 00 00 41 42 41 41 41 41 43"),
  };
  const uint8_t types[] = {0x00, 0x10, 0x24, 0x28, 0x30, 0x81, 0x82};
  std::mt19937 engine(20240611);
  size_t decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    Bytes block;
    if (round % 4 == 0) {
      block = test::randomBytes(engine() % 64, engine());
      // A known type byte gets random input past the dispatcher and into a decoder.
      if (!block.empty()) block[0] = types[engine() % std::size(types)];
      if (block.size() > 3 && engine() % 2 == 0) block[3] = 0;  // sizes below 64 KiB
      // With both upper size bytes cleared, the stated size is at most 255, which a short random
      // payload has a better chance of filling.
      if (block.size() > 2 && engine() % 2 == 0) block[2] = 0;
    } else {
      block = seeds[engine() % std::size(seeds)];
      const int damage = 1 + engine() % 3;
      for (int d = 0; d < damage; ++d) {
        switch (engine() % 4) {
          case 0:
            block[engine() % block.size()] = static_cast<uint8_t>(engine());
            break;
          case 1:
            block[engine() % block.size()] ^= static_cast<uint8_t>(1u << (engine() % 8));
            break;
          case 2:
            block.resize(engine() % (block.size() + 1));
            break;
          default:
            block.push_back(static_cast<uint8_t>(engine() % 2 ? 0 : engine()));
        }
        // Truncation can leave nothing, and another edit would then take a remainder by zero.
        if (block.empty()) break;
      }
    }
    SCOPED_TRACE(toHex(block));
    const DecodeResult result = decodeBlock(block);
    if (result.ok) {
      ++decoded;
      ASSERT_GE(block.size(), 4u);
      ASSERT_EQ(result.consumed, block.size());
      // The stated size is little-endian, so 07 00 00 means 7. Raw blocks are left out because
      // their size may count the header or halfwords.
      if (block[0] != 0) {
        ASSERT_EQ(result.data.size(),
                  size_t{block[1]} | size_t{block[2]} << 8 | size_t{block[3]} << 16);
      }
    } else {
      ASSERT_FALSE(result.error.empty());
    }
    const PeelResult peel = peelBlocks(block);
    // Only the outermost block decides success. Decoded data that is not itself a valid block ends
    // the chain without an error.
    ASSERT_EQ(peel.ok, result.ok) << peel.error;
  }
  // Both outcomes must occur, or the damage was too weak or too strong.
  EXPECT_GT(decoded, 100u);
  EXPECT_LT(decoded, 19000u);
}

}  // namespace
}  // namespace tarn
