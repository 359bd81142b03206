#pragma once
// Where a writer's bytes go: an output file, or memory in tests and in tools
// that assemble a file before writing it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

/// A destination for bytes. A sink that can fail (a file) remembers the
/// failure and reports it when it is closed, so writers need not check
/// every call.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  /// Appends `size` bytes; `data` may be null when `size` is 0.
  virtual void write(const char* data, size_t size) = 0;

  void write(std::string_view text) { write(text.data(), text.size()); }
  void write(std::span<const uint8_t> bytes) {
    write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
};

/// A sink that keeps everything in memory.
class StringSink final : public ByteSink {
 public:
  using ByteSink::write;
  void write(const char* data, size_t size) override {
    if (size != 0) text_.append(data, size);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tarn
