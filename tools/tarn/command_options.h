#pragma once
// The option machinery the modern tool's subcommands share. CLI11 reads the
// command line (names, values, help, unknown options); every option's value
// then goes as text through one table of the subcommand, the same way whether
// it came from the command line or from an options file, so the two can never
// disagree about what a value means.
//
// Order of precedence, lowest first: the defaults, the --config file, the
// input's own options file (INPUT.tarn, when it exists), the command line.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

/// Sets what one option means from its value text; returns "" or why the
/// value is refused (one clause). Flags get "true" or "false".
template <class Settings>
using ApplyOption = std::string (*)(Settings&, std::string_view);

/// One row of a subcommand's option table.
template <class Settings>
struct OptionRow {
  std::string_view flags;      ///< CLI11 names, e.g. "-b,--bpp"
  std::string_view name;       ///< the long name, as options files and messages spell it
  std::string_view valueName;  ///< e.g. "N"; empty for a flag
  std::string_view help;
  ApplyOption<Settings> apply;
};

/// A command's failure: prints "tarn COMMAND: message" on standard error and
/// ends the command with status 1 (main turns the exception into the status).
[[noreturn]] void commandFailed(std::string_view command, const std::string& message);

/// One option's value and where it was given, for messages.
struct GivenOption {
  std::string name;
  std::string value;
  std::string where;  ///< "FILE:LINE" or "--name"
};

/// The options of one subcommand, registered with CLI11 and read back after
/// the parse.
class RegisteredOptions {
 public:
  void add(CLI::App& command, std::string_view flags, std::string_view name,
           std::string_view valueName, std::string_view help);
  /// Every option the command line gave, in table order.
  std::vector<GivenOption> fromCommandLine() const;
  /// The value the command line gave for `name`, or empty.
  std::string value(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    CLI::Option* option = nullptr;
    bool flag = false;
    std::unique_ptr<std::string> value;
  };
  std::vector<Entry> entries_;
};

template <class Settings>
void registerOptions(CLI::App& command, std::span<const OptionRow<Settings>> rows,
                     RegisteredOptions& registered) {
  for (const OptionRow<Settings>& row : rows) {
    registered.add(command, row.flags, row.name, row.valueName, row.help);
  }
}

/// Reads the options files (`configPath` when not empty, then `inputPath`
/// plus ".tarn" when it exists) into GivenOptions, flags normalised to
/// "true"/"false". Returns "" or the failure, naming the file (and line).
/// `flagNames` lists the options that are flags. A file may not name
/// "config" (files do not chain).
std::string readOptionFiles(const std::string& configPath, const std::string& inputPath,
                            std::span<const std::string_view> flagNames,
                            std::vector<GivenOption>& out);

/// Applies `given` in order through `rows`; returns "" or "WHERE: message".
template <class Settings>
std::string applyOptions(std::span<const OptionRow<Settings>> rows,
                         std::span<const GivenOption> given, Settings& settings) {
  for (const GivenOption& option : given) {
    const OptionRow<Settings>* row = nullptr;
    for (const OptionRow<Settings>& candidate : rows) {
      if (candidate.name == option.name) row = &candidate;
    }
    if (row == nullptr) {
      return option.where + ": unknown option '" + option.name + "'";
    }
    const std::string reason = row->apply(settings, option.value);
    if (!reason.empty()) {
      return option.where + ": bad value '" + option.value + "' for " + option.name + ": " + reason;
    }
  }
  return {};
}

/// The whole sequence a command starts with: the options files of `input`
/// (and --config), then the command line, applied in that order through
/// `rows`. Fails the command with the message of the first fault.
template <class Settings>
void gatherSettings(std::string_view command, std::span<const OptionRow<Settings>> rows,
                    std::span<const std::string_view> flagNames, const RegisteredOptions& options,
                    const std::string& input, Settings& settings) {
  std::vector<GivenOption> given;
  if (std::string failure = readOptionFiles(options.value("config"), input, flagNames, given);
      !failure.empty()) {
    commandFailed(command, failure);
  }
  const std::vector<GivenOption> commandLine = options.fromCommandLine();
  given.insert(given.end(), commandLine.begin(), commandLine.end());
  if (std::string failure = applyOptions<Settings>(rows, given, settings); !failure.empty()) {
    commandFailed(command, failure);
  }
}

/// Reads a whole file of at most `limit` bytes. Returns "" or the failure
/// ("cannot read PATH: reason", or that it is too large).
std::string readWholeFile(const std::filesystem::path& path, uint64_t limit,
                          std::vector<uint8_t>& bytes);

/// Parses a whole decimal number in [low, high]; returns "" or the reason.
std::string parseNumber(std::string_view text, uint32_t low, uint32_t high, uint32_t& value);

/// A warning line "tarn COMMAND: message" on standard error.
void commandWarning(std::string_view command, const std::string& message);

}  // namespace tarn
