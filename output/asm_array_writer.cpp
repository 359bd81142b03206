/*
 * Renders arrays as GNU assembler text and hands it to the sink piece by piece. beginArray fixes
 * the element size that the item methods rely on, and one shared flag decides whether the next
 * element opens a directive or follows a comma.
 */
#include "output/asm_array_writer.h"

#include "output/element_text.h"

namespace tarn {
namespace {

// Indexed by element size in bytes, so only 1, 2 and 4 have a directive.
constexpr const char* kDirectives[] = {"", "    .byte ", "    .2byte ", "", "    .4byte "};

}  // namespace

void AsmArrayWriter::beginFile(std::string_view) {
  sink_.write("\n    .section .rodata\n");
}

void AsmArrayWriter::beginArray(const ArrayDeclaration& declaration) {
  elementBytes_ = declaration.elementBytes;
  const std::string name(declaration.name);
  sink_.write("    .balign 4\n    .global " + name + "\n    .type " + name +
              ", %object\n    .size " + name + ", " +
              std::to_string(declaration.elementCount * declaration.elementBytes) + "\n" + name +
              ":\n");
  lineStarted_ = false;
}

void AsmArrayWriter::items(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() / elementBytes_ * (2 * elementBytes_ + 4) + 16);
  for (size_t at = 0; at < bytes.size(); at += elementBytes_) {
    text += lineStarted_ ? ", " : kDirectives[elementBytes_];
    lineStarted_ = true;
    appendElementText(text, bytes.subspan(at), elementBytes_);
  }
  sink_.write(text);
}

// The assembler has no array dimension to leave elements to: unlisted
// elements are written like listed ones.
void AsmArrayWriter::unlisted(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // An open line is closed first, so these elements start under their own directive.
  if (lineStarted_) endLine();
  items(bytes);
  endLine();
}

void AsmArrayWriter::comment(std::string_view text) {
  sink_.write(" /* ");
  sink_.write(text);
  sink_.write(" */");
}

void AsmArrayWriter::endLine() {
  // With no line open nothing is written, so repeated calls add no empty lines.
  if (lineStarted_) sink_.write("\n");
  lineStarted_ = false;
}

void AsmArrayWriter::blankLine() {
  endLine();
  sink_.write("\n");
}

void AsmArrayWriter::itemLines(std::span<const uint8_t> bytes, size_t perLine) {
  // The base class is given bytes: 8 two-byte elements become 16.
  ArrayWriter::itemLines(bytes, perLine * elementBytes_);
}

}  // namespace tarn
