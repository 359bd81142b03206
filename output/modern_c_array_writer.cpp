#include "output/modern_c_array_writer.h"

#include "output/element_text.h"

namespace tarn {
namespace {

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
  sink_.write("[" + std::to_string(declaration.elementCount) +
              "] __attribute__((aligned(4))) = {\n");
  lineStarted_ = false;
}

void ModernCArrayWriter::items(std::span<const uint8_t> bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += elementBytes_) {
    text += lineStarted_ ? " " : "    ";
    lineStarted_ = true;
    text += elementText(bytes.subspan(at), elementBytes_);
    text += ',';
  }
  sink_.write(text);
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
  if (lineStarted_) endLine();
  sink_.write("};\n");
}

void ModernCArrayWriter::itemLines(std::span<const uint8_t> bytes, size_t perLine) {
  ArrayWriter::itemLines(bytes, perLine * elementBytes_);
}

}  // namespace tarn
