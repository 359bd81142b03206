/*
 * Collects a command's options from the command line and from options files into one form,
 * GivenOption, which carries the origin of the value for later messages. RegisteredOptions::add()
 * has to run before CLI11 parses, because parsing fills storage that the entries own; the queries
 * read it afterwards. readOptionFiles() appends the entries of files to such a list, and
 * writeOptionsFile() turns a list back into a file. The readers and parsers return "" on success
 * or the reason, which the caller must test, whereas commandFailed() throws.
 */
#include "tools/tarn/command_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>

#include "output/atomic_file.h"
#include "output/config_file.h"

namespace tarn {

namespace fs = std::filesystem;

namespace {

/// Options given more than once that keep every value: options files, read
/// in the order given. Every other option has one value, the last given.
constexpr std::string_view kRepeatable[] = {"config", "layer"};

bool repeatable(std::string_view name) {
  for (const std::string_view each : kRepeatable) {
    if (each == name) return true;
  }
  return false;
}

}  // namespace

// An empty value name makes the option a flag. Exactly one storage form is set up per entry: none
// for a flag, `all` for a repeatable option, `value` for the rest, and the queries below tell the
// kinds apart by it.
void RegisteredOptions::add(CLI::App& command, std::string_view flags, std::string_view name,
                            std::string_view valueName, std::string_view help) {
  Entry entry;
  entry.name = name;
  entry.flag = valueName.empty();
  if (entry.flag) {
    const std::string description(help);
    entry.option = command.add_flag(std::string(flags), description);
  } else if (repeatable(name)) {
    // CLI11 keeps a reference to the variable it fills. On the heap the variable keeps its address
    // when the entry is moved into entries_, here and for the single value below.
    entry.all = std::make_unique<std::vector<std::string>>();
    entry.option = command.add_option(std::string(flags), *entry.all, std::string(help));
    entry.option->type_name(std::string(valueName));
    entry.option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // An option bound to a vector would otherwise go on taking the words after its value, the
    // input file among them.
    entry.option->allow_extra_args(false);
  } else {
    entry.value = std::make_unique<std::string>();
    entry.option = command.add_option(std::string(flags), *entry.value, std::string(help));
    entry.option->type_name(std::string(valueName));
    entry.option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  entries_.push_back(std::move(entry));
}

// The list follows the order of registration, not the order typed; only the values of one
// repeatable option keep their order among themselves.
std::vector<GivenOption> RegisteredOptions::fromCommandLine() const {
  std::vector<GivenOption> given;
  for (const Entry& entry : entries_) {
    if (entry.option->count() == 0) continue;
    if (entry.all) {
      for (const std::string& value : *entry.all)
        given.push_back({entry.name, value, "--" + entry.name});
      continue;
    }
    // A flag may be given a value (--shared=false); CLI11 has checked it.
    const std::string value = !entry.flag                ? *entry.value
                              : entry.option->as<bool>() ? "true"
                                                         : "false";
    given.push_back({entry.name, value, "--" + entry.name});
  }
  return given;
}

// Flags and repeatable options hold no single value and give "" here. So does an option that was
// not given, which given() can tell from one given an empty value.
std::string RegisteredOptions::value(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name && entry.value && entry.option->count() > 0) return *entry.value;
  }
  return {};
}

// A repeatable option that was not given yields its empty vector, the same result as an unknown
// name.
std::vector<std::string> RegisteredOptions::values(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name && entry.all) return *entry.all;
  }
  return {};
}

// Tells whether the flag is on, not whether it was typed: after --shared=false this is false while
// given() is true.
bool RegisteredOptions::isSet(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name && entry.flag && entry.option->count() > 0) {
      return entry.option->as<bool>();
    }
  }
  return false;
}

bool RegisteredOptions::given(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name) return entry.option->count() > 0;
  }
  return false;
}

// Keeps one origin per name, the latest noted. Options must therefore be noted in the order they
// take effect, or messages will point at a value that was overridden.
void OptionOrigins::note(const GivenOption& option) {
  for (auto& [name, where] : origins_) {
    if (name == option.name) {
      where = option.where;
      return;
    }
  }
  origins_.emplace_back(option.name, option.where);
}

std::string OptionOrigins::where(std::string_view name) const {
  for (const auto& [each, where] : origins_) {
    if (each == name) return where;
  }
  return {};
}

std::string OptionOrigins::prefix(std::span<const std::string_view> names) const {
  std::string text;
  for (const std::string_view name : names) {
    const std::string origin = where(name);
    if (origin.empty()) continue;
    if (!text.empty()) text += ", ";
    // The command line's origin is the option's own name; a file's needs it added.
    text += origin.starts_with("--") ? origin : origin + ": " + std::string(name);
  }
  return text.empty() ? text : text + ": ";
}

namespace {

bool isFileChoosingOption(std::string_view name) {
  return std::ranges::find(kFileChoosingOptions, name) != std::end(kFileChoosingOptions);
}

/// "" when `path` is a regular file (or missing, for the reader to report),
/// else why it is not read: opening a FIFO would wait for a writer, and a
/// device or socket may never end.
std::string refuseSpecialFile(const std::string& path) {
  std::error_code ec;
  // Follows links, so a link to a FIFO is judged as the FIFO. A failed status is passed over here
  // and left to the reader, whose open reports the cause.
  const fs::file_status status = fs::status(path, ec);
  if (ec || status.type() == fs::file_type::regular || status.type() == fs::file_type::not_found) {
    return {};
  }
  const char* kind = status.type() == fs::file_type::directory ? "a directory"
                     : status.type() == fs::file_type::fifo    ? "a FIFO"
                     : status.type() == fs::file_type::socket  ? "a socket"
                                                               : "a device";
  return "cannot read " + path + ": it is " + kind + ", not a regular file";
}

// Appends entries while it checks them, so after a failure `out` may hold those ahead of the bad
// line and should not be used.
std::string readOptionFile(const std::string& path, std::span<const std::string_view> flagNames,
                           std::vector<GivenOption>& out) {
  // Has to come before the file is opened, since the open itself is what could block.
  if (std::string refused = refuseSpecialFile(path); !refused.empty()) return refused;
  std::vector<uint8_t> bytes;
  // An options file is a few lines; a megabyte is far more than any needs.
  if (std::string failure = readWholeFile(path, 1 << 20, bytes); !failure.empty()) return failure;
  const ConfigResult config =
      parseConfig(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!config.ok) return path + ":" + std::to_string(config.errorLine) + ": " + config.reason;
  for (const ConfigEntry& entry : config.entries) {
    GivenOption option{entry.option, entry.value, path + ":" + std::to_string(entry.line)};
    // Which files are read, or written, is the command line's to say: files
    // do not chain, and a write-config line would be dropped unseen.
    if (isFileChoosingOption(entry.option)) {
      return option.where + ": unknown option '" + entry.option + "'";
    }
    bool isFlag = false;
    for (const std::string_view flag : flagNames) {
      if (entry.option != flag) continue;
      isFlag = true;
      // A bare flag name means on; an explicit value goes through parseFlagValue().
      bool on = true;
      if (!entry.bare && !parseFlagValue(entry.value, on)) {
        return option.where + ": bad value " + quotedValue(entry.value) + " for " + entry.option +
               ": a flag takes true or false (yes or no, on or off, 1 or 0)";
      }
      // Reduced to the two words that fromCommandLine() produces for flags, so whoever applies the
      // options sees one spelling whatever the file used.
      option.value = on ? "true" : "false";
    }
    // A bare word that names no flag: an unknown name is reported as such
    // when the options are applied; a known option that takes a value needs one.
    option.bare = entry.bare && !isFlag;
    out.push_back(std::move(option));
  }
  return {};
}

}  // namespace

// Reads the files of --config in the order given, then, with `readOwn`, the input's own file,
// whose entries so end up last in `out`. The first failure ends the reading.
std::string readOptionFiles(std::span<const std::string> configPaths, const std::string& inputPath,
                            bool readOwn, std::span<const std::string_view> flagNames,
                            std::span<const std::string_view> fileOptions,
                            std::vector<GivenOption>& out) {
  for (const std::string& path : configPaths) {
    if (std::string failure = readOptionFile(path, flagNames, out); !failure.empty()) {
      return failure;
    }
  }
  if (!readOwn) return {};
  const std::string own = inputPath + ".tarn";
  std::error_code ec;
  // The own file is optional, but a dangling link by that name still counts as present: it goes on
  // to the reader and is reported instead of being skipped in silence.
  if (!fs::exists(fs::symlink_status(own, ec)) && !fs::exists(own, ec)) return {};
  // Marks where the own file's entries begin. Only these are rebased below; paths from --config
  // files stay as written.
  const size_t first = out.size();
  if (std::string failure = readOptionFile(own, flagNames, out); !failure.empty()) return failure;
  const fs::path folder = fs::path(own).parent_path();
  for (size_t i = first; i < out.size(); ++i) {
    GivenOption& option = out[i];
    const bool namesFile = std::ranges::find(fileOptions, option.name) != fileOptions.end();
    // A relative path in the own file is meant from that file's folder: in gfx/hero.png.tarn,
    // `hero.pal` becomes gfx/hero.pal. Empty values and absolute paths are kept.
    if (namesFile && !option.value.empty() && fs::path(option.value).is_relative()) {
      option.value = (folder / option.value).string();
    }
  }
  return {};
}

// Writes the options in a form readOptionFile() takes back. A value that would not survive the
// round trip fails the whole call before anything is written.
std::string writeOptionsFile(std::string_view command, const std::string& path,
                             std::span<const GivenOption> given) {
  std::string text = "# Written by tarn " + std::string(command) +
                     " --write-config: options for --config, one a line.\n";
  for (size_t i = 0; i < given.size(); ++i) {
    const GivenOption& option = given[i];
    // readOptionFile() refuses these names, so a file containing one could not be read again.
    if (isFileChoosingOption(option.name)) continue;
    // A later value of the same option replaces this one when read back, so
    // only the last is written, in its place among the others.
    const auto later = [&](const GivenOption& other) { return other.name == option.name; };
    // With 4 and later 8 given for one option, only the 8 is written. Repeatable options are
    // exempt because all their values count.
    if (!repeatable(option.name) && std::any_of(given.begin() + i + 1, given.end(), later)) {
      continue;
    }
    // The reader takes a line for an entry and drops blanks at its ends.
    const std::string_view value = option.value;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    if (value.find('\n') != std::string_view::npos ||
        (!value.empty() && (blank(value.front()) || blank(value.back())))) {
      return option.where + ": the value of " + option.name +
             " cannot be written to an options file (a line break or blanks at an end)";
    }
    text += option.name + " = " + option.value + "\n";
  }
  const OutputFile file{path, text};
  const WriteResult written = writeFilesAtomically(std::span(&file, 1));
  return written.ok ? std::string() : written.reason;
}

// Finds the known name with the fewest edits from `name`, or "" when none is near enough to
// suggest. On a tie the earlier candidate stays.
std::string closestName(std::string_view name, std::span<const std::string_view> known) {
  // Optimal string alignment distance: insertions, deletions, changes and
  // swaps of neighbours each cost 1. Names are short, so the table is small.
  const auto distance = [](std::string_view a, std::string_view b) {
    // d[i][j] is the cost of turning the first i characters of `a` into the first j of `b`. Row
    // and column 0 are set first, as pure insertions or deletions, because the other cells build
    // on them.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      for (size_t j = 1; j <= b.size(); ++j) {
        const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
        // The cheapest of a deletion, an insertion, and a change that is free where the characters
        // agree.
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
        // Two neighbours in swapped order cost 1 on top of the cell before both: `tiels` is 1 away
        // from `tiles`, where two changes would make it 2.
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
      }
    }
    return d[a.size()][b.size()];
  };
  // Bounds the table, whose size grows with the product of both lengths; a word this long gets no
  // suggestion.
  if (name.size() > 64) return {};
  std::string best;
  // One more than the largest distance accepted, since the test below is strict.
  size_t bestDistance = 3;
  for (const std::string_view candidate : known) {
    const size_t d = distance(name, candidate);
    // The edits must also be fewer than half the characters typed: a name of 4 may be off by 1, a
    // name of 5 by 2, and a name of 2 by none, as nearly any short name would match otherwise.
    if (d < bestDistance && 2 * d < name.size()) {
      best = candidate;
      bestDistance = d;
    }
  }
  return best;
}

// Made to be appended to an error message, hence the leading semicolon; "" leaves that message as
// it is. `prefix` only dresses the name shown, such as "--", and takes no part in the comparison.
std::string suggestion(std::string_view name, std::span<const std::string_view> known,
                       std::string_view prefix) {
  const std::string closest = closestName(name, known);
  if (closest.empty()) return {};
  return "; did you mean '" + std::string(prefix) + closest + "'?";
}

// Measures the file before reading it, so one over the limit is refused before memory is claimed
// for it. A file of exactly `limit` bytes is accepted.
std::string readWholeFile(const fs::path& path, uint64_t limit, std::vector<uint8_t>& bytes) {
  const std::string name = path.string();
  std::error_code ec;
  // On some platforms a directory opens like a file and only fails later, with a less clear
  // message.
  if (fs::is_directory(path, ec)) return "cannot read " + name + ": it is a directory";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + name + ": " + std::strerror(errno);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg() gives -1 when it fails. This must be ruled out before the cast below, which would turn
  // it into a huge size.
  if (size < 0) return "cannot read " + name + ": its size is unknown";
  if (static_cast<uint64_t>(size) > limit) {
    return name + " holds " + std::to_string(size) + " bytes, more than the " +
           std::to_string(limit) + " read";
  }
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return "cannot read " + name + ": out of memory";
  }
  // read() fails when fewer bytes arrive than asked for, so a file that shrank since it was
  // measured is an error, not a buffer with a tail of zeros.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return "cannot read " + name + ": " + std::strerror(errno);
  }
  return {};
}

// Takes plain decimal digits and nothing else; both bounds are allowed values. `value` changes
// only on success, so a default set by the caller survives a refusal.
std::string parseNumber(std::string_view text, uint32_t low, uint32_t high, uint32_t& value) {
  uint32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars() stops at the first character it cannot use, so "12px" parses as 12 and only the
  // end test refuses it. Signs and leading blanks are not accepted for an unsigned type, and a
  // number past 32 bits sets `error`.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return "a whole number is expected";
  }
  if (parsed < low || parsed > high) {
    return "it must be from " + std::to_string(low) + " to " + std::to_string(high);
  }
  value = parsed;
  return {};
}

// Never returns: the exception carries exit code 1, and unwinding runs the destructors on the way
// out. Callers rely on this and go on after the call as if the error could not have happened.
void commandFailed(std::string_view command, const std::string& message) {
  std::cerr << "tarn " << command << ": " << message << '\n';
  throw CLI::RuntimeError(1);
}

// Returns normally, so the command carries on; the word "warning" tells its line from a failure on
// the same stream.
void commandWarning(std::string_view command, const std::string& message) {
  std::cerr << "tarn " << command << ": warning: " << message << '\n';
}

}  // namespace tarn
