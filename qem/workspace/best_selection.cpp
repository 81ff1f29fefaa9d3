// The descriptions and the set making shared by the best sample and variable selections.
#include "qem/workspace/best_selection.h"

#include <cstdio>
#include <string>

#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/best_selection_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "shared/n_mark.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

namespace {

// Writes the bracketed descriptions and makes the sets that both selections end with. A
// description joins a short method name, a number and an optional class name, with a percent sign
// only when isPercent is exactly 1. The caller gets it with one reference, passes it to MakeSet,
// which appends it to the source's name, and then releases it. The column helpers supply the X
// columns as a bitmap counted from 1 or as a mark counted from 0.
std::string numberText(uint32_t number, uint32_t isPercent) {
  char text[24];
  if (isPercent == 1)
    std::snprintf(text, sizeof text, "%i%c", static_cast<int>(number), '%');
  else
    std::snprintf(text, sizeof text, "%i", static_cast<int>(number));
  return text;
}

MvName* newName(const std::string& text, const char* source) {
  MvName* name = new MvName(text.c_str(), 0);
  if (NoMemoryFor(name, source)) return nullptr;
  name->AddRef();
  return name;
}

}  // namespace

MvName* qemGenBestSmpDesc(const udtSampleSelectOptions* o, const char* className, bool validation) {
  if (!o) return nullptr;
  // A method number past the table gives an empty short name instead of reading beyond it.
  const char* method = o->method < kSmpSelMethods ? kSmpSelShortNames[o->method] : "";
  const std::string number = numberText(validation ? o->validation : o->number, o->isPercent);
  // With Dup, number 20 in percent and class A, this gives "[Dup-20%-A-<Cal>]". The <Val> ending
  // depends on the flag alone, whatever the method.
  const char* ending = validation ? "-<Val>]" : o->method == SMPSEL_DUPLEX ? "-<Cal>]" : "]";
  std::string text = std::string("[") + method + "-" + number;
  if (className && *className) text += std::string("-") + className;
  return newName(text + ending, "qemGenBestSmpDesc");
}

MvName* qemGenBestVarDesc(const udtVariableSelectOptions* o, const char* className) {
  if (!o) return nullptr;
  const char* method = o->method < kVarSelMethods ? kVarSelShortNames[o->method] : "";
  std::string text = std::string("[") + method + "-" + numberText(o->number, o->isPercent);
  if (className && *className) text += std::string("-") + className;
  return newName(text + "]", "qemGenBestVarDesc");
}

namespace bestsel {

ULONG MakeSet(Exclude* source, DataBitmap* rows, DataBitmap* cols, MvName* description) {
  XclSetManager* sets = qemLibraryState().xclSets;
  if (!sets || !source || !description) return kNoHandle;
  const std::string name = std::string(source->GetName() ? source->GetName() : "") + " " + description->Text();
  // Either bitmap may be null: the sample selection passes no columns and the variable selection
  // no rows.
  const ULONG made = sets->MergeCreateExclude(source, rows, cols, name.c_str());
  if (made == kNoHandle) return made;
  qemDataChangedSet(true);
  qemAppUpdateData();
  return made;
}

DataBitmap* AllXColumns() {
  DataBitmap* cols = new DataBitmap(qemGetNumVariables(), false, 1);
  if (NoMemoryFor(cols, "qemSelectBestSamples")) return nullptr;
  // The bitmap spans all variables but only the leading X columns are set. It is returned without
  // a reference taken, so callers add their own.
  for (ULONG c = 1; c <= qemGetNumIndepVars(); ++c) cols->SetBit(c, true);
  return cols;
}

NMark* XColumnMark(Exclude* set) {
  const ULONG x = qemGetNumIndepVars();
  NMark* mark = new NMark(1, 1, x);
  if (NoMemoryFor(mark, "qemSelectBest")) return nullptr;
  DataBitmap* cols = set ? set->GetColBitmap() : nullptr;
  for (ULONG c = 0; c < x; ++c) {
    // The mark starts at 0 and the bitmap at its own base: with base 1, c = 0 reads bit 1. Without
    // a bitmap, or where IsBit is false, the column is marked 0 and so stays in.
    const ULONG bit = cols ? cols->GetBaseIndex() + c : 0;
    mark->Set(cols && cols->IsBit(bit) && cols->TestBit(bit) ? 1 : 0, c);
  }
  return mark;
}

}  // namespace bestsel
