/*
 * Gives the unpacker its files, from disk or from a map in memory, behind one interface. A read
 * ends in either the whole content or a refusal with a reason, and both kinds word their refusals
 * through the same helpers. On disk the status is checked twice, by name before opening and by
 * descriptor after, and the size limit is applied to the stated size and again to the bytes that
 * arrive.
 */
#include "readback/unpack_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tarn {
namespace {

namespace fs = std::filesystem;

// What a file of that mode is, for the refusal; "" for a regular file.
std::string specialKind(mode_t mode) {
  // stat and fstat follow symbolic links, so a link counts as what it points to.
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

// `ok` stays false and `bytes` empty, so a refusal carries nothing but its reason.
FileRead refuse(const fs::path& path, const std::string& why) {
  FileRead result;
  result.reason = "cannot read " + path.string() + ": " + why;
  return result;
}

std::string tooLarge(uint64_t size, uint64_t limit, const std::string& what) {
  return std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " that " + what +
         " may hold";
}

class DiskFiles : public UnpackFiles {
 public:
  FileRead read(const fs::path& path, uint64_t limit, const std::string& what) const override {
    // The status first: a FIFO is refused without being opened.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return refuse(path, std::strerror(errno));
    if (const std::string kind = specialKind(status.st_mode); !kind.empty()) {
      return refuse(path, kind + ", not a regular file");
    }
    // O_NONBLOCK: should the name have become a FIFO since, opening it
    // does not wait; the second status says what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(path, std::strerror(errno));
    // readOpen has several returns and closes nothing itself; the descriptor is closed here after
    // it.
    FileRead result = readOpen(fd, path, limit, what);
    ::close(fd);
    return result;
  }

  bool exists(const fs::path& path) const override {
    std::error_code ignored;
    // With an error code given, a path whose status cannot be read counts as absent instead of
    // throwing.
    return fs::exists(path, ignored);
  }

  std::vector<fs::path> list(const fs::path& dir) const override {
    std::vector<fs::path> paths;
    std::error_code ignored;
    // A directory that cannot be opened gives the end iterator, hence an empty list.
    for (const auto& entry : fs::directory_iterator(dir, ignored)) paths.push_back(entry.path());
    return paths;
  }

  bool notOlder(const fs::path& a, const fs::path& b) const override {
    std::error_code ignored;
    // A time that cannot be read comes back as the earliest one, so such a file counts as the
    // older of the two.
    return fs::last_write_time(a, ignored) >= fs::last_write_time(b, ignored);
  }

  bool same(const fs::path& a, const fs::path& b) const override {
    std::error_code ignored;
    // Compares the files, not the spelling, so two paths or links to one file match; an error
    // gives false.
    return fs::equivalent(a, b, ignored);
  }

 private:
  static FileRead readOpen(int fd, const fs::path& path, uint64_t limit, const std::string& what) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return refuse(path, std::strerror(errno));
    if (const std::string kind = specialKind(status.st_mode); !kind.empty()) {
      return refuse(path, kind + ", not a regular file");
    }
    const auto stated = static_cast<uint64_t>(status.st_size);
    // Refused before the reserve below, which therefore never asks for more than `limit`.
    if (stated > limit) return refuse(path, tooLarge(stated, limit, what));
    // A file may grow while it is read, and some say 0 and hold more.
    const uint64_t most = std::min(limit, std::max(stated, kMaxStreamBytes));
    // With a limit of 8 GiB, a file stating 0 may give 1 GiB and one stating 2 GiB may give 2 GiB;
    // with a limit of 100 bytes, `most` is 100.
    FileRead result;
    result.bytes.reserve(stated);
    uint8_t chunk[65536];
    while (true) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      // A signal arrived before any data was read; nothing is lost by trying again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return refuse(path, std::strerror(errno));
      if (n == 0) break;
      // Tested before the chunk is appended, so `bytes` never grows past `most`; exactly `most`
      // bytes are still accepted.
      if (result.bytes.size() + static_cast<uint64_t>(n) > most) {
        return refuse(
            path, "more than the " + std::to_string(most) + " bytes that " + what + " may hold");
      }
      result.bytes.insert(result.bytes.end(), chunk, chunk + n);
    }
    result.ok = true;
    return result;
  }
};

}  // namespace

const UnpackFiles& diskFiles() {
  // Made on the first call and kept until the program ends, so callers may hold the reference.
  static const DiskFiles disk;
  return disk;
}

FileRead MemoryFiles::read(const fs::path& path, uint64_t limit, const std::string& what) const {
  const auto found = files.find(path);
  // ENOENT gives the same words as a missing file on disk.
  if (found == files.end()) return refuse(path, std::strerror(ENOENT));
  if (found->second.size() > limit)
    return refuse(path, tooLarge(found->second.size(), limit, what));
  FileRead result;
  // A copy, so the same file can be read again.
  result.bytes = found->second;
  result.ok = true;
  return result;
}

bool MemoryFiles::exists(const fs::path& path) const {
  return files.contains(path);
}

std::vector<fs::path> MemoryFiles::list(const fs::path& dir) const {
  std::vector<fs::path> paths;
  for (const auto& [path, bytes] : files) {
    // Files named without a directory are listed under ".", the name readSectionBytes asks for.
    // Paths are compared as written, without resolving "..".
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (parent == dir) paths.push_back(path);
  }
  return paths;
}

bool MemoryFiles::notOlder(const fs::path&, const fs::path&) const {
  // True in both directions, so readSectionBytes picks the C source when an assembly one lies
  // beside it.
  return true;
}

bool MemoryFiles::same(const fs::path& a, const fs::path& b) const {
  // Equal paths are not enough, since the file must exist; "./a" and "a" count as different here.
  return a == b && files.contains(a);
}

}  // namespace tarn
