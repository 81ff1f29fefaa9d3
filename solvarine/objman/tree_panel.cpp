/*
 * Builds and keeps the tree of nodes behind the panel, routes window messages to their handlers,
 * and manages the current node, the selection and deletion. buildTree and addObjects turn qem's
 * enumeration into nodes, and relayout then renews the line array. The current node, the
 * information pop-up and the line array all refer to nodes that the tree owns, so freeing nodes
 * goes together with forgetNode or DeleteObjects and with renewed or cleared lines.
 */
#include "solvarine/objman/tree_panel.h"

#include <strings.h>

#include <cstring>
#include <functional>

#include "platform/owl/module.h"
#include "platform/user/input.h"
#include "platform/user/scroll_bar.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_drop_source.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/objman/obj_info_win.h"
#include "solvarine/objman/objman_resources.h"

namespace {

POINT pointOf(LPARAM lParam) {
  // The words are signed, since a captured mouse can be left of or above the client area: 0xFFFB
  // must read as -5, not 65531.
  return POINT{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
               static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
}

// Sorted by display name, ignoring case, by exchanges into each position in turn.
void exchangeSort(DtObjectEnum* entries) {
  // Enumerations count from 1. C, a, B becomes a, C, B and then a, B, C. Null entries stay where
  // they are. Equal names can change order: B, b, A ends as A, b, B.
  const ULONG n = entries->GetTotal();
  for (ULONG i = 1; i <= n; ++i)
    for (ULONG j = i + 1; j <= n; ++j) {
      DtObject* a = (*entries)[i];
      DtObject* b = (*entries)[j];
      if (!a || !b || strcasecmp(b->DisplayNameText(), a->DisplayNameText()) >= 0) continue;
      // The extra reference keeps the object alive between the two Set calls, while neither slot
      // holds it.
      a->AddRef();
      entries->Set(i, b);
      entries->Set(j, a);
      a->Release();
    }
}

bool hasIdentity(OmObject* node) { return node->GetSrcObject() && node->GetSrcObject()->GetObjectID(); }

// Case counts here, unlike in the sort. Both nodes need a source object, which carryMarks ensures
// through hasIdentity.
bool sameNames(OmObject* a, OmObject* b) {
  DtObject* x = a->GetSrcObject();
  DtObject* y = b->GetSrcObject();
  return std::strcmp(x->NameText(), y->NameText()) == 0 && std::strcmp(x->DisplayNameText(), y->DisplayNameText()) == 0;
}

}  // namespace

TreePanel::TreePanel(TWindow* parent, TModule* module, const RECT& rect) : TWindow(parent, ""), module_(module) {
  Attr.Style = kTreePanelStyle;
  Attr.X = rect.left;
  Attr.Y = rect.top;
  Attr.W = rect.right - rect.left + 1;
  Attr.H = rect.bottom - rect.top + 2;
  linePen_ = CreatePen(PS_SOLID, 0, 0x000000);
}

TreePanel::~TreePanel() {
  delete infoWin_;
  delete dropSource_;
  DeleteObjects();
  for (HBITMAP& folder : folders_)
    if (folder) DeleteObject(folder);
  if (linePen_) DeleteObject(linePen_);
}

void TreePanel::GetWindowClass(WNDCLASS& wc) {
  TWindow::GetWindowClass(wc);
  // Without this style Windows sends no WM_LBUTTONDBLCLK.
  wc.style |= CS_DBLCLKS;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

void TreePanel::SetupWindow() {
  HINSTANCE instance = module_ ? module_->GetInstance() : 0;
  const char* names[4] = {kOpenFolder, kClosedFolder, kOpenSelFolder, kClosedSelFolder};
  for (int k = 0; k < 4; ++k) folders_[k] = LoadBitmapA(instance, names[k]);
  // Hiding the bars can change the client area and bring a WM_SIZE before the call returns; the
  // flag is up for that time.
  adjustingBars_ = true;
  ShowScrollBar(GetHandle(), SB_BOTH, FALSE);
  adjustingBars_ = false;
  current_ = nullptr;
}

LRESULT TreePanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const UINT keys = static_cast<UINT>(wParam);
  const bool leftOrMove = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK ||
                          message == WM_MOUSEMOVE;
  // Presses on the window bars, and the drags they start, are the window layer's.
  if (leftOrMove && platform::WindowScrollBarMouse(GetHandle(), message, pointOf(lParam))) return 0;
  switch (message) {
    case WM_SETCURSOR:
      if (evSetCursor()) return TRUE;
      break;
    case WM_LBUTTONDOWN: evLButtonDown(keys, pointOf(lParam)); return 0;
    case WM_LBUTTONUP: evLButtonUp(keys, pointOf(lParam)); return 0;
    case WM_LBUTTONDBLCLK: evLButtonDblClk(pointOf(lParam)); return 0;
    case WM_RBUTTONDOWN: evRButtonDown(pointOf(lParam)); return 0;
    case WM_RBUTTONUP: evRButtonUp(); return 0;
    case WM_MOUSEMOVE: evMouseMove(pointOf(lParam)); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return Parent ? SendMessage(Parent->GetHandle(), message, wParam, lParam) : 0;
    // Only the scroll code goes on. The position in the high word has 16 bits, too few for a tree
    // of more than 65535 lines.
    case WM_VSCROLL: evVScroll(LOWORD(wParam)); return 0;
    case WM_HSCROLL: evHScroll(LOWORD(wParam)); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills what it repaints, no more
    case WM_SIZE:
      evSize(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      return 0;
    default: break;
  }
  return TWindow::WindowProc(message, wParam, lParam);
}

// The root is the first object of the enumeration made without an argument; further ones are
// ignored. Only the root's children are sorted, deeper levels keep qem's order. The caller owns
// the result, which is null when there is nothing to build from.
OmObject* TreePanel::buildTree() {
  DtObjectEnum* top = qemEnumerateObject();
  if (!top) return nullptr;
  DtObject* first = top->GetTotal() ? (*top)[1] : nullptr;
  OmObject* root = first ? new OmObject(first, nullptr) : nullptr;
  delete top;
  if (!root) return nullptr;
  DtObjectEnum* children = qemEnumerateObject(root->GetSrcObject());
  if (children) {
    exchangeSort(children);
    addObjects(root, children);
    delete children;
  }
  return root;
}

void TreePanel::addObjects(OmObject* parent, DtObjectEnum* entries) {
  for (ULONG k = 1; entries && k <= entries->GetTotal(); ++k) {
    DtObject* entry = (*entries)[k];
    // Skips the whole branch, as the children of such an entry are not enumerated.
    if (!entry || !entry->CanDisplay()) continue;
    OmObject* below = parent;
    // An object without a picture gets no node, and its children move up to the nearest node
    // above: if X under A has no picture, X's children appear right below A.
    if (entry->GetBitmapID()) {
      below = new OmObject(entry, parent);
      parent->AddChild(below);
    }
    if (entry->IsTerminal()) continue;
    DtObjectEnum* children = qemEnumerateObject(entry);
    addObjects(below, children);
    delete children;
  }
}

// Builds before deleting, so a failed enumeration leaves the old tree in place. Marks are not
// carried over, and the caller has to repaint.
void TreePanel::InitializePanel() {
  OmObject* root = buildTree();
  if (!root) return;
  DeleteObjects();
  root_ = root;
  relayout();
}

void TreePanel::ReplacePanelObjects() {
  InitializePanel();
  RECT client;
  GetClientRect(GetHandle(), &client);
  SetDimensions(client);
  Invalidate();
}

void TreePanel::UpdatePanelObjects() {
  OmObject* old = root_;
  root_ = nullptr;
  // Has to run while the old tree is alive, as it climbs the parent links. It nulls current_
  // without clearing the node's own current mark, which carryMarks reads later.
  forgetNode(old);
  current_ = nullptr;
  lines_.clear();
  lineIndex_.clear();
  // Unlike in InitializePanel, a failed build leaves the panel empty, since the old tree is freed
  // either way.
  root_ = buildTree();
  if (old && root_) carryMarks(old, root_);
  if (old) old->Free();
  RECT client;
  GetClientRect(GetHandle(), &client);
  relayout();
  SetDimensions(client);
  Invalidate();
}

// A new node takes the marks of the first old node with its handle and names; the search covers
// the old nodes before the first one without identity. Names are read only where an old node of
// the same handle carries a mark, as no other match can change anything.
void TreePanel::carryMarks(OmObject* oldRoot, OmObject* newRoot) {
  OmObjectEnum olds(10, 10), news(10, 10);
  oldRoot->EnumObjects(&olds);
  newRoot->EnumObjects(&news);
  std::unordered_map<ULONG, std::vector<OmObject*>> byHandle;
  std::unordered_map<ULONG, bool> marked;
  for (ULONG k = 1; k <= olds.GetTotal() && hasIdentity(olds[k]); ++k) {
    ULONG h = olds[k]->GetSrcObject()->GetObjectID()->GetDataHandle();
    byHandle[h].push_back(olds[k]);
    if (olds[k]->isSelected() || olds[k]->isCurrent()) marked[h] = true;
  }
  for (ULONG k = 1; k <= news.GetTotal(); ++k) {
    OmObject* node = news[k];
    if (!hasIdentity(node)) continue;
    const ULONG h = node->GetSrcObject()->GetObjectID()->GetDataHandle();
    if (!marked.count(h)) continue;
    for (OmObject* old : byHandle[h]) {
      if (!sameNames(old, node)) continue;
      if (old->isSelected()) node->SetSelect();
      if (old->isCurrent()) SetCurrent(node);
      // The first match decides even if it has no mark: of two old nodes alike in handle and
      // names, a selection on the second alone is lost.
      break;
    }
  }
}

void TreePanel::Update(AppUpdateInfo* info) {
  if (!info) return;
  if (info->kind == 1) ReplacePanelObjects();
  else if (info->kind == 2) UpdatePanelObjects();
}

void TreePanel::AddObject(ULONG handle, DtObject* object) {
  OmObject* parent = Find(handle);
  if (!parent || !object) return;
  // The object itself gets its node without the CanDisplay and picture tests that addObjects
  // applies to what lies below it.
  OmObject* node = new OmObject(object, parent);
  parent->AddChild(node);
  if (!object->IsTerminal()) {
    DtObjectEnum* children = qemEnumerateObject(object);
    addObjects(node, children);
    delete children;
  }
  relayout();
  if (isVisible(node)) Invalidate();
}

void TreePanel::Remove(DtObject* object) {
  if (object && object->GetObjectID()) Remove(object->GetObjectID()->GetDataHandle());
}

void TreePanel::Remove(ULONG handle) { Remove(Find(handle)); }

void TreePanel::Remove(OmObject* node) {
  if (!node) return;
  // Visibility is read through the parents, so it has to be asked before Free. relayout comes
  // last, to rebuild the lines without the freed nodes.
  if (isVisible(node)) Invalidate();
  forgetNode(node);
  if (node == root_) root_ = nullptr;
  node->Free();
  relayout();
}

// Pointers the panel keeps into a subtree about to be freed.
void TreePanel::forgetNode(OmObject* node) {
  if (!node) return;
  std::function<bool(OmObject*)> holds = [&](OmObject* n) {
    for (OmObject* p = n; p; p = p->GetParent())
      if (p == node) return true;
    return false;
  };
  if (current_ && holds(current_)) current_ = nullptr;
  if (savedCurrent_ && holds(savedCurrent_)) savedCurrent_ = nullptr;
  if (infoNode_ && holds(infoNode_)) DisplayObjectInfo(POINT{0, 0}, nullptr);
}

OmObject* TreePanel::Find(ULONG handle) { return root_ ? root_->Find(handle) : nullptr; }

void TreePanel::DeleteObjects() {
  if (infoWin_) DisplayObjectInfo(POINT{0, 0}, nullptr);
  if (root_) root_->Free();
  root_ = current_ = savedCurrent_ = nullptr;
  lines_.clear();
  lineIndex_.clear();
}

int TreePanel::GetMaxDepth() const { return root_ ? root_->GetMaxDepth() : 0; }

ULONG TreePanel::GetOpenCount() const { return root_ ? root_->GetOpenCount() : 0; }

// Visible means on the thread of open branches, even when scrolled off the page. A null node is
// not visible.
bool TreePanel::isVisible(OmObject* node) const { return node && (node == root_ || node->areParentsOpen()); }

// Changes marks only, with no repaint or scrolling; null leaves no current node. The old node is
// touched here, so it must not have been freed.
void TreePanel::SetCurrent(OmObject* node) {
  if (current_) current_->ClearCurrent();
  current_ = node;
  if (current_) current_->SetCurrent();
}

void TreePanel::MakeCurrent(OmObject* node) {
  OmObject* old = current_;
  SetCurrent(node);
  if (old && old != node) repaintNode(old);
  if (node) repaintNode(node);
}

// With Ctrl down, which gives a negative key state, the current node flips and the others keep
// their marks. Without it the node ends selected, even if it was selected before.
void TreePanel::ToggleSelect() {
  if (!current_) return;
  if (GetKeyState(VK_CONTROL) < 0) {
    current_->ToggleSelect();
  } else {
    clearAllThroughHost();
    current_->SetSelect();
  }
  repaintNode(current_);
}

void TreePanel::ClearSelections(OmObject* from) {
  if (!from) return;
  from->ClearAllSelects();
  Invalidate();
}

void TreePanel::clearAllThroughHost() {
  if (MvApplication* app = qemApp()) {
    // sizeof counts the closing zero, so the writable copy is a complete string. Without an
    // application object nothing is cleared.
    char topic[sizeof kClearAllSelections];
    std::copy(kClearAllSelections, kClearAllSelections + sizeof kClearAllSelections, topic);
    app->Update(topic, nullptr);
  }
}

OmObjectEnum* TreePanel::EnumSelected() {
  OmObjectEnum* list = new OmObjectEnum(10, 10);
  if (root_) root_->EnumSelected(list, 0, true, false);
  return list;
}

OmObjectEnum* TreePanel::EnumObjects() {
  OmObjectEnum* list = new OmObjectEnum(10, 10);
  if (root_) root_->EnumObjects(list);
  return list;
}

// Turns the selected nodes into their source objects, in the same order. The caller deletes the
// list; a null starting node gives an empty one.
DtObjectEnum* TreePanel::EnumSelectedObjects(OmObject* from, ULONG flags, bool mode, bool stopAtMatch) {
  OmObjectEnum nodes(10, 10);
  if (from) from->EnumSelected(&nodes, flags, mode, stopAtMatch);
  DtObjectEnum* objects = new DtObjectEnum(nodes.GetTotal());
  for (ULONG k = 1; k <= nodes.GetTotal(); ++k) objects->Add(nodes[k]->GetSrcObject());
  return objects;
}

bool TreePanel::areObjectsSelected() const { return root_ && root_->isAnyObjectSelected(); }

bool TreePanel::areDeleteableObjectsSelected() const { return root_ && root_->isAnyDeleteableSelected(); }

bool TreePanel::areDisplayableObjectsSelected() const { return root_ && root_->isAnyDisplayableSelected(); }

// The same constant is the value passed into the tree and the answer for a panel without one.
ULONG TreePanel::GetDelMsg() const { return root_ ? root_->DeleteMsg(kNoDeleteMsg) : kNoDeleteMsg; }

// True only when the list had entries and qem reported success; an empty list does not reach qem.
// The panel's own nodes are not removed here.
bool TreePanel::DeleteSelected() {
  if (!root_) return false;
  DtObjectEnum* objects = EnumSelectedObjects(root_, DTF_CAN_DELETE, true, true);
  bool deleted = objects->GetTotal() != 0 && qemDeleteDataObjects(objects);
  delete objects;
  return deleted;
}
