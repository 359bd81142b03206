#pragma once
// Runs a writer against a real output file and returns what it wrote.

#include <functional>
#include <string>

#include "frontend/files.h"

namespace tarn::test {

/// The bytes `write` put into a fresh output file, as they are.
std::string captureText(const std::function<void(OutputFile&)>& write);

/// The same with every CR LF line end turned into "\n"; fails the test when a
/// line end is not CR LF.
std::string captureLines(const std::function<void(OutputFile&)>& write);

}  // namespace tarn::test
