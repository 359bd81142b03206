// tarn: the modern tool. Each subcommand lives in a file of its own and adds
// itself to the application; a subcommand that fails prints its message and
// throws CLI::RuntimeError with the exit status, which ends here.

#include <CLI/CLI.hpp>
#include <new>

#include "tools/tarn/gfx_command.h"
#include "tools/tarn/pack_command.h"
#include "tools/tarn/unpack_command.h"

int main(int argc, char** argv) {
  CLI::App app{"Converts images and data for the handheld into C, assembly or binary files.",
               "tarn"};
  app.set_version_flag("--version", "tarn " TARN_VERSION);
  // At most one subcommand; that there is one is checked after the parse, so
  // that an unknown option is reported as such rather than as a missing subcommand.
  app.require_subcommand(0, 1);
  app.get_formatter()->column_width(28);
  tarn::addGfxCommand(app);
  tarn::addPackCommand(app);
  tarn::addUnpackCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end with 0; every refused command line with 1.
    return app.exit(e) == 0 ? 0 : 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "tarn: out of memory\n";
    return 1;
  }
  if (app.get_subcommands().empty()) {
    std::cerr << "tarn: a subcommand is required: gfx, pack or unpack\n"
                 "Run with --help for more information.\n";
    return 1;
  }
  return 0;
}
