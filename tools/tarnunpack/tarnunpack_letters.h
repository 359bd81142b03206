#pragma once
// TarnUnpack's settings, letter table and usage text.

#include <cstdint>
#include <span>

#include "frontend/option_scanner.h"
#include "frontend/output_names.h"
#include "frontend/settings.h"

namespace tarn {

/// What a run of TarnUnpack does with its input.
enum class UnpackMode : uint8_t {
  write,    ///< write the decoded data (the default)
  chain,    ///< -t: print the chain of blocks on standard output
  verify,   ///< -v: check every block, write nothing
  preview,  ///< -g: render the image as a 24-bit BMP file
};

/// The settings of a run: the common part (-O) and TarnUnpack's own.
struct UnpackSettings : CommonSettings {
  UnpackMode mode = UnpackMode::write;  ///< the last of -t, -v, -g wins
  bool bitmapFormat = false;            ///< -m: the data is an index bitmap screen
  bool writePalette = true;             ///< -n clears it: a binary file has no palette in front
  uint32_t width = 0;                   ///< -W: image width in pixels, 0 when not given
  uint32_t depth = 0;                   ///< -D: 1, 2, 4, 8 or 16 bits per pixel, 0 when not given
};

/// Largest width -W accepts.
inline constexpr uint32_t kMaxPreviewWidth = 65535;

/// The most TarnUnpack reads from any input, a regular file (refused from its
/// size) or a stream (refused once it passes the limit): C text of 8 GiB is
/// more than TarnComp writes for the 1 GiB it reads at most (5.125 bytes of
/// text a byte).
inline constexpr uint64_t kMaxUnpackStreamInput = uint64_t{8} << 30;

/// The letters TarnUnpack reads: g, m, n, t, v, D, O, W. Every other character
/// is accepted and has no effect, so the Bmp2Tarn forms -bm and -np read as
/// -m and -n.
std::span<const LetterEntry<UnpackSettings>> tarnUnpackLetters();

/// What the names of a run are derived from: the input word, -O, and whether
/// the mode writes an output at all (-t and -v do not). The output path's
/// ending ("_Unpack.bin", "_Preview.bmp") is added by the tool.
NameRequest unpackNameRequest(const UnpackSettings& settings, const char* inputWord);

inline constexpr const char* kTarnUnpackUsage[] = {
    ("Usage:\tTarnUnpack [-t] [-v] [-g] [-m] [-n] [-W width] [-D depth] [-O outputFile] "
     "inputFile\n"),
    "       -t              Print the chain of blocks.\n",
    "       -v              Verify every block.\n",
    "       -g              Preview image as 24-bit BMP.\n",
    "       -m              Index bitmap screen.\n",
    "       -n              No palette in binary input.\n",
    "       -W width        Image width in pixels.\n",
    "       -D depth        Bits per pixel: 1, 2, 4, 8, 16.\n",
    "       -O outputFile   Change of output file.\n",
};

}  // namespace tarn
