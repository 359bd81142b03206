#pragma once
// Writing a run's output files all or none, through FileOutput.
//
// Every file is first written in full, to a temporary file beside its target
// (or in place for a device or FIFO). Only when all of them have been written
// and closed do they take their final names, one rename each, with SIGINT,
// SIGTERM and SIGHUP held back: before its rename, each existing target gets
// a second, hidden name (".NAME.old.XXXXXX", a hard link, or the file itself
// moved there where the file system has no hard links), so that a failed
// rename can put back every file renamed before it. The hidden names are
// removed once every rename succeeded. A failure, or one of those signals,
// before the renames removes the temporary files and leaves every target as
// it was.
//
// A file whose target already holds exactly its bytes is not written at all:
// the target keeps its timestamp, so that a build does not redo what depends
// on it.
//
// With a lock base, the comparisons, the writing and the renames happen under
// an exclusive advisory lock on ".NAME.lock" in the base's directory (NAME the
// base's file name), so two runs on one base take turns and the set on disk
// is always one run's; runs on other bases never wait. The lock's holder
// removes the file when it is done; a waiter that then finds its lock on a
// removed file opens the name again.

#include <filesystem>
#include <span>
#include <string>

#include "output/file_output.h"

namespace tarn {

struct OutputFile {
  std::filesystem::path path;  ///< the final name
  std::string contents;        ///< the whole file, written byte for byte
};

struct WriteResult {
  bool ok = false;
  std::string reason;  ///< "cannot write PATH: reason", naming the file at fault
};

struct WriteOptions {
  /// The output base whose lock the run takes; empty: no lock.
  std::filesystem::path lockBase;
  /// Puts each temporary file in place; the tests make it fail.
  RenameFunction rename = ::rename;
};

/// Writes every file of `files` (distinct paths, in one directory when a lock
/// base is given) as described above, with FileOutput's rules for modes,
/// links and devices. An existing regular file whose directory does not
/// allow creating files is refused, naming the directory, never rewritten in
/// place. A directory under a target's name is refused before anything is
/// written.
WriteResult writeFilesAtomically(std::span<const OutputFile> files,
                                 const WriteOptions& options = {});

}  // namespace tarn
