#pragma once
// Data-set trees as JCAMP-DX 4.24 files: one block per sample (a compound file with its link
// block for more than one), the required labels, XFACTOR = YFACTOR = 1, values in AFFN on lines
// under 80 characters; ##XYDATA=(X++(Y..Y)) when the variables' names are evenly spaced numbers,
// else ##XYPOINTS=(XY..XY); class and Y columns as ##$CLASS name= and ##$Y name= of each block.
#include <string>
#include <vector>

#include "components/storvane/node_store.h"

// The file's bytes, or false with the reason the table cannot be written (names that are not
// numbers, texts that cannot stand in a label).
bool EncodeJcamp(const NodeStore& store, STOR_VANE_ID root, std::vector<BYTE>& bytes, std::string* reason);
// S_OK; SV_E_WRITE, declared when the table cannot be written. The target is replaced only by a
// complete file.
HRESULT WriteJcampFile(const NodeStore& store, STOR_VANE_ID root, const std::string& path);
