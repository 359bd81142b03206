#include "encode/stage_chain.h"

#include <new>
#include <stdexcept>

#include "encode/array_text.h"
#include "encode/diff_filter.h"
#include "encode/huffman.h"
#include "encode/lz77.h"
#include "encode/run_length.h"
#include "encode/stage_header.h"
#include "frontend/fatal.h"

namespace tarn {

namespace {

/// Which text layout the final output step uses.
enum class Layout { producer, stage, huffman };

struct StageOutput {
  size_t length = 0;
  size_t treeTableLength = 0;
};

// Runs the stage of `letter` from `source` into `target`, appending its suffix first.
StageOutput runStage(char letter, ChainRun& run, std::span<const uint8_t> source,
                     std::vector<uint8_t>& target) {
  const JobSettings& settings = run.settings;
  StageOutput result;
  switch (letter) {
    case 'd':
      appendStageSuffix(settings, run.names, "_Diff");
      resizeWorkBuffer(target, diffFilterBound(source.size()));
      result.length = encodeDiff(source, settings.diffBits, target);
      break;
    case 'r':
      appendStageSuffix(settings, run.names, "_RL");
      resizeWorkBuffer(target, runLengthBound(source.size()));
      result.length = encodeRunLength(source, target);
      break;
    case 'l':
      appendStageSuffix(settings, run.names, "_LZ");
      resizeWorkBuffer(target, lz77Bound(source.size()));
      result.length = encodeLz77(source, static_cast<uint32_t>(settings.lzSearch), target);
      break;
    case 'h': {
      appendStageSuffix(settings, run.names, "_Huff");
      resizeWorkBuffer(target, huffmanBound(source.size()));
      const HuffmanResult huffman = encodeHuffman(source, settings.huffmanBits, target);
      if (!huffman.ok) {
        closeInput(run.input, run.names.inputPath);
        fatal("Can't make a TreeTable from %s.\n", run.names.inputPath.c_str());
      }
      result.length = huffman.length;
      result.treeTableLength = huffman.treeTableLength;
      break;
    }
  }
  return result;
}

void finishOutput(ChainRun& run, std::span<const uint8_t> data, Layout layout,
                  size_t treeTableLength) {
  openOutput(run.settings, run.names, run.input, run.output);
  OutputFile& out = run.output;
  const bool binary = run.settings.binaryOutput != 0;
  if (!binary) writePrologue(out, run.profile.includeLine);
  if (run.profile.emitPalette) run.profile.emitPalette(out);
  if (binary) {
    if (layout == Layout::producer) {
      run.profile.writeBinary(out, data);
    } else {
      out.write(data);
    }
    return;
  }
  switch (layout) {
    case Layout::producer:
      run.profile.writeText(out, run.names, data);
      break;
    case Layout::stage:
      writeStageLayout(out, run.names.symbolName, data);
      break;
    case Layout::huffman:
      writeHuffmanLayout(out, run.names.symbolName, data, treeTableLength);
      break;
  }
}

}  // namespace

void resizeWorkBuffer(std::vector<uint8_t>& buffer, size_t size) {
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    fatal("Error:\tMemory is not enough.\n");
  } catch (const std::length_error&) {
    fatal("Error:\tMemory is not enough.\n");
  }
}

void checkHeaderLimit(const OutputNames& names, size_t size) {
  if (size > kMaxHeaderSize) {
    fatal("Can't encode: %s (%zu bytes; a header word holds at most 16777215 bytes)\n",
          names.inputPath.c_str(), size);
  }
}

// Stage k reads the buffer stage k - 1 wrote (buffer 0, the producer's, for the
// first) and writes the other; each hand-on flips targetIndex. A header word's
// size is the stage's input length: the producer's data for the first stage,
// the whole previous block (header and padding included) for the others.
void startChain(ChainRun& run, WorkBuffers& buffers, size_t length) {
  std::span<const uint8_t> current(buffers.buffer[0].data(), length);
  Layout layout = Layout::producer;
  size_t treeTableLength = 0;
  for (const char letter : run.settings.stageChain) {
    checkHeaderLimit(run.names, current.size());
    std::vector<uint8_t>& target = buffers.buffer[buffers.targetIndex];
    const StageOutput output = runStage(letter, run, current, target);
    current = std::span<const uint8_t>(target.data(), output.length);
    layout = letter == 'h' ? Layout::huffman : Layout::stage;
    treeTableLength = output.treeTableLength;
    buffers.targetIndex ^= 1;
  }
  finishOutput(run, current, layout, treeTableLength);
}

}  // namespace tarn
