// Writing a run's files all or none: temporary files beside the targets,
// renamed only when every one has been written.

#include "output/atomic_file.h"

#include <gtest/gtest.h>

#include <vector>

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
  ASSERT_TRUE(result.ok) << result.error;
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
  EXPECT_NE(result.error.find((dir / "missing" / "a.h").string()), std::string::npos)
      << result.error;
  EXPECT_EQ(readText(dir / "a.c"), "old");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.c"}));
}

TEST(AtomicFileTest, ADirectoryUnderATargetNameIsRefusedBeforeAnyWrite) {
  TempDir dir;
  std::filesystem::create_directory(dir / "a.h");
  const std::vector<OutputFile> files = {{dir / "a.c", "c"}, {dir / "a.h", "h"}};
  const WriteResult result = writeFilesAtomically(files);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("a.h"), std::string::npos) << result.error;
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

}  // namespace
}  // namespace tarn
