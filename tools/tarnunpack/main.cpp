// TarnUnpack: reads a binary or C source file that TarnComp or Bmp2Tarn
// wrote, peels its stage blocks and writes the decoded data, prints the
// chain, verifies every block, or renders Bmp2Tarn's images as a BMP preview.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "frontend/fatal.h"
#include "frontend/files.h"
#include "frontend/option_scanner.h"
#include "tools/tarnunpack/chain_peel.h"
#include "tools/tarnunpack/preview_bmp.h"
#include "tools/tarnunpack/tarnunpack_letters.h"
#include "tools/tarnunpack/unpack_input.h"

namespace tarn {
namespace {

// The output name without -O: the input path without its extension and a
// suffix for what was done, as the other tools name theirs.
void completeOutputPath(const UnpackSettings& settings, OutputNames& names) {
  if (settings.outputNameGiven) return;
  names.outputPath += settings.mode == UnpackMode::preview ? "_Preview.bmp" : "_Unpack.bin";
}

// The system's reason for the failure that errno records; errno is cleared
// before an output is opened or written, so a value left from earlier calls
// is not mistaken for it.
const char* systemReason() {
  return errno != 0 ? std::strerror(errno) : "write failed";
}

void writeOutput(const UnpackSettings& settings, OutputNames& names, InputFile& input,
                 std::span<const uint8_t> first, std::span<const uint8_t> second) {
  completeOutputPath(settings, names);
  exitUnlessOk(checkOutputNotInput(names.outputPath, names.inputPath, input), kTarnUnpackUsage);
  FileOutput output;
  const char* path = names.outputPath.c_str();
  errno = 0;
  try {
    if (!output.open(names.outputPath)) fatal("Can't open: %s (%s)\n", path, systemReason());
  } catch (const std::bad_alloc&) {
    fatal("%s", kMemoryMessage);
  }
  // An empty span may have no storage at all; the writer copies with memcpy.
  for (std::span<const uint8_t> part : {first, second}) {
    if (!part.empty()) output.write(part);
  }
  // A failed write (a full disk, a file-size limit) shows only here: the
  // file buffers its writes and reports at the close.
  if (!output.close()) fatal("Can't close: %s (%s)\n", path, systemReason());
}

PeelRequest peelRequest(const UnpackSettings& settings, const UnpackInput& input) {
  PeelRequest request;
  request.stages = input.record.stages;
  request.exact = input.exactChain;
  // A binary file names no chain: one that holds no block at all cannot be
  // told from a broken one, except as image data for the preview.
  request.requireBlock = !input.text && !input.exactChain && settings.mode != UnpackMode::preview;
  request.expectRawHeader = input.record.rawHeader || (input.declared && input.declared->d > 0);
  return request;
}

void printChain(const UnpackInput& input, const PeelOutcome& peel) {
  errno = 0;
  if (!input.paletteBytes.empty()) {
    std::printf("palette: %zu colours, %zu bytes\n", input.palette.size(),
                input.paletteBytes.size());
  }
  std::fputs(chainReport(peel).c_str(), stdout);
  if (std::fflush(stdout) != 0) {
    fatal("Can't write the chain to standard output (%s)\n", systemReason());
  }
}

std::vector<uint8_t> renderPreview(const UnpackSettings& settings, const OutputNames& names,
                                   const UnpackInput& input, const PeelOutcome& peel) {
  std::span<const uint8_t> image = peel.data;
  if (peel.rawHeader) image = image.subspan(4);
  const ShapeResult shape = resolveShape(input, settings, image.size());
  if (!shape.ok) fatal("Can't preview: %s (%s)\n", names.inputPath.c_str(), shape.error.c_str());
  const std::vector<uint16_t> colors = previewColors(shape.shape, input.palette);
  return previewBmp(shape.shape, image, colors);
}

int runTarnUnpack(int argc, char** argv) {
  UnpackSettings settings;
  const std::span<const char* const> words(argv, static_cast<size_t>(argc));
  if (argc < 2 || !scanOptions(words, tarnUnpackLetters(), settings)) {
    printUsage(kTarnUnpackUsage);
  }
  const char* inputWord = argv[argc - 1];
  InputFile input;
  exitUnlessOk(openInput(inputWord, input), kTarnUnpackUsage);
  if (settings.outputNameGiven) {
    exitUnlessOk(checkOutputNotInput(settings.outputArgument, inputWord, input), kTarnUnpackUsage);
  }
  const NamesResult named = deriveOutputNames(unpackNameRequest(settings, inputWord));
  if (!named.ok) exitUnlessOk(unnamedOutputFailure(inputWord), kTarnUnpackUsage);
  OutputNames names = named.names;
  exitUnlessOk(checkInputSize(input, names.inputPath, kMaxUnpackStreamInput), kTarnUnpackUsage);
  std::vector<uint8_t> file;
  ReadEnd end = ReadEnd::complete;
  exitUnlessOk(readInput(input, names.inputPath, kMaxUnpackStreamInput, file, end),
               kTarnUnpackUsage);
  if (end == ReadEnd::limit) {
    exitUnlessOk(streamLimitFailure(names.inputPath, kMaxUnpackStreamInput), kTarnUnpackUsage);
  }

  const UnpackInputResult read = readUnpackInput(file, names.inputPath, settings);
  if (!read.ok) fatal("Can't unpack: %s (%s)\n", names.inputPath.c_str(), read.error.c_str());
  const UnpackInput& unpack = read.input;
  DecodeBudget budget(kDefaultDecodeBudget);
  const PeelOutcome peel = peelData(unpack.data, peelRequest(settings, unpack), budget);
  if (!peel.ok) fatal("Can't unpack: %s (%s)\n", names.inputPath.c_str(), peel.error.c_str());

  switch (settings.mode) {
    case UnpackMode::chain:
      printChain(unpack, peel);
      break;
    case UnpackMode::verify:
      break;
    case UnpackMode::write:
      // What the tool's binary output would have held without stages.
      writeOutput(settings, names, input, unpack.paletteBytes, peel.data);
      break;
    case UnpackMode::preview: {
      const std::vector<uint8_t> bmp = renderPreview(settings, names, unpack, peel);
      writeOutput(settings, names, input, bmp, {});
      break;
    }
  }
  exitUnlessOk(closeInput(input, names.inputPath), kTarnUnpackUsage);
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::runTarnUnpack(argc, argv);
}
