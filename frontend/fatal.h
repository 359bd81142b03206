#pragma once
// The one way a run of a compatible tool or TarnUnpack ends with an error: a
// message on standard error, status 1. Only the tools' mains call these; the
// libraries return a RunStatus instead.

#include <span>

#include "frontend/run_status.h"

namespace tarn {

/// Writes the printf-style message to standard error and exits with status 1.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Writes each line to standard error, in order, and exits with status 1.
[[noreturn]] void printUsage(std::span<const char* const> lines);

/// Ends the run when `status` is not ok: with the usage text `usage` or with
/// the status's message.
void exitUnlessOk(const RunStatus& status, std::span<const char* const> usage);

}  // namespace tarn
