/*
 * Finds the stored bytes of a header's sections beside the header file and files them under their
 * section keys. The choice between text and binary depends on whether the header declares symbols
 * and on which files exist. Text is parsed into arrays by symbol name, which are matched to
 * sections without regard to case; binary files are matched by the part of their name after the
 * stem. Both ways fill the same result, and the spelling found is kept beside the upper-case key.
 */
#include "readback/section_sources.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <system_error>

#include "readback/asm_arrays.h"
#include "readback/c_arrays.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Changes ASCII letters only, whatever the locale, and keeps the length, so a position in the
// result is the same position in the original name.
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

// Brings the assembly reader's result into the shape readCArrays gives, so that the text path
// below treats both alike.
SymbolBytesResult readAsmData(std::string_view text) {
  AsmArraysResult labels = readAsmArrays(text);
  SymbolBytesResult result;
  result.ok = labels.ok;
  result.reason = std::move(labels.reason);
  result.symbols = std::move(labels.labels);
  return result;
}

SectionBytesResult readSectionBytes(const AssetHeader& header, const fs::path& headerPath,
                                    const UnpackFiles& files) {
  SectionBytesResult result;
  fs::path base = headerPath;
  base.replace_extension();
  // Stated sizes are below 2^32 each, so the sum cannot overflow.
  uint64_t stated = 0;
  for (const HeaderSection& section : header.sections) stated += section.size;
  // Sections stating 1000 bytes in all allow a source of 8 x 1000 + 65536 = 73536 bytes.
  const uint64_t textLimit = stated * kTextBytesPerByte + kTextSlack;

  // Reads one source that must hold an array for each section; the first one missing fails the
  // whole source. Entries already moved into `result` stay there, so `ok` decides whether they
  // count.
  const auto fromText = [&](SourceForm form, const fs::path& path) {
    const FileRead file = files.read(path, textLimit, "a source of these sections");
    if (!file.ok) {
      result.reason = file.reason;
      return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()),
                                file.bytes.size());
    SymbolBytesResult symbols = form == SourceForm::c ? readCArrays(text) : readAsmData(text);
    if (!symbols.ok) {
      result.reason = path.string() + ": " + symbols.reason;
      return false;
    }
    // Pointers into `symbols`, so the bytes can be moved out below while the original names remain
    // for the spelling loop.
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
      result.files[section.key] = path;
    }
    for (const auto& [name, bytes] : symbols.symbols) {
      for (const HeaderSection& section : header.sections) {
        if (upper(name) == section.macroPrefix && name.size() > section.key.size()) {
          // Cuts the key's length off the end of the symbol: for key TILES, hero_tiles gives
          // "tiles". A pack's array named NAME alone does not equal the macro prefix and gets no
          // spelling.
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
    // A bare file name has no parent path, and an empty path cannot be listed; MemoryFiles::list
    // uses the same "." for such names.
    const fs::path dir = base.has_parent_path() ? base.parent_path() : fs::path(".");
    std::map<std::string, fs::path> found;
    for (const fs::path& entry : files.list(dir)) {
      const std::string name = entry.filename().string();
      // Has to be tested first: "world.bin" also passes the prefix and suffix tests below, and its
      // part length, 9 - 5 - 1 - 4, would wrap below zero.
      if (name == stem + ".bin") {
        found["DATA"] = entry;
        continue;
      }
      if (!name.starts_with(stem + ".") || !name.ends_with(".bin")) continue;
      // With stem "world", "world.Level1.map.bin" leaves "Level1.map", which becomes the spelling
      // "Level1_map" and the key LEVEL1_MAP.
      std::string part = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - 4);
      for (char& c : part) c = c == '.' ? '_' : c;
      found[upper(part)] = entry;
      result.spelling[upper(part)] = part;
    }
    for (const HeaderSection& section : header.sections) {
      const auto file = found.find(section.key);
      if (file == found.end()) {
        std::string part = section.key == "DATA" ? "" : "." + section.key;
        // Turns the key back into the file name to expect: LEVEL1_MAP is reported as
        // ".level1.map".
        for (char& c : part) c = c == '_' ? '.' : static_cast<char>(std::tolower(c));
        result.reason = "no " + base.string() + part + ".bin (nor " + base.string() + ".c or .s)";
        return false;
      }
      // The slack lets a slightly long file through to decodeSection, which then refuses it by
      // comparing the exact sizes.
      FileRead bytes = files.read(file->second, section.size + kBinarySlack,
                                  "the section of " + std::to_string(section.size) + " bytes");
      if (!bytes.ok) {
        result.reason = bytes.reason;
        return false;
      }
      // The sections are taken in header order, so this is the first section's file.
      if (result.source.empty()) result.source = file->second;
      result.bytes[section.key] = std::move(bytes.bytes);
      result.files[section.key] = file->second;
    }
    result.form = SourceForm::binary;
    return true;
  };

  // The extension is appended, not replaced: for "a.b.h" the base is "a.b", and replacing would
  // look for "a.c".
  const fs::path cPath = fs::path(base.string() + ".c");
  const fs::path asmPath = fs::path(base.string() + ".s");
  const bool haveC = files.exists(cPath);
  const bool haveAsm = files.exists(asmPath);
  // A header that declares symbols and has a text source never falls back to binary files, even
  // when that source fails to parse.
  if (!header.declaresSymbols || (!haveC && !haveAsm)) {
    if (fromBinary()) {
      result.ok = true;
      return result;
    }
    // No text form to try: the reason left by fromBinary is the answer.
    if (!haveC && !haveAsm) return result;
    // The binary attempt's reason is dropped, so that a text source read after it does not succeed
    // with a reason set.
    result.reason.clear();
  }
  // Both forms beside one header: the one written last goes with it.
  bool useC = haveC;
  if (haveC && haveAsm) useC = files.notOlder(cPath, asmPath);
  result.ok = useC ? fromText(SourceForm::c, cPath) : fromText(SourceForm::assembly, asmPath);
  return result;
}

}  // namespace tarn
