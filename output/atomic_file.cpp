#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tarn {
namespace {

namespace fs = std::filesystem;

WriteResult failure(const fs::path& path, const std::string& reason) {
  return {false, "cannot write " + path.string() + ": " + reason};
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool writeAll(int fd, const std::string& contents) {
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

/// Writes `file` to a fresh temporary file in its directory; returns its name
/// in `temporary`, or an error with nothing left behind.
WriteResult writeTemporary(const OutputFile& file, mode_t mode, fs::path& temporary) {
  const fs::path directory = file.path.has_parent_path() ? file.path.parent_path() : fs::path(".");
  // A hidden name beside the target: ".NAME.XXXXXX", filled in by mkstemp.
  std::string name(".");
  name.append(file.path.filename().string()).append(".XXXXXX");
  std::string pattern = (directory / name).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return failure(file.path, std::strerror(errno));
  temporary = pattern;
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, file.contents);
  const int writeErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temporary.c_str());
    return failure(file.path, std::strerror(writeErrno != 0 ? writeErrno : errno));
  }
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
  const mode_t newMode = 0666 & ~currentUmask();
  std::vector<fs::path> temporaries;
  for (const OutputFile& file : files) {
    // A file that is replaced keeps its permissions; a link is replaced by
    // the file itself, as a rename does.
    struct stat existing {};
    const bool replaces = ::lstat(file.path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const mode_t mode = replaces ? existing.st_mode & 07777 : newMode;
    fs::path temporary;
    errno = 0;
    const WriteResult written = writeTemporary(file, mode, temporary);
    if (!written.ok) {
      for (const fs::path& t : temporaries) ::unlink(t.c_str());
      return written;
    }
    temporaries.push_back(temporary);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
      const int renameErrno = errno;
      for (size_t j = i; j < files.size(); ++j) ::unlink(temporaries[j].c_str());
      return failure(files[i].path, std::strerror(renameErrno));
    }
  }
  return {true, {}};
}

}  // namespace tarn
