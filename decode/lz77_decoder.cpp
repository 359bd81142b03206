#include "decode/lz77_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "format/stages.h"

namespace tarn {

namespace {

constexpr std::string_view kKind = "LZ77";

// Eight back-references of 18 bytes behind one flag byte: 144 bytes from 17.
constexpr size_t kMaxExpansion = 9;

}  // namespace

// Reads groups from offset 4 until the stated size is produced: a flag byte,
// then one token per flag bit from bit 7 down. The group in which the size is
// reached may end early; the flag bits of its unused slots must be 0. A
// back-reference copies from the output itself, so a displacement smaller than
// the length repeats the bytes being produced (copied byte by byte; one that
// does not overlap its own output is copied at once).
//
// The output buffer starts with the room the block can fill and is written by
// index; `produced` counts the bytes written, and the buffer is cut to them at
// the end, also when the block fails.
DecodeResult decodeLz77(std::span<const uint8_t> block, Trailing trailing) {
  DecodeResult result;
  BlockHeader header;
  if (!readBlockHeader(block, stageInfo(StageKind::lz77).typeBytes(), kKind, header, result))
    return result;
  std::vector<uint8_t>& out = result.data;
  out.resize(outputReserve(header.size, block.size(), kMaxExpansion));
  size_t produced = 0;
  // Room for `bytes` more; the stated size bounds every token, so this grows
  // the buffer only for a block that claims more than it can hold.
  auto makeRoom = [&](size_t bytes) {
    if (out.size() - produced < bytes) out.resize(std::max(2 * out.size(), produced + bytes));
  };
  auto fail = [&](const std::string& message) {
    out.resize(produced);
    failBlock(result, kKind, message);
  };
  size_t pos = 4;
  while (produced < header.size) {
    if (pos >= block.size()) {
      fail(dataEndsEarly(produced, header.size) + " before a flag byte");
      return result;
    }
    const size_t flagsAt = pos;
    const uint8_t flags = block[pos++];
    int slot = 0;
    for (; slot < 8 && produced < header.size; ++slot) {
      const bool reference = (flags & (0x80 >> slot)) != 0;
      if (!reference) {
        if (pos >= block.size()) {
          fail(dataEndsEarly(produced, header.size) + " before a literal");
          return result;
        }
        makeRoom(1);
        out[produced++] = block[pos++];
        continue;
      }
      if (block.size() - pos < 2) {
        fail(dataEndsEarly(produced, header.size) + " inside a back-reference at offset " +
             std::to_string(pos));
        return result;
      }
      const size_t length = (block[pos] >> 4) + size_t{3};
      const size_t displacement = (size_t{block[pos] & 0x0Fu} << 8 | block[pos + 1]) + 1;
      if (displacement > produced) {
        fail("back-reference at offset " + std::to_string(pos) + " reaches " +
             std::to_string(displacement) + " bytes back from output position " +
             std::to_string(produced));
        return result;
      }
      if (length > header.size - produced) {
        fail("back-reference of " + std::to_string(length) + " bytes at offset " +
             std::to_string(pos) + " crosses the size " + std::to_string(header.size) + " after " +
             std::to_string(produced) + " bytes");
        return result;
      }
      pos += 2;
      makeRoom(length);
      uint8_t* const to = out.data() + produced;
      const uint8_t* const from = to - displacement;
      if (displacement >= length) {
        std::memcpy(to, from, length);
      } else {
        for (size_t i = 0; i < length; ++i) to[i] = from[i];
      }
      produced += length;
    }
    const uint8_t unusedSlots = static_cast<uint8_t>(0xFFu >> slot);
    if ((flags & unusedSlots) != 0) {
      fail("flag byte at offset " + std::to_string(flagsAt) +
           " marks back-references after the end of the data");
      return result;
    }
  }
  out.resize(produced);
  finishBlock(block, pos, trailing, kKind, result);
  return result;
}

}  // namespace tarn
