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

void printUsage(const char* const* lines, int count) {
  std::fflush(stdout);
  for (int i = 0; i < count; ++i) std::fputs(lines[i], stderr);
  std::exit(1);
}

}  // namespace tarn
