#include "output/file_output.h"

#include <cstring>

namespace tarn {

namespace {

constexpr size_t kOutputBufferSize = size_t{1} << 20;

}  // namespace

FileOutput::~FileOutput() {
  if (stream_ != nullptr) std::fclose(stream_);
}

bool FileOutput::open(const std::string& path) {
  stream_ = std::fopen(path.c_str(), "wb");
  if (stream_ == nullptr) return false;
  // Our own buffer gathers the output; the stream's would only copy it again.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  buffer_.resize(kOutputBufferSize);
  return true;
}

void FileOutput::write(const char* data, size_t size) {
  if (size == 0) return;  // an empty row or array: nothing to copy (data may be null)
  if (size > buffer_.size() - used_) {
    flushBuffer();
    if (size >= buffer_.size()) {
      if (!failed_ && std::fwrite(data, 1, size, stream_) != size) failed_ = true;
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

void FileOutput::flushBuffer() {
  if (used_ > 0 && !failed_ && std::fwrite(buffer_.data(), 1, used_, stream_) != used_) {
    failed_ = true;
  }
  used_ = 0;
}

bool FileOutput::close() {
  if (stream_ == nullptr) return true;
  flushBuffer();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  const bool flushed = std::fflush(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  return !failed_ && flushed && closed;
}

}  // namespace tarn
