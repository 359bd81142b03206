// TarnComp: reads any file whole and writes it as a C byte array or a binary
// file, optionally through the chain of encoding stages.

#include <span>

#include "encode/array_text.h"
#include "encode/stage_chain.h"
#include "encode/stage_header.h"
#include "frontend/fatal.h"
#include "frontend/files.h"
#include "frontend/option_scanner.h"
#include "tools/tarncomp/tarncomp_letters.h"

namespace tarn {
namespace {

// Loads the whole input into buffer 0, behind a raw header word when -h asked
// for one, and runs the chain, which writes the output.
void loadWholeFile(ChainRun& run, WorkBuffers& buffers) {
  std::vector<uint8_t>& data = buffers.buffer[0];
  const size_t headerBytes = run.settings.rawHeader ? 4 : 0;
  data.resize(headerBytes);
  readWholeInput(run.input, run.names.inputPath, data);
  if (run.settings.rawHeader) {
    checkHeaderLimit(run.names, data.size());
    putHeaderWord(data.data(), static_cast<uint32_t>(data.size()), kTypeRaw);
  }
  startChain(run, buffers, data.size());
}

int runTarnComp(int argc, char** argv) {
  JobSettings settings;
  const std::span<const char* const> words(argv, static_cast<size_t>(argc));
  if (argc < 2 || !scanOptions(words, tarnCompLetters(), settings)) {
    printUsage(kTarnCompUsage, kTarnCompUsageLines);
  }
  OutputNames names;
  InputFile input = openInput(argv[argc - 1], settings, names, kTarnCompUsage,
                              kTarnCompUsageLines);

  const OutputProfile profile{
      .includeLine = "#include <TarnTypes.h>",
      .writeText =
          [&settings](OutputFile& out, const OutputNames& current, std::span<const uint8_t> data) {
            writeRawLayout(out, current.symbolName, data, settings.rawHeader != 0);
          },
      .writeBinary = [](OutputFile& out, std::span<const uint8_t> data) { out.write(data); },
      .emitPalette = nullptr,
  };
  OutputFile output;
  ChainRun run{settings, names, input, output, profile};
  WorkBuffers buffers;
  loadWholeFile(run, buffers);
  closeOutput(output, names);
  closeInput(input, names.inputPath);
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) { return tarn::runTarnComp(argc, argv); }
