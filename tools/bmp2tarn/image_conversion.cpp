#include "tools/bmp2tarn/image_conversion.h"

#include <functional>
#include <span>

#include "encode/stage_chain.h"
#include "image/bitmap_screens.h"
#include "image/characters.h"

namespace tarn {

namespace {

/// One kind of conversion: its symbol suffix, the exact size of its buffer,
/// the filling of buffer 0 and its text writer.
struct Conversion {
  const char* suffix;
  uint64_t (*dataSize)(const BmpInfo&, const JobSettings&);
  void (*fill)(const PixelRows&, const BmpInfo&, const JobSettings&, std::span<uint8_t>);
  void (*writeText)(OutputFile&, std::string_view, const BmpInfo&, const JobSettings&,
                    std::span<const uint8_t>);
};

constexpr Conversion kCharacters{"_Char", characterDataSize, convertCharacters,
                                 writeCharactersText};
constexpr Conversion kIndexBitmap{"_IndexBitmap", indexBitmapDataSize, convertIndexBitmap,
                                  writeIndexBitmapText};
constexpr Conversion kRawBitmap{"_RawBitmap", rawBitmapDataSize, convertRawBitmap,
                                writeRawBitmapText};

const Conversion& selectConversion(const BmpInfo& info, const JobSettings& settings) {
  if (info.bitsPerPixel == 24) return kRawBitmap;
  return settings.bitmapFormat ? kIndexBitmap : kCharacters;
}

}  // namespace

void convertImage(ImageJob& job) {
  const JobSettings& settings = job.settings;
  const BmpInfo& info = job.info;
  const Conversion& conversion = selectConversion(info, settings);
  job.names.symbolName += conversion.suffix;
  if (settings.rawHeader) job.names.symbolName += "_Head";

  // The size is bounded by the stored pixel rows, which lie in memory already.
  const size_t length = static_cast<size_t>(conversion.dataSize(info, settings));
  if (settings.rawHeader) checkHeaderLimit(job.names, length);
  WorkBuffers buffers;
  resizeWorkBuffer(buffers.buffer[0], length);
  conversion.fill(job.rows, info, settings, buffers.buffer[0]);

  // The palette goes ahead of the data in text and binary output alike; it
  // never passes through the stages.
  std::function<void(OutputFile&)> emitPalette;
  if (job.palette != nullptr) {
    emitPalette = [&job](OutputFile& out) {
      if (job.settings.binaryOutput) {
        writePaletteBinary(out, *job.palette);
      } else {
        writePaletteText(out, job.names.baseSymbol, *job.palette, job.settings.word32Output != 0);
      }
    };
  }
  const OutputProfile profile{
      .includeLine = "#include <LumoTypes.h>",
      .writeText =
          [&](OutputFile& out, const OutputNames& names, std::span<const uint8_t> data) {
            conversion.writeText(out, names.symbolName, info, settings, data);
          },
      .writeBinary = [](OutputFile& out, std::span<const uint8_t> data) { out.write(data); },
      .emitPalette = emitPalette,
  };
  ChainRun run{settings, job.names, job.input, job.output, profile};
  startChain(run, buffers, length);
}

}  // namespace tarn
