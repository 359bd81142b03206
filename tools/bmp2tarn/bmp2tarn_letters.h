#pragma once
// Bmp2Tarn's letter table and usage text.

#include <span>

#include "frontend/option_scanner.h"
#include "frontend/settings.h"

namespace tarn {

/// The letters Bmp2Tarn reads: 2, O, b, c, d, f, h, l, n, o, r, s. Every
/// other character (i, m, p and 3 of the usage forms -bi, -bm, -np, -o3
/// included) is accepted and has no effect of its own.
std::span<const LetterEntry<Bmp2TarnSettings>> bmp2TarnLetters();

/// The usage text; its first line is written in two pieces.
inline constexpr const char* kBmp2TarnUsage[] = {
    "Usage:\tbmp2lumo",
    (" [-bi] [-bm|c] [-f] [-h] [-d 8|16] [-r] [-l search] [-h 4|8] [-np] [-s] [-o offset] "
     "[-O outputFile] inputFile.bmp\n"),
    "       -bi             Binary    file   output.\n",
    "       -bm             Bitmap    format output.\n",
    "       -c              Character format output (Default).\n",
    "       -f              Flip.\n",
    "       -h              Raw data header.\n",
    "       -d bitSize      Differential filter.\n",
    "       -r              Runlength encode.\n",
    "       -l search       LZ77      encode.\n",
    "       -h bitSize      Huffman   encode.\n",
    "       -np             No palette.\n",
    "       -s              Short symbol deleted path.\n",
    "       -o offset       Image shifted by offset.\n",
    "       -O outputFile   Change of output file.\n",
};

}  // namespace tarn
