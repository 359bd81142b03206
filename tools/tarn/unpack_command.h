#pragma once
// `tarn unpack BASE.h`: reads what `tarn gfx` and `tarn pack` wrote back
// through the header's macros, decodes every section strictly, and writes a
// PNG preview of a picture or the decoded bytes of a pack.

#include <CLI/CLI.hpp>

namespace tarn {

/// Adds the `unpack` subcommand to the tool's command line. Its callback does
/// the work; on failure it prints one message on standard error and throws
/// CLI::RuntimeError(1), which the tool's CLI::App::exit turns into status 1
/// without printing more.
void addUnpackCommand(CLI::App& app);

}  // namespace tarn
