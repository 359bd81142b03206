#pragma once
// The option machinery the modern tool's subcommands share. CLI11 reads the
// command line (names, values, help, unknown options); every option's value
// then goes as text through one table of the subcommand, the same way whether
// it came from the command line or from an options file, so the two can never
// disagree about what a value means.
//
// Order of precedence, lowest first: the defaults, the --config files (a
// later one over an earlier one), the input's own options file (INPUT.tarn,
// when it exists and --no-options-file is not given), the command line: the
// more specific a setting, the more it counts.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
  bool bare = false;  ///< written alone on its line although it is not a flag
};

/// Where each option's value came from: the `where` of the last value given
/// for each name, the one that counts.
class OptionOrigins {
 public:
  void note(const GivenOption& option);
  /// Where `name`'s value came from; empty when it was not given.
  std::string where(std::string_view name) const;
  /// The origins of those of `names` that were given, in order, for the
  /// front of a message: "--bpp: " from the command line, "FILE:LINE: bpp: "
  /// from an options file, several joined by ", "; "" when none was given.
  std::string prefix(std::span<const std::string_view> names) const;

 private:
  std::vector<std::pair<std::string, std::string>> origins_;  ///< name, where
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
  /// Every value the command line gave for a repeatable option, in order.
  std::vector<std::string> values(std::string_view name) const;
  /// Whether the command line turned the flag `name` on.
  bool isSet(std::string_view name) const;
  /// Whether the command line gave `name` at all, even with an empty value.
  bool given(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    CLI::Option* option = nullptr;
    bool flag = false;
    std::unique_ptr<std::string> value;             ///< options with one value: the last counts
    std::unique_ptr<std::vector<std::string>> all;  ///< repeatable options: every value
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

/// Reads the options files (every `configPaths` entry in order, then
/// `inputPath` plus ".tarn" when `readOwn` and it exists) into GivenOptions,
/// flags normalised to "true"/"false" (a flag alone on its line is true).
/// Returns "" or the failure, naming the file (and line). `flagNames` lists
/// the options that are flags. A file may not name "config" (files do not
/// chain). Only regular files are read: a FIFO, socket or device would block
/// or never end, so it is refused like a directory.
///
/// A relative file named by one of `fileOptions` in the input's own options
/// file lies beside that file (gfx/hero.png.tarn's "palette = master.pal" is
/// gfx/master.pal), wherever the tool runs from: a build runs it from its own
/// folder. The --config files keep their paths as given, relative to the
/// current folder, as on the command line that wrote them.
std::string readOptionFiles(std::span<const std::string> configPaths, const std::string& inputPath,
                            bool readOwn, std::span<const std::string_view> flagNames,
                            std::span<const std::string_view> fileOptions,
                            std::vector<GivenOption>& out);

/// The known name closest to `name` when it is near enough to be a slip of
/// the keyboard (at most two letters added, dropped, changed or swapped, and
/// fewer than half its letters); empty otherwise. The first of equally close
/// names wins.
std::string closestName(std::string_view name, std::span<const std::string_view> known);

/// "; did you mean 'X'?" for closestName's answer, or "".
std::string suggestion(std::string_view name, std::span<const std::string_view> known,
                       std::string_view prefix = {});

/// `value` in single quotes for a message, cut to its first 60 characters
/// (with "..." and its length) so that a huge value cannot make a huge
/// message.
inline std::string quotedValue(std::string_view value) {
  constexpr size_t kShown = 60;
  if (value.size() <= kShown) return "'" + std::string(value) + "'";
  return "'" + std::string(value.substr(0, kShown)) + "...' (" + std::to_string(value.size()) +
         " characters)";
}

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
      std::vector<std::string_view> names;
      for (const OptionRow<Settings>& candidate : rows) names.push_back(candidate.name);
      return option.where + ": unknown option '" + option.name + "'" +
             suggestion(option.name, names);
    }
    if (option.bare && !row->valueName.empty()) {
      return option.where + ": " + option.name + " needs a value: '" + option.name + " = " +
             std::string(row->valueName) + "'";
    }
    const std::string reason = row->apply(settings, option.value);
    if (!reason.empty()) {
      return option.where + ": bad value " + quotedValue(option.value) + " for " + option.name +
             ": " + reason;
    }
  }
  return {};
}

/// The whole sequence a command starts with: the --config files, the options
/// file of `input` (unless --no-options-file), then the command line, applied
/// in that order through `rows`. Fails the command with the message of the
/// first fault. Returns where each value that counts came from.
template <class Settings>
OptionOrigins gatherSettings(std::string_view command, std::span<const OptionRow<Settings>> rows,
                             std::span<const std::string_view> flagNames,
                             const RegisteredOptions& options, const std::string& input,
                             Settings& settings) {
  std::vector<GivenOption> given;
  std::vector<std::string_view> fileOptions;
  for (const OptionRow<Settings>& row : rows) {
    if (row.valueName == "FILE") fileOptions.push_back(row.name);
  }
  if (std::string failure =
          readOptionFiles(options.values("config"), input, !options.isSet("no-options-file"),
                          flagNames, fileOptions, given);
      !failure.empty()) {
    commandFailed(command, failure);
  }
  const std::vector<GivenOption> commandLine = options.fromCommandLine();
  given.insert(given.end(), commandLine.begin(), commandLine.end());
  if (std::string failure = applyOptions<Settings>(rows, given, settings); !failure.empty()) {
    commandFailed(command, failure);
  }
  OptionOrigins origins;
  for (const GivenOption& option : given) origins.note(option);
  return origins;
}

/// The options that choose which options files are read, and the one that
/// writes them: never written into an options file.
inline constexpr std::string_view kFileChoosingOptions[] = {"config", "no-options-file",
                                                            "write-config"};

/// Writes `given` to `path` as an options file, through the atomic writer (a
/// file that already holds the same text keeps its time): a comment, then
/// `name = value` a line, flags as true/false. Of an option that takes one
/// value only its last is written, where that one stood; a repeatable one
/// keeps every value in order; the options of kFileChoosingOptions are left
/// out. Returns "" or the failure: a value that the file cannot hold (a line
/// break, blanks at an end), naming where it was given, or the writer's.
std::string writeOptionsFile(std::string_view command, const std::string& path,
                             std::span<const GivenOption> given);

/// `tarn COMMAND --write-config FILE [options]`: when the command line gave
/// --write-config, reads the --config files, adds the command line, checks
/// every value through `rows` as a conversion would, and writes them all to
/// FILE with writeOptionsFile, so that a build can hand its call-wide
/// options to each conversion as a --config file, below the asset's own
/// options file. Returns true then, and the command converts nothing; a
/// conversion's input given with it is refused. Without --write-config the
/// input `inputName` is required, and false is returned.
template <class Settings>
bool writeConfigIfAsked(std::string_view command, std::span<const OptionRow<Settings>> rows,
                        std::span<const std::string_view> flagNames,
                        const RegisteredOptions& options, std::string_view inputName,
                        bool inputGiven) {
  if (!options.given("write-config")) {
    if (!inputGiven) commandFailed(command, std::string(inputName) + " is required");
    return false;
  }
  const std::string path = options.value("write-config");
  if (path.empty()) commandFailed(command, "--write-config needs a file name");
  if (inputGiven) {
    commandFailed(command, "--write-config writes an options file and converts nothing; leave " +
                               std::string(inputName) + " out");
  }
  std::vector<GivenOption> given;
  if (std::string failure =
          readOptionFiles(options.values("config"), {}, false, flagNames, {}, given);
      !failure.empty()) {
    commandFailed(command, failure);
  }
  const std::vector<GivenOption> commandLine = options.fromCommandLine();
  given.insert(given.end(), commandLine.begin(), commandLine.end());
  Settings checked;
  if (std::string failure = applyOptions<Settings>(rows, given, checked); !failure.empty()) {
    commandFailed(command, failure);
  }
  if (std::string failure = writeOptionsFile(command, path, given); !failure.empty()) {
    commandFailed(command, failure);
  }
  return true;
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
