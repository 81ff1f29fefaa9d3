/*
 * Selects a handle into a DC, remembers what it replaced, and deletes the handle if it is owned.
 */
#include "grafon/drawing/graph_object.h"

#include <cstdio>
#include <string>

#include "shared/pointer_text.h"
#include "velmar/errors/error_manager.h"

void GraphObject::Use(MvDC& dc) {
  kept_ = SelectObject(dc.GetHDC(), handle_);
  inUse_ = 1;
}

void GraphObject::Return(MvDC& dc) {
  if (!inUse_) return;
  // A region selection answers with its complexity (1, 2, 3) or an error: nothing to put back.
  bool keptIsObject = kept_ != HGDI_ERROR && kept_ != NULLREGION && kept_ != SIMPLEREGION && kept_ != COMPLEXREGION;
  if (keptIsObject) SelectObject(dc.GetHDC(), kept_);
  inUse_ = 0;
}

void GraphObject::Drop() {
  if (owned_ && handle_) DeleteObject(handle_);
  // Cleared so that a later Drop, such as the base destructor's after an explicit Free, finds
  // nothing to delete.
  handle_ = 0;
  owned_ = 0;
}

void GraphObject::Free() {
  // The report does not stop the deletion.
  if (inUse_) {
    std::string text = "GraphObject::Free called on InUse object " + PointerText(this);
    err_PostMessage(text.c_str());
  }
  Drop();
}
