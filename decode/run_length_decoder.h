#pragma once
// Decoder of run-length blocks (type 0x30): after the header word, control
// bytes 0x00-0x7F each introduce a literal of (control + 1) bytes, control
// bytes 0x80-0xFF a run of (control - 0x80 + 3) copies of the one byte that
// follows.

#include <cstdint>
#include <span>

#include "decode/block.h"

namespace tarn {

/// Decodes the run-length block `block`. Fails on a wrong type, on data that
/// ends before the stated size is produced, on a literal or run that would
/// cross the stated size, and on bytes after the last block other than the
/// zero padding (see Trailing).
DecodeResult decodeRunLength(std::span<const uint8_t> block, Trailing trailing = Trailing::reject);

}  // namespace tarn
