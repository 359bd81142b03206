#pragma once
// An output file of a run. Bytes are gathered in a buffer and written in
// large pieces; a failed write is remembered and reported when the file is
// finished.
//
// When the final name is a regular file or does not exist yet, the bytes go
// to a temporary file in the same directory, which is renamed over the final
// name only when every write, the flush and the close succeeded. Until then
// the temporary file is registered for removal: on any failure, when the
// output is destroyed, at exit, and on SIGINT, SIGTERM and SIGHUP it is
// removed, so the previous output stays whole and no half-written file ever
// carries the final name. The new file takes the permission bits (and, where
// allowed, the owner) of the file it replaces, or 0666 less the umask; a
// symbolic or hard link under the final name is replaced, not written
// through. Anything else (a device, a FIFO, standard output) is written in
// place. SIGXFSZ is ignored, so a file-size limit makes a write fail instead
// of ending the process.
//
// One file is written with open(), write() and close(). Several files that
// must change together are each opened, written and finish()ed, and only
// then put in place, each with commit(), while CleanupSignalsHeld keeps the
// cleanup signals back: a failure before that changes none.

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "output/byte_sink.h"

namespace tarn {

struct TemporarySlot;

/// A hidden name beside `path`: its directory, '.', its last component (cut
/// to 100 bytes, so that the name stays within a file system's limit) and
/// `tail`; "out/a.h" with ".XXXXXX" gives "out/.a.h.XXXXXX".
std::string hiddenNameBeside(const std::string& path, const std::string& tail);

/// What open() does with an existing regular file when its directory does
/// not let a temporary file be created beside it.
enum class LockedDirectory {
  writeInPlace,  ///< write the file in place (it may be left half written)
  refuse,        ///< fail; directoryRefused() then tells why
};

/// Puts a file in place: rename(2)'s contract (0, or -1 with errno set).
using RenameFunction = std::function<int(const char* from, const char* to)>;

/// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime, so that such a
/// signal cannot stop a set of renames halfway: it takes effect once the set
/// is done.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

/// Registers a file of the caller's (a lock file) for removal by the same
/// handlers as the temporary files, SIGINT, SIGTERM, SIGHUP and exit, for its
/// lifetime; the caller removes it itself before this ends.
class RemovedOnCleanup {
 public:
  /// May throw std::bad_alloc.
  explicit RemovedOnCleanup(std::string path);
  ~RemovedOnCleanup();
  RemovedOnCleanup(const RemovedOnCleanup&) = delete;
  RemovedOnCleanup& operator=(const RemovedOnCleanup&) = delete;

 private:
  std::string path_;
  TemporarySlot* slot_;
};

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
  bool open(const std::string& path, LockedDirectory locked = LockedDirectory::writeInPlace);
  /// True when the last open() failed because the directory refused the
  /// temporary file (errno EACCES, EPERM or EROFS).
  bool directoryRefused() const { return directoryRefused_; }
  using ByteSink::write;
  void write(const char* data, size_t size) override;
  /// Flushes and closes the file. A temporary file stays beside the final
  /// name, still registered for removal, until commit() puts it in place.
  /// False when any write, the flush or the close failed; the temporary file
  /// is then removed.
  bool finish();
  /// Renames a finished temporary file over the final name (nothing to do for
  /// a file written in place); false when the rename failed or the file was
  /// not finished whole, the final name then holding what it held before.
  bool commit() { return commit(::rename); }
  /// commit() through `rename`, which the tests make fail.
  bool commit(const RenameFunction& rename);
  /// finish() then commit().
  bool close();
  /// The system's error number of the first failure of a write, the flush,
  /// the close or the rename; 0 while none failed.
  int error() const { return error_; }
  /// The temporary file being written, empty when writing in place.
  const std::string& temporaryPath() const { return temporary_; }

 private:
  bool openTemporary(const std::string& path, const struct stat* replaced, unsigned mode);
  void flushBuffer();
  void fail();
  void removeTemporary();

  std::FILE* stream_ = nullptr;
  std::string path_;
  std::string temporary_;
  TemporarySlot* slot_ = nullptr;  ///< where temporary_ is registered for removal
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
  bool directoryRefused_ = false;
  int error_ = 0;
};

}  // namespace tarn
