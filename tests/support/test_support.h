#pragma once
// Helpers shared by the tests: byte strings from hex text, files, a temporary
// directory, and running a tool as a real process.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::test {

using Bytes = std::vector<uint8_t>;

/// Parses hex byte pairs separated by blanks, e.g. "30 07 00 00".
Bytes hexBytes(std::string_view text);

/// Formats bytes as lower-case hex pairs separated by blanks (for messages).
std::string toHex(const Bytes& bytes);

/// Byte string of a text, without a terminating zero.
Bytes bytesOf(std::string_view text);

/// Deterministic pseudo-random bytes.
Bytes randomBytes(size_t n, uint32_t seed);

Bytes readFile(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
void writeText(const std::filesystem::path& path, std::string_view text);

/// Text with every "\n" turned into "\r\n", as the tools write C source.
std::string crlf(std::string_view text);

/// A fresh directory under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  /// Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;  ///< exit status, or -1 when the process did not exit normally
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// Runs `program` with `args` in `workDir`, standard input from /dev/null.
RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& workDir);

/// The program of that name on PATH, or an empty path.
std::filesystem::path findProgram(const std::string& name);

/// The folder of shared BMP test images, or an empty path when it is absent.
std::filesystem::path bmpSuiteDir();

}  // namespace tarn::test
