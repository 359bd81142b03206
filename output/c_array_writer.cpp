#include "output/c_array_writer.h"

#include <algorithm>
#include <array>

namespace tarn {

namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr size_t kByteItemLength = 5;  // "0xNN,"
constexpr size_t kLineEndLength = 2;   // CR LF
// Lines of byte items are built in a stack buffer of this many items at a
// time; longer lines are written in pieces.
constexpr size_t kLineChunk = 64;

// "0xNN," for every byte value, built once.
struct ByteItemTable {
  std::array<std::array<char, kByteItemLength>, 256> items;
  ByteItemTable() {
    for (int v = 0; v < 256; ++v) items[v] = {'0', 'x', kDigits[v >> 4], kDigits[v & 15], ','};
  }
};

const ByteItemTable& byteItemTable() {
  static const ByteItemTable table;
  return table;
}

// Copies the items of `bytes` (at most kLineChunk) into `out`; returns the length.
size_t formatByteItems(std::span<const uint8_t> bytes, char* out) {
  const auto& table = byteItemTable().items;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::copy(table[bytes[i]].begin(), table[bytes[i]].end(), out + i * kByteItemLength);
  }
  return bytes.size() * kByteItemLength;
}

// "0x" followed by `digits` hex digits of `value` and a comma.
void writeFixedHex(ByteSink& sink, uint32_t value, unsigned digits) {
  char text[12];
  text[0] = '0';
  text[1] = 'x';
  for (unsigned i = 0; i < digits; ++i) {
    text[2 + i] = kDigits[(value >> (4 * (digits - 1 - i))) & 15];
  }
  text[2 + digits] = ',';
  sink.write(text, size_t{digits} + 3);
}

}  // namespace

void CArrayWriter::beginFile(std::string_view includeLine) {
  sink_.write(includeLine);
  endLine();
  endLine();
  endLine();
}

void CArrayWriter::beginArray(const ArrayDeclaration& declaration) {
  static constexpr std::string_view kTypes[] = {"", "const u8 ", "const u16 ", "", "const u32 "};
  elementBytes_ = declaration.elementBytes;
  sink_.write(kTypes[elementBytes_]);
  sink_.write(declaration.name);
  sink_.write("[");
  sink_.write(declaration.dimension);
  sink_.write(declaration.twoBlanks ? "] =  {" : "] = {");
  endLine();
}

void CArrayWriter::items(std::span<const uint8_t> bytes) {
  if (elementBytes_ == 1) {
    char text[kLineChunk * kByteItemLength];
    while (!bytes.empty()) {
      const size_t count = std::min(bytes.size(), kLineChunk);
      sink_.write(text, formatByteItems(bytes.first(count), text));
      bytes = bytes.subspan(count);
    }
    return;
  }
  const size_t size = elementBytes_;
  for (size_t i = 0; i < bytes.size(); i += size) {
    uint32_t element = 0;
    for (size_t k = 0; k < size && i + k < bytes.size(); ++k) {
      element |= uint32_t{bytes[i + k]} << (8 * k);
    }
    writeFixedHex(sink_, element, static_cast<unsigned>(2 * size));
  }
}

void CArrayWriter::itemLines(std::span<const uint8_t> bytes, size_t perLine) {
  if (elementBytes_ != 1 || perLine > kLineChunk) {
    ArrayWriter::itemLines(bytes, perLine);
    return;
  }
  char line[kLineChunk * kByteItemLength + kLineEndLength];
  while (!bytes.empty()) {
    const size_t count = std::min(bytes.size(), perLine);
    size_t length = formatByteItems(bytes.first(count), line);
    line[length++] = '\r';
    line[length++] = '\n';
    sink_.write(line, length);
    bytes = bytes.subspan(count);
  }
}

void CArrayWriter::comment(std::string_view text) {
  sink_.write(" // ");
  sink_.write(text);
}

void CArrayWriter::endLine() {
  sink_.write("\r\n", kLineEndLength);
}

void CArrayWriter::endArray() {
  sink_.write("};");
  endLine();
}

}  // namespace tarn
