#pragma once
// The text forms of an asset: C source, GNU assembly and the C header. Each
// returns the whole file as a string; nothing here touches the file system.
//
// Every array is aligned to 4 bytes whatever the compiler's optimisation
// level (C: an alignment attribute on the definition; assembly: .balign 4),
// because the decoders on the handheld read whole words and the hardware
// copies words. Sections are bytes in every form and every compression, so
// the declaration a game links against never changes with the options; the
// uncompressed tables of 16-bit values (an animation's durations) are
// `uint16_t` arrays, which a game indexes as they are.

#include <string>

#include "output/asset.h"

namespace tarn {

/// The C source: one `const uint8_t NAME_S[N] __attribute__((aligned(4)))`
/// definition per section, sixteen bytes a line, lines ended by "\n".
std::string renderAssetC(const Asset& asset);

/// The assembly source for the GNU assembler of any target: .section .rodata,
/// then per section .balign 4, .global, .type, .size, the label and .byte
/// lines of sixteen bytes (bytes, so the text means the same on every byte order).
std::string renderAssetAsm(const Asset& asset);

/// The header. With `declareSymbols` (C and assembly forms) it declares every
/// section's array with its size; the binary form defines no symbols and gets
/// the macros alone. Macros: NAME_<count> for each count, then for each
/// section S: S_SIZE (stored bytes), S_DECODED_SIZE, S_FORMAT (the outermost
/// block's type byte, 0 for none) and S_CHAIN (the stages, in the order they
/// ran, as a string).
std::string renderAssetHeader(const Asset& asset, bool declareSymbols);

}  // namespace tarn
