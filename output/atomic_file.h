#pragma once
// Writing a run's output files all or none, through FileOutput: every file is
// first written in full (to a temporary file beside its target, or in place
// for a device or FIFO), and only when all of them have been written and
// closed are the temporary files renamed into place, in order. A failure, or
// SIGINT, SIGTERM or SIGHUP, before the renames removes the temporary files
// and leaves every target as it was.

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
  std::string reason;  ///< "cannot write PATH: reason", naming the file at fault
};

/// Writes every file of `files` (distinct paths) as described above, with
/// FileOutput's rules for modes, links, devices and unwritable files. A
/// directory under a target's name is refused before anything is written.
/// The renames are the only step that can fail after a target changed; each
/// is atomic on its own, and signals wait until all are done.
WriteResult writeFilesAtomically(std::span<const OutputFile> files);

}  // namespace tarn
