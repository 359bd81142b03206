/*
 * Runs the encoding stages over a producer's bytes and picks the writer for the output form.
 * runChain builds the stage list from the settings, hands the bytes to runStageChain and turns its
 * failure code into a status whose message the caller can print.
 */
#include "tools/common/encode_run.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <utility>

#include "format/block_format.h"
#include "frontend/files.h"
#include "output/binary_array_writer.h"
#include "output/c_array_writer.h"

namespace tarn {

RunStatus headerLimitFailure(const std::string& inputPath, uint64_t size) {
  char text[96];
  // The fixed text with a 20-digit and a 10-digit number takes 77 characters including the
  // terminator, so 96 hold it. The path has no such bound and is joined outside the buffer.
  std::snprintf(text, sizeof text,
                " (%" PRIu64 " bytes; a header word holds at most %" PRIu32 " bytes)\n", size,
                kMaxHeaderSize);
  return RunStatus::failure("Can't encode: " + inputPath + text);
}

RunStatus runChain(std::vector<uint8_t> data, const EncodeSettings& settings,
                   const std::string& inputPath, ChainResult& result) {
  const ChainParameters parameters{settings.diffBits, settings.lzSearch, settings.huffmanBits};
  const std::vector<ChainStage> chain = chainFromLetters(settings.stageChain, parameters);
  // The caller's result is overwritten even when the chain fails.
  result = runStageChain(std::move(data), chain);
  switch (result.failure) {
    case ChainFailure::none:
      break;
    case ChainFailure::headerLimit:
      return headerLimitFailure(inputPath, result.failedSize);
    case ChainFailure::treeTable:
      return RunStatus::failure("Can't make a TreeTable from " + inputPath + ".\n");
    case ChainFailure::memory:
      return RunStatus::failure(kMemoryMessage);
  }
  return RunStatus::success();
}

std::unique_ptr<ArrayWriter> makeArrayWriter(const EncodeSettings& settings, ByteSink& sink) {
  try {
    if (settings.binaryOutput) return std::make_unique<BinaryArrayWriter>(sink);
    return std::make_unique<CArrayWriter>(sink);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace tarn
