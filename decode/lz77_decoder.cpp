#include "decode/lz77_decoder.h"

#include <array>
#include <string>

#include "encode/stage_header.h"

namespace tarn {

namespace {

constexpr std::string_view kKind = "LZ77";

// Eight back-references of 18 bytes behind one flag byte: 144 bytes from 17.
constexpr size_t kMaxExpansion = 9;

}  // namespace

// Reads groups from offset 4 until the stated size is produced: a flag byte,
// then one token per flag bit from bit 7 down. The group in which the size is
// reached may end early; the flag bits of its unused slots must be 0. A
// back-reference is copied byte by byte from the output itself, so a
// displacement smaller than the length repeats the bytes being produced.
DecodeResult decodeLz77(std::span<const uint8_t> block, Trailing trailing) {
  DecodeResult result;
  BlockHeader header;
  const std::array<uint8_t, 1> types = {kTypeLz77};
  if (!readBlockHeader(block, types, kKind, header, result)) return result;
  std::vector<uint8_t>& out = result.data;
  out.reserve(outputReserve(header.size, block.size(), kMaxExpansion));
  size_t pos = 4;
  while (out.size() < header.size) {
    if (pos >= block.size()) {
      failBlock(result, kKind, dataEndsEarly(out.size(), header.size) + " before a flag byte");
      return result;
    }
    const size_t flagsAt = pos;
    const uint8_t flags = block[pos++];
    int slot = 0;
    for (; slot < 8 && out.size() < header.size; ++slot) {
      const bool reference = (flags & (0x80 >> slot)) != 0;
      if (!reference) {
        if (pos >= block.size()) {
          failBlock(result, kKind, dataEndsEarly(out.size(), header.size) + " before a literal");
          return result;
        }
        out.push_back(block[pos++]);
        continue;
      }
      if (block.size() - pos < 2) {
        failBlock(result, kKind,
                  dataEndsEarly(out.size(), header.size) + " inside a back-reference at offset " +
                      std::to_string(pos));
        return result;
      }
      const size_t length = (block[pos] >> 4) + size_t{3};
      const size_t displacement = (size_t{block[pos] & 0x0Fu} << 8 | block[pos + 1]) + 1;
      if (displacement > out.size()) {
        failBlock(result, kKind,
                  "back-reference at offset " + std::to_string(pos) + " reaches " +
                      std::to_string(displacement) + " bytes back from output position " +
                      std::to_string(out.size()));
        return result;
      }
      if (length > header.size - out.size()) {
        failBlock(result, kKind,
                  "back-reference of " + std::to_string(length) + " bytes at offset " +
                      std::to_string(pos) + " crosses the size " + std::to_string(header.size) +
                      " after " + std::to_string(out.size()) + " bytes");
        return result;
      }
      pos += 2;
      const size_t from = out.size() - displacement;
      for (size_t i = 0; i < length; ++i) {
        const uint8_t copied = out[from + i];
        out.push_back(copied);
      }
    }
    const uint8_t unusedSlots = static_cast<uint8_t>(0xFFu >> slot);
    if ((flags & unusedSlots) != 0) {
      failBlock(result, kKind,
                "flag byte at offset " + std::to_string(flagsAt) +
                    " marks back-references after the end of the data");
      return result;
    }
  }
  finishBlock(block, pos, trailing, kKind, result);
  return result;
}

}  // namespace tarn
