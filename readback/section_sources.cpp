#include "readback/section_sources.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "readback/asm_arrays.h"
#include "readback/c_arrays.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// How `tarn unpack` reads C: loosely, as hand edits of the modern writer's
// output come, within the same size as TarnUnpack reads.
constexpr CArraySyntax kModernCSyntax = {.loose = true, .maxTextBytes = uint64_t{8} << 30};

}  // namespace

std::optional<std::vector<uint8_t>> readFile(const fs::path& path, std::string& error) {
  // C stdio rather than streams: a stream reading a directory throws.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  std::vector<uint8_t> bytes;
  if (file) {
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (!std::ferror(file.get())) return bytes;
  }
  error = "cannot read " + path.string() + ": " + std::strerror(errno);
  return {};
}

SymbolBytesResult readCArrays(std::string_view text) {
  SymbolBytesResult result;
  CArraysResult arrays = parseCArrays(text, kModernCSyntax);
  if (!arrays.ok) {
    result.reason = std::move(arrays.reason);
    return result;
  }
  // A name given twice: the last array wins.
  for (CArray& array : arrays.arrays) result.symbols[array.name] = std::move(array.bytes);
  result.ok = true;
  return result;
}

SymbolBytesResult readAsmData(std::string_view text) {
  AsmArraysResult labels = readAsmArrays(text);
  SymbolBytesResult result;
  result.ok = labels.ok;
  result.reason = std::move(labels.reason);
  result.symbols = std::move(labels.labels);
  return result;
}

SectionBytesResult readSectionBytes(const AssetHeader& header, const fs::path& headerPath) {
  SectionBytesResult result;
  fs::path base = headerPath;
  base.replace_extension();
  std::error_code ignored;

  const auto fromText = [&](SourceForm form, const fs::path& path) {
    std::string error;
    const std::optional<std::vector<uint8_t>> file = readFile(path, error);
    if (!file) {
      result.reason = error;
      return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
    SymbolBytesResult symbols = form == SourceForm::c ? readCArrays(text) : readAsmData(text);
    if (!symbols.ok) {
      result.reason = path.string() + ": " + symbols.reason;
      return false;
    }
    std::map<std::string, std::vector<uint8_t>*> byUpper;
    for (auto& [name, bytes] : symbols.symbols) byUpper[upper(name)] = &bytes;
    for (const HeaderSection& section : header.sections) {
      // A pack's one array is named NAME itself, without _data (NAME_ when
      // NAME is a keyword).
      auto found = byUpper.find(section.macroPrefix);
      if (found == byUpper.end() && section.key == "DATA") found = byUpper.find(header.prefix);
      if (found == byUpper.end() && section.key == "DATA") {
        found = byUpper.find(header.prefix + "_");
      }
      if (found == byUpper.end()) {
        result.reason = path.string() + ": no array for " + section.macroPrefix;
        return false;
      }
      result.bytes[section.key] = std::move(*found->second);
    }
    for (const auto& [name, bytes] : symbols.symbols) {
      for (const HeaderSection& section : header.sections) {
        if (upper(name) == section.macroPrefix && name.size() > section.key.size()) {
          result.spelling[section.key] = name.substr(name.size() - section.key.size());
        }
      }
    }
    result.form = form;
    result.source = path;
    return true;
  };

  // BASE.<part>.bin where <part> in upper case, dots as '_', is the key;
  // the pack's one DATA section is BASE.bin.
  const auto fromBinary = [&]() {
    const std::string stem = base.filename().string();
    const fs::path dir = base.has_parent_path() ? base.parent_path() : fs::path(".");
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name == stem + ".bin") {
        files["DATA"] = entry.path();
        continue;
      }
      if (!name.starts_with(stem + ".") || !name.ends_with(".bin")) continue;
      std::string part = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - 4);
      for (char& c : part) c = c == '.' ? '_' : c;
      files[upper(part)] = entry.path();
      result.spelling[upper(part)] = part;
    }
    for (const HeaderSection& section : header.sections) {
      const auto found = files.find(section.key);
      if (found == files.end()) {
        std::string part = section.key == "DATA" ? "" : "." + section.key;
        for (char& c : part) c = c == '_' ? '.' : static_cast<char>(std::tolower(c));
        result.reason = "no " + base.string() + part + ".bin (nor " + base.string() + ".c or .s)";
        return false;
      }
      std::string error;
      std::optional<std::vector<uint8_t>> bytes = readFile(found->second, error);
      if (!bytes) {
        result.reason = error;
        return false;
      }
      if (result.source.empty()) result.source = found->second;
      result.bytes[section.key] = std::move(*bytes);
    }
    result.form = SourceForm::binary;
    return true;
  };

  const fs::path cPath = fs::path(base.string() + ".c");
  const fs::path asmPath = fs::path(base.string() + ".s");
  const bool haveC = fs::exists(cPath, ignored);
  const bool haveAsm = fs::exists(asmPath, ignored);
  if (!header.declaresSymbols || (!haveC && !haveAsm)) {
    if (fromBinary()) {
      result.ok = true;
      return result;
    }
    if (!haveC && !haveAsm) return result;
    result.reason.clear();
  }
  // Both forms beside one header: the one written last goes with it.
  bool useC = haveC;
  if (haveC && haveAsm)
    useC = fs::last_write_time(cPath, ignored) >= fs::last_write_time(asmPath, ignored);
  result.ok = useC ? fromText(SourceForm::c, cPath) : fromText(SourceForm::assembly, asmPath);
  return result;
}

}  // namespace tarn
