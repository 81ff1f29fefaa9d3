#pragma once
// Data-set trees as SPC files (little-endian, version byte 0x4B): Y as floats (exponent 0x80),
// one subfile per sample (TMULTI for more than one), the X array (TXVALS) when the variables'
// names are not evenly spaced, and a log block whose text carries the sample names and the class
// and Y columns (see spc_reader.h).
#include <string>
#include <vector>

#include "components/storvane/node_store.h"

// The file's bytes, or false with the reason the table cannot be written.
bool EncodeSpc(const NodeStore& store, STOR_VANE_ID root, std::vector<BYTE>& bytes, std::string* reason);
// S_OK; SV_E_WRITE, declared when the table cannot be written. The target is replaced only by a
// complete file.
HRESULT WriteSpcFile(const NodeStore& store, STOR_VANE_ID root, const std::string& path);
