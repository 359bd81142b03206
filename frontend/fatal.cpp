/*
 * Ends a run with text on standard error and status 1, flushing standard output first so that
 * earlier output is not left behind the error.
 */
#include "frontend/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace tarn {

void fatal(const char* format, ...) {
  std::fflush(stdout);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::exit(1);
}

void printUsage(std::span<const char* const> lines) {
  std::fflush(stdout);
  for (const char* line : lines) std::fputs(line, stderr);
  std::exit(1);
}

void exitUnlessOk(const RunStatus& status, std::span<const char* const> usage) {
  switch (status.kind) {
    case RunStatus::Kind::ok:
      return;
    case RunStatus::Kind::usage:
      printUsage(usage);
    case RunStatus::Kind::failure:
      // The message goes in as an argument, so a percent sign in a path is printed as it stands.
      fatal("%s", status.message.c_str());
  }
}

}  // namespace tarn
