// Bmp2Tarn: converts a BMP image of 1, 4, 8 or 24 bits per pixel into the
// target's palette, characters or bitmap screens, as C source or a binary
// file, optionally through the chain of encoding stages.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontend/fatal.h"
#include "frontend/files.h"
#include "frontend/option_scanner.h"
#include "image/bmp_header.h"
#include "image/palette.h"
#include "image/pixel_rows.h"
#include "tools/bmp2tarn/bmp2tarn_letters.h"
#include "tools/bmp2tarn/image_conversion.h"

namespace tarn {
namespace {

[[noreturn]] void refuse(const OutputNames& names, const std::string& reason) {
  fatal("Can't convert: %s (%s)\n", names.inputPath.c_str(), reason.c_str());
}

int runBmp2Tarn(int argc, char** argv) {
  JobSettings settings;
  const std::span<const char* const> words(argv, static_cast<size_t>(argc));
  if (argc < 2 || !scanOptions(words, bmp2TarnLetters(), settings)) {
    printUsage(kBmp2TarnUsage, kBmp2TarnUsageLines);
  }
  OutputNames names;
  InputFile input = openInput(argv[argc - 1], settings, names, kBmp2TarnUsage, kBmp2TarnUsageLines);

  std::vector<uint8_t> file;
  readWholeInput(input, names.inputPath, file);
  const BmpHeaderResult header = readBmpHeader(file);
  if (header.status == HeaderStatus::notBmp) fatal("InputFile isn't BMP file\n");
  if (header.status == HeaderStatus::refused) refuse(names, header.reason);
  const BmpInfo& info = header.info;
  std::fputs(summaryLine(info, settings).c_str(), stdout);

  // Everything the conversion reads is checked before the output file exists.
  const std::string formatProblem = checkPixelFormat(info);
  if (!formatProblem.empty()) refuse(names, formatProblem);
  std::optional<Palette> palette;
  if (hasPalette(info.bitsPerPixel) && settings.writePalette) {
    PaletteResult loaded = loadPalette(file, info, settings.pixelOffset);
    if (!loaded.ok) refuse(names, loaded.reason);
    palette = loaded.palette;
  }
  std::vector<uint8_t> decoded;
  const PixelRowsResult rows = readPixelRows(file, info, decoded);
  if (!rows.ok) refuse(names, rows.reason);

  OutputFile output;
  ImageJob job{settings, names, input, output, info, rows.rows, palette ? &*palette : nullptr};
  convertImage(job);
  closeOutput(output, names);
  closeInput(input, names.inputPath);
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::runBmp2Tarn(argc, argv);
}
