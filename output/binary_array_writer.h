#pragma once
// The binary form: the bytes of every array's items, back to back, with no
// declarations and no layout. The palette therefore stands directly in front
// of the data.

#include "output/array_writer.h"

namespace tarn {

class BinaryArrayWriter final : public ArrayWriter {
 public:
  explicit BinaryArrayWriter(ByteSink& sink) : sink_(sink) {}

  void beginFile(std::string_view) override {}
  void beginArray(const ArrayDeclaration&) override {}
  void items(std::span<const uint8_t> bytes) override { sink_.write(bytes); }
  void itemLines(std::span<const uint8_t> bytes, size_t) override { sink_.write(bytes); }
  void unlisted(std::span<const uint8_t> bytes) override { sink_.write(bytes); }
  void comment(std::string_view) override {}
  void endLine() override {}
  void blankLine() override {}
  void endArray() override {}

 private:
  ByteSink& sink_;
};

}  // namespace tarn
