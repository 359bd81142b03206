#pragma once
// Characters: the image cut into 8x8-pixel characters in the target's pixel
// formats, stored one after another.
//
// Bands of 8 image rows are taken from the top (the last band may hold
// fewer), characters within a band from left to right. Character column c
// covers the source bytes from c x step up to the smaller of (c + 1) x step
// and rowBytes, where the step is bitsPerPixel bytes (8 pixels), so the last
// column may be narrower. A character's bytes are its rows from the top down.
// A character row yields up to bitsPerPixel / depthDivisor output bytes: with
// the 2-bit reduction (4 bpp only) every two source bytes give one; at 1 and
// 8 bpp the divisor only shortens the row (to 0 bytes at 1 bpp).

#include <cstdint>
#include <span>
#include <string_view>

#include "frontend/files.h"
#include "frontend/job_settings.h"
#include "image/bmp_header.h"
#include "image/pixel_rows.h"

namespace tarn {

/// One row of one character column.
struct CharacterRow {
  uint32_t bytes = 0;      ///< output bytes the row yields
  uint64_t endColumn = 0;  ///< source column reached after it
};

/// The division of an image of 1, 4 or 8 bpp into characters.
struct CharacterLayout {
  uint32_t step = 0;       ///< source bytes per character row: bitsPerPixel
  uint32_t rowOutput = 0;  ///< output bytes of a full character row: bitsPerPixel / depthDivisor
  bool reduce = false;     ///< 2-bit reduction: 4 bpp with depthDivisor 2
  uint32_t rowBytes = 0;   ///< source bytes of an image row that are converted
  uint32_t rows = 0;       ///< image rows
  uint32_t columns = 0;    ///< characters per band: ceil(rowBytes / step)
  uint32_t bands = 0;      ///< ceil(rows / 8)

  /// Rows of band b: 8, or fewer in the last band.
  uint32_t bandRows(uint32_t band) const { return rows - band * 8 < 8 ? rows - band * 8 : 8; }
  CharacterRow rowOf(uint32_t column) const;
};

CharacterLayout characterLayout(const BmpInfo& info, const JobSettings& settings);

/// Bytes of the character buffer, the raw header word included when
/// `rawHeader` is set. Bounded by the bytes of the stored pixel rows.
uint64_t characterDataSize(const BmpInfo& info, const JobSettings& settings);

/// Fills `out` (characterDataSize bytes) with the characters, behind the raw
/// header word (type 0, size = the whole length) when `rawHeader` is set; the
/// caller has checked that the length fits the word's 24-bit size field.
void convertCharacters(const PixelRows& rows, const BmpInfo& info, const JobSettings& settings,
                       std::span<uint8_t> out);

/// Writes the character buffer as a C array of u8 items, or of little-endian
/// u32 words when word32Output is set. Each character's first line carries
/// " // n" with its number (counted over the whole image) and, when its first
/// row is complete and it is the first of its band, "  b" with the band
/// number; an empty line follows each character.
///
/// u32 words are taken per character: its bytes grouped in order into words,
/// the last partial word filled with zero bytes. A word stands on the line of
/// the character row that holds its first byte; a row in which no word begins
/// has no line. Rows of whole words thus give one line per row.
void writeCharactersText(OutputFile& out, std::string_view symbol, const BmpInfo& info,
                         const JobSettings& settings, std::span<const uint8_t> data);

}  // namespace tarn
