#pragma once
// TarnUnpack's settings, letter table and usage text.

#include <cstdint>
#include <span>

#include "frontend/job_settings.h"
#include "frontend/option_scanner.h"

namespace tarn {

/// What a run of TarnUnpack does with its input.
enum class UnpackMode : uint8_t {
  kWrite,    ///< write the decoded data (the default)
  kChain,    ///< -t: print the chain of blocks on standard output
  kVerify,   ///< -v: check every block, write nothing
  kPreview,  ///< -g: render the image as a 24-bit BMP file
};

/// The settings of a run. The shared scanner fills a JobSettings; TarnUnpack's
/// letters reach the fields of their own through it, since the scanner is
/// always handed an UnpackSettings (see tarnUnpackLetters). Of the shared
/// fields TarnUnpack reads outputNameGiven and outputArgument (-O),
/// bitmapFormat (-m: the data is an index bitmap screen) and writePalette
/// (-n clears it: a binary file has no palette in front of the data).
struct UnpackSettings : JobSettings {
  UnpackMode mode = UnpackMode::kWrite;  ///< the last of -t, -v, -g wins
  uint32_t width = 0;                    ///< -W: image width in pixels, 0 when not given
  uint32_t depth = 0;                    ///< -D: 1, 2, 4, 8 or 16 bits per pixel, 0 when not given
};

/// Largest width -W accepts.
inline constexpr uint32_t kMaxPreviewWidth = 65535;

/// The letters TarnUnpack reads: g, m, n, t, v, D, O, W. Every other character
/// is accepted and has no effect, so the Bmp2Tarn forms -bm and -np read as
/// -m and -n. The scanner must be given an UnpackSettings.
std::span<const LetterEntry> tarnUnpackLetters();

inline constexpr const char* kTarnUnpackUsage[] = {
    "Usage:\tTarnUnpack [-t] [-v] [-g] [-m] [-n] [-W width] [-D depth] [-O outputFile] "
    "inputFile\n",
    "       -t              Print the chain of blocks.\n",
    "       -v              Verify every block.\n",
    "       -g              Preview image as 24-bit BMP.\n",
    "       -m              Index bitmap screen.\n",
    "       -n              No palette in binary input.\n",
    "       -W width        Image width in pixels.\n",
    "       -D depth        Bits per pixel: 1, 2, 4, 8, 16.\n",
    "       -O outputFile   Change of output file.\n",
};
inline constexpr int kTarnUnpackUsageLines = 9;

}  // namespace tarn
