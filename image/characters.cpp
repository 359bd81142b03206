#include "image/characters.h"

#include <algorithm>
#include <string>

#include "format/block_format.h"
#include "image/pixel_transform.h"

namespace tarn {

namespace {

// "A*W/8*H/8 + D": the bytes (or words) of a full character, then width and
// height, which the C expression turns into the count of full characters;
// then the header's bytes (or its one word).
ArrayDeclaration characterDeclaration(std::string_view symbol, const ImageModel& image,
                                      const ConversionOptions& options) {
  const uint32_t divisor = options.depthDivisor;
  const bool word32 = options.word32;
  const uint64_t perCharacter = word32 ? image.depth * 2u / divisor : image.depth * 8u / divisor;
  const uint64_t header = options.rawHeader ? (word32 ? 1 : 4) : 0;
  ArrayDeclaration declaration;
  declaration.name = symbol;
  declaration.elementBytes = word32 ? 4 : (image.depth + 7u) / 8u;
  declaration.dimension = std::to_string(perCharacter) + "*" + std::to_string(image.width) + "/8*" +
                          std::to_string(image.height) + "/8 + " + std::to_string(header);
  // Evaluated as C does, left to right with integer division.
  declaration.elementCount = perCharacter * image.width / 8 * image.height / 8 + header;
  return declaration;
}

// The comment of a character's first line.
std::string characterComment(uint64_t number, uint32_t band, bool bandComplete) {
  std::string text = std::to_string(number);
  if (bandComplete) text += "  " + std::to_string(band);
  return text;
}

// One character of `rowCount` rows of `row.bytes` bytes each, as u8 items a
// row to a line. Rows without bytes (1 bpp with the divisor 2) have no line.
void writeCharacterBytes(ArrayWriter& out, std::span<const uint8_t> bytes, const CharacterRow& row,
                         uint32_t rowCount, const std::string& comment) {
  if (row.bytes == 0) return;
  for (uint32_t r = 0; r < rowCount; ++r) {
    out.items(bytes.subspan(uint64_t{r} * row.bytes, row.bytes));
    if (r == 0) out.comment(comment);
    out.endLine();
  }
}

// The same character as u32 words. Word w starts at byte 4w and stands on
// the line of row 4w / row.bytes; the last word may be partial and is filled
// with zero bytes by the writer.
void writeCharacterWords(ArrayWriter& out, std::span<const uint8_t> bytes, const CharacterRow& row,
                         uint32_t rowCount, const std::string& comment) {
  const uint64_t total = bytes.size();
  for (uint32_t r = 0; r < rowCount && row.bytes != 0; ++r) {
    // Words that begin in [r * rowBytes, (r + 1) * rowBytes).
    const uint64_t firstWord = (uint64_t{r} * row.bytes + 3) / 4;
    const uint64_t endWord = (uint64_t{r + 1} * row.bytes + 3) / 4;
    if (firstWord == endWord) continue;
    const uint64_t begin = firstWord * 4;
    const uint64_t end = std::min(endWord * 4, total);
    out.items(bytes.subspan(begin, end - begin));
    if (r == 0) out.comment(comment);
    out.endLine();
  }
}

}  // namespace

CharacterGeometry characterGeometry(const ImageModel& image, const ConversionOptions& options) {
  return characterGeometry(image.depth, image.width, image.height, options.depthDivisor);
}

uint64_t characterDataSize(const ImageModel& image, const ConversionOptions& options) {
  return (options.rawHeader ? 4 : 0) + characterGeometry(image, options).dataSize();
}

void convertCharacters(const ImageModel& image, const ConversionOptions& options,
                       std::span<uint8_t> out) {
  const CharacterGeometry geometry = characterGeometry(image, options);
  const PixelTransform transform = pixelTransform(image.depth, options, true);
  // Plain locals: the stores into `out` (bytes, which may alias anything)
  // would otherwise force the loops to reload these from memory.
  const PixelRows rows = image.rows;
  const uint32_t columns = geometry.columns;
  const uint32_t step = geometry.step;
  const bool reduce = geometry.reduce;
  // Every column but the last stores the same row.
  const uint32_t fullBytes = geometry.rowOf(0).bytes;
  const uint32_t lastBytes = columns > 0 ? geometry.rowOf(columns - 1).bytes : 0;
  uint8_t* const target = out.data();
  size_t length = options.rawHeader ? 4 : 0;
  for (uint32_t band = 0; band < geometry.bands; ++band) {
    const uint32_t rowCount = geometry.bandRows(band);
    for (uint32_t column = 0; column < columns; ++column) {
      const uint32_t outputBytes = column + 1 == columns ? lastBytes : fullBytes;
      for (uint32_t r = 0; r < rowCount; ++r) {
        const std::span<const uint8_t> source = rows.row(band * kCharacterSide + r);
        uint64_t sourceColumn = uint64_t{column} * step;
        for (uint32_t produced = 0; produced < outputBytes; ++produced) {
          const uint8_t first = transformByte(rowByte(source, sourceColumn++), transform);
          if (reduce) {
            // The second byte of a pair may lie past the row's units: the
            // half-used last byte of an odd width, or row padding (0 when
            // missing).
            const uint8_t second = transformByte(rowByte(source, sourceColumn++), transform);
            target[length++] = packTo2Bit(first, second, transform.offset);
          } else {
            target[length++] = first;
          }
        }
      }
    }
  }
  if (options.rawHeader) putHeaderWord(target, static_cast<uint32_t>(length), kTypeRaw);
}

void writeCharacters(ArrayWriter& out, std::string_view symbol, const ImageModel& image,
                     const ConversionOptions& options, std::span<const uint8_t> data) {
  out.beginArray(characterDeclaration(symbol, image, options));
  if (options.rawHeader) {
    out.items(data.first(4));
    out.endLine();
    out.blankLine();
    data = data.subspan(4);
  }

  const CharacterGeometry geometry = characterGeometry(image, options);
  uint64_t number = 0;
  size_t at = 0;
  for (uint32_t band = 0; band < geometry.bands; ++band) {
    const uint32_t rowCount = geometry.bandRows(band);
    for (uint32_t column = 0; column < geometry.columns; ++column, ++number) {
      const CharacterRow row = geometry.rowOf(column);
      // The band number marks the first character of a band whose first row
      // is complete: only column 0 can reach a source column equal to the
      // output bytes of a row.
      const bool bandComplete = row.endColumn == geometry.rowOutput;
      const std::span<const uint8_t> bytes = data.subspan(at, uint64_t{row.bytes} * rowCount);
      at += bytes.size();
      const std::string comment = characterComment(number, band, bandComplete);
      if (options.word32) {
        writeCharacterWords(out, bytes, row, rowCount, comment);
      } else {
        writeCharacterBytes(out, bytes, row, rowCount, comment);
      }
      // Every character ends with an empty line, also one without bytes.
      out.blankLine();
    }
  }
  out.endArray();
}

}  // namespace tarn
