#pragma once
// TarnComp's letter table and usage text.

#include <span>

#include "frontend/option_scanner.h"
#include "frontend/settings.h"

namespace tarn {

/// The letters TarnComp reads: b, d, h, l, r, s, O. Every other character
/// (the f of its usage line included) is accepted and has no effect.
std::span<const LetterEntry<TarnCompSettings>> tarnCompLetters();

inline constexpr const char* kTarnCompUsage[] = {
    ("Usage:\tTarnComp [-b] [-f] [-h] [-d 8|16] [-r] [-l search] [-h 4|8] [-s] [-O outputFile] "
     "inputFile\n"),
    "       -b              Binary file output.\n",
    "       -h              Raw data header.\n",
    "       -d bitSize      Differential filter.\n",
    "       -r              Runlength encode.\n",
    "       -l search       LZ77      encode.\n",
    "       -h bitSize      Huffman   encode.\n",
    "       -s              Short symbol deleted path.\n",
    "       -O outputFile   Change of output file.\n",
};

}  // namespace tarn
