#pragma once
// The run's two files: the input, read whole into memory, and the output,
// written through one buffer that notices a failed write.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/job_settings.h"
#include "frontend/output_names.h"

namespace tarn {

/// The open input file and what identifies it on disk.
struct InputFile {
  std::FILE* stream = nullptr;
  uint64_t device = 0;
  uint64_t inode = 0;
};

/// Takes the last command-line word as the input path: refuses a path without
/// '.' with the usage text, opens the file ("Can't open: %s (reason)" with the
/// system's reason), runs the first same-file test and derives the names.
/// `usageLines` are the tool's usage text.
InputFile openInput(const char* inputWord, const JobSettings& settings, OutputNames& names,
                    const char* const* usageLines, int usageCount);

/// Reads the whole input from the current position to its end, appending to
/// `data`. A read error ends the run with "Can't read: %s".
void readWholeInput(InputFile& input, const std::string& inputPath, std::vector<uint8_t>& data);

/// Closes the input; a failure ends the run with "Can't close: %s".
void closeInput(InputFile& input, const std::string& inputPath);

/// Refuses an output path that names the input file, by the same text or as
/// the same file under another name (./a.bin, a hard or symbolic link).
/// "OutputFile equal InputFile: %s". When `closeFirst` is set the input is
/// closed before the exit.
void checkOutputNotInput(const OutputNames& names, InputFile& input, bool closeFirst);

/// The output file. Bytes are collected in a buffer and written in large
/// pieces; a failed write is remembered and reported when the file is closed.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  bool isOpen() const { return stream_ != nullptr; }
  bool open(const std::string& path);
  void write(std::span<const uint8_t> bytes) {
    write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void write(std::string_view text) { write(text.data(), text.size()); }
  void write(const char* data, size_t size);
  /// Writes a line end of C source output: the two bytes CR LF.
  void endLine() { write("\r\n", 2); }
  /// Flushes and closes; false when any write, the flush or the close failed.
  bool close();

 private:
  void flushBuffer();

  std::FILE* stream_ = nullptr;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

/// Completes outputPath with ".bin" or ".c" (unless -O named it), runs the
/// second same-file test and opens the output ("Can't open: %s").
void openOutput(const JobSettings& settings, OutputNames& names, InputFile& input,
                OutputFile& output);

/// Closes the output if it was opened; a failure ends the run with "Can't close: %s".
void closeOutput(OutputFile& output, const OutputNames& names);

}  // namespace tarn
