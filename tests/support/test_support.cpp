/*
 * Provides the tests with byte and text conversions, whole-file reading and writing, scratch
 * directories and child processes. The text file functions go through the byte ones, so line ends
 * are never translated. File and process setup failures are thrown as exceptions, while lookups
 * that find nothing return an empty path.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tarn::test {

namespace fs = std::filesystem;

Bytes hexBytes(std::string_view text) {
  Bytes bytes;
  // Holds the first digit of a pair until the second arrives; -1 means no digit is waiting.
  int pending = -1;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      // Other characters are skipped even inside a pair, so "3 0" gives one byte. A "0x" prefix
      // still contributes its 0: "0x30" has three digits and throws.
      continue;
    }
    if (pending < 0) {
      pending = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(pending * 16 + digit));
      pending = -1;
    }
  }
  if (pending >= 0) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

std::string toHex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes randomBytes(size_t n, uint32_t seed) {
  // The standard fixes this engine's output sequence, so a seed gives the same bytes on every
  // platform.
  std::mt19937 engine(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(engine());
  return bytes;
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const fs::path& path) {
  Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeText(const fs::path& path, std::string_view text) { writeFile(path, bytesOf(text)); }

std::string crlf(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    // An existing '\r' is kept, so "\r\n" in the input becomes "\r\r\n".
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (;;) {
    fs::path candidate = fs::temp_directory_path() /
                         ("tarn-test-" + std::to_string(getpid()) + "-" +
                          std::to_string(counter++) + "-" + std::to_string(seed() % 100000));
    std::error_code error;
    // create_directory returns false for a name that already exists, so an existing directory is
    // never adopted and the loop tries a new name.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  // The error_code overloads report failures without throwing, which matters in a destructor.
  std::error_code error;
  // Restore permissions a test may have taken away, so removal succeeds.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Rights are added before the increment because the iterator enters a subdirectory only on
    // that next step.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
  // Directory iteration has no specified order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string drain(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      // A signal can interrupt read without ending the stream, so EINTR retries. End of file or
      // another error returns what has been collected.
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return text;
}

}  // namespace

RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const fs::path& workDir) {
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(127);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    // The pointers borrow from the caller's strings, which stay valid in the child until execv
    // replaces its memory.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, which would otherwise run or be flushed twice.
    _exit(127);
  }
  // The parent must drop its write ends, or drain would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult result;
  // Both pipes are read at once: a child blocked on a full error pipe would never finish its
  // output, and reading them in turn would hang.
  std::thread errReader([&] { result.err = drain(errPipe[0]); });
  result.out = drain(outPipe[0]);
  errReader.join();
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A process killed by a signal gives -1. Status 127 can also mean that chdir or execv failed in
  // the child.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

fs::path findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    // An empty PATH entry leaves just the name, which is looked up in the current directory.
    const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    rest.erase(0, colon + 1);
  }
  return {};
}

fs::path bmpSuiteDir() {
  fs::path dir = TARN_BMPSUITE_DIR;
  std::error_code error;
  return fs::is_directory(dir, error) ? dir : fs::path();
}

}  // namespace tarn::test
