#pragma once
// Runs the conversion that the depth and -bm select: fills work buffer 0,
// starts the stage chain and, through its final output step, writes the
// palette and the data.

#include "frontend/files.h"
#include "frontend/job_settings.h"
#include "frontend/output_names.h"
#include "image/bmp_header.h"
#include "image/palette.h"
#include "image/pixel_rows.h"

namespace tarn {

/// What a conversion reads and grows. `palette` is null when no palette is
/// written (24 bpp, or -np).
struct ImageJob {
  const JobSettings& settings;
  OutputNames& names;
  InputFile& input;
  OutputFile& output;
  const BmpInfo& info;
  const PixelRows& rows;
  const Palette* palette;
};

/// 1, 4 and 8 bpp give characters, or the index bitmap with -bm; 24 bpp the
/// raw bitmap. Appends the kind's suffix and, with -h, "_Head" to the symbol,
/// then runs the chain. The work buffers are released when it returns.
void convertImage(ImageJob& job);

}  // namespace tarn
