#pragma once
// The output options tarn gfx and tarn pack share (-o, -n, -f, --no-header,
// --parse) and the last step of both: naming the asset and writing its files.

#include <string>
#include <string_view>

#include "output/asset.h"
#include "output/asset_files.h"
#include "output/asset_names.h"
#include "tools/tarn/compression.h"

namespace tarn {

struct OutputSettings {
  std::string base;  ///< -o; empty: the input's name in the current directory
  std::string name;  ///< -n; empty: the base's file name made an identifier
  AssetFormat format = AssetFormat::c;
  bool header = true;
  Lz77Parse parse = Lz77Parse::optimal;
};

std::string parseFormat(std::string_view text, AssetFormat& format);
std::string parseLzParse(std::string_view text, Lz77Parse& parse);

/// The appliers of the shared options, for any settings with an `out` member.
template <class S>
std::string applyBase(S& s, std::string_view v) {
  if (v.empty()) return "the output base is empty";
  s.out.base = v;
  return {};
}
template <class S>
std::string applyName(S& s, std::string_view v) {
  std::string problem = givenPrefixProblem(v);
  if (problem.empty()) s.out.name = v;
  return problem;
}
template <class S>
std::string applyFormat(S& s, std::string_view v) {
  return parseFormat(v, s.out.format);
}
template <class S>
std::string applyNoHeader(S& s, std::string_view v) {
  s.out.header = v != "true";
  return {};
}
template <class S>
std::string applyParse(S& s, std::string_view v) {
  return parseLzParse(v, s.out.parse);
}
/// --config is read before the other options; its row only registers it.
template <class S>
std::string applyNothing(S&, std::string_view) {
  return {};
}

/// The output base: -o, or the input's file name without its extension, in
/// the current directory; -o ending in a separator ("out/") puts that name
/// in the directory it names.
std::string outputBase(const OutputSettings& settings, const std::string& inputPath);

/// The symbol prefix: -n made an identifier (givenPrefixProblem() has
/// refused what cannot be one), or the base's file name made one, with
/// "asset_" in front where it would start with a digit or '_'.
std::string assetName(const OutputSettings& settings, const std::string& base);

/// Writes the asset's files for `settings` (all or none, under the lock of
/// the base), refusing any that would overwrite the input. Fails the command
/// on error. `extra` files (such as an exported palette) are written with
/// them, in the same all-or-none step.
void writeAsset(std::string_view command, const Asset& asset, const OutputSettings& settings,
                const std::string& base, const std::string& inputPath,
                std::vector<OutputFile> extra = {});

}  // namespace tarn
