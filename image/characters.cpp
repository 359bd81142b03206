#include "image/characters.h"

#include <algorithm>

#include "encode/array_text.h"
#include "encode/stage_header.h"
#include "image/pixel_transform.h"

namespace tarn {

namespace {

constexpr uint32_t kCharacterRows = 8;

void writeDeclaration(OutputFile& out, std::string_view symbol, const BmpInfo& info,
                      const JobSettings& settings, bool word32) {
  const int32_t divisor = settings.depthDivisor;
  out.write(word32 ? "const u32 " : "const u");
  if (!word32) {
    writeDecimal(out, 8 * info.bytesPerElement);
    out.write(" ");
  }
  out.write(symbol);
  out.write("[");
  // Bytes (or words) of a full character, then width and height, which the
  // C expression turns into the count of full characters.
  writeDecimal(out, word32 ? info.bitsPerPixel * 2 / divisor : info.bitsPerPixel * 8 / divisor);
  out.write("*");
  writeDecimal(out, info.width);
  out.write("/8*");
  writeDecimal(out, info.height);
  out.write("/8 + ");
  writeDecimal(out, settings.rawHeader ? (word32 ? 1 : 4) : 0);
  out.write("] = {");
  out.endLine();
}

// The comments of a character's first line.
void writeCharacterComment(OutputFile& out, uint64_t number, uint32_t band, bool bandComplete) {
  out.write(" // ");
  writeDecimal(out, static_cast<long long>(number));
  if (bandComplete) {
    out.write("  ");
    writeDecimal(out, band);
  }
}

// One character of `rowCount` rows of `row.bytes` bytes each, as u8 items a
// row to a line. Rows without bytes (1 bpp with the divisor 2) have no line.
void writeCharacterBytes(OutputFile& out, std::span<const uint8_t> bytes, const CharacterRow& row,
                         uint32_t rowCount, bool bandComplete, uint64_t number, uint32_t band) {
  if (row.bytes == 0) return;
  for (uint32_t r = 0; r < rowCount; ++r) {
    writeByteItems(out, bytes.subspan(uint64_t{r} * row.bytes, row.bytes));
    if (r == 0) writeCharacterComment(out, number, band, bandComplete);
    out.endLine();
  }
}

// The same character as u32 words. Word w starts at byte 4w and stands on
// the line of row 4w / row.bytes; the last word may be partial and is filled
// with zero bytes by writeWordItems.
void writeCharacterWords(OutputFile& out, std::span<const uint8_t> bytes, const CharacterRow& row,
                         uint32_t rowCount, bool bandComplete, uint64_t number, uint32_t band) {
  const uint64_t total = bytes.size();
  for (uint32_t r = 0; r < rowCount && row.bytes != 0; ++r) {
    // Words that begin in [r * rowBytes, (r + 1) * rowBytes).
    const uint64_t firstWord = (uint64_t{r} * row.bytes + 3) / 4;
    const uint64_t endWord = (uint64_t{r + 1} * row.bytes + 3) / 4;
    if (firstWord == endWord) continue;
    const uint64_t begin = firstWord * 4;
    const uint64_t end = std::min(endWord * 4, total);
    writeWordItems(out, bytes.subspan(begin, end - begin));
    if (r == 0) writeCharacterComment(out, number, band, bandComplete);
    out.endLine();
  }
}

}  // namespace

CharacterRow CharacterLayout::rowOf(uint32_t column) const {
  const uint64_t start = uint64_t{column} * step;
  const uint64_t available = rowBytes > start ? rowBytes - start : 0;
  CharacterRow row;
  if (reduce) {
    // Each output byte consumes a pair of source bytes; a pair that starts at
    // the last column of the row takes its second byte from beyond rowBytes.
    row.bytes = static_cast<uint32_t>(std::min<uint64_t>(rowOutput, (available + 1) / 2));
    row.endColumn = start + 2 * uint64_t{row.bytes};
  } else {
    row.bytes = static_cast<uint32_t>(std::min<uint64_t>(rowOutput, available));
    row.endColumn = start + row.bytes;
  }
  return row;
}

CharacterLayout characterLayout(const BmpInfo& info, const JobSettings& settings) {
  CharacterLayout layout;
  layout.step = info.bitsPerPixel;
  layout.rowOutput = static_cast<uint32_t>(info.bitsPerPixel / settings.depthDivisor);
  layout.reduce = info.bitsPerPixel == 4 && settings.depthDivisor == 2;
  layout.rowBytes = info.rowBytes;
  layout.rows = info.height;
  layout.columns = static_cast<uint32_t>((uint64_t{info.rowBytes} + layout.step - 1) / layout.step);
  layout.bands =
      static_cast<uint32_t>((uint64_t{info.height} + kCharacterRows - 1) / kCharacterRows);
  return layout;
}

uint64_t characterDataSize(const BmpInfo& info, const JobSettings& settings) {
  const CharacterLayout layout = characterLayout(info, settings);
  uint64_t bytesPerImageRow = 0;
  if (layout.columns > 0) {
    // Every column but the last is full.
    bytesPerImageRow = uint64_t{layout.columns - 1} * layout.rowOf(0).bytes +
                       layout.rowOf(layout.columns - 1).bytes;
  }
  return (settings.rawHeader ? 4 : 0) + bytesPerImageRow * layout.rows;
}

void convertCharacters(const PixelRows& rows, const BmpInfo& info, const JobSettings& settings,
                       std::span<uint8_t> out) {
  const CharacterLayout layout = characterLayout(info, settings);
  const PixelTransform transform = pixelTransform(info.bitsPerPixel, settings, true);
  size_t length = settings.rawHeader ? 4 : 0;
  for (uint32_t band = 0; band < layout.bands; ++band) {
    for (uint32_t column = 0; column < layout.columns; ++column) {
      const uint32_t rowCount = layout.bandRows(band);
      const uint32_t outputBytes = layout.rowOf(column).bytes;
      for (uint32_t r = 0; r < rowCount; ++r) {
        const std::span<const uint8_t> source = rows.row(band * kCharacterRows + r);
        uint64_t sourceColumn = uint64_t{column} * layout.step;
        for (uint32_t produced = 0; produced < outputBytes; ++produced) {
          const uint8_t first = transformByte(rowByte(source, sourceColumn++), transform);
          if (layout.reduce) {
            // The second byte of a pair may lie past rowBytes: the half-used
            // last byte of an odd width, or row padding (0 when missing).
            const uint8_t second = transformByte(rowByte(source, sourceColumn++), transform);
            out[length++] = packTo2Bit(first, second, transform.offset);
          } else {
            out[length++] = first;
          }
        }
      }
    }
  }
  if (settings.rawHeader) putHeaderWord(out.data(), static_cast<uint32_t>(length), kTypeRaw);
}

void writeCharactersText(OutputFile& out, std::string_view symbol, const BmpInfo& info,
                         const JobSettings& settings, std::span<const uint8_t> data) {
  const bool word32 = settings.word32Output != 0;
  writeDeclaration(out, symbol, info, settings, word32);
  if (settings.rawHeader) {
    if (word32) {
      writeWordItems(out, data.first(4));
    } else {
      writeByteItems(out, data.first(4));
    }
    out.endLine();
    out.endLine();
    data = data.subspan(4);
  }

  const CharacterLayout layout = characterLayout(info, settings);
  uint64_t number = 0;
  size_t at = 0;
  for (uint32_t band = 0; band < layout.bands; ++band) {
    const uint32_t rowCount = layout.bandRows(band);
    for (uint32_t column = 0; column < layout.columns; ++column, ++number) {
      const CharacterRow row = layout.rowOf(column);
      // The band number marks the first character of a band whose first row
      // is complete: only column 0 can reach a source column equal to the
      // output bytes of a row.
      const bool bandComplete = row.endColumn == layout.rowOutput;
      const std::span<const uint8_t> bytes = data.subspan(at, uint64_t{row.bytes} * rowCount);
      at += bytes.size();
      if (word32) {
        writeCharacterWords(out, bytes, row, rowCount, bandComplete, number, band);
      } else {
        writeCharacterBytes(out, bytes, row, rowCount, bandComplete, number, band);
      }
      // Every character ends with an empty line, also one without bytes.
      out.endLine();
    }
  }
  out.write("};");
  out.endLine();
}

}  // namespace tarn
