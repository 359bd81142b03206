#pragma once
// The files `tarn unpack` reads, through one interface: the disk for the
// tool, files held in memory for the fuzz target and the tests. Every read
// states the most bytes the file may hold, and the reader refuses a larger
// file before it allocates anything for it.
//
// On disk only regular files are read: a directory, FIFO, socket or device
// is refused from its status, and a FIFO is never opened (opening one
// blocks until a writer comes). A file whose status gives no size (some
// kernel files say 0) is read up to the limit and refused past it, and never
// past kMaxStreamBytes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarn {

/// The most bytes read from a file whose status gives no size.
inline constexpr uint64_t kMaxStreamBytes = uint64_t{1} << 30;

struct FileRead {
  bool ok = false;
  std::string reason;  ///< "cannot read PATH: ...", when !ok
  std::vector<uint8_t> bytes;
};

class UnpackFiles {
 public:
  virtual ~UnpackFiles() = default;
  /// The whole file, refused when it holds more than `limit` bytes or is no
  /// regular file. `what` names the limit in the refusal ("a header").
  virtual FileRead read(const std::filesystem::path& path, uint64_t limit,
                        const std::string& what) const = 0;
  /// True when something of that name exists.
  virtual bool exists(const std::filesystem::path& path) const = 0;
  /// The paths of the entries of `dir`, in no particular order.
  virtual std::vector<std::filesystem::path> list(const std::filesystem::path& dir) const = 0;
  /// True when `a` was modified no earlier than `b`.
  virtual bool notOlder(const std::filesystem::path& a, const std::filesystem::path& b) const = 0;
  /// True when both paths name one existing file.
  virtual bool same(const std::filesystem::path& a, const std::filesystem::path& b) const = 0;
};

/// The files on disk.
const UnpackFiles& diskFiles();

/// Files held in memory by path, as given (no directories of their own: a
/// directory lists the files whose parent path it is). Every file is as old
/// as every other, and regular.
class MemoryFiles : public UnpackFiles {
 public:
  std::map<std::filesystem::path, std::vector<uint8_t>> files;

  FileRead read(const std::filesystem::path& path, uint64_t limit,
                const std::string& what) const override;
  bool exists(const std::filesystem::path& path) const override;
  std::vector<std::filesystem::path> list(const std::filesystem::path& dir) const override;
  bool notOlder(const std::filesystem::path& a, const std::filesystem::path& b) const override;
  bool same(const std::filesystem::path& a, const std::filesystem::path& b) const override;
};

}  // namespace tarn
