#pragma once
// C source text of byte arrays: items "0x%02x," sixteen to a line, every line
// ended by CR LF. Items are formatted through a table, not one printf per byte.

#include <cstdint>
#include <span>
#include <string_view>

#include "frontend/files.h"

namespace tarn {

/// Writes the items "0xNN," of `bytes` back to back, without a line end.
void writeByteItems(OutputFile& out, std::span<const uint8_t> bytes);

/// Writes `bytes` as lines of 16 items (the last line holds the rest).
void writeByteLines(OutputFile& out, std::span<const uint8_t> bytes);

/// Writes the items "0x%04x," of little-endian halfwords back to back.
void writeHalfwordItems(OutputFile& out, std::span<const uint8_t> bytes);

/// Writes the items "0x%08x," of little-endian words back to back; a last
/// partial word is completed with zero bytes.
void writeWordItems(OutputFile& out, std::span<const uint8_t> bytes);

/// Writes a decimal number.
void writeDecimal(OutputFile& out, long long value);

/// Writes a number as "0x%x": lower-case hexadecimal without leading zeros.
void writeHexNumber(OutputFile& out, unsigned long long value);

/// The include line followed by two empty lines.
void writePrologue(OutputFile& out, std::string_view includeLine);

/// TarnComp's unencoded data: "const u8 %s[0x%x] =  {", the raw header word on
/// a line of its own and an empty line when `rawHeader` is set, the bytes, "};".
void writeRawLayout(OutputFile& out, std::string_view symbol, std::span<const uint8_t> data,
                    bool rawHeader);

/// The output of a d, r or l stage: "const u8 %s[0x%x] = {", the header word,
/// an empty line, the bytes, "};".
void writeStageLayout(OutputFile& out, std::string_view symbol, std::span<const uint8_t> data);

/// The output of the Huffman stage: the declaration, the header word followed
/// directly by the TreeTable's `treeTableLength` bytes, an empty line, the
/// encoded data, "};".
void writeHuffmanLayout(OutputFile& out, std::string_view symbol, std::span<const uint8_t> data,
                        size_t treeTableLength);

}  // namespace tarn
