#pragma once
// Assembly source for the GNU assembler, of any target: the arrays go into
// .section .rodata, each behind .balign 4 and declared .global with its type
// and size, its items in .byte, .2byte or .4byte lines by the element size
// (these are the same width on every target, unlike .hword and .word).
// Comments use /* */, which the assembler accepts everywhere, where '@' or
// '#' would depend on the target.

#include "output/array_writer.h"

namespace tarn {

class AsmArrayWriter final : public ArrayWriter {
 public:
  explicit AsmArrayWriter(ByteSink& sink) : sink_(sink) {}

  /// ".section .rodata"; the include line has no meaning here and is ignored.
  void beginFile(std::string_view includeLine) override;
  /// .balign 4, .global, .type, .size (elementCount * elementBytes), the label.
  void beginArray(const ArrayDeclaration& declaration) override;
  void items(std::span<const uint8_t> bytes) override;
  /// Lines of `perLine` elements (not bytes) each.
  void itemLines(std::span<const uint8_t> bytes, size_t perLine) override;
  void unlisted(std::span<const uint8_t> bytes) override;
  void comment(std::string_view text) override;
  void endLine() override;
  void blankLine() override;
  void endArray() override {}

 private:
  ByteSink& sink_;
  unsigned elementBytes_ = 1;
  bool lineStarted_ = false;
};

}  // namespace tarn
