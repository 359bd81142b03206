#pragma once
// Decoding of stage blocks: the result type shared by the block decoders, the
// checks every decoder applies to the header word and the zero padding, a
// dispatcher by type byte, and the peeling of a chain of nested blocks.
//
// The decoders are strict verifiers of the block formats, not lenient readers:
// they read nothing past their input, write no more than the size stated in
// the header word, and report every deviation (wrong type, stream too short,
// references outside the output, table walks outside the table, bytes after
// the encoded data other than the zero padding) as an error message. They
// never throw, never crash and always terminate, whatever bytes they are given.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/block_format.h"

namespace tarn {

/// Result of decoding one block.
struct DecodeResult {
  bool ok = false;    ///< true when the block decoded cleanly
  std::string error;  ///< what was wrong, when !ok
  std::vector<uint8_t>
      data;             ///< the decoded bytes: the stated size when ok, else those before the fault
  size_t consumed = 0;  ///< bytes of the block used, header and padding included (when ok)
};

/// What a decoder does with bytes that follow the block's zero padding.
enum class Trailing : uint8_t {
  reject,  ///< the input must end with the padding: anything more is an error
  allow,   ///< the input may go on after the padding; `consumed` tells where the block ends
};

/// Header word of a block: type in byte 0, size in bytes 1-3 (little-endian).
struct BlockHeader {
  uint8_t type = 0;
  uint32_t size = 0;
};

/// Reads the header word of `block` into `header`. Fails (with `result.error`
/// set) when the block is shorter than 4 bytes or, when `acceptedTypes` is not
/// empty, its type byte is none of them. `kind` names the block in messages.
bool readBlockHeader(std::span<const uint8_t> block, std::span<const uint8_t> acceptedTypes,
                     std::string_view kind, BlockHeader& header, DecodeResult& result);

/// Completes `result` for a block whose encoded data ends at offset `end`: the
/// bytes from `end` up to the next multiple of 4 must be present and zero, and
/// with Trailing::reject nothing may follow them. Sets `consumed` and `ok` on
/// success, `error` on failure; returns `result.ok`.
bool finishBlock(std::span<const uint8_t> block, size_t end, Trailing trailing,
                 std::string_view kind, DecodeResult& result);

/// Sets `result.error` to "<kind>: <message>" and returns false.
bool failBlock(DecodeResult& result, std::string_view kind, std::string_view message);

/// "data ends after N of M bytes": a stream that stops before the stated size.
std::string dataEndsEarly(size_t produced, uint32_t statedSize);

/// Formats a byte as "0x" and two lower-case hex digits, for messages.
std::string hexByte(uint8_t value);

/// Capacity to reserve for the output of a block of `blockSize` bytes that
/// states `statedSize` bytes, when every encoded byte yields at most `maxRatio`
/// output bytes: a forged size field must not make a tiny block allocate 16 MiB.
size_t outputReserve(uint32_t statedSize, size_t blockSize, size_t maxRatio);

/// Decodes one block, choosing the decoder by its type byte: 0x10 LZ77, 0x24
/// and 0x28 Huffman, 0x30 run-length, 0x81 and 0x82 differential filter. Type
/// 0 is a raw header word in front of unencoded data: the data is everything
/// after the word (`trailing` does not apply), and the word's size must count
/// the whole input either in bytes or in halfwords (the two conventions of the
/// producers). Any other type is an error.
DecodeResult decodeBlock(std::span<const uint8_t> block, Trailing trailing = Trailing::reject);

/// Decoded bytes a run may produce by default over all the blocks it decodes.
inline constexpr uint64_t kDefaultDecodeBudget = uint64_t{256} << 20;

/// Most stage blocks a chain can nest by default. It bounds the bookkeeping
/// of a chain of tiny blocks; the byte budget bounds the work. A stage chain
/// is written on a command line, one word per stage, and no command line
/// holds a million words.
inline constexpr size_t kMaxChainStages = size_t{1} << 20;

/// What the decoding of a run may still produce. A stage block is charged its
/// stated size before it is decoded, so a chain of blocks that each promise
/// 16 MiB is refused after a few levels instead of being decoded in full.
class DecodeBudget {
 public:
  explicit DecodeBudget(uint64_t limit = kDefaultDecodeBudget, size_t maxStages = kMaxChainStages)
      : limit_(limit), maxStages_(maxStages) {}

  /// Charges the stated size of `block` when it is a stage block (raw header
  /// words and unknown types decode nothing). False, with nothing charged,
  /// when the charge would pass the limit.
  bool charge(std::span<const uint8_t> block);
  uint64_t limit() const { return limit_; }
  uint64_t spent() const { return spent_; }
  /// Stage blocks a chain may nest.
  size_t maxStages() const { return maxStages_; }
  /// "decoding needs more than the budget of N bytes (M MiB)".
  std::string exceeded() const;

 private:
  uint64_t limit_;
  size_t maxStages_;
  uint64_t spent_ = 0;
};

/// One block of a peeled chain, outermost first.
struct BlockInfo {
  uint8_t type = 0;         ///< type byte of the header word
  uint32_t statedSize = 0;  ///< size field of the header word
  size_t encodedSize = 0;   ///< length of the block, header and padding included
};

/// Result of peeling a chain of nested blocks.
struct PeelResult {
  bool ok = false;
  std::string error;
  bool overBudget = false;       ///< the failure is the budget's: the data may well be a chain
  std::vector<BlockInfo> chain;  ///< the blocks peeled, outermost (last stage run) first
  std::vector<uint8_t> data;     ///< what is left: the producer's data
};

/// Decodes `data` as a stage block, then decodes the result again for as long
/// as it is itself a stage block that decodes cleanly (strictly, with no
/// trailing bytes), at most `maxStages` times. The outermost block must decode;
/// an inner result that does not is the producer's data and ends the peeling.
/// A raw header word (type 0) whose size fits the data is reported in `chain`
/// but kept in `data`, because it is part of what the producer wrote; it ends
/// the peeling too. Peeling more stage blocks than `budget` allows (a fresh
/// default budget when null) is an error, and so is a block that it cannot
/// pay for, whether or not the block would decode. Producer data that happens
/// to form a valid block is peeled like one: pass `maxStages` when the length
/// of the chain is known.
PeelResult peelBlocks(std::span<const uint8_t> data, size_t maxStages = SIZE_MAX,
                      DecodeBudget* budget = nullptr);

}  // namespace tarn
