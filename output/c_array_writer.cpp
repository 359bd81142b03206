#include "output/c_array_writer.h"

#include <algorithm>
#include <cstring>

namespace tarn {

namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr size_t kByteItemLength = 5;  // "0xNN,"
constexpr size_t kLineEndLength = 2;   // CR LF
// Byte items are formatted this many at a time; longer lines are written in
// pieces.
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

// Formats the items of `bytes` into `out`; returns the length.
size_t formatByteItems(std::span<const uint8_t> bytes, char* out) {
  const auto& table = byteItemTable().items;
  // memcpy of a constant length is inlined; std::copy into a pointer that
  // might alias the table was not, and cost a library call per item.
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::memcpy(out + i * kByteItemLength, table[bytes[i]].data(), kByteItemLength);
  }
  return bytes.size() * kByteItemLength;
}

// "0x" followed by `digits` hex digits of `value` and a comma.
size_t formatFixedHex(uint32_t value, unsigned digits, char* out) {
  out[0] = '0';
  out[1] = 'x';
  for (unsigned i = 0; i < digits; ++i)
    out[2 + i] = kDigits[(value >> (4 * (digits - 1 - i))) & 15];
  out[2 + digits] = ',';
  return size_t{digits} + 3;
}

}  // namespace

char* CArrayWriter::reserve(size_t size) {
  if (size > kBufferSize - used_) flush();
  return buffer_.get() + used_;
}

void CArrayWriter::put(const char* data, size_t size) {
  if (size > kBufferSize - used_) {
    flush();
    if (size > kBufferSize) {
      sink_.write(data, size);
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
}

void CArrayWriter::flush() {
  if (used_ == 0) return;
  sink_.write(buffer_.get(), used_);
  used_ = 0;
}

void CArrayWriter::beginFile(std::string_view includeLine) {
  put(includeLine);
  endLine();
  endLine();
  endLine();
}

void CArrayWriter::beginArray(const ArrayDeclaration& declaration) {
  static constexpr std::string_view kTypes[] = {"", "const u8 ", "const u16 ", "", "const u32 "};
  elementBytes_ = declaration.elementBytes;
  put(kTypes[elementBytes_]);
  put(declaration.name);
  put("[");
  put(declaration.dimension);
  put(declaration.twoBlanks ? "] =  {" : "] = {");
  endLine();
}

void CArrayWriter::items(std::span<const uint8_t> bytes) {
  if (elementBytes_ == 1) {
    while (!bytes.empty()) {
      const size_t count = std::min(bytes.size(), kLineChunk);
      char* out = reserve(count * kByteItemLength);
      used_ += formatByteItems(bytes.first(count), out);
      bytes = bytes.subspan(count);
    }
    return;
  }
  const size_t size = elementBytes_;
  const unsigned digits = static_cast<unsigned>(2 * size);
  for (size_t i = 0; i < bytes.size(); i += size) {
    uint32_t element = 0;
    for (size_t k = 0; k < size && i + k < bytes.size(); ++k) {
      element |= uint32_t{bytes[i + k]} << (8 * k);
    }
    char* out = reserve(size_t{digits} + 3);
    used_ += formatFixedHex(element, digits, out);
  }
}

void CArrayWriter::itemLines(std::span<const uint8_t> bytes, size_t perLine) {
  if (elementBytes_ != 1 || perLine > kLineChunk) {
    ArrayWriter::itemLines(bytes, perLine);
    return;
  }
  while (!bytes.empty()) {
    const size_t count = std::min(bytes.size(), perLine);
    char* out = reserve(count * kByteItemLength + kLineEndLength);
    size_t length = formatByteItems(bytes.first(count), out);
    out[length++] = '\r';
    out[length++] = '\n';
    used_ += length;
    bytes = bytes.subspan(count);
  }
}

void CArrayWriter::comment(std::string_view text) {
  put(" // ", 4);
  put(text);
}

void CArrayWriter::endLine() {
  char* out = reserve(kLineEndLength);
  out[0] = '\r';
  out[1] = '\n';
  used_ += kLineEndLength;
}

void CArrayWriter::endArray() {
  put("};", 2);
  endLine();
}

}  // namespace tarn
