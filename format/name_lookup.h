#pragma once
// The look-up of a name in a table: every table that the command lines, the
// options file or the headers spell by name (modes, reductions, map layouts,
// stages, output formats) is an array of rows with a `name` field, and one
// loop finds a row by it.

#include <optional>
#include <ranges>
#include <string>
#include <string_view>

namespace tarn {

/// The row of `table` whose `name` is `name` (the first, should two share
/// it), or nullptr.
template <std::ranges::range Table>
constexpr const std::ranges::range_value_t<Table>* findByName(const Table& table,
                                                              std::string_view name) {
  for (const auto& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

/// The `field` of the row named `name`, or nothing.
template <std::ranges::range Table, class Row, class Value>
constexpr std::optional<Value> valueByName(const Table& table, std::string_view name,
                                           Value Row::*field) {
  if (const auto* row = findByName(table, name)) return (*row).*field;
  return std::nullopt;
}

/// The names of `table` in order, separated by ", ", for messages that list
/// the choices.
template <std::ranges::range Table>
std::string namesOf(const Table& table) {
  std::string names;
  for (const auto& row : table) {
    if (!names.empty()) names += ", ";
    names += row.name;
  }
  return names;
}

}  // namespace tarn
