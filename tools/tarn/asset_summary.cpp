/*
 * Builds the summary text of one section, and prints such parts as a single line behind the
 * command and input names.
 */
#include "tools/tarn/asset_summary.h"

#include <iostream>

namespace tarn {

std::string sectionSummary(std::string_view name, const AssetSection& section,
                           std::span<const ChainSize> candidates) {
  std::string line = std::string(name) + " " + std::to_string(section.decodedSize) + " -> " +
                     std::to_string(section.bytes.size()) + " bytes " +
                     (section.chain.empty() ? std::string("none") : section.chain);
  // Without candidates the line stops at the chain, as in "map 2048 -> 2048 bytes none"; with
  // them, the sizes tried follow in brackets.
  if (candidates.empty()) return line;
  line += " (auto:";
  for (size_t i = 0; i < candidates.size(); ++i) {
    line += (i == 0 ? " " : ", ") + candidates[i].chain + " " + std::to_string(candidates[i].size);
  }
  return line + ")";
}

void printSummary(std::string_view command, const std::string& input,
                  std::span<const std::string> parts) {
  std::string line = "tarn " + std::string(command) + ": " + input + ": ";
  for (size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? "" : "; ") + parts[i];
  // Flushed at once, so the line is out before anything the command does next.
  std::cout << line << '\n' << std::flush;
}

}  // namespace tarn
