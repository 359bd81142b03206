#include "output/asset_names.h"

#include <filesystem>

namespace tarn {
namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string makeIdentifier(std::string_view text) {
  std::string id;
  if (text.empty() || isAsciiDigit(text.front())) id += '_';
  for (const char c : text) id += isAsciiLetter(c) || isAsciiDigit(c) || c == '_' ? c : '_';
  return id;
}

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string fileStem(std::string_view path) {
  return std::filesystem::path(path).stem().string();
}

}  // namespace tarn
