#include "output/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace tarn {

// Where one temporary file is registered for removal by the signal and exit
// handlers. Slots form a list that only grows: a handler may be walking it at
// any moment, so a slot is never freed, only handed to the next temporary
// file once its own is gone. Every field is a lock-free atomic (or fixed
// before the slot is published), which is what a handler may touch.
struct TemporarySlot {
  std::atomic<const char*> path{nullptr};  ///< the file to remove; null when none
  std::atomic<bool> taken{false};
  TemporarySlot* next = nullptr;
};

namespace {

constexpr size_t kOutputBufferSize = size_t{1} << 16;
constexpr size_t kDirectWrite = size_t{1} << 16;
// Of the final name's last component, a hidden name keeps this much, so that
// it stays within a file system's name limit.
constexpr size_t kKeptNameLength = 100;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<TemporarySlot*> registeredSlots{nullptr};

// A free slot of the list, or a new one at its head. May throw std::bad_alloc.
TemporarySlot* takeSlot() {
  for (TemporarySlot* slot = registeredSlots.load(); slot != nullptr; slot = slot->next) {
    bool free = false;
    if (slot->taken.compare_exchange_strong(free, true)) return slot;
  }
  auto* slot = new TemporarySlot;
  slot->taken.store(true);
  slot->next = registeredSlots.load();
  while (!registeredSlots.compare_exchange_weak(slot->next, slot)) {
  }
  return slot;
}

void releaseSlot(TemporarySlot* slot) {
  slot->path.store(nullptr);
  slot->taken.store(false);
}

// Only unlink() and atomics: safe in a signal handler.
void removeRegisteredTemporaries() {
  for (TemporarySlot* slot = registeredSlots.load(); slot != nullptr; slot = slot->next) {
    const char* path = slot->path.exchange(nullptr);
    if (path != nullptr) ::unlink(path);
  }
}

// Removes the temporary files, then ends the process as the signal would have.
extern "C" void cleanupAndRaise(int signal) {
  removeRegisteredTemporaries();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

extern "C" void cleanupAtExit() {
  removeRegisteredTemporaries();
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : kCleanupSignals) {
      struct sigaction action {};
      action.sa_handler = cleanupAndRaise;
      sigemptyset(&action.sa_mask);
      // A signal the caller ignores (nohup) stays ignored.
      struct sigaction previous {};
      if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
      sigaction(signal, &action, nullptr);
    }
    std::atexit(cleanupAtExit);
  });
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string hiddenNameBeside(const std::string& path, const std::string& tail) {
  return directoryOf(path) + "/." + lastComponent(path).substr(0, kKeptNameLength) + tail;
}

// Also held while a temporary file is created and registered, so that no
// signal finds it created but not yet registered.
CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kCleanupSignals) sigaddset(&set, signal);
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

RemovedOnCleanup::RemovedOnCleanup(std::string path) : path_(std::move(path)), slot_(takeSlot()) {
  installHandlers();
  slot_->path.store(path_.c_str());
}

RemovedOnCleanup::~RemovedOnCleanup() {
  releaseSlot(slot_);
}

FileOutput::~FileOutput() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  removeTemporary();
}

bool FileOutput::open(const std::string& path, LockedDirectory locked) {
  // A file-size limit makes the write fail (EFBIG) and the run end with the
  // failed-write message instead of a signal that leaves no word.
  std::signal(SIGXFSZ, SIG_IGN);
  path_ = path;
  failed_ = false;
  directoryRefused_ = false;
  error_ = 0;
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  // A name without a last component ("", "dir/") cannot be replaced: it is
  // opened as it always was, and refused by the system.
  const bool named = !path.empty() && path.back() != '/';
  const bool replaceable = named && (exists ? S_ISREG(status.st_mode) : errno == ENOENT);
  if (replaceable) {
    // An existing file that cannot be written is refused, as writing it in
    // place would be.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    // Permission bits only: set-user-ID and the like are not carried over.
    const unsigned mode = exists ? status.st_mode & 0777 : 0666 & ~currentUmask();
    if (openTemporary(path, exists ? &status : nullptr, mode)) {
      buffer_.resize(kOutputBufferSize);
      return true;
    }
    // Without the right to create a file beside it, an existing file is
    // written in place where the caller allows it; any other failure is the
    // answer.
    const bool denied = errno == EACCES || errno == EPERM || errno == EROFS;
    if (denied && locked == LockedDirectory::refuse) {
      directoryRefused_ = true;
      return false;
    }
    if (!(exists && (errno == EACCES || errno == EPERM))) return false;
  }
  stream_ = std::fopen(path.c_str(), "wb");
  if (stream_ == nullptr) return false;
  // Our own buffer gathers the output; the stream's would only copy it again.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  buffer_.resize(kOutputBufferSize);
  return true;
}

bool FileOutput::openTemporary(const std::string& path, const struct stat* replaced,
                               unsigned mode) {
  installHandlers();
  std::string pattern = hiddenNameBeside(path, ".XXXXXX");
  TemporarySlot* slot = takeSlot();
  int fd = -1;
  {
    const CleanupSignalsHeld held;
    fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      const int error = errno;
      releaseSlot(slot);
      errno = error;
      return false;
    }
    temporary_ = pattern;
    slot_ = slot;
    slot_->path.store(temporary_.c_str());
  }
  const bool moded = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  // The replaced file's owner and group where the system lets us keep them
  // (always for root); otherwise the new file is ours, as any new file is.
  if (replaced != nullptr) {
    if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
      (void)!::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);
    }
  }
  stream_ = moded ? ::fdopen(fd, "wb") : nullptr;
  if (stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    removeTemporary();
    errno = error;
    return false;
  }
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  return true;
}

void FileOutput::removeTemporary() {
  if (temporary_.empty()) return;
  // Removed before it is forgotten: a signal in between finds it registered
  // and removes it once more, which does no harm.
  ::unlink(temporary_.c_str());
  releaseSlot(slot_);
  slot_ = nullptr;
  temporary_.clear();
}

void FileOutput::fail() {
  if (failed_) return;
  failed_ = true;
  error_ = errno;
}

void FileOutput::write(const char* data, size_t size) {
  if (size == 0) return;  // an empty row or array: nothing to copy (data may be null)
  // After finish() the buffer is gone: a late write fails the output rather
  // than copying into memory it no longer has.
  if (stream_ == nullptr) {
    if (!failed_) {
      failed_ = true;
      error_ = EBADF;
    }
    return;
  }
  // Large pieces (a text writer's whole buffer) go straight to the file
  // once what was gathered before them is out.
  if (size > buffer_.size() - used_ || size >= kDirectWrite) {
    flushBuffer();
    if (size >= kDirectWrite) {
      if (!failed_ && std::fwrite(data, 1, size, stream_) != size) fail();
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

void FileOutput::flushBuffer() {
  if (used_ > 0 && !failed_ && std::fwrite(buffer_.data(), 1, used_, stream_) != used_) fail();
  used_ = 0;
}

bool FileOutput::finish() {
  if (stream_ == nullptr) return !failed_;
  flushBuffer();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fflush(stream) != 0) fail();
  if (std::fclose(stream) != 0) fail();
  // Nothing more is written: a run of several files holds one buffer at a time.
  std::vector<char>().swap(buffer_);
  if (failed_) removeTemporary();
  return !failed_;
}

bool FileOutput::commit(const RenameFunction& rename) {
  if (!finish()) return false;
  if (temporary_.empty()) return true;
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    fail();
    removeTemporary();
    return false;
  }
  // Renamed: the registered name no longer exists and must not be removed
  // should a later file of this process take it.
  releaseSlot(slot_);
  slot_ = nullptr;
  temporary_.clear();
  return true;
}

bool FileOutput::close() {
  return finish() && commit();
}

}  // namespace tarn
