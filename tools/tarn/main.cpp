// tarn: the modern tool. Each subcommand lives in a file of its own and adds
// itself to the application; a subcommand that fails prints its message and
// throws CLI::RuntimeError with the exit status, which ends here.

#include <CLI/CLI.hpp>
#include <new>

#include "tools/tarn/command_options.h"
#include "tools/tarn/gfx_command.h"
#include "tools/tarn/pack_command.h"
#include "tools/tarn/unpack_command.h"

namespace {

/// "; did you mean '--X'?" for the first unknown long option of the command
/// line that lies close to an option of the subcommand given (or of any
/// subcommand, when none was recognised); "" otherwise.
std::string commandLineSuggestion(const CLI::App& app) {
  std::vector<const CLI::App*> commands;
  for (const CLI::App* sub : app.get_subcommands()) commands.push_back(sub);
  if (commands.empty()) {
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
      commands.push_back(sub);
    }
  }
  std::vector<std::string> names;
  for (const CLI::App* command : commands) {
    for (const CLI::Option* option : command->get_options()) {
      for (const std::string& name : option->get_lnames()) names.push_back(name);
    }
  }
  const std::vector<std::string_view> known(names.begin(), names.end());
  std::vector<std::string> unknown = app.remaining(true);
  for (const CLI::App* command : commands) {
    const std::vector<std::string> rest = command->remaining();
    unknown.insert(unknown.end(), rest.begin(), rest.end());
  }
  for (const std::string& word : unknown) {
    if (!word.starts_with("--")) continue;
    const std::string name = word.substr(2, word.find('=') - 2);
    if (std::string hint = tarn::suggestion(name, known, "--"); !hint.empty()) return hint;
  }
  return {};
}

/// CLI11's one-line message and pointer to --help, with a suggestion added
/// to an unknown option.
std::string failureMessage(const CLI::App* app, const CLI::Error& error) {
  std::string message = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    message += commandLineSuggestion(*app);
  }
  message += '\n';
  if (app->get_help_ptr() != nullptr) {
    message += "Run with " + app->get_help_ptr()->get_name() + " for more information.\n";
  }
  return message;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Converts images and data for the handheld into C, assembly or binary files.",
               "tarn"};
  app.set_version_flag("--version", "tarn " TARN_VERSION);
  // At most one subcommand; that there is one is checked after the parse, so
  // that an unknown option is reported as such rather than as a missing subcommand.
  app.require_subcommand(0, 1);
  app.get_formatter()->column_width(28);
  app.failure_message(failureMessage);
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
