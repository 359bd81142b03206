#pragma once
// Runs a producer's writer against the compatible C text form (or the binary
// form) and returns what it wrote.

#include <functional>
#include <string>

#include "output/array_writer.h"

namespace tarn::test {

/// The bytes `write` put out through the C text form, as they are.
std::string captureText(const std::function<void(ArrayWriter&)>& write);

/// The same with every CR LF line end turned into "\n"; fails the test when a
/// line end is not CR LF.
std::string captureLines(const std::function<void(ArrayWriter&)>& write);

/// The bytes `write` put out through the binary form.
std::string captureBinary(const std::function<void(ArrayWriter&)>& write);

}  // namespace tarn::test
