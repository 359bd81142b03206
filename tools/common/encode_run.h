#pragma once
// The steps TarnComp and Bmp2Tarn share after their producer has filled its
// buffer: the stage chain with its failure messages, and the choice of the
// output form.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "encode/stage_chain.h"
#include "frontend/run_status.h"
#include "frontend/settings.h"
#include "output/array_writer.h"

namespace tarn {

/// "Can't encode: %s (%zu bytes; a header word holds at most 16777215 bytes)".
RunStatus headerLimitFailure(const std::string& inputPath, uint64_t size);

/// Runs the stages the settings name over `data`. On failure: the size-limit
/// message, "Can't make a TreeTable from %s." or the memory message.
RunStatus runChain(std::vector<uint8_t> data, const EncodeSettings& settings,
                   const std::string& inputPath, ChainResult& result);

/// The binary form with -b (-bi), else the compatible C text; null when
/// memory for its buffer is not there.
std::unique_ptr<ArrayWriter> makeArrayWriter(const EncodeSettings& settings, ByteSink& sink);

}  // namespace tarn
