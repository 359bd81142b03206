#pragma once
// The outcome of one step of a run: success, the usage text, or a failure
// with the whole message the tool writes to standard error. The file and
// chain steps return it; only a tool's main prints it and ends the run.

#include <string>
#include <utility>

namespace tarn {

struct RunStatus {
  enum class Kind { ok, usage, failure };

  Kind kind = Kind::ok;
  std::string message;  ///< for a failure: the message, line end included

  static RunStatus success() { return {}; }
  static RunStatus usageText() { return {Kind::usage, {}}; }
  static RunStatus failure(std::string message) { return {Kind::failure, std::move(message)}; }

  bool ok() const { return kind == Kind::ok; }
};

}  // namespace tarn
