// Writing a run's files all or none: temporary files beside the targets,
// renamed only when every one has been written; a failure or a signal before
// that leaves every target as it was and no temporary file.

#include "output/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "output/file_output.h"
#include "support/png_writer.h"
#include "support/test_support.h"

namespace tarn {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;

TEST(AtomicFileTest, WritesEveryFileAndLeavesNoTemporary) {
  TempDir dir;
  writeText(dir / "a.c", "old");
  const std::vector<OutputFile> files = {{dir / "a.c", "new a"}, {dir / "a.h", "new h"}};
  const WriteResult result = writeFilesAtomically(files);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(readText(dir / "a.c"), "new a");
  EXPECT_EQ(readText(dir / "a.h"), "new h");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.c", "a.h"}));
}

TEST(AtomicFileTest, AFailureLeavesEveryTargetAsItWas) {
  TempDir dir;
  writeText(dir / "a.c", "old");
  // The second file's directory does not exist: nothing may change.
  const std::vector<OutputFile> files = {{dir / "a.c", "new"}, {dir / "missing" / "a.h", "h"}};
  const WriteResult result = writeFilesAtomically(files);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find((dir / "missing" / "a.h").string()), std::string::npos)
      << result.reason;
  EXPECT_EQ(readText(dir / "a.c"), "old");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.c"}));
}

TEST(AtomicFileTest, ADirectoryUnderATargetNameIsRefusedBeforeAnyWrite) {
  TempDir dir;
  std::filesystem::create_directory(dir / "a.h");
  const std::vector<OutputFile> files = {{dir / "a.c", "c"}, {dir / "a.h", "h"}};
  const WriteResult result = writeFilesAtomically(files);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("a.h"), std::string::npos) << result.reason;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.h"}));
}

TEST(AtomicFileTest, AReplacedFileKeepsItsPermissionsAndALinkIsReplaced) {
  TempDir dir;
  writeText(dir / "a.c", "old");
  std::filesystem::permissions(dir / "a.c", std::filesystem::perms(0640));
  writeText(dir / "elsewhere", "keep");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "a.h");
  const std::vector<OutputFile> files = {{dir / "a.c", "c"}, {dir / "a.h", "h"}};
  ASSERT_TRUE(writeFilesAtomically(files).ok);
  EXPECT_EQ(std::filesystem::status(dir / "a.c").permissions(), std::filesystem::perms(0640));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "a.h"));
  EXPECT_EQ(readText(dir / "a.h"), "h");
  EXPECT_EQ(readText(dir / "elsewhere"), "keep");
}

// A rename function that fails the `failing`th call (1-based) with EIO and
// passes every other to rename(2); `calls` counts them.
RenameFunction failingRename(int failing, int& calls) {
  return [failing, &calls](const char* from, const char* to) {
    if (++calls == failing) {
      errno = EIO;
      return -1;
    }
    return ::rename(from, to);
  };
}

// One rename of the set fails after the files before it took their final
// names: they are put back, the new file that had no predecessor goes away,
// and the message says which file failed and that nothing changed.
TEST(AtomicFileTest, AFailedRenamePutsBackEveryFileRenamedBeforeIt) {
  for (const int failing : {1, 2, 3}) {
    SCOPED_TRACE(failing);
    TempDir dir;
    writeText(dir / "a.c", "old c");
    writeText(dir / "a.h", "old h");
    std::filesystem::permissions(dir / "a.h", std::filesystem::perms(0640));
    const std::vector<OutputFile> files = {
        {dir / "a.c", "new c"}, {dir / "a.tiles.bin", "new tiles"}, {dir / "a.h", "new h"}};
    int calls = 0;
    WriteOptions options;
    options.lockBase = dir / "a";
    options.rename = failingRename(failing, calls);
    const WriteResult result = writeFilesAtomically(files, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(calls, failing);
    EXPECT_EQ(result.reason, "cannot write " + files[failing - 1].path.string() +
                                ": Input/output error; no output file changed");
    EXPECT_EQ(readText(dir / "a.c"), "old c");
    EXPECT_EQ(readText(dir / "a.h"), "old h");
    EXPECT_EQ(std::filesystem::status(dir / "a.h").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.c", "a.h"}));
  }
}

TEST(AtomicFileTest, EveryRenameSucceedingLeavesOnlyTheNewFiles) {
  TempDir dir;
  writeText(dir / "a.c", "old c");
  const std::vector<OutputFile> files = {{dir / "a.c", "new c"}, {dir / "a.h", "new h"}};
  int calls = 0;
  WriteOptions options;
  options.lockBase = dir / "a";
  options.rename = failingRename(0, calls);
  const WriteResult result = writeFilesAtomically(files, options);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(readText(dir / "a.c"), "new c");
  EXPECT_EQ(readText(dir / "a.h"), "new h");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.c", "a.h"}));
}

struct timespec modificationTime(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mtim;
}

// A target that already holds exactly the new bytes is left alone (no
// rename, its old timestamp kept); any difference, even of one byte or of the
// length, rewrites it.
TEST(AtomicFileTest, AFileHoldingTheNewBytesKeepsItsTimestamp) {
  struct Case {
    const char* name;
    std::string previous;
    std::string next;
    bool kept;
  };
  const Case cases[] = {
      {"same", "#define A 1\n", "#define A 1\n", true},
      {"same size, last byte differs", "#define A 1\n", "#define A 2\n", false},
      {"same size, first byte differs", "#define A 1\n", "/define A 1\n", false},
      {"shorter", "#define A 1\n", "#define A 1", false},
      {"longer", "#define A 1\n", "#define A 1\n\n", false},
      {"empty, as before", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeText(dir / "a.h", c.previous);
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.h").c_str(), old, 0), 0);
    int calls = 0;
    WriteOptions options;
    options.rename = failingRename(0, calls);
    const std::vector<OutputFile> files = {{dir / "a.h", c.next}};
    ASSERT_TRUE(writeFilesAtomically(files, options).ok);
    EXPECT_EQ(readText(dir / "a.h"), c.next);
    EXPECT_EQ(calls, c.kept ? 0 : 1);
    EXPECT_EQ(modificationTime(dir / "a.h").tv_sec == old[1].tv_sec, c.kept);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.h"}));
  }
}

// Holds the lock of a base the way a run does, from another open file.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT, 0644);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void release() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// A run on a base waits while another holds that base's lock, and then
// writes; a run on another base in the same directory does not wait.
TEST(AtomicFileTest, ARunWaitsForTheLockOfItsBaseOnly) {
  TempDir dir;
  writeText(dir / "a.h", "old");
  HeldLock other(dir / ".a.lock");

  const std::vector<OutputFile> elsewhere = {{dir / "b.h", "b"}};
  WriteOptions optionsB;
  optionsB.lockBase = dir / "b";
  ASSERT_TRUE(writeFilesAtomically(elsewhere, optionsB).ok);
  EXPECT_EQ(readText(dir / "b.h"), "b");

  std::atomic<bool> done{false};
  WriteResult result;
  std::thread run([&] {
    const std::vector<OutputFile> files = {{dir / "a.h", "new"}};
    WriteOptions options;
    options.lockBase = dir / "a";
    result = writeFilesAtomically(files, options);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(readText(dir / "a.h"), "old");
  other.release();
  run.join();
  EXPECT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(readText(dir / "a.h"), "new");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.h", "b.h"}));
}

// Runs `body` in a child process that cannot create files in a directory it
// does not own (the user nobody when the tests run as root) and returns what
// it wrote to its pipe.
std::string runUnprivileged(const std::function<std::string()>& body) {
  int pipeEnds[2];
  EXPECT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    const std::string text = body();
    (void)!::write(pipeEnds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[512];
  ssize_t got = 0;
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  ::close(pipeEnds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return text;
}

// Writable files in a directory that refuses new files: refused, naming the
// directory, and never rewritten in place; files that already hold their
// bytes need no writing, so such a run succeeds.
TEST(AtomicFileTest, AnUnwritableDirectoryIsRefusedNotWrittenInPlace) {
  struct Case {
    const char* name;
    const char* newC;
    bool locked;
    bool refused;
  };
  const Case cases[] = {
      {"changed", "new c", false, true},
      {"changed, under the lock", "new c", true, true},
      {"unchanged, under the lock", "old c", true, false},
  };
  TempDir top;
  const std::filesystem::path dir = top / "locked";
  std::filesystem::create_directory(dir);
  writeText(dir / "p.c", "old c");
  writeText(dir / "p.h", "old h");
  for (const char* name : {"p.c", "p.h"}) {
    std::filesystem::permissions(dir / name, std::filesystem::perms(0666));
  }
  std::filesystem::permissions(top.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(dir, std::filesystem::perms(0555));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = runUnprivileged([&] {
      const std::vector<OutputFile> files = {{dir / "p.c", c.newC}, {dir / "p.h", "old h"}};
      WriteOptions options;
      if (c.locked) options.lockBase = dir / "p";
      const WriteResult result = writeFilesAtomically(files, options);
      return result.ok ? std::string("written") : result.reason;
    });
    EXPECT_EQ(error, c.refused
                         ? "cannot write " + (dir / "p.c").string() + ": the directory " +
                               dir.string() + " does not allow creating files (Permission denied)"
                         : "written");
    EXPECT_EQ(readText(dir / "p.c"), "old c");
    EXPECT_EQ(readText(dir / "p.h"), "old h");
  }
  std::filesystem::permissions(dir, std::filesystem::perms(0755));
}

// Lowers the soft file-size limit for its lifetime.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
};

// How the second of three files fails once its bytes are being written (its
// open succeeded, and the first file is already written in full).
struct SecondFileFailure {
  const char* name;
  bool onDevice;  ///< the second target is /dev/full; otherwise a file-size limit stops it
  int error;      ///< the reason the message must give
};

void PrintTo(const SecondFileFailure& c, std::ostream* os) {
  *os << c.name;
}

class AtomicFileSecondFailureTest : public ::testing::TestWithParam<SecondFileFailure> {};

TEST_P(AtomicFileSecondFailureTest, LeavesTheEarlierOutputsUnchanged) {
  const SecondFileFailure& c = GetParam();
  if (c.onDevice && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  writeText(dir / "a.c", "old a");
  writeText(dir / "c.h", "old c");
  const std::filesystem::path second = c.onDevice ? "/dev/full" : dir / "b.bin";
  const std::vector<OutputFile> files = {
      {dir / "a.c", "new a"}, {second, std::string(1 << 20, 'b')}, {dir / "c.h", "new c"}};
  WriteResult result;
  {
    std::optional<FileSizeLimit> limit;
    if (!c.onDevice) limit.emplace(64 << 10);
    result = writeFilesAtomically(files);
  }
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "cannot write " + second.string() + ": " + std::strerror(c.error));
  EXPECT_EQ(readText(dir / "a.c"), "old a");
  EXPECT_EQ(readText(dir / "c.h"), "old c");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.c", "c.h"}));
}

INSTANTIATE_TEST_SUITE_P(Failures, AtomicFileSecondFailureTest,
                         ::testing::Values(SecondFileFailure{"FullDevice", true, ENOSPC},
                                           SecondFileFailure{"FileSizeLimit", false, EFBIG}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef TARN_PATH

// The temporary files in `dir`: hidden names beside the targets, other than
// the lock of the base.
size_t temporaryFiles(const TempDir& dir) {
  size_t count = 0;
  for (const std::string& name : dir.entries()) {
    count += name.starts_with(".") && !name.ends_with(".lock") ? 1 : 0;
  }
  return count;
}

// A real `tarn gfx -f bin` run writes each section's file, then the header.
// The header's name is a FIFO that nobody reads, so the run blocks opening it
// with every section's temporary file written and waiting: the moment of the
// signal does not depend on timing.
TEST(AtomicFileSignalTest, TarnKilledMidWriteLeavesTheOldOutputsWholeAndNoTemporary) {
  TempDir dir;
  std::vector<uint8_t> indices(16 * 16);
  for (size_t i = 0; i < indices.size(); ++i)
    indices[i] = static_cast<uint8_t>((i * 7 + i / 16) % 4);
  test::writeFile(
      dir / "t.png",
      test::makePalettePng(16, 16, 4, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, indices));
  ASSERT_EQ(test::runTool(TARN_PATH, {"gfx", "-f", "bin", "t.png"}, dir.path()).status, 0);
  std::vector<std::string> sections;
  for (const std::string& name : dir.entries()) {
    if (name.ends_with(".bin")) sections.push_back(name);
  }
  ASSERT_GE(sections.size(), 2u) << "several files are written before the header";
  for (const std::string& name : sections) writeText(dir / name, "old " + name);
  std::filesystem::remove(dir / "t.h");
  ASSERT_EQ(::mkfifo((dir / "t.h").c_str(), 0644), 0) << std::strerror(errno);
  const std::vector<std::string> before = dir.entries();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(TARN_PATH, TARN_PATH, "gfx", "-f", "bin", "t.png", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  bool exited = false;
  while (temporaryFiles(dir) < sections.size() && !exited &&
         std::chrono::steady_clock::now() < deadline) {
    exited = ::waitpid(child, &status, WNOHANG) == child;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const size_t seen = temporaryFiles(dir);
  if (!exited) {
    ::kill(child, seen == sections.size() ? SIGTERM : SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  ASSERT_EQ(seen, sections.size()) << "the section files' temporary files were not all seen";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(dir.entries(), before);
  for (const std::string& name : sections) EXPECT_EQ(readText(dir / name), "old " + name);
  struct stat header {};
  ASSERT_EQ(::lstat((dir / "t.h").c_str(), &header), 0);
  EXPECT_TRUE(S_ISFIFO(header.st_mode));
}

#endif

}  // namespace
}  // namespace tarn
