// The bounds on reading the input: a stream stops one byte past its limit,
// however much more it holds, and a regular file is judged by its size
// before anything is read.

#include "frontend/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarn {
namespace {

constexpr uint64_t kLimit = 100;

// An input whose stream is the read end of a pipe that already holds
// `bytes` and is closed for writing. The pipe's buffer holds far more than
// the few hundred bytes written here.
InputFile pipeHolding(const test::Bytes& bytes) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);
  InputFile input;
  input.stream = ::fdopen(ends[0], "rb");
  return input;
}

TEST(ReadInput, StreamStopsOneBytePastTheLimit) {
  struct StreamCase {
    size_t before;  // bytes already in the buffer (a raw header word)
    size_t held;    // bytes the stream holds
    ReadEnd end;
    size_t read;  // bytes in the buffer afterwards
  };
  const StreamCase cases[] = {
      {0, 0, ReadEnd::complete, 0},
      {0, kLimit, ReadEnd::complete, kLimit},
      {0, kLimit + 1, ReadEnd::limit, kLimit + 1},
      {0, kLimit + 5000, ReadEnd::limit, kLimit + 1},
      {4, kLimit - 4, ReadEnd::complete, kLimit},
      {4, kLimit - 3, ReadEnd::limit, kLimit + 1},
  };
  for (const StreamCase& c : cases) {
    InputFile input = pipeHolding(test::randomBytes(c.held, 1));
    std::vector<uint8_t> data(c.before);
    ReadEnd end = ReadEnd::complete;
    EXPECT_TRUE(readInput(input, "p.bin", kLimit, data, end).ok());
    EXPECT_EQ(end, c.end) << c.before << " + " << c.held;
    EXPECT_EQ(data.size(), c.read) << c.before << " + " << c.held;
  }
}

TEST(CheckInputSize, RegularFileIsJudgedByItsSize) {
  InputFile file;
  file.regular = true;
  file.size = kLimit;
  EXPECT_TRUE(checkInputSize(file, "a.c", kLimit).ok());
  file.size = kLimit + 1;
  const RunStatus refused = checkInputSize(file, "a.c", kLimit);
  EXPECT_EQ(refused.kind, RunStatus::Kind::failure);
  EXPECT_EQ(refused.message,
            "Can't read: a.c (101 bytes, more than the 100 bytes this tool reads)\n");
  // A stream has no size to judge: readInput bounds it as it reads.
  InputFile stream;
  EXPECT_TRUE(checkInputSize(stream, "p.c", kLimit).ok());
}

}  // namespace
}  // namespace tarn
