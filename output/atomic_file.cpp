#include "output/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "output/file_output.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

WriteResult failure(const fs::path& path, const std::string& reason) {
  return {false, "cannot write " + path.string() + ": " + reason};
}

// Opens, writes and finishes one file; its temporary file waits for the
// commit of the whole set.
WriteResult writeOne(const OutputFile& file, FileOutput& output) {
  if (!output.open(file.path.string())) return failure(file.path, std::strerror(errno));
  output.write(file.contents);
  if (!output.finish()) return failure(file.path, std::strerror(output.error()));
  return {true, {}};
}

}  // namespace

WriteResult writeFilesAtomically(std::span<const OutputFile> files) {
  // A directory under a target's name would make its rename fail after
  // others have succeeded: refuse it before anything is written.
  for (const OutputFile& file : files) {
    std::error_code ec;
    if (fs::is_directory(file.path, ec)) return failure(file.path, "is a directory");
  }
  // Each output removes its temporary file when destroyed uncommitted, so an
  // early return leaves nothing behind.
  std::vector<std::unique_ptr<FileOutput>> outputs;
  std::vector<FileOutput*> order;
  for (const OutputFile& file : files) {
    try {
      outputs.push_back(std::make_unique<FileOutput>());
      order.push_back(outputs.back().get());
      const WriteResult written = writeOne(file, *outputs.back());
      if (!written.ok) return written;
    } catch (const std::bad_alloc&) {
      return failure(file.path, "out of memory");
    }
  }
  const size_t failed = FileOutput::commitAll(order);
  if (failed < files.size()) {
    return failure(files[failed].path, std::strerror(outputs[failed]->error()));
  }
  return {true, {}};
}

}  // namespace tarn
