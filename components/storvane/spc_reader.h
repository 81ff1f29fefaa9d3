#pragma once
// SPC spectra (the little-endian layout, version byte 0x4B) as data-set trees: one sample per
// subfile, the abscissae (evenly spaced from ffirst to flast, or the X array) the variables'
// names. Y values are floats (exponent 0x80) or 32-bit or 16-bit integers scaled by 2^(exp - 32)
// or 2^(exp - 16), a multi-file taking each subfile's exponent. The log block's text carries the
// sample names and the class and Y columns as "$SAMPLE k=", "$CLASS name=" and "$Y name=" lines,
// the columns' values separated by commas, "?" for the missing value. The other layouts (0x4C,
// 0x4D) and files of X,Y pairs are refused.
#include <string>

#include "components/storvane/node_store.h"

constexpr const char* kSpcFormatName = "SPC";
constexpr BYTE kSpcVersionByte = 0x4B;
constexpr size_t kSpcHeaderBytes = 512, kSpcSubheaderBytes = 32, kSpcLogHeaderBytes = 64;
constexpr BYTE kSpcShortValues = 0x01, kSpcMulti = 0x04, kSpcPairs = 0x40, kSpcXValues = 0x80;
constexpr size_t kSpcFlagsAt = 0, kSpcVersionAt = 1, kSpcExponentAt = 3, kSpcPointsAt = 4, kSpcFirstAt = 8,
                 kSpcLastAt = 16, kSpcSubfilesAt = 24, kSpcLogAt = 248;

// The tree the bytes hold, or false with the reason ("byte offset N: ...") and the tree left empty.
bool DecodeSpc(const BYTE* data, size_t size, DetachedNode* tree, std::string* reason);
// S_OK; SV_E_FILE_MISSING; SV_E_BAD_FILE with the refusal declared.
HRESULT ReadSpcFile(const std::string& path, DetachedNode* tree);
