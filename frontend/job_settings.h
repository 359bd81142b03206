#pragma once
// The settings of one run, filled once by the option scanner and read-only
// afterwards.

#include <cstdint>
#include <string>

namespace tarn {

struct JobSettings {
  int32_t binaryOutput = 0;     ///< 1: raw binary file instead of C source
  int32_t outputNameGiven = 0;  ///< 1: -O named the output file
  int32_t shortSymbol = 0;      ///< 1: the array name loses its directories
  int32_t rawHeader = 0;        ///< 1: the unencoded data starts with a header word
  int32_t diffBits = 8;         ///< unit width of the differential filter, 8 or 16
  int32_t lzSearch = 1;         ///< smallest LZ77 displacement tried
  int32_t huffmanBits = 8;      ///< Huffman symbol width, 4 or 8
  int32_t bitmapFormat = 0;     ///< Bmp2Tarn: 1 selects the index bitmap
  int32_t flip = 0;             ///< Bmp2Tarn: complement the pixel bytes
  int32_t writePalette = 1;     ///< Bmp2Tarn: 0 drops the palette array
  int32_t word32Output = 0;     ///< Bmp2Tarn: 32 writes palette and characters as u32 words
  uint8_t pixelOffset = 0;      ///< Bmp2Tarn: shift of pixel values and palette
  int32_t depthDivisor = 1;     ///< Bmp2Tarn: 2 reduces 4-bit pixels to 2 bits
  int32_t consumedWords = 0;    ///< option words plus the arguments they took
  std::string outputArgument;   ///< the word taken by -O
  std::string stageChain;       ///< stage letters d, h, l, r in command-line order
};

}  // namespace tarn
