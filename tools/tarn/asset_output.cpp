#include "tools/tarn/asset_output.h"

#include <array>
#include <filesystem>
#include <utility>

#include "output/asset_names.h"
#include "output/atomic_file.h"
#include "tools/tarn/command_options.h"

namespace tarn {

namespace fs = std::filesystem;

std::string parseFormat(std::string_view text, AssetFormat& format) {
  static constexpr std::array<std::pair<std::string_view, AssetFormat>, 3> kFormats{
      {{"c", AssetFormat::c}, {"asm", AssetFormat::assembly}, {"bin", AssetFormat::binary}}};
  for (const auto& [name, value] : kFormats) {
    if (text == name) {
      format = value;
      return {};
    }
  }
  return "the format is c, asm or bin";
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
                const std::string& base, const std::string& inputPath) {
  const std::vector<OutputFile> files = assetFiles(asset, settings.format, base, settings.header);
  for (const OutputFile& file : files) {
    if (sameFile(file.path, inputPath)) {
      commandFailed(command, "cannot write " + file.path.string() + ": it is the input file");
    }
  }
  WriteOptions options;
  options.lockBase = base;
  const WriteResult written = writeFilesAtomically(files, options);
  if (!written.ok) commandFailed(command, written.error);
}

}  // namespace tarn
