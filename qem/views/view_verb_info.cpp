#include "qem/views/view_verb_info.h"

#include "qem/views/view_info.h"
#include "velmar/containers/data_bitmap.h"

namespace {

// The new object is held before the old one goes, so storing the same one again keeps it alive.
template <class T>
void replace(T*& slot, T* object) {
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

}  // namespace

ViewVerbInfo::~ViewVerbInfo() {
  replace<DataBitmap>(excludeMask_, nullptr);
  replace<ViewInfo>(viewInfo_, nullptr);
}

void ViewVerbInfo::SetExcludeMask(DataBitmap* mask) { replace(excludeMask_, mask); }

void ViewVerbInfo::SetViewInfo(ViewInfo* view) { replace(viewInfo_, view); }
