#include "tools/tarn/command_options.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>

#include "output/config_file.h"

namespace tarn {

namespace fs = std::filesystem;

void RegisteredOptions::add(CLI::App& command, std::string_view flags, std::string_view name,
                            std::string_view valueName, std::string_view help) {
  Entry entry;
  entry.name = name;
  entry.flag = valueName.empty();
  if (entry.flag) {
    const std::string description(help);
    entry.option = command.add_flag(std::string(flags), description);
  } else {
    entry.value = std::make_unique<std::string>();
    entry.option = command.add_option(std::string(flags), *entry.value, std::string(help));
    entry.option->type_name(std::string(valueName));
    entry.option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  entries_.push_back(std::move(entry));
}

std::vector<GivenOption> RegisteredOptions::fromCommandLine() const {
  std::vector<GivenOption> given;
  for (const Entry& entry : entries_) {
    if (entry.option->count() == 0) continue;
    // A flag may be given a value (--shared=false); CLI11 has checked it.
    const std::string value = !entry.flag                ? *entry.value
                              : entry.option->as<bool>() ? "true"
                                                         : "false";
    given.push_back({entry.name, value, "--" + entry.name});
  }
  return given;
}

std::string RegisteredOptions::value(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name && !entry.flag && entry.option->count() > 0) return *entry.value;
  }
  return {};
}

namespace {

std::string readOptionFile(const std::string& path, std::span<const std::string_view> flagNames,
                           std::vector<GivenOption>& out) {
  std::vector<uint8_t> bytes;
  // An options file is a few lines; a megabyte is far more than any needs.
  if (std::string failure = readWholeFile(path, 1 << 20, bytes); !failure.empty()) return failure;
  const ConfigResult config =
      parseConfig(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!config.ok) return path + ":" + std::to_string(config.errorLine) + ": " + config.reason;
  for (const ConfigEntry& entry : config.entries) {
    GivenOption option{entry.option, entry.value, path + ":" + std::to_string(entry.line)};
    if (entry.option == "config") return option.where + ": unknown option 'config'";
    for (const std::string_view flag : flagNames) {
      if (entry.option != flag) continue;
      bool on = false;
      if (!parseFlagValue(entry.value, on)) {
        return option.where + ": bad value '" + entry.value + "' for " + entry.option +
               ": a flag takes true or false";
      }
      option.value = on ? "true" : "false";
    }
    out.push_back(std::move(option));
  }
  return {};
}

}  // namespace

std::string readOptionFiles(const std::string& configPath, const std::string& inputPath,
                            std::span<const std::string_view> flagNames,
                            std::vector<GivenOption>& out) {
  if (!configPath.empty()) {
    if (std::string failure = readOptionFile(configPath, flagNames, out); !failure.empty()) {
      return failure;
    }
  }
  const std::string own = inputPath + ".tarn";
  std::error_code ec;
  if (fs::exists(own, ec)) return readOptionFile(own, flagNames, out);
  return {};
}

std::string readWholeFile(const fs::path& path, uint64_t limit, std::vector<uint8_t>& bytes) {
  const std::string name = path.string();
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "cannot read " + name + ": it is a directory";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + name + ": " + std::strerror(errno);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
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
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return "cannot read " + name + ": " + std::strerror(errno);
  }
  return {};
}

std::string parseNumber(std::string_view text, uint32_t low, uint32_t high, uint32_t& value) {
  uint32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return "a whole number is expected";
  }
  if (parsed < low || parsed > high) {
    return "it must be from " + std::to_string(low) + " to " + std::to_string(high);
  }
  value = parsed;
  return {};
}

void commandFailed(std::string_view command, const std::string& message) {
  std::cerr << "tarn " << command << ": " << message << '\n';
  throw CLI::RuntimeError(1);
}

void commandWarning(std::string_view command, const std::string& message) {
  std::cerr << "tarn " << command << ": warning: " << message << '\n';
}

}  // namespace tarn
