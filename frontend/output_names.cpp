#include "frontend/output_names.h"

namespace tarn {

namespace {

void removeThroughLast(std::string& text, char separator) {
  const size_t at = text.rfind(separator);
  if (at != std::string::npos) text.erase(0, at + 1);
}

}  // namespace

void deriveNames(const JobSettings& settings, OutputNames& names) {
  names.outputPath = settings.outputNameGiven ? settings.outputArgument : names.inputPath;
  names.symbolName = names.outputPath;
  const size_t dot = names.symbolName.rfind('.');
  if (dot != std::string::npos) names.symbolName.erase(dot);
  if (!settings.outputNameGiven) names.outputPath = names.symbolName;
  if (settings.shortSymbol) {
    removeThroughLast(names.symbolName, '/');
    removeThroughLast(names.symbolName, '\\');
  }
  names.baseSymbol = names.symbolName;
}

void appendStageSuffix(const JobSettings& settings, OutputNames& names, std::string_view suffix) {
  names.symbolName += suffix;
  if (!settings.outputNameGiven) names.outputPath += suffix;
}

}  // namespace tarn
