// Finding nodes by a part of their displayed name, and renaming the current node through its
// dialog and qem.
#include <cstring>

#include "solvarine/objman/find_pack.h"
#include "platform/user/window.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/dialogs/rename_dlg.h"
#include "solvarine/objman/tree_panel.h"
#include "velmar/data/mv_name.h"

bool TreePanel::isRenameOk() const {
  return current_ && current_->GetSrcObject() && current_->GetSrcObject()->CanRename();
}

// Nothing to rename and a cancelled dialog both count as success: only a refusal is reported.
bool TreePanel::EditObjectName(TModule* module) {
  if (!isRenameOk()) return true;
  RenameDlg dialog(this, module);
  MvName* name = new MvName(current_->GetDisplayName(), 0);
  dialog.SetName(name);
  if (dialog.Execute() != IDOK) return true;
  const char* text = dialog.GetName() && dialog.GetName()->Text() ? dialog.GetName()->Text() : "";
  if (!qemChangeObjectName(current_->GetSrcObject(), text)) return false;
  repaintNode(current_);
  return true;
}

namespace {

OmObject* step(OmObject* node, bool forward) { return forward ? node->GetNext() : node->GetPrev(); }

}  // namespace

// The first visible node from "from" on, in the search direction, whose name holds the text.
OmObject* TreePanel::FindTextMatch(OmObject* from, const FindPack& pack) const {
  for (OmObject* n = from; n; n = step(n, pack.forward))
    if (std::strstr(n->GetDisplayName(), pack.findText.c_str())) return n;
  return nullptr;
}

namespace {

// Where a search begins: after the start node, unless this is a first search of the whole tree.
OmObject* searchStart(OmObject* current, OmObject* root, const FindPack& pack) {
  OmObject* start = current ? current : root;
  if (!start) return nullptr;
  if (pack.searched || !pack.scopeEntire) return step(start, pack.forward);
  if (pack.forward) return root;
  OmObject* last = root;
  while (last->GetNext()) last = last->GetNext();
  return last;
}

}  // namespace

bool TreePanel::DoSearchRequest(const FindPack& pack) {
  if (!current_ && !root_) return false;
  OmObject* match = FindTextMatch(searchStart(current_, root_, pack), pack);
  if (!match || match == current_) return false;
  SetCurrent(match);
  MakeOnScreen(match, false);
  ClearSelections(root_);
  match->SetSelect();
  InvalidateRect(GetHandle(), nullptr, TRUE);
  return true;
}

bool TreePanel::DoSelectionRequest(const FindPack& pack) {
  if (!current_ && !root_) return false;
  OmObject* was = current_;
  OmObject* last = nullptr;
  for (OmObject* n = FindTextMatch(searchStart(current_, root_, pack), pack); n;
       n = pack.allOccurrences ? FindTextMatch(step(n, pack.forward), pack) : nullptr) {
    if (!last) ClearSelections(root_);
    n->SetSelect();
    repaintNode(n);
    last = n;
  }
  if (!last) {
    SetCurrent(was);
    return false;
  }
  SetCurrent(last);
  MakeOnScreen(last, false);
  return true;
}
