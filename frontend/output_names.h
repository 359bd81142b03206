#pragma once
// The names of a run, derived once from the settings: the output path and
// the C array's name, which record what was done to the data. The array name
// of Bmp2Tarn grows by the image kind's suffix, "_Head" for a raw header
// word, then one suffix per stage in the order the stages run; the output
// path (unless -O names it) by the stage suffixes and the extension.
//
// readNameRecord is the inverse: it reads an array name back into the image
// kind, the raw header and the chain of stages.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/geometry.h"

namespace tarn {

/// The suffix each of Bmp2Tarn's image layouts gives the array name.
struct ImageKindInfo {
  ImageLayout layout;
  std::string_view suffix;
};

inline constexpr std::array<ImageKindInfo, 3> kImageKinds = {{
    {ImageLayout::characters, "_Char"},
    {ImageLayout::indexBitmap, "_IndexBitmap"},
    {ImageLayout::rawBitmap, "_RawBitmap"},
}};

inline constexpr std::string_view imageKindSuffix(ImageLayout layout) {
  for (const ImageKindInfo& kind : kImageKinds) {
    if (kind.layout == layout) return kind.suffix;
  }
  return {};
}

/// Bmp2Tarn's suffix for data behind a raw header word.
inline constexpr std::string_view kRawHeaderSuffix = "_Head";

/// What Bmp2Tarn's palette array adds to the base symbol; TarnUnpack tells
/// the palette from the data by it.
inline constexpr std::string_view kPaletteSuffix = "_Palette";

/// What the names are derived from.
struct NameRequest {
  std::string_view inputPath;            ///< the input word as on the command line
  bool outputNameGiven = false;          ///< -O named the output
  std::string_view outputArgument;       ///< the -O word
  bool shortSymbol = false;              ///< -s: the array name loses its directories
  std::optional<ImageLayout> imageKind;  ///< Bmp2Tarn's kind of data
  bool rawHeaderSuffix = false;          ///< Bmp2Tarn with -h: "_Head" after the kind
  std::string_view stages;               ///< stage letters in the order the stages run
  std::string_view extension;            ///< added to a derived output path: ".c", ".bin", ...
  /// False when the run writes no output (TarnUnpack -t, -v): a name that
  /// cannot be derived is then no fault.
  bool writesOutput = true;
};

struct OutputNames {
  std::string inputPath;   ///< as on the command line
  std::string outputPath;  ///< the -O word, or derived from inputPath
  std::string symbolName;  ///< the main array's name
  std::string baseSymbol;  ///< symbolName before any suffix
  /// Bmp2Tarn's palette array: baseSymbol and "_Palette"; empty without an image kind.
  std::string paletteSymbol;
};

struct NamesResult {
  bool ok = false;
  /// When !ok: the input word's last '.' lies in a directory name and no -O
  /// names the output, so no output name can be derived.
  OutputNames names;
};

/// Derives the names. The symbol is the -O word or the input word, cut at
/// its last '.'; without -O the output path is the cut input word plus the
/// stage suffixes and the extension. -s removes everything up to the last
/// '/' and then up to the last '\' from the symbol. Without -O a last '.'
/// followed by a '/' or '\' (a dot in a directory name) is refused: cutting
/// there would name a file outside the input's own name.
NamesResult deriveOutputNames(const NameRequest& request);

/// True when `name` is a palette array's name, as deriveOutputNames gives it.
bool isPaletteName(std::string_view name);

/// What an array name records, read from its end.
struct NameRecord {
  std::string stages;                 ///< stage letters d, r, l, h, outermost (the last run) first
  bool rawHeader = false;             ///< "_Head"
  std::optional<ImageLayout> layout;  ///< from the kind suffix
};

/// Reads the stage suffixes from the end of `name` as long as one matches,
/// then "_Head", then the image kind's suffix.
NameRecord readNameRecord(std::string_view name);

}  // namespace tarn
