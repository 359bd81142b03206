#pragma once
// The arrays of TarnComp's unencoded data and of the blocks the stage chain
// writes, in the compatible tools' line structure: the header word on a line
// of its own, then the bytes sixteen to a line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "output/array_writer.h"

namespace tarn {

/// TarnComp's unencoded data: "const u8 %s[0x%x] =  {", the raw header word
/// on a line of its own and an empty line when `rawHeader` is set, the bytes,
/// "};".
void writeRawArray(ArrayWriter& out, std::string_view symbol, std::span<const uint8_t> data,
                   bool rawHeader);

/// The last block of a stage chain: "const u8 %s[0x%x] = {" and the header
/// word. After a d, r or l stage (`treeTableLength` 0 and `huffman` false)
/// an empty line and the bytes follow; after the Huffman stage the TreeTable's
/// `treeTableLength` bytes follow the header word directly, then an empty
/// line and the encoded data. "};" ends both.
void writeBlockArray(ArrayWriter& out, std::string_view symbol, std::span<const uint8_t> data,
                     bool huffman, size_t treeTableLength);

}  // namespace tarn
