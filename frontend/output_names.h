#pragma once
// The names of a run: input path, output path, and the C array's name, which
// grow by suffixes that record what was done to the data.

#include <string>
#include <string_view>

#include "frontend/job_settings.h"

namespace tarn {

struct OutputNames {
  std::string inputPath;   ///< as on the command line
  std::string outputPath;  ///< the -O word, or derived from inputPath and grown by suffixes
  std::string symbolName;  ///< the main array's name
  std::string baseSymbol;  ///< symbolName before any suffix (names the palette array)
};

/// Fills outputPath, symbolName and baseSymbol from inputPath (or the -O word).
/// The symbol is cut at the last '.' (which may lie in a directory); without
/// -O the output path is the input path without its extension; -s removes
/// everything up to the last '/' and then up to the last '\' from the symbol.
void deriveNames(const JobSettings& settings, OutputNames& names);

/// Appends a stage suffix to the symbol, and to the output path unless -O named it.
void appendStageSuffix(const JobSettings& settings, OutputNames& names, std::string_view suffix);

}  // namespace tarn
