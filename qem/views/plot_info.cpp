/*
 * Keeps the counted objects that describe a plot. The setters store them through replace, which
 * takes the new reference and drops the old, and the destructor stores null through the same
 * helper to give each one up. The reference-line table is the exception, held by a shared_ptr that
 * lets go by itself.
 */
#include "qem/views/plot_info.h"

#include "grafon/plot/ref_line_table.h"
#include "qem/views/view_info.h"
#include "qem/workspace/inv_id.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

// The new object is held before the old one goes, so storing the same one again keeps it alive.
template <class T>
void replace(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

void replaceByText(MvName*& slot, const char* text) {
  MvName* name = text ? new MvName(text, 0) : nullptr;
  replace(slot, name);
}

}  // namespace

PlotInfo::PlotInfo(ULONG viewID, ULONG viewClass, ViewInfo* view, ULONG xclHandle)
    : viewID_(viewID), viewClass_(viewClass), view_(nullptr), xclHandle_(xclHandle) {
  // view_ must be null first, since replace releases whatever the slot holds.
  replace(view_, view);
}

PlotInfo::~PlotInfo() {
  // The type is spelled out because T cannot be deduced from nullptr.
  replace<ViewInfo>(view_, nullptr);
  replace<MvName>(displayName_, nullptr);
  replace<MvName>(bitmapID_, nullptr);
  replace<MvName>(selectID_, nullptr);
  replace<MvName>(infoID_, nullptr);
  replace<InvID>(invalidID_, nullptr);
  replace<Vector>(sampleMap_, nullptr);
}

void PlotInfo::SetOMDisplay(const char* displayName, const char* bitmapID) {
  replaceByText(displayName_, displayName);
  replaceByText(bitmapID_, bitmapID);
}

void PlotInfo::SetHDtmInfo(MvName* selectID, InvID* invalidID, std::shared_ptr<RefLineTable> refLines,
                           MvName* infoID, Vector* sampleMap) {
  replace(selectID_, selectID);
  replace(invalidID_, invalidID);
  refLines_ = std::move(refLines);
  replace(infoID_, infoID);
  replace(sampleMap_, sampleMap);
}
