#pragma once
// The output file of a run. Bytes are gathered in a buffer and written in
// large pieces; a failed write is remembered and reported when the file is
// closed.
//
// When the final name is a regular file or does not exist yet, the bytes go
// to a temporary file in the same directory, which close() renames over the
// final name only when every write, the flush and the close succeeded. On any
// failure, at exit, and on SIGINT, SIGTERM and SIGHUP the temporary file is
// removed, so the previous output stays whole and no half-written file ever
// carries the final name. The new file takes the permission bits (and,
// where allowed, the owner) of the file it replaces, or 0666 less the umask; a symbolic or hard link under the final
// name is replaced, not written through. Anything else (a device, a FIFO,
// standard output) is written in place. SIGXFSZ is ignored, so a file-size
// limit makes a write fail instead of ending the process.

#include <sys/stat.h>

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
  /// Closes the file; a temporary file that was not renamed is removed.
  ~FileOutput() override;

  bool isOpen() const { return stream_ != nullptr; }
  /// Opens `path` for writing; false when it cannot be opened (an existing
  /// file that cannot be written, a missing directory), with errno telling
  /// why. May throw std::bad_alloc for its buffer.
  bool open(const std::string& path);
  using ByteSink::write;
  void write(const char* data, size_t size) override;
  /// Flushes and closes, then puts a temporary file in place; false when any
  /// write, the flush, the close or the rename failed (the final name then
  /// still holds what it held before).
  bool close();
  /// The temporary file being written, empty when writing in place.
  const std::string& temporaryPath() const { return temporary_; }

 private:
  bool openTemporary(const std::string& path, const struct stat* replaced, unsigned mode);
  void flushBuffer();
  void removeTemporary();

  std::FILE* stream_ = nullptr;
  std::string path_;
  std::string temporary_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace tarn
