// Writing a run's files all or none: temporary files beside the targets,
// renamed only when every one has been written; a failure or a signal before
// that leaves every target as it was and no temporary file.

#include "output/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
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

// The renames of a set: whichever one fails, the first, a middle or the
// last, is reported by its position; the files before it are in place and
// the ones after it are not.
TEST(AtomicFileTest, AFailedRenameIsReportedWhereverItIsInTheSet) {
  for (size_t failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    FileOutput outputs[3];
    std::vector<std::filesystem::path> paths;
    for (size_t i = 0; i < 3; ++i) {
      paths.push_back(i == failing ? dir / "sub" / "gone.c" : dir / ("f" + std::to_string(i)));
      ASSERT_TRUE(outputs[i].open(paths[i].string()));
      outputs[i].write("new");
      ASSERT_TRUE(outputs[i].finish());
    }
    std::filesystem::remove_all(dir / "sub");  // the failing rename's directory
    FileOutput* const order[] = {&outputs[0], &outputs[1], &outputs[2]};
    EXPECT_EQ(FileOutput::commitAll(order), failing);
    EXPECT_EQ(outputs[failing].error(), ENOENT);
    for (size_t i = 0; i < 3; ++i) {
      if (i == failing) continue;
      EXPECT_EQ(std::filesystem::exists(paths[i]), i < failing) << i;
    }
  }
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

// The temporary files in `dir`: hidden names beside the targets.
size_t temporaryFiles(const TempDir& dir) {
  size_t count = 0;
  for (const std::string& name : dir.entries()) count += name.starts_with(".") ? 1 : 0;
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
