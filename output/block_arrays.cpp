/*
 * Lays out byte arrays by driving an ArrayWriter, which supplies the output syntax. Both entry
 * points declare the array from the full data, then consume the span from the front, so the bytes
 * keep their order.
 */
#include "output/block_arrays.h"

#include <algorithm>

namespace tarn {

namespace {

constexpr size_t kBytesPerLine = 16;
constexpr size_t kHeaderBytes = 4;

ArrayDeclaration byteArray(std::string_view symbol, size_t length, bool twoBlanks) {
  ArrayDeclaration declaration;
  declaration.name = symbol;
  declaration.elementBytes = 1;
  declaration.dimension = hexNumber(length);
  declaration.elementCount = length;
  declaration.twoBlanks = twoBlanks;
  return declaration;
}

// The header word on a line of its own; returns the bytes after it.
std::span<const uint8_t> writeHeaderLine(ArrayWriter& out, std::span<const uint8_t> data) {
  // Data shorter than the header is written as far as it goes, leaving an empty rest.
  const size_t headerEnd = std::min(kHeaderBytes, data.size());
  out.items(data.first(headerEnd));
  out.endLine();
  return data.subspan(headerEnd);
}

}  // namespace

void writeRawArray(ArrayWriter& out, std::string_view symbol, std::span<const uint8_t> data,
                   bool rawHeader) {
  out.beginArray(byteArray(symbol, data.size(), true));
  if (rawHeader) {
    data = writeHeaderLine(out, data);
    out.blankLine();
  }
  out.itemLines(data, kBytesPerLine);
  out.endArray();
}

void writeBlockArray(ArrayWriter& out, std::string_view symbol, std::span<const uint8_t> data,
                     bool huffman, size_t treeTableLength) {
  out.beginArray(byteArray(symbol, data.size(), false));
  data = writeHeaderLine(out, data);
  if (huffman) {
    // Clamped so the table cannot reach past the data. With 40 bytes and a 12-byte table, 4 + 12
    // precede the empty line and 24 follow it.
    const size_t tableEnd = std::min(data.size(), treeTableLength);
    out.itemLines(data.first(tableEnd), kBytesPerLine);
    data = data.subspan(tableEnd);
  }
  out.blankLine();
  out.itemLines(data, kBytesPerLine);
  out.endArray();
}

}  // namespace tarn
