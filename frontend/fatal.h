#pragma once
// The one way a run ends with an error: a message on standard error, status 1.

namespace tarn {

/// Writes the printf-style message to standard error and exits with status 1.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Writes each line to standard error, in order, and exits with status 1.
[[noreturn]] void printUsage(const char* const* lines, int count);

}  // namespace tarn
