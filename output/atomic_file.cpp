#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Tries at a fresh hidden name before giving up (another process may take
// the same random name between our reserving and our linking it).
constexpr int kBackupAttempts = 16;

WriteResult failure(const fs::path& path, const std::string& reason) {
  return {false, "cannot write " + path.string() + ": " + reason};
}

std::string directoryOf(const fs::path& path) {
  const fs::path directory = path.parent_path();
  return directory.empty() ? "." : directory.string();
}

bool deniedByDirectory(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

WriteResult directoryFailure(const fs::path& path, int error) {
  return failure(path, "the directory " + directoryOf(path) + " does not allow creating files (" +
                           std::strerror(error) + ")");
}

// A target that is renamed over (absent, or a regular file); anything else
// is written in place.
bool replaceable(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return S_ISREG(status.st_mode);
  return errno == ENOENT;
}

// True when `path` is a regular file holding exactly `contents`. Only a file
// of the same size is read, so the work is bounded by the new contents.
bool holdsExactly(const fs::path& path, const std::string& contents) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<uint64_t>(status.st_size) != contents.size()) {
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buffer[1 << 16];
  size_t compared = 0;
  bool same = true;
  while (same) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = got == 0 && compared == contents.size();
      break;
    }
    const size_t n = static_cast<size_t>(got);
    same =
        n <= contents.size() - compared && std::memcmp(buffer, contents.data() + compared, n) == 0;
    compared += n;
  }
  ::close(fd);
  return same;
}

// The exclusive advisory lock of one output base, released (and its file
// removed) when destroyed. The holder removes the file while it still holds
// the lock; a waiter that then gets the lock of the removed file sees that
// the name no longer leads to it and opens the name again, so two runs never
// hold locks on two different files of one name.
class BaseLock {
 public:
  BaseLock() = default;
  BaseLock(const BaseLock&) = delete;
  BaseLock& operator=(const BaseLock&) = delete;
  ~BaseLock() {
    if (fd_ < 0) return;
    // Unregistered first: once the name is gone, another run may make a new
    // lock file under it, which a late signal here must not remove.
    removal_.reset();
    ::unlink(path_.c_str());
    ::close(fd_);
  }

  /// Waits for the lock on `path`; 0, or the error number of the failure.
  int acquire(const std::string& path) {
    for (;;) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd < 0) return errno;
      int locked = 0;
      do {
        locked = ::flock(fd, LOCK_EX);
      } while (locked != 0 && errno == EINTR);
      if (locked != 0) {
        const int error = errno;
        ::close(fd);
        return error;
      }
      struct stat held {};
      struct stat named {};
      if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        fd_ = fd;
        path_ = path;
        // A signal that ends the run now removes the file as we would.
        try {
          const CleanupSignalsHeld signalsHeld;
          removal_ = std::make_unique<RemovedOnCleanup>(path_);
        } catch (const std::bad_alloc&) {
          // The lock holds all the same; only a signal would then leave its
          // file behind, which the next run takes and removes.
        }
        return 0;
      }
      ::close(fd);
    }
  }

 private:
  int fd_ = -1;
  std::string path_;
  std::unique_ptr<RemovedOnCleanup> removal_;
};

std::string lockPathOf(const fs::path& base) {
  return hiddenNameBeside(base.string(), ".lock");
}

// The previous file of a target, under a hidden name while the set is renamed.
struct Backup {
  std::string path;         ///< empty: the target did not exist
  bool movedAside = false;  ///< the target itself was moved, not linked
};

// Gives the file at `target` a second, hidden name: a hard link, so that the
// final name never goes missing, or where hard links are not supported the
// file itself moved there. Returns 0 or the error number.
int keepAside(const fs::path& target, Backup& backup) {
  for (int attempt = 0; attempt < kBackupAttempts; ++attempt) {
    std::string hidden = hiddenNameBeside(target.string(), ".old.XXXXXX");
    const int fd = ::mkstemp(hidden.data());
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(hidden.c_str());
    if (::link(target.c_str(), hidden.c_str()) == 0) {
      backup = {hidden, false};
      return 0;
    }
    if (errno == EEXIST) continue;
    if (::rename(target.c_str(), hidden.c_str()) == 0) {
      backup = {hidden, true};
      return 0;
    }
    return errno;
  }
  return EEXIST;
}

// One file of the set that is written (not already holding its bytes).
struct Pending {
  const OutputFile* file = nullptr;
  FileOutput* output = nullptr;
  Backup backup;
  bool placed = false;  ///< renamed over its final name
};

// Puts back the previous file of every placed file (a new file where there
// was none is removed). Returns what the message adds: that nothing changed,
// or which files could not be put back and where their previous files are.
std::string putBack(std::vector<Pending>& pending) {
  std::string stuck;
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    if (!it->placed) continue;
    const std::string target = it->file->path.string();
    const bool restored = it->backup.path.empty()
                              ? ::unlink(target.c_str()) == 0
                              : ::rename(it->backup.path.c_str(), target.c_str()) == 0;
    if (restored) continue;
    stuck += (stuck.empty() ? "" : ", ") + target;
    if (!it->backup.path.empty()) stuck += " (the previous file is " + it->backup.path + ")";
    stuck += std::string(": ") + std::strerror(errno);
  }
  if (stuck.empty()) return "; no output file changed";
  return "; could not put back " + stuck;
}

// Undoes keepAside() for a file that was not placed.
void dropBackup(const Pending& file) {
  if (file.backup.path.empty()) return;
  if (file.backup.movedAside) {
    ::rename(file.backup.path.c_str(), file.file->path.c_str());
  } else {
    ::unlink(file.backup.path.c_str());
  }
}

// Renames every written file into place, keeping each previous file aside
// until all are placed. Signals wait until the set is done or undone.
WriteResult commitSet(std::vector<Pending>& pending, const RenameFunction& rename) {
  const CleanupSignalsHeld held;
  for (Pending& file : pending) {
    if (file.output->temporaryPath().empty()) continue;  // written in place
    struct stat status {};
    if (::lstat(file.file->path.c_str(), &status) == 0) {
      const int error = keepAside(file.file->path, file.backup);
      if (error != 0) {
        return failure(file.file->path, std::string("cannot keep the previous file aside (") +
                                            std::strerror(error) + ")" + putBack(pending));
      }
    }
    if (!file.output->commit(rename)) {
      const int error = file.output->error();
      dropBackup(file);
      return failure(file.file->path, std::strerror(error) + putBack(pending));
    }
    file.placed = true;
  }
  for (const Pending& file : pending) {
    if (!file.backup.path.empty()) ::unlink(file.backup.path.c_str());
  }
  return {true, {}};
}

// Opens, writes and finishes one file; its temporary file waits for the
// commit of the whole set.
WriteResult writeOne(const OutputFile& file, FileOutput& output) {
  if (!output.open(file.path.string(), LockedDirectory::refuse)) {
    const int error = errno;
    if (output.directoryRefused()) return directoryFailure(file.path, error);
    return failure(file.path, std::strerror(error));
  }
  output.write(file.contents);
  if (!output.finish()) return failure(file.path, std::strerror(output.error()));
  return {true, {}};
}

}  // namespace

WriteResult writeFilesAtomically(std::span<const OutputFile> files, const WriteOptions& options) {
  // A directory under a target's name would make its rename fail after
  // others have succeeded: refuse it before anything is written.
  for (const OutputFile& file : files) {
    std::error_code ec;
    if (fs::is_directory(file.path, ec)) return failure(file.path, "is a directory");
  }
  // Only files that are renamed over need the lock: a device or FIFO
  // (/dev/null as the base) is written in place whatever another run does.
  BaseLock lock;
  const auto renamed = std::find_if(files.begin(), files.end(),
                                    [](const OutputFile& file) { return replaceable(file.path); });
  if (!options.lockBase.empty() && renamed != files.end()) {
    const std::string lockPath = lockPathOf(options.lockBase);
    // Where no lock file can be made, no run can make a temporary file
    // either, so nothing there changes under us: the run goes on without
    // the lock, and succeeds only when every file already holds its bytes.
    const int error = lock.acquire(lockPath);
    if (error != 0 && !deniedByDirectory(error)) {
      return failure(renamed->path, "cannot lock " + lockPath + ": " + std::strerror(error));
    }
  }
  // Each output removes its temporary file when destroyed uncommitted, so an
  // early return leaves nothing behind.
  std::vector<std::unique_ptr<FileOutput>> outputs;
  std::vector<Pending> pending;
  for (const OutputFile& file : files) {
    try {
      if (holdsExactly(file.path, file.contents)) continue;
      outputs.push_back(std::make_unique<FileOutput>());
      pending.push_back({&file, outputs.back().get(), {}, false});
      const WriteResult written = writeOne(file, *outputs.back());
      if (!written.ok) return written;
    } catch (const std::bad_alloc&) {
      return failure(file.path, "out of memory");
    }
  }
  return commitSet(pending, options.rename);
}

}  // namespace tarn
