/*
 * Settles what an asset's files and symbols are called, then writes them. outputBase() gives the
 * path the files are built on, assetName() takes the symbol prefix from that base unless a name
 * was given, and writeAsset() needs the same base for both the file paths and the lock. The
 * parsers return "" or a message, and set their result only on success.
 */
#include "tools/tarn/asset_output.h"

#include <array>
#include <filesystem>
#include <utility>

#include "format/name_lookup.h"
#include "output/asset_names.h"
#include "output/atomic_file.h"
#include "tools/tarn/command_options.h"

namespace tarn {

namespace fs = std::filesystem;

std::string parseFormat(std::string_view text, AssetFormat& format) {
  struct FormatName {
    AssetFormat format;
    std::string_view name;
  };
  static constexpr std::array<FormatName, 3> kFormats{
      {{AssetFormat::c, "c"}, {AssetFormat::assembly, "asm"}, {AssetFormat::binary, "bin"}}};
  const std::optional<AssetFormat> found = valueByName(kFormats, text, &FormatName::format);
  if (!found) return "the format is c, asm or bin";
  format = *found;
  return {};
}

std::string parseLzParse(std::string_view text, Lz77Parse& parse) {
  if (text == "greedy") {
    parse = Lz77Parse::greedy;
  } else if (text == "optimal") {
    parse = Lz77Parse::optimal;
  } else {
    return "the parse is greedy or optimal";
  }
  return {};
}

std::string outputBase(const OutputSettings& settings, const std::string& inputPath) {
  if (settings.base.empty()) return fileStem(inputPath);
  // "-o build/" names a directory: the outputs go there under the input's
  // name, rather than as build/.c with an empty symbol prefix.
  if (fs::path(settings.base).filename().empty()) return settings.base + fileStem(inputPath);
  return settings.base;
}

// Only the last part of the base counts: build/hero takes its prefix from `hero`, so directories
// never enter a symbol.
std::string assetName(const OutputSettings& settings, const std::string& base) {
  if (!settings.name.empty()) return makeIdentifier(settings.name);
  return prefixOfFileName(fs::path(base).filename().string());
}

namespace {

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

void writeAsset(std::string_view command, const Asset& asset, const OutputSettings& settings,
                const std::string& base, const std::string& inputPath,
                std::vector<OutputFile> extra) {
  std::vector<OutputFile> files = assetFiles(asset, settings.format, base, settings.header);
  // Joined before the check below, so the extra files are held against the input too.
  for (OutputFile& file : extra) files.push_back(std::move(file));
  for (const OutputFile& file : files) {
    if (sameFile(file.path, inputPath)) {
      commandFailed(command, "cannot write " + file.path.string() + ": it is the input file");
    }
  }
  WriteOptions options;
  options.lockBase = base;
  const WriteResult written = writeFilesAtomically(files, options);
  if (!written.ok) commandFailed(command, written.reason);
}

}  // namespace tarn
