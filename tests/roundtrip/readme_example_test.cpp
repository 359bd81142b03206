// The README's help texts and worked example of tarn, run again: the samples are drawn by
// examples/make_samples.cpp as the demo draws them, every "$ " line of the
// example's code blocks runs in a shell with the built tarn first on PATH,
// and what it prints must be the lines the README shows under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "roundtrip/roundtrip_support.h"
#include "support/test_support.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::TempDir;

struct Step {
  std::string command;
  std::string output;  // the lines shown under it, each ended by "\n"
};

// The steps of the code blocks between the heading `title` and the next heading.
std::vector<Step> exampleSteps(const std::string& readme, const std::string& title) {
  std::vector<Step> steps;
  const size_t start = readme.find("\n" + title + "\n");
  if (start == std::string::npos) return steps;
  const size_t end = std::min(readme.find("\n## ", start + 1), readme.find("\n### ", start + 1));
  const std::string part = readme.substr(start, end - start);
  bool inBlock = false;
  for (size_t at = 0, next; at < part.size(); at = next + 1) {
    next = part.find('\n', at);
    if (next == std::string::npos) next = part.size();
    const std::string line = part.substr(at, next - at);
    if (line.starts_with("```")) {
      inBlock = !inBlock;
    } else if (inBlock && line.starts_with("$ ")) {
      steps.push_back({line.substr(2), ""});
    } else if (inBlock && !steps.empty()) {
      steps.back().output += line + "\n";
    }
  }
  return steps;
}

TEST(roundtripReadme, WorkedExampleOfTarnPrintsWhatItShows) {
  const fs::path cxx = test::findProgram("c++");
  if (cxx.empty()) GTEST_SKIP() << "no c++ on PATH to build the sample drawer";
  TempDir dir;
  const fs::path source = fs::path(TARN_SOURCE_DIR);
  const RunResult built = test::runTool(cxx.string(),
                                        {"-std=c++20", "-o", "make_samples",
                                         (source / "examples/make_samples.cpp").string(), "-lpng"},
                                        dir.path());
  ASSERT_EQ(built.status, 0) << built.err;
  ASSERT_EQ(test::runTool((dir / "make_samples").string(), {}, dir.path()).status, 0);
  fs::copy_file(source / "examples/map.bin", dir / "map.bin");

  const std::string readme = test::readText(source / "README.md");
  // The help texts shown in the section itself, then the example.
  std::vector<Step> steps = exampleSteps(readme, "## tarn");
  ASSERT_EQ(steps.size(), 2u) << "the README's help texts are not where this test looks";
  const std::vector<Step> example =
      exampleSteps(readme, "### Worked example: a background and a data file");
  ASSERT_GE(example.size(), 5u) << "the README's example is not where this test looks";
  steps.insert(steps.end(), example.begin(), example.end());
  const std::string path = fs::path(TARN_PATH).parent_path().string();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    const RunResult run = test::runTool(
        "/bin/sh", {"-c", "PATH='" + path + "':\"$PATH\"; " + step.command}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The README leaves out the empty line that ends a help text.
    std::string printed = run.out + run.err;
    while (printed.ends_with("\n\n")) printed.pop_back();
    EXPECT_EQ(printed, step.output);
  }
  EXPECT_TRUE(fs::exists(dir / "level.preview.png"));
}

}  // namespace
}  // namespace tarn
