// Bmp2Tarn: converts a BMP image of 1, 4, 8 or 24 bits per pixel into the
// target's palette, characters or bitmap screens, as C source or a binary
// file, optionally through the chain of encoding stages.

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/block_format.h"
#include "frontend/fatal.h"
#include "frontend/files.h"
#include "frontend/option_scanner.h"
#include "frontend/output_names.h"
#include "image/bitmap_screens.h"
#include "image/bmp_header.h"
#include "image/characters.h"
#include "image/palette.h"
#include "image/pixel_rows.h"
#include "output/block_arrays.h"
#include "tools/bmp2tarn/bmp2tarn_letters.h"
#include "tools/common/encode_run.h"

namespace tarn {
namespace {

constexpr std::span<const char* const> kUsage = kBmp2TarnUsage;

/// One kind of conversion: the exact size of its buffer, the filling of the
/// buffer and its array writer.
struct Conversion {
  ImageLayout layout;
  uint64_t (*dataSize)(const ImageModel&, const ConversionOptions&);
  void (*fill)(const ImageModel&, const ConversionOptions&, std::span<uint8_t>);
  void (*write)(ArrayWriter&, std::string_view, const ImageModel&, const ConversionOptions&,
                std::span<const uint8_t>);
};

constexpr Conversion kConversions[] = {
    {ImageLayout::characters, characterDataSize, convertCharacters, writeCharacters},
    {ImageLayout::indexBitmap, indexBitmapDataSize, convertIndexBitmap, writeIndexBitmap},
    {ImageLayout::rawBitmap, rawBitmapDataSize, convertRawBitmap, writeRawBitmap},
};

ImageLayout layoutOf(uint16_t bitsPerPixel, const Bmp2TarnSettings& settings) {
  if (bitsPerPixel == 24) return ImageLayout::rawBitmap;
  return settings.indexBitmap ? ImageLayout::indexBitmap : ImageLayout::characters;
}

const Conversion& conversionOf(ImageLayout layout) {
  for (const Conversion& conversion : kConversions) {
    if (conversion.layout == layout) return conversion;
  }
  return kConversions[0];
}

ConversionOptions conversionOptions(const Bmp2TarnSettings& settings) {
  ConversionOptions options;
  options.rawHeader = settings.rawHeader;
  options.flip = settings.flip;
  options.pixelOffset = settings.pixelOffset;
  options.depthDivisor = settings.twoBit ? 2 : 1;
  options.word32 = settings.word32Output;
  return options;
}

[[noreturn]] void refuse(const std::string& inputPath, const std::string& reason) {
  fatal("Can't convert: %s (%s)\n", inputPath.c_str(), reason.c_str());
}

// Reads the file: whole when it is a regular file; from anything else up to
// what its headers can address (uncompressed rows end there), else up to the
// limit of any stream.
std::vector<uint8_t> readBmpFile(InputFile& input, const std::string& inputPath) {
  // The file header and the largest information header that is read.
  constexpr uint64_t kHeaderBytes = 14 + 124;
  std::vector<uint8_t> file;
  ReadEnd end = ReadEnd::complete;
  exitUnlessOk(readInput(input, inputPath, kHeaderBytes - 1, file, end), kUsage);
  if (end == ReadEnd::complete) return file;
  const uint64_t addressed = bmpAddressedSize(file);
  const bool bounded = addressed != 0 && addressed <= kMaxStreamInput;
  const uint64_t limit = bounded ? addressed : kMaxStreamInput;
  if (file.size() <= limit) exitUnlessOk(readInput(input, inputPath, limit, file, end), kUsage);
  if (end == ReadEnd::limit && !bounded) exitUnlessOk(streamLimitFailure(inputPath, limit), kUsage);
  // Bytes past what the headers address are never read by the conversion.
  if (file.size() > limit) file.resize(static_cast<size_t>(limit));
  return file;
}

NameRequest nameRequest(const Bmp2TarnSettings& settings, const char* inputWord,
                        ImageLayout layout) {
  NameRequest request;
  request.inputPath = inputWord;
  request.outputNameGiven = settings.outputNameGiven;
  request.outputArgument = settings.outputArgument;
  request.shortSymbol = settings.shortSymbol;
  request.imageKind = layout;
  request.rawHeaderSuffix = settings.rawHeader;
  request.stages = settings.stageChain;
  request.extension = settings.binaryOutput ? ".bin" : ".c";
  return request;
}

// Fills the conversion's buffer, behind a raw header word with -h.
std::vector<uint8_t> convert(const Conversion& conversion, const ImageModel& image,
                             const ConversionOptions& options, const std::string& inputPath) {
  // The size is bounded by the stored pixel rows, which lie in memory already.
  const uint64_t length = conversion.dataSize(image, options);
  if (options.rawHeader && length > kMaxHeaderSize) {
    exitUnlessOk(headerLimitFailure(inputPath, length), kUsage);
  }
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    fatal("%s", kMemoryMessage);
  } catch (const std::length_error&) {
    fatal("%s", kMemoryMessage);
  }
  conversion.fill(image, options, data);
  return data;
}

// The palette goes ahead of the data in text and binary output alike; it
// never passes through the stages.
void writeOutput(const Bmp2TarnSettings& settings, const OutputNames& names, const InputFile& input,
                 const Conversion& conversion, const ImageModel& image, const Palette* palette,
                 const ChainResult& chain) {
  FileOutput file;
  exitUnlessOk(openOutput(names, input, file), kUsage);
  const std::unique_ptr<ArrayWriter> writer = makeArrayWriter(settings, file);
  if (!writer) fatal("%s", kMemoryMessage);
  writer->beginFile("#include <LumoTypes.h>");
  if (palette != nullptr) {
    writePalette(*writer, names.paletteSymbol, *palette, settings.word32Output);
  }
  if (chain.layout == BlockLayout::producer) {
    conversion.write(*writer, names.symbolName, image, conversionOptions(settings), chain.bytes);
  } else {
    writeBlockArray(*writer, names.symbolName, chain.bytes, chain.layout == BlockLayout::huffman,
                    chain.treeTableLength);
  }
  writer->endFile();
  exitUnlessOk(closeOutput(file, names), kUsage);
}

int runBmp2Tarn(int argc, char** argv) {
  Bmp2TarnSettings settings;
  const std::span<const char* const> words(argv, static_cast<size_t>(argc));
  if (argc < 2 || !scanOptions(words, bmp2TarnLetters(), settings)) printUsage(kUsage);
  const char* inputWord = argv[argc - 1];
  const std::string inputPath = inputWord;
  InputFile input;
  exitUnlessOk(openInput(inputWord, input), kUsage);
  if (settings.outputNameGiven) {
    exitUnlessOk(checkOutputNotInput(settings.outputArgument, inputPath, input), kUsage);
  }

  const std::vector<uint8_t> file = readBmpFile(input, inputPath);
  const BmpHeaderResult header = readBmpHeader(file);
  if (header.status == HeaderStatus::notBmp) fatal("InputFile isn't BMP file\n");
  if (header.status == HeaderStatus::refused) refuse(inputPath, header.reason);
  const BmpInfo& info = header.info;
  const ImageLayout layout = layoutOf(info.bitsPerPixel, settings);
  const NamesResult named = deriveOutputNames(nameRequest(settings, inputWord, layout));
  if (!named.ok) exitUnlessOk(unnamedOutputFailure(inputPath), kUsage);
  const OutputNames& names = named.names;
  std::fputs(summaryLine(info, settings.indexBitmap).c_str(), stdout);

  // Everything the conversion reads is checked before the output file exists.
  const std::string formatProblem = checkPixelFormat(info);
  if (!formatProblem.empty()) refuse(inputPath, formatProblem);
  const ColorTable colors = readColorTable(file, info);
  std::optional<Palette> palette;
  if (hasPalette(info.bitsPerPixel) && settings.writePalette) {
    PaletteResult loaded = loadPalette(colors, info.bitsPerPixel, settings.pixelOffset);
    if (!loaded.ok) refuse(inputPath, loaded.reason);
    palette = loaded.palette;
  }
  std::vector<uint8_t> decoded;
  const PixelRowsResult rows = readPixelRows(file, info, decoded);
  if (!rows.ok) refuse(inputPath, rows.reason);
  const ImageModel image = bmpImageModel(info, rows.rows, colors);

  const Conversion& conversion = conversionOf(layout);
  ChainResult chain;
  exitUnlessOk(runChain(convert(conversion, image, conversionOptions(settings), inputPath),
                        settings, inputPath, chain),
               kUsage);
  writeOutput(settings, names, input, conversion, image, palette ? &*palette : nullptr, chain);
  exitUnlessOk(closeInput(input, inputPath), kUsage);
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::runBmp2Tarn(argc, argv);
}
