#pragma once
// JCAMP-DX spectra as data-set trees: one sample per data block (each block of a compound file,
// the link block aside), its ##TITLE= the sample's name, the abscissae the variables' names.
//
// Labels are compared without case, blanks, '-', '/' and '_'; "$$" starts a comment. Tables read:
// ##XYDATA=(X++(Y..Y)) in AFFN, PAC, SQZ, DIF and DUP forms (a DIF line's last value is repeated
// as the next line's check value, which must match and is dropped) and ##XYPOINTS=(XY..XY) in
// AFFN; "?" is the missing value. XFACTOR, YFACTOR, FIRSTX, LASTX and NPOINTS are checked against
// the table: the count exactly, each XYDATA line's abscissa within half a step. Every block must
// have the same abscissae. The private labels ##$CLASS name= and ##$Y name= give class and Y
// columns. Any other table is refused by its label.
#include <string>

#include "components/storvane/node_store.h"

constexpr const char* kJcampFormatName = "JCAMP-DX";

// The tree the bytes hold, or false with the reason ("line N: ...") and the tree left empty.
bool DecodeJcamp(const BYTE* data, size_t size, DetachedNode* tree, std::string* reason);
// S_OK; SV_E_FILE_MISSING; SV_E_BAD_FILE with the refusal declared.
HRESULT ReadJcampFile(const std::string& path, DetachedNode* tree);
