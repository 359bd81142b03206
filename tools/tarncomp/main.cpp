// TarnComp: reads any file whole and writes it as a C byte array or a binary
// file, optionally through the chain of encoding stages.

#include <memory>
#include <span>
#include <vector>

#include "format/block_format.h"
#include "frontend/fatal.h"
#include "frontend/files.h"
#include "frontend/option_scanner.h"
#include "frontend/output_names.h"
#include "output/block_arrays.h"
#include "tools/common/encode_run.h"
#include "tools/tarncomp/tarncomp_letters.h"

namespace tarn {
namespace {

constexpr std::span<const char* const> kUsage = kTarnCompUsage;

// Gathers what deriveOutputNames needs from the scanned options. The extension depends only on
// binaryOutput, so -O or -s never changes whether ".bin" or ".c" is requested.
NameRequest nameRequest(const TarnCompSettings& settings, const char* inputWord) {
  NameRequest request;
  request.inputPath = inputWord;
  request.outputNameGiven = settings.outputNameGiven;
  request.outputArgument = settings.outputArgument;
  request.shortSymbol = settings.shortSymbol;
  request.stages = settings.stageChain;
  request.extension = settings.binaryOutput ? ".bin" : ".c";
  return request;
}

// The whole input, behind a raw header word when -h asked for one.
std::vector<uint8_t> loadWholeFile(const TarnCompSettings& settings, const OutputNames& names,
                                   InputFile& input) {
  // Four bytes are set aside at the front before reading, because the header word holds the total
  // size, which is known only once the input is in.
  std::vector<uint8_t> data(settings.rawHeader ? 4 : 0);
  // Past a header word's size nothing can be encoded; without a header word
  // or stage the data is only listed, up to the limit of any stream.
  const bool needsHeader = settings.rawHeader || !settings.stageChain.empty();
  const uint64_t limit = needsHeader ? kMaxHeaderSize : kMaxStreamInput;
  ReadEnd end = ReadEnd::complete;
  exitUnlessOk(readInput(input, names.inputPath, limit, data, end), kUsage);
  if (end == ReadEnd::limit) {
    exitUnlessOk(needsHeader ? headerLimitFailure(names.inputPath, data.size())
                             : streamLimitFailure(names.inputPath, limit),
                 kUsage);
  }
  if (settings.rawHeader) {
    // The size tested here includes the four header bytes, so an input that fits by itself can
    // still be too long with its header.
    if (data.size() > kMaxHeaderSize) {
      exitUnlessOk(headerLimitFailure(names.inputPath, data.size()), kUsage);
    }
    // The stored size counts the header word itself: a 100-byte input gives 104. The check above
    // keeps the cast from losing bits.
    putHeaderWord(data.data(), static_cast<uint32_t>(data.size()), kTypeRaw);
  }
  return data;
}

// Opens, fills and closes the output in one go. The layout the chain ended with picks the array
// form: producer data goes out as a raw array, anything else as a block array, with the tree table
// length passed along for Huffman.
void writeOutput(const TarnCompSettings& settings, const OutputNames& names, const InputFile& input,
                 const ChainResult& chain) {
  FileOutput file;
  exitUnlessOk(openOutput(names, input, file), kUsage);
  const std::unique_ptr<ArrayWriter> writer = makeArrayWriter(settings, file);
  if (!writer) fatal("%s", kMemoryMessage);
  writer->beginFile("#include <TarnTypes.h>");
  if (chain.layout == BlockLayout::producer) {
    writeRawArray(*writer, names.symbolName, chain.bytes, settings.rawHeader);
  } else {
    writeBlockArray(*writer, names.symbolName, chain.bytes, chain.layout == BlockLayout::huffman,
                    chain.treeTableLength);
  }
  writer->endFile();
  exitUnlessOk(closeOutput(file, names), kUsage);
}

int runTarnComp(int argc, char** argv) {
  TarnCompSettings settings;
  const std::span<const char* const> words(argv, static_cast<size_t>(argc));
  // The argc test comes first, so the scanner never runs on a command line without arguments.
  if (argc < 2 || !scanOptions(words, tarnCompLetters(), settings)) printUsage(kUsage);
  // The input is always the last word: for "TarnComp -b in.dat", argc is 3 and argv[2] is taken.
  const char* inputWord = argv[argc - 1];
  InputFile input;
  exitUnlessOk(openInput(inputWord, input), kUsage);
  // This has to come before writeOutput opens anything, or an -O naming the input could overwrite
  // the data still to be read.
  if (settings.outputNameGiven) {
    exitUnlessOk(checkOutputNotInput(settings.outputArgument, inputWord, input), kUsage);
  }
  const NamesResult named = deriveOutputNames(nameRequest(settings, inputWord));
  if (!named.ok) exitUnlessOk(unnamedOutputFailure(inputWord), kUsage);
  const OutputNames& names = named.names;

  ChainResult chain;
  exitUnlessOk(runChain(loadWholeFile(settings, names, input), settings, names.inputPath, chain),
               kUsage);
  // The output is opened only after the whole chain has succeeded, so a failed read or encode
  // creates no file. The input stays open until then because openOutput takes it too.
  writeOutput(settings, names, input, chain);
  exitUnlessOk(closeInput(input, names.inputPath), kUsage);
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::runTarnComp(argc, argv);
}
