#pragma once
// Palette files: reading a palette an artist's editor keeps, and writing the
// game's palette back in a form such an editor opens.
//
// Formats, known by the file name's extension (case does not matter):
//   .pal  text form: a signature line, a version line "0100", a count line,
//         then that many lines "R G B"; or the RIFF form: "RIFF", size,
//         "PAL ", a "data" chunk holding version 0x0300, a count and 4 bytes
//         an entry (red, green, blue, flags). Told apart by the first bytes.
//   .gpl  a signature line, optional "Name:" and "Columns:" lines, then one
//         entry a line: "R G B" and an optional name; '#' lines are comments.
//   .act  256 RGB triples (768 bytes), optionally followed by a big-endian
//         count of the colours used and a transparent index (772 bytes). The
//         transparent index is not read: index 0 is transparent on the console.
//   .hex  one "RRGGBB" a line, optionally behind a '#'.
//   .png, .bmp  an indexed picture's palette in stored order; for a
//         true-colour picture its distinct colours (compared in 15 bits,
//         pixels with alpha 0 left out) in reading order, rows from the top.
//
// Text formats: a UTF-8 byte order mark at the start is skipped, lines end in
// LF or CR LF, blank lines are allowed where entries are (not before the
// signature), and spaces or tabs may surround the values. Components are
// decimal 0 to 255 (hexadecimal digits in .hex).
//
// Every refusal is one clause without the file name (the caller adds it):
// "line 3: ..." for text formats, "byte 24: ..." for binary ones. A palette
// holds 1 to 256 entries; more, none, or a count that disagrees with the
// entries is refused. Only the caller opens files; files above
// kMaxPaletteFileBytes are refused before anything is parsed.
//
// Writing widens each 15-bit colour to 8 bits a component with c << 3 | c >> 2
// (so 31 becomes 255 and the colour converts back to itself), and reading the
// written bytes again gives the same 15-bit colours in the same order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/picture.h"

namespace tarn {

/// Largest palette file read (pictures are bounded by PictureLimits instead).
inline constexpr uint64_t kMaxPaletteFileBytes = uint64_t{1} << 20;
/// Most entries a palette holds.
inline constexpr uint32_t kMaxPaletteEntries = 256;

enum class PaletteFormat { pal, gpl, act, hex, picture };

/// The format a file name's extension announces (".png" and ".bmp" are
/// pictures), nothing for any other extension.
std::optional<PaletteFormat> paletteFormatOf(std::string_view fileName);

struct PaletteRead {
  bool ok = false;
  std::vector<Rgba> colors;        ///< 8-bit colours in file order, alpha 255
  std::vector<uint16_t> colors15;  ///< the same colours converted to 15 bits (color15)
  std::string reason;              ///< when !ok: one clause, no file name, no line end
};

/// Reads a palette file held whole in memory. For PaletteFormat::picture the
/// bytes are a PNG or BMP file, read with readPicture and `limits`.
PaletteRead readPalette(PaletteFormat format, std::span<const uint8_t> file,
                        const PictureLimits& limits = {});

/// The palette of a picture already read (see the .png, .bmp rule above).
PaletteRead paletteFromPicture(const Picture& picture);

enum class PaletteExport { gpl, pal, act, png };

/// The export format of a command-line name: "gpl", "pal", "act" or "png".
std::optional<PaletteExport> paletteExportNamed(std::string_view name);

/// The ending of an exported file's name after the base: ".palette.gpl" etc.
std::string_view paletteExportSuffix(PaletteExport format);

struct PaletteWritten {
  bool ok = false;
  std::vector<uint8_t> file;  ///< the whole file, when ok
  std::string reason;         ///< when !ok
};

/// Writes `colors15` (1 to 256 entries; bit 15 is ignored) in `format`.
///   gpl: the signature, "Name: " + `name` (line ends and control characters
///        become spaces), "Columns: 16", then one "R G B<TAB>entry N" line each.
///   pal: the text form with CR LF line ends (the form more editors read).
///   act: 772 bytes, the count of entries, transparent index 0xFFFF (none);
///        entries past the count are black.
///   png: an 8-bit indexed picture, one pixel an entry, 16 entries a row (fewer
///        when the palette is shorter), pixel i taking index i, unused pixels of
///        the last row index 0. One pixel an entry keeps the swatch the exact
///        palette an editor loads, with nothing to scale back; editors zoom.
PaletteWritten writePalette(PaletteExport format, std::span<const uint16_t> colors15,
                            std::string_view name = "palette");

/// 8-bit colour of a 15-bit one, each component widened as c << 3 | c >> 2.
Rgba widenColor15(uint16_t color);

}  // namespace tarn
