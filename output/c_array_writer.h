#pragma once
// The compatible tools' C source text: every line ended by CR LF, items
// "0x%02x,", "0x%04x," or "0x%08x," back to back, declarations
// "const uN name[dimension] = {" and closing "};".

#include <cstddef>
#include <memory>

#include "output/array_writer.h"

namespace tarn {

class CArrayWriter final : public ArrayWriter {
 public:
  /// May throw std::bad_alloc for its buffer.
  explicit CArrayWriter(ByteSink& sink) : sink_(sink), buffer_(new char[kBufferSize]) {}
  /// Hands what is still gathered to the sink.
  ~CArrayWriter() override { flush(); }
  CArrayWriter(const CArrayWriter&) = delete;
  CArrayWriter& operator=(const CArrayWriter&) = delete;

  /// The include line followed by two empty lines.
  void beginFile(std::string_view includeLine) override;
  /// Hands everything written to the sink.
  void endFile() override { flush(); }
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
  // The text is gathered here and handed to the sink in large pieces: items
  // and line ends are a few bytes each, and a call to the sink per piece
  // would cost more than formatting them. A file sink writes pieces this
  // large straight through, without copying them again.
  static constexpr size_t kBufferSize = size_t{1} << 18;

  /// Room for `size` more bytes in the buffer (size at most kBufferSize).
  char* reserve(size_t size);
  void put(const char* data, size_t size);
  void put(std::string_view text) { put(text.data(), text.size()); }
  void flush();

  ByteSink& sink_;
  unsigned elementBytes_ = 1;
  std::unique_ptr<char[]> buffer_;  // not cleared: only what is written is read
  size_t used_ = 0;
};

}  // namespace tarn
