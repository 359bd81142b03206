#pragma once
// The one line per asset that --verbose prints on standard output once the
// files are written: a summary is asked for, so it goes where a build's log
// keeps what a step did, apart from warnings and errors on standard error.
// The form is stable, for people and for scripts:
//
//   tarn gfx: IMAGE: pictures P, tiles CUT -> KEPT, banks B; SECTION ...; ...
//   tarn pack: FILE: data ...
//
// where each SECTION is "NAME DECODED -> STORED bytes CHAIN", CHAIN "none"
// when stored plain, followed after auto by " (auto: CHAIN SIZE, ...)" with
// every candidate that encoded, in the order tried.

#include <span>
#include <string>
#include <string_view>

#include "output/asset.h"
#include "tools/tarn/compression.h"

namespace tarn {

/// "NAME DECODED -> STORED bytes CHAIN", and auto's candidates when given.
std::string sectionSummary(std::string_view name, const AssetSection& section,
                           std::span<const ChainSize> candidates);

/// Prints "tarn COMMAND: INPUT: " and `parts` joined by "; " as one line on
/// standard output.
void printSummary(std::string_view command, const std::string& input,
                  std::span<const std::string> parts);

}  // namespace tarn
