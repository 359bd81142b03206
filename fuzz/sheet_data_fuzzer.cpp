// The sheet data reader on arbitrary text.
//
// Properties: a refusal has a reason; sheet data has frames, each with sides
// above 0; tags lie within the frames.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "graphics/sheet_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  const SheetDataResult result =
      readSheetData(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!result.ok) {
    fuzz::check(!result.reason.empty(), "refusal without a reason");
    return 0;
  }
  fuzz::check(!result.data.frames.empty(), "sheet data without frames");
  for (const SheetFrame& frame : result.data.frames) {
    fuzz::check(frame.width > 0 && frame.height > 0, "frame without pixels");
  }
  for (const AnimationTag& tag : result.data.tags) {
    fuzz::check(tag.from <= tag.to && tag.to < result.data.frames.size(), "tag outside the frames");
  }
  return 0;
}
