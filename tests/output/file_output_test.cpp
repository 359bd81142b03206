// The output file: written beside the final name and renamed into place only
// when it is complete, in place for anything that is not a regular file.

#include "output/file_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Opens `path`, writes `text` and returns the entries of `dir` while the
// file is open, then closes it.
std::vector<std::string> writeAndWatch(const TempDir& dir, const fs::path& path,
                                       const std::string& text, bool& closed) {
  FileOutput out;
  EXPECT_TRUE(out.open(path.string()));
  out.write(text);
  const std::vector<std::string> during = dir.entries();
  closed = out.close();
  return during;
}

TEST(FileOutput, NewFileAppearsOnlyWhenClosed) {
  TempDir dir;
  bool closed = false;
  const std::vector<std::string> during = writeAndWatch(dir, dir / "out.c", "new", closed);
  EXPECT_TRUE(closed);
  // While open, only a temporary file beside the final name exists.
  ASSERT_EQ(during.size(), 1u);
  EXPECT_NE(during[0], "out.c");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.c"});
  EXPECT_EQ(test::readText(dir / "out.c"), "new");
  EXPECT_EQ(modeOf(dir / "out.c") & 07777, 0666 & ~currentUmask());
}

TEST(FileOutput, ReplacedFileKeepsItsModeAndStaysWholeUntilTheEnd) {
  TempDir dir;
  test::writeText(dir / "out.c", "old");
  fs::permissions(dir / "out.c",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  FileOutput out;
  ASSERT_TRUE(out.open((dir / "out.c").string()));
  out.write(std::string(3 << 20, 'x'));  // past the buffer: bytes reach the temporary file
  EXPECT_EQ(test::readText(dir / "out.c"), "old");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(test::readText(dir / "out.c"), std::string(3 << 20, 'x'));
  EXPECT_EQ(modeOf(dir / "out.c") & 07777, 0640u);
}

TEST(FileOutput, AbandonedFileLeavesThePreviousOutput) {
  TempDir dir;
  test::writeText(dir / "out.c", "old");
  {
    FileOutput out;
    ASSERT_TRUE(out.open((dir / "out.c").string()));
    out.write("half");
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.c"});
  EXPECT_EQ(test::readText(dir / "out.c"), "old");
}

// A finished file waits beside the final name for its commit; one never
// committed is removed with its output.
TEST(FileOutput, FinishedFileTakesThePlaceOnlyWhenCommitted) {
  TempDir dir;
  test::writeText(dir / "a.c", "old a");
  test::writeText(dir / "b.c", "old b");
  {
    FileOutput committed;
    FileOutput abandoned;
    ASSERT_TRUE(committed.open((dir / "a.c").string()));
    ASSERT_TRUE(abandoned.open((dir / "b.c").string()));
    committed.write("new a");
    abandoned.write("new b");
    ASSERT_TRUE(committed.finish());
    ASSERT_TRUE(abandoned.finish());
    EXPECT_FALSE(committed.isOpen());
    EXPECT_EQ(test::readText(dir / "a.c"), "old a");
    EXPECT_EQ(dir.entries().size(), 4u);  // both temporary files wait
    EXPECT_TRUE(committed.commit());
    EXPECT_EQ(test::readText(dir / "a.c"), "new a");
    EXPECT_TRUE(committed.temporaryPath().empty());
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.c", "b.c"}));
  EXPECT_EQ(test::readText(dir / "b.c"), "old b");
}

// A write after finish() has no buffer to go to: it fails the output, and
// the file already finished keeps what was written before.
TEST(FileOutput, WriteAfterFinishFailsInsteadOfWritingFreedMemory) {
  TempDir dir;
  FileOutput output;
  ASSERT_TRUE(output.open((dir / "a.c").string()));
  output.write("kept");
  ASSERT_TRUE(output.finish());
  output.write("late");
  EXPECT_EQ(output.error(), EBADF);
  EXPECT_FALSE(output.finish());
}

// A rename that fails (here the directory went away) is reported with the
// system's reason.
TEST(FileOutput, FailedCommitGivesTheReason) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  FileOutput gone;
  ASSERT_TRUE(gone.open((dir / "sub" / "a.c").string()));
  ASSERT_TRUE(gone.finish());
  fs::remove_all(dir / "sub");
  EXPECT_FALSE(gone.commit());
  EXPECT_EQ(gone.error(), ENOENT);
  EXPECT_TRUE(gone.temporaryPath().empty());
}

TEST(FileOutput, LinksAreReplacedNotWrittenThrough) {
  TempDir dir;
  test::writeText(dir / "target.c", "target");
  fs::create_symlink("target.c", dir / "soft.c");
  test::writeText(dir / "first.c", "first");
  fs::create_hard_link(dir / "first.c", dir / "second.c");
  for (const char* name : {"soft.c", "second.c"}) {
    FileOutput out;
    ASSERT_TRUE(out.open((dir / name).string()));
    out.write("new");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(test::readText(dir / name), "new");
    EXPECT_TRUE(S_ISREG(modeOf(dir / name))) << name;
  }
  EXPECT_EQ(test::readText(dir / "target.c"), "target");
  EXPECT_EQ(test::readText(dir / "first.c"), "first");
}

TEST(FileOutput, DevicesAreWrittenInPlace) {
  if (!fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/null";
  FileOutput out;
  ASSERT_TRUE(out.open("/dev/null"));
  EXPECT_TRUE(out.temporaryPath().empty());
  out.write("gone");
  EXPECT_TRUE(out.close());
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
}

TEST(FileOutput, DeviceFailureIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A device fails in place, as it always did.
  FileOutput full;
  ASSERT_TRUE(full.open("/dev/full"));
  full.write(std::string(2 << 20, 'x'));
  EXPECT_FALSE(full.close());
}

TEST(FileOutput, RefusesWhatCannotBeOpened) {
  TempDir dir;
  FileOutput missing;
  EXPECT_FALSE(missing.open((dir / "no/such/dir.c").string()));
  EXPECT_EQ(errno, ENOENT);
  FileOutput folder;
  EXPECT_FALSE(folder.open(dir.path().string() + "/"));
  FileOutput empty;
  EXPECT_FALSE(empty.open(""));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(FileOutput, UnwritableFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any file";
  TempDir dir;
  test::writeText(dir / "out.c", "old");
  fs::permissions(dir / "out.c", fs::perms::owner_read);
  FileOutput out;
  EXPECT_FALSE(out.open((dir / "out.c").string()));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.c"});
  EXPECT_EQ(test::readText(dir / "out.c"), "old");
}

}  // namespace
}  // namespace tarn
