#pragma once
// The compatible tools' C source text: every line ended by CR LF, items
// "0x%02x,", "0x%04x," or "0x%08x," back to back, declarations
// "const uN name[dimension] = {" and closing "};".

#include "output/array_writer.h"

namespace tarn {

class CArrayWriter final : public ArrayWriter {
 public:
  explicit CArrayWriter(ByteSink& sink) : sink_(sink) {}

  /// The include line followed by two empty lines.
  void beginFile(std::string_view includeLine) override;
  /// "const u8 " (u16, u32), the name, "[dimension]", " = {" or " =  {", line end.
  void beginArray(const ArrayDeclaration& declaration) override;
  void items(std::span<const uint8_t> bytes) override;
  /// Byte items go through a table of their text, whole lines at a time.
  void itemLines(std::span<const uint8_t> bytes, size_t perLine) override;
  void unlisted(std::span<const uint8_t>) override {}
  void comment(std::string_view text) override;
  void endLine() override;
  void blankLine() override { endLine(); }
  void endArray() override;

 private:
  ByteSink& sink_;
  unsigned elementBytes_ = 1;
};

}  // namespace tarn
