/*
 * Opens, reads and closes a tool's input, and opens and closes its output, reporting failures as a
 * RunStatus. openInput has to come first: it records the device, inode and size that later steps
 * use to reserve the buffer, refuse an oversized file and recognise an output that is the input
 * itself. Passing the read limit is not a failure here; readInput reports it through `end` and
 * leaves the response to its caller.
 */
#include "frontend/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace tarn {

namespace {

constexpr size_t kReadChunk = size_t{1} << 20;

RunStatus cannotOpenInput(const char* inputWord, int error) {
  return RunStatus::failure(std::string("Can't open: ") + inputWord + " (" + std::strerror(error) +
                            ")\n");
}

// Grows `data` by up to `room` bytes read from `stream`; returns the bytes read.
size_t readChunk(std::FILE* stream, std::vector<uint8_t>& data, size_t room) {
  const size_t start = data.size();
  // The buffer grows before the read and is cut back after it, so its size counts only bytes that
  // were really read.
  data.resize(start + room);
  const size_t got = std::fread(data.data() + start, 1, room, stream);
  data.resize(start + got);
  return got;
}

}  // namespace

InputFile::InputFile(InputFile&& other) noexcept {
  *this = std::move(other);
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // The swap hands a stream already held here to `other`, whose destructor closes it, so no stream
  // is lost or closed twice.
  std::swap(stream, other.stream);
  device = other.device;
  inode = other.inode;
  regular = other.regular;
  size = other.size;
  return *this;
}

InputFile::~InputFile() {
  if (stream != nullptr) std::fclose(stream);
}

RunStatus openInput(const char* inputWord, InputFile& input) {
  // A word with no '.' at all gives the usage text before any file is touched; a '.' in a
  // directory name is enough to pass.
  if (std::strchr(inputWord, '.') == nullptr) return RunStatus::usageText();
  input.stream = std::fopen(inputWord, "rb");
  if (input.stream == nullptr) return cannotOpenInput(inputWord, errno);
  struct stat status {};
  // From here on a failure leaves the stream open in `input`; closeInput or the destructor closes
  // it.
  if (fstat(fileno(input.stream), &status) != 0) return cannotOpenInput(inputWord, errno);
  // Opening a directory for reading succeeds; reading it would not.
  if (S_ISDIR(status.st_mode)) return cannotOpenInput(inputWord, EISDIR);
  input.device = status.st_dev;
  input.inode = status.st_ino;
  input.regular = S_ISREG(status.st_mode);
  input.size = input.regular ? static_cast<uint64_t>(status.st_size) : 0;
  return RunStatus::success();
}

RunStatus readInput(InputFile& input, const std::string& inputPath, uint64_t limit,
                    std::vector<uint8_t>& data, ReadEnd& end) {
  end = ReadEnd::complete;
  try {
    if (input.regular) {
      // One byte more than the file holds, so the read that finds the end of
      // the file does not have to grow (and copy) the buffer. A file that
      // grows while it is read, or reports no size (as some system files
      // do), is bounded like a stream beyond its size.
      const uint64_t whole = data.size() + input.size;
      // Bytes already in `data` count towards the total, since the file is appended to them.
      data.reserve(static_cast<size_t>(whole) + 1);
      // A regular file is read whole even above the limit: with limit 100 and a 300-byte file the
      // limit becomes 300. Refusing such a file is left to checkInputSize.
      if (limit < whole) limit = whole;
    }
    for (;;) {
      if (data.size() > limit) {
        end = ReadEnd::limit;
        break;
      }
      const size_t start = data.size();
      size_t room = data.capacity() > start ? data.capacity() - start : kReadChunk;
      // Never more than one byte past the limit: enough to know it is passed.
      const uint64_t toLimit = limit - start + 1;
      // With limit 10 and 10 bytes held, one more byte is asked for. If it arrives, the size is 11
      // and the next round reports the limit; if not, the input was complete.
      if (room > toLimit) room = static_cast<size_t>(toLimit);
      // A short read means the end of the input or an error; ferror tells them apart after the
      // loop.
      if (readChunk(input.stream, data, room) < room) break;
    }
  } catch (const std::bad_alloc&) {
    return RunStatus::failure(kMemoryMessage);
  } catch (const std::length_error&) {
    return RunStatus::failure(kMemoryMessage);
  }
  if (std::ferror(input.stream)) return RunStatus::failure("Can't read: " + inputPath + "\n");
  return RunStatus::success();
}

RunStatus checkInputSize(const InputFile& input, const std::string& inputPath, uint64_t limit) {
  if (!input.regular || input.size <= limit) return RunStatus::success();
  return RunStatus::failure("Can't read: " + inputPath + " (" + std::to_string(input.size) +
                            " bytes, more than the " + std::to_string(limit) +
                            " bytes this tool reads)\n");
}

RunStatus closeInput(InputFile& input, const std::string& inputPath) {
  if (input.stream == nullptr) return RunStatus::success();
  std::FILE* stream = input.stream;
  // Cleared before fclose, so the destructor does not close the stream again even when closing
  // fails, and a second call succeeds.
  input.stream = nullptr;
  if (std::fclose(stream) != 0) return RunStatus::failure("Can't close: " + inputPath + "\n");
  return RunStatus::success();
}

RunStatus checkOutputNotInput(const std::string& outputPath, const std::string& inputPath,
                              const InputFile& input) {
  if (outputPath.empty()) return RunStatus::success();
  bool same = outputPath == inputPath;
  struct stat status {};
  // Device and inode catch the same file under another spelling or link. When stat fails, as for
  // an output that does not exist yet, the two count as different.
  if (!same && stat(outputPath.c_str(), &status) == 0) {
    same = static_cast<uint64_t>(status.st_dev) == input.device &&
           static_cast<uint64_t>(status.st_ino) == input.inode;
  }
  if (!same) return RunStatus::success();
  return RunStatus::failure("OutputFile equal InputFile: " + outputPath + "\n");
}

RunStatus openOutput(const OutputNames& names, const InputFile& input, FileOutput& output) {
  // Compared before opening, so an output that is the input is refused while it is still
  // untouched.
  RunStatus same = checkOutputNotInput(names.outputPath, names.inputPath, input);
  if (!same.ok()) return same;
  bool opened = false;
  try {
    opened = output.open(names.outputPath);
  } catch (const std::bad_alloc&) {
    return RunStatus::failure(kMemoryMessage);
  }
  if (!opened) return RunStatus::failure("Can't open: " + names.outputPath + "\n");
  return RunStatus::success();
}

RunStatus closeOutput(FileOutput& output, const OutputNames& names) {
  // An output that is not open counts as success, so this may be called again after a close.
  if (!output.isOpen()) return RunStatus::success();
  if (!output.close()) return RunStatus::failure("Can't close: " + names.outputPath + "\n");
  return RunStatus::success();
}

RunStatus streamLimitFailure(const std::string& inputPath, uint64_t limit) {
  return RunStatus::failure("Can't read: " + inputPath + " (more than " + std::to_string(limit) +
                            " bytes from a stream that is not a regular file)\n");
}

RunStatus unnamedOutputFailure(const std::string& inputWord) {
  return RunStatus::failure("Can't name the output of " + inputWord +
                            ": its last '.' is in a directory name; give the output with -O\n");
}

}  // namespace tarn
