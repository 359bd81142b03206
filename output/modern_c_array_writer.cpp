/*
 * Writes arrays as C source text into a byte sink. beginArray() sets the element size that the
 * item methods then use, so it comes before them. One flag, shared by the item methods and the
 * line ends, tells whether the current line already holds an item, and so picks the four-blank
 * indent or the single blank.
 */
#include "output/modern_c_array_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "output/element_text.h"

namespace tarn {
namespace {

// Indexed by the element size in bytes: 1, 2 and 4 have a type.
constexpr const char* kElementTypes[] = {"", "uint8_t", "uint16_t", "", "uint32_t"};

}  // namespace

void ModernCArrayWriter::beginFile(std::string_view includeLine) {
  if (includeLine.empty()) return;
  sink_.write(includeLine);
  sink_.write("\n");
}

void ModernCArrayWriter::beginArray(const ArrayDeclaration& declaration) {
  elementBytes_ = declaration.elementBytes;
  sink_.write("const ");
  sink_.write(kElementTypes[elementBytes_]);
  sink_.write(" ");
  sink_.write(declaration.name);
  sink_.write("[");
  sink_.write(std::to_string(declaration.elementCount));
  sink_.write("] __attribute__((aligned(4))) = {\n");
  lineStarted_ = false;
}

void ModernCArrayWriter::items(std::span<const uint8_t> bytes) {
  if (elementBytes_ == 1) {
    writeByteItems(bytes);
    return;
  }
  std::string text;
  // An item is "0x", two digits a byte, a comma and a blank: 8 characters for 2 bytes. The 16
  // leaves room for the indent.
  text.reserve(bytes.size() / elementBytes_ * (2 * elementBytes_ + 4) + 16);
  for (size_t at = 0; at < bytes.size(); at += elementBytes_) {
    text += lineStarted_ ? " " : "    ";
    lineStarted_ = true;
    appendElementText(text, bytes.subspan(at), elementBytes_);
    text += ',';
  }
  sink_.write(text);
}

// Byte items, the form of nearly every array, through a table of their text
// and a buffer of whole pieces: a megabyte of tiles is a million items.
void ModernCArrayWriter::writeByteItems(std::span<const uint8_t> bytes) {
  static const auto kItems = [] {
    std::array<std::array<char, 6>, 256> items{};
    constexpr char kDigits[] = "0123456789abcdef";
    for (int v = 0; v < 256; ++v) items[v] = {' ', '0', 'x', kDigits[v >> 4], kDigits[v & 15], ','};
    return items;
  }();
  constexpr size_t kChunk = 256;
  // Six characters an item, plus room for the three extra blanks of an indent; a call starts at
  // most one line, as it writes no line end.
  char buffer[kChunk * 6 + 4];
  while (!bytes.empty()) {
    const size_t count = std::min(bytes.size(), kChunk);
    char* out = buffer;
    for (size_t i = 0; i < count; ++i) {
      // The first item of a line is indented by four blanks instead of one.
      if (!lineStarted_) {
        std::memcpy(out, "   ", 3);
        out += 3;
        lineStarted_ = true;
      }
      std::memcpy(out, kItems[bytes[i]].data(), 6);
      out += 6;
    }
    sink_.write(buffer, static_cast<size_t>(out - buffer));
    bytes = bytes.subspan(count);
  }
}

void ModernCArrayWriter::comment(std::string_view text) {
  sink_.write(" /* ");
  sink_.write(text);
  sink_.write(" */");
}

void ModernCArrayWriter::endLine() {
  sink_.write("\n");
  lineStarted_ = false;
}

void ModernCArrayWriter::endArray() {
  // A line that endLine() has closed gets no second line end, which would leave an empty line
  // before the brace.
  if (lineStarted_) endLine();
  sink_.write("};\n");
}

void ModernCArrayWriter::itemLines(std::span<const uint8_t> bytes, size_t perLine) {
  // The base class is given a length in bytes: 8 items of 2 bytes make 16.
  ArrayWriter::itemLines(bytes, perLine * elementBytes_);
}

}  // namespace tarn
