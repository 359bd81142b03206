#pragma once
// The output file of a run: bytes are gathered in a buffer and written in
// large pieces; a failed write is remembered and reported when the file is
// closed.

#include <cstdio>
#include <string>
#include <vector>

#include "output/byte_sink.h"

namespace tarn {

class FileOutput final : public ByteSink {
 public:
  FileOutput() = default;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  ~FileOutput() override;

  bool isOpen() const { return stream_ != nullptr; }
  /// Opens `path` for writing; false when it cannot be opened. May throw
  /// std::bad_alloc for its buffer.
  bool open(const std::string& path);
  using ByteSink::write;
  void write(const char* data, size_t size) override;
  /// Flushes and closes; false when any write, the flush or the close failed.
  bool close();

 private:
  void flushBuffer();

  std::FILE* stream_ = nullptr;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace tarn
