#pragma once
// A failed result: every result type of the libraries has `ok` (false by
// default) and a `reason`; a refusal is one with only the reason set.

#include <string>

namespace tarn {

template <class Result>
Result refuse(std::string reason) {
  Result result;
  result.reason = std::move(reason);
  return result;
}

}  // namespace tarn
