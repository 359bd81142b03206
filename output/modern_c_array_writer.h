#pragma once
// The modern tool's C source: stdint element types, every array aligned to 4
// bytes by an attribute on its definition (so the alignment holds at any
// optimisation level, for arrays of any size), items "0xNN," with a blank
// between them, four blanks of indent, lines ended by "\n".

#include "output/array_writer.h"

namespace tarn {

class ModernCArrayWriter final : public ArrayWriter {
 public:
  explicit ModernCArrayWriter(ByteSink& sink) : sink_(sink) {}

  /// The include line (when not empty) and a line end.
  void beginFile(std::string_view includeLine) override;
  /// "const uint8_t name[count] __attribute__((aligned(4))) = {" (uint16_t,
  /// uint32_t by the element size), with the declaration's elementCount.
  void beginArray(const ArrayDeclaration& declaration) override;
  void items(std::span<const uint8_t> bytes) override;
  /// Lines of `perLine` elements (not bytes) each.
  void itemLines(std::span<const uint8_t> bytes, size_t perLine) override;
  void unlisted(std::span<const uint8_t>) override {}
  /// " /* text */" at the end of the current line.
  void comment(std::string_view text) override;
  void endLine() override;
  void blankLine() override { endLine(); }
  void endArray() override;

 private:
  void writeByteItems(std::span<const uint8_t> bytes);

  ByteSink& sink_;
  unsigned elementBytes_ = 1;
  bool lineStarted_ = false;
};

}  // namespace tarn
