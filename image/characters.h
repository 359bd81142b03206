#pragma once
// Characters: the image cut into 8x8-pixel characters in the target's pixel
// formats, stored one after another. The division into bands and columns is
// the character geometry of image/geometry.h.
//
// Bands of 8 image rows are taken from the top (the last band may hold
// fewer), characters within a band from left to right. Character column c
// covers the source bytes from c x step up to the smaller of (c + 1) x step
// and the row's units, where the step is bitsPerPixel bytes (8 pixels), so
// the last column may be narrower. A character's bytes are its rows from the
// top down. A character row yields up to bitsPerPixel / depthDivisor output
// bytes: with the 2-bit reduction (4 bpp only) every two source bytes give
// one; at 1 and 8 bpp the divisor only shortens the row (to 0 bytes at 1 bpp).

#include <cstdint>
#include <span>
#include <string_view>

#include "image/conversion_options.h"
#include "image/geometry.h"
#include "image/image_model.h"
#include "output/array_writer.h"

namespace tarn {

/// The character geometry of `image` (1, 4 or 8 bpp) under `options`.
CharacterGeometry characterGeometry(const ImageModel& image, const ConversionOptions& options);

/// Bytes of the character buffer, the raw header word included when
/// `rawHeader` is set. Bounded by the bytes of the stored pixel rows.
uint64_t characterDataSize(const ImageModel& image, const ConversionOptions& options);

/// Fills `out` (characterDataSize bytes) with the characters, behind the raw
/// header word (type 0, size = the whole length) when `rawHeader` is set; the
/// caller has checked that the length fits the word's 24-bit size field.
void convertCharacters(const ImageModel& image, const ConversionOptions& options,
                       std::span<uint8_t> out);

/// Writes the character buffer as an array of u8 items, or of little-endian
/// u32 words with `word32`. Each character's first line carries the comment
/// "n" with its number (counted over the whole image) and, when its first
/// row is complete and it is the first of its band, "n  b" with the band
/// number; an empty line follows each character.
///
/// u32 words are taken per character: its bytes grouped in order into words,
/// the last partial word filled with zero bytes. A word stands on the line of
/// the character row that holds its first byte; a row in which no word begins
/// has no line. Rows of whole words thus give one line per row.
void writeCharacters(ArrayWriter& out, std::string_view symbol, const ImageModel& image,
                     const ConversionOptions& options, std::span<const uint8_t> data);

}  // namespace tarn
