#pragma once
// The settings of one run, filled once by the option scanner and read-only
// afterwards: a part every tool shares, the encoding part of the two tools
// that run the stage chain, and one struct per tool.

#include <cstdint>
#include <string>

namespace tarn {

/// What every tool reads from its command line.
struct CommonSettings {
  bool outputNameGiven = false;  ///< -O named the output file
  std::string outputArgument;    ///< the word taken by -O
  int32_t consumedWords = 0;     ///< option words plus the arguments they took
};

/// The stage chain and output form of TarnComp and Bmp2Tarn.
struct EncodeSettings {
  bool binaryOutput = false;  ///< raw binary file instead of C source
  bool shortSymbol = false;   ///< the array name loses its directories
  bool rawHeader = false;     ///< the unencoded data starts with a header word
  int32_t diffBits = 8;       ///< unit width of the differential filter, 8 or 16
  int32_t lzSearch = 1;       ///< smallest LZ77 displacement tried
  int32_t huffmanBits = 8;    ///< Huffman symbol width, 4 or 8
  /// Stage letters d, h, l, r in command-line order. Every stage of a kind
  /// runs with the value its letter was given last.
  std::string stageChain;
};

struct TarnCompSettings : CommonSettings, EncodeSettings {};

struct Bmp2TarnSettings : CommonSettings, EncodeSettings {
  bool indexBitmap = false;   ///< -bm: the index bitmap instead of characters
  bool flip = false;          ///< -f: complement the pixel bytes
  bool writePalette = true;   ///< -np clears it: no palette array
  bool word32Output = false;  ///< -o3: palette and characters as u32 words
  uint8_t pixelOffset = 0;    ///< -o: shift of pixel values and palette
  bool twoBit = false;        ///< -2: the depth divisor 2 (4-bit pixels reduced to 2 bits)
};

}  // namespace tarn
