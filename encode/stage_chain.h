#pragma once
// The stage chain: the producer's data runs through the stages named by the
// stage letters, in command-line order, between two work buffers; after the
// last stage the final output step opens the output file and writes the data.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "frontend/files.h"
#include "frontend/job_settings.h"
#include "frontend/output_names.h"

namespace tarn {

/// Two byte buffers; each stage reads one and writes the other. The producer
/// fills buffer 0. A stage's destination is sized from the stage's bound for
/// its input before it runs, so no chain can overrun it.
struct WorkBuffers {
  std::vector<uint8_t> buffer[2];
  int targetIndex = 1;  ///< the buffer the next stage writes
};

/// What the final output step needs from the tool that produced the data.
struct OutputProfile {
  /// "#include <...>" line of the prologue (without line end).
  std::string_view includeLine;
  /// The producer's own writers, used when the chain is empty.
  std::function<void(OutputFile&, const OutputNames&, std::span<const uint8_t>)> writeText;
  std::function<void(OutputFile&, std::span<const uint8_t>)> writeBinary;
  /// Writes the palette ahead of the data, in text and binary output; may be empty.
  std::function<void(OutputFile&)> emitPalette;
};

/// Everything of the run that the chain reads or grows.
struct ChainRun {
  const JobSettings& settings;
  OutputNames& names;
  InputFile& input;
  OutputFile& output;
  const OutputProfile& profile;
};

/// Resizes a work buffer, ending the run with the memory message when it cannot.
void resizeWorkBuffer(std::vector<uint8_t>& buffer, size_t size);

/// Runs the stage chain over the first `length` bytes of buffer 0 and writes
/// the output. Every stage input must fit a header word's 24-bit size field;
/// a larger one ends the run before any output file exists.
void startChain(ChainRun& run, WorkBuffers& buffers, size_t length);

/// Ends the run with the size-limit message when `size` does not fit a header word.
void checkHeaderLimit(const OutputNames& names, size_t size);

}  // namespace tarn
