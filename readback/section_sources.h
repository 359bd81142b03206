#pragma once
// The stored bytes of an asset's sections, read back from whichever form the
// converter wrote: C source (byte, halfword or word arrays), GNU assembly
// (labels followed by .byte, .hword/.short/.2byte and .word/.long/.4byte/.int
// lines), or one binary file per section.
//
// The text readers are the shared array readers (c_arrays.h in its loose
// reading, asm_arrays.h); they accept what the writers emit and the usual
// hand edits: comments (C's two kinds; '@', '#' and "//" line comments in
// assembly), spliced lines and preprocessor lines in C, qualifiers and
// attributes, hexadecimal, octal, binary or decimal items with an optional
// last comma. Items are stored little-endian, as the handheld reads them.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readback/asset_header.h"
#include "readback/unpack_files.h"

namespace tarn {

/// The arrays of one source text by symbol name.
struct SymbolBytesResult {
  bool ok = false;
  std::string reason;  ///< "line N: ...", when !ok
  std::map<std::string, std::vector<uint8_t>> symbols;
};

/// Every array definition of C source text.
SymbolBytesResult readCArrays(std::string_view text);

/// Every label of assembly text with the data directives that follow it up to
/// the next label.
SymbolBytesResult readAsmData(std::string_view text);

/// Where the sections come from.
enum class SourceForm : uint8_t { c, assembly, binary };

struct SectionBytesResult {
  bool ok = false;
  std::string reason;
  SourceForm form = SourceForm::c;
  std::filesystem::path source;                        ///< the file read (first one for binary)
  std::map<std::string, std::filesystem::path> files;  ///< the file of each section, by key
  std::map<std::string, std::vector<uint8_t>> bytes;   ///< by section key
  /// The section's part of its symbol or file name as spelled there, by
  /// section key: "Level1_map" for LEVEL1_MAP (names of previews keep it).
  std::map<std::string, std::string> spelling;
};

/// The stored bytes of every section of `header`, for the header file
/// `headerPath`: from BASE.c or BASE.s (the newer when both exist), else
/// BASE.<section>.bin (a pack's
/// data: BASE.bin), BASE being the header's path without ".h". A header that
/// declares no symbols was written for the binary form, whose files are then
/// tried first. In the text forms a section's symbol is the one whose name in
/// upper case is the section's macro prefix (a pack's data: NAME itself).
///
/// No file is read past what the header lets it hold: a section's binary
/// file its stated size + 4 bytes (kBinarySlack), a C or assembly source 8
/// bytes a stated byte over all sections + 64 KiB (kTextSlack), room for any
/// spelling of the items and comments around them.
SectionBytesResult readSectionBytes(const AssetHeader& header,
                                    const std::filesystem::path& headerPath,
                                    const UnpackFiles& files);

inline constexpr uint64_t kBinarySlack = 4;
inline constexpr uint64_t kTextBytesPerByte = 8;
inline constexpr uint64_t kTextSlack = uint64_t{64} << 10;

}  // namespace tarn
