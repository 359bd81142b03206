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

namespace tarn {

namespace {

constexpr size_t kOutputBufferSize = size_t{1} << 20;
constexpr size_t kDirectWrite = size_t{1} << 16;
// Of the final name's last component, the temporary name keeps this much, so
// that the temporary name stays within a file system's name limit.
constexpr size_t kKeptNameLength = 100;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file being written, for the signal handlers and the exit
// handler. A plain C string that lives until it is replaced, so a handler can
// read it without locks.
std::atomic<const char*> activeTemporary{nullptr};

void removeActiveTemporary() {
  const char* path = activeTemporary.exchange(nullptr);
  if (path != nullptr) ::unlink(path);
}

// Removes the temporary file, then ends the process as the signal would have.
extern "C" void cleanupAndRaise(int signal) {
  removeActiveTemporary();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

extern "C" void cleanupAtExit() {
  removeActiveTemporary();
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

// Blocks the cleanup signals while a temporary file is created and recorded,
// so that no signal finds it created but not yet recorded.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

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

FileOutput::~FileOutput() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  removeTemporary();
}

bool FileOutput::open(const std::string& path) {
  // A file-size limit makes the write fail (EFBIG) and the run end with the
  // failed-write message instead of a signal that leaves no word.
  std::signal(SIGXFSZ, SIG_IGN);
  path_ = path;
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
    // still written in place; any other failure is the answer.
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
  std::string name = lastComponent(path).substr(0, kKeptNameLength);
  std::string pattern = directoryOf(path) + "/." + name + ".XXXXXX";
  int fd = -1;
  {
    const SignalBlock block;
    fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    temporary_ = pattern;
    activeTemporary.store(temporary_.c_str());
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
  // Removed before it is forgotten: a signal in between finds it recorded
  // and removes it once more, which does no harm.
  ::unlink(temporary_.c_str());
  if (activeTemporary.load() == temporary_.c_str()) activeTemporary.store(nullptr);
  temporary_.clear();
}

void FileOutput::write(const char* data, size_t size) {
  if (size == 0) return;  // an empty row or array: nothing to copy (data may be null)
  // Large pieces (a text writer's whole buffer) go straight to the file
  // once what was gathered before them is out.
  if (size > buffer_.size() - used_ || size >= kDirectWrite) {
    flushBuffer();
    if (size >= kDirectWrite) {
      if (!failed_ && std::fwrite(data, 1, size, stream_) != size) failed_ = true;
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

void FileOutput::flushBuffer() {
  if (used_ > 0 && !failed_ && std::fwrite(buffer_.data(), 1, used_, stream_) != used_) {
    failed_ = true;
  }
  used_ = 0;
}

bool FileOutput::close() {
  if (stream_ == nullptr) return true;
  flushBuffer();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  const bool flushed = std::fflush(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  bool ok = !failed_ && flushed && closed;
  if (!temporary_.empty()) {
    if (ok) ok = std::rename(temporary_.c_str(), path_.c_str()) == 0;
    if (ok) {
      activeTemporary.store(nullptr);
      temporary_.clear();
    } else {
      removeTemporary();
    }
  }
  return ok;
}

}  // namespace tarn
