#pragma once
// The run's two files: the input, read whole into memory, and the output.
// Every step returns a RunStatus with the tool's exact message on failure.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/output_names.h"
#include "frontend/run_status.h"
#include "output/file_output.h"

namespace tarn {

/// The open input file and what identifies it on disk.
struct InputFile {
  std::FILE* stream = nullptr;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool regular = false;  ///< a regular file, whose size is known before reading
  uint64_t size = 0;     ///< its size when regular

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();
};

/// Takes the last command-line word as the input path: the usage text for a
/// path without '.'; "Can't open: %s (reason)" with the system's reason
/// when it cannot be opened or is a directory.
RunStatus openInput(const char* inputWord, InputFile& input);

/// How far reading goes.
enum class ReadEnd {
  complete,  ///< the whole input was read
  limit,     ///< the input is not a regular file and holds more than the limit
};

/// Reads from the current position to the end, appending to `data`. A
/// regular file is read whole, as its size tells; anything else stops as soon
/// as `data` holds more than `limit` bytes (`end` then says so). "Can't read:
/// %s" on a read error, the memory message when the buffer cannot grow.
RunStatus readInput(InputFile& input, const std::string& inputPath, uint64_t limit,
                    std::vector<uint8_t>& data, ReadEnd& end);

/// Refuses a regular file larger than `limit` before anything is read:
/// "Can't read: %s (N bytes, more than the LIMIT bytes this tool reads)".
/// Anything else passes; readInput bounds a stream as it reads.
RunStatus checkInputSize(const InputFile& input, const std::string& inputPath, uint64_t limit);

/// Closes the input: "Can't close: %s" on failure.
RunStatus closeInput(InputFile& input, const std::string& inputPath);

/// Refuses an output path that names the input file, by the same text or as
/// the same file under another name (./a.bin, a hard or symbolic link):
/// "OutputFile equal InputFile: %s".
RunStatus checkOutputNotInput(const std::string& outputPath, const std::string& inputPath,
                              const InputFile& input);

/// Runs the same-file test on the final output path and opens the output:
/// "Can't open: %s".
RunStatus openOutput(const OutputNames& names, const InputFile& input, FileOutput& output);

/// Closes the output if it was opened: "Can't close: %s" on failure.
RunStatus closeOutput(FileOutput& output, const OutputNames& names);

/// The message of an exhausted memory, as the tools write it.
inline constexpr const char* kMemoryMessage = "Error:\tMemory is not enough.\n";

/// The most any tool reads from an input that is not a regular file (a pipe,
/// a device) when nothing tighter bounds what it can use: 1 GiB.
inline constexpr uint64_t kMaxStreamInput = uint64_t{1} << 30;

/// "Can't read: %s (more than %llu bytes from a stream that is not a regular
/// file)": the input passed `limit` bytes.
RunStatus streamLimitFailure(const std::string& inputPath, uint64_t limit);

/// "Can't name the output of %s: its last '.' is in a directory name; give
/// the output with -O".
RunStatus unnamedOutputFailure(const std::string& inputWord);

}  // namespace tarn
