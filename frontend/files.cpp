#include "frontend/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "frontend/fatal.h"

namespace tarn {

namespace {

constexpr size_t kOutputBufferSize = size_t{1} << 20;
constexpr size_t kReadChunk = size_t{1} << 20;

}  // namespace

InputFile openInput(const char* inputWord, const JobSettings& settings, OutputNames& names,
                    const char* const* usageLines, int usageCount) {
  names.inputPath = inputWord;
  if (names.inputPath.find('.') == std::string::npos) printUsage(usageLines, usageCount);

  InputFile input;
  input.stream = std::fopen(inputWord, "rb");
  if (input.stream == nullptr) fatal("Can't open: %s (%s)\n", inputWord, std::strerror(errno));
  struct stat status {};
  if (fstat(fileno(input.stream), &status) != 0) {
    fatal("Can't open: %s (%s)\n", inputWord, std::strerror(errno));
  }
  // Opening a directory for reading succeeds; reading it would not.
  if (S_ISDIR(status.st_mode)) fatal("Can't open: %s (%s)\n", inputWord, std::strerror(EISDIR));
  input.device = status.st_dev;
  input.inode = status.st_ino;

  names.outputPath = settings.outputNameGiven ? settings.outputArgument : std::string();
  checkOutputNotInput(names, input, false);
  deriveNames(settings, names);
  return input;
}

void readWholeInput(InputFile& input, const std::string& inputPath, std::vector<uint8_t>& data) {
  try {
    struct stat status {};
    if (fstat(fileno(input.stream), &status) == 0 && S_ISREG(status.st_mode)) {
      // One byte more than the file holds, so the read that finds the end of
      // the file does not have to grow (and copy) the buffer.
      data.reserve(data.size() + static_cast<size_t>(status.st_size) + 1);
    }
    for (;;) {
      const size_t start = data.size();
      const size_t room = data.capacity() > start ? data.capacity() - start : kReadChunk;
      data.resize(start + room);
      const size_t got = std::fread(data.data() + start, 1, room, input.stream);
      data.resize(start + got);
      if (got < room) break;
    }
  } catch (const std::bad_alloc&) {
    fatal("Error:\tMemory is not enough.\n");
  }
  if (std::ferror(input.stream)) fatal("Can't read: %s\n", inputPath.c_str());
}

void closeInput(InputFile& input, const std::string& inputPath) {
  if (input.stream == nullptr) return;
  std::FILE* stream = input.stream;
  input.stream = nullptr;
  if (std::fclose(stream) != 0) fatal("Can't close: %s\n", inputPath.c_str());
}

void checkOutputNotInput(const OutputNames& names, InputFile& input, bool closeFirst) {
  if (names.outputPath.empty()) return;
  bool same = names.outputPath == names.inputPath;
  struct stat status {};
  if (!same && stat(names.outputPath.c_str(), &status) == 0) {
    same = static_cast<uint64_t>(status.st_dev) == input.device &&
           static_cast<uint64_t>(status.st_ino) == input.inode;
  }
  if (!same) return;
  if (closeFirst) closeInput(input, names.inputPath);
  fatal("OutputFile equal InputFile: %s\n", names.outputPath.c_str());
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
}

bool OutputFile::open(const std::string& path) {
  stream_ = std::fopen(path.c_str(), "wb");
  if (stream_ == nullptr) return false;
  // Our own buffer gathers the output; the stream's would only copy it again.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  buffer_.resize(kOutputBufferSize);
  return true;
}

void OutputFile::write(const char* data, size_t size) {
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

void OutputFile::flushBuffer() {
  if (used_ > 0 && !failed_ && std::fwrite(buffer_.data(), 1, used_, stream_) != used_) {
    failed_ = true;
  }
  used_ = 0;
}

bool OutputFile::close() {
  if (stream_ == nullptr) return true;
  flushBuffer();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  const bool flushed = std::fflush(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  return !failed_ && flushed && closed;
}

void openOutput(const JobSettings& settings, OutputNames& names, InputFile& input,
                OutputFile& output) {
  if (!settings.outputNameGiven) names.outputPath += settings.binaryOutput ? ".bin" : ".c";
  checkOutputNotInput(names, input, true);
  bool opened = false;
  try {
    opened = output.open(names.outputPath);
  } catch (const std::bad_alloc&) {
    fatal("Error:\tMemory is not enough.\n");
  }
  if (!opened) fatal("Can't open: %s\n", names.outputPath.c_str());
}

void closeOutput(OutputFile& output, const OutputNames& names) {
  if (!output.isOpen()) return;
  if (!output.close()) fatal("Can't close: %s\n", names.outputPath.c_str());
}

}  // namespace tarn
