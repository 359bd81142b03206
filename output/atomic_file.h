#pragma once
// Writing a run's output files so that a failed or killed run never leaves a
// half-written file under a final name: every file is first written in full
// to a temporary file beside its target, and only when all of them have been
// written are they renamed into place. A failure before the renames removes
// the temporary files and leaves every target as it was.

#include <filesystem>
#include <span>
#include <string>

namespace tarn {

struct OutputFile {
  std::filesystem::path path;  ///< the final name
  std::string contents;        ///< the whole file, written byte for byte
};

struct WriteResult {
  bool ok = false;
  std::string error;  ///< "cannot write PATH: reason", naming the file at fault
};

/// Writes every file of `files` (distinct paths) as described above. A file
/// that replaces a regular file keeps its permissions; others get the usual
/// ones (0666 less the umask). A symbolic link under a target's name is
/// replaced by the file, not followed. The renames are the
/// only step that can fail after a target changed; each is atomic on its own.
WriteResult writeFilesAtomically(std::span<const OutputFile> files);

}  // namespace tarn
