#pragma once
// Pieces shared by the best sample and variable selections.
#include "platform/kernel/types.h"

class DataBitmap;
class Exclude;
class MvName;
class NMark;

namespace bestsel {

// The set "<source name> <description>" made from source with the rows and columns left out;
// the workspace is marked changed and the host told. kNoHandle when it could not be made.
ULONG MakeSet(Exclude* source, DataBitmap* rows, DataBitmap* cols, MvName* description);
// A new column bitmap over every variable with each X column set.
DataBitmap* AllXColumns();
// A new one-bit mark over the X columns, 1 for each the set leaves out.
NMark* XColumnMark(Exclude* set);

}  // namespace bestsel
