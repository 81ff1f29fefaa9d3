/*
 * Implements the tree's nodes: each holds a reference on a workspace object, owns its children
 * through a list, and answers questions on selection, open state and deletion by walking
 * FirstChild and NextSibling. Display draws the open part of a subtree and records each node's
 * rect_, which InObject, FindLimits and isInRectangle read, so those depend on an earlier drawing.
 * ThreadVisible links the visible nodes through prev_ and next_ for the Move methods, and must run
 * again whenever nodes are opened, closed, added or removed.
 */
#include "solvarine/objman/om_object.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/user/window.h"
#include "qem/workspace/dt_object.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"

// A step of 0 becomes 1, so that the recorded capacity can still grow.
OmObjectEnum::OmObjectEnum(ULONG capacity, ULONG step) : capacity_(capacity), step_(step ? step : 1) {
  nodes_.reserve(capacity_);
}

void OmObjectEnum::Add(OmObject* node) {
  nodes_.push_back(node);  // the vector's own growth keeps long lists linear
  // The recorded capacity stays ahead of the count: with capacity 4 and step 2, the fourth Add
  // raises it to 6.
  if (nodes_.size() >= capacity_) capacity_ += step_;
}

// Indexes start at 1, and 0 or one past the end is ignored. Later entries move down by one, so a
// loop that removes while counting up would skip nodes. The node itself is not deleted.
void OmObjectEnum::Remove(ULONG index) {
  if (index >= 1 && index <= nodes_.size()) nodes_.erase(nodes_.begin() + (index - 1));
}

OmObject* OmObjectEnum::operator[](ULONG index) const {
  return index >= 1 && index <= nodes_.size() ? nodes_[index - 1] : nullptr;
}

// The root has level 1 and each child one more than its parent. The new node is not yet in the
// parent's list; AddChild does that.
OmObject::OmObject(DtObject* object, OmObject* parent)
    : object_(object), parent_(parent), level_(parent ? parent->level_ + 1 : 1) {
  if (!object_) return;
  // Balanced by the Release in the destructor.
  object_->AddRef();
  const char* id = object_->GetBitmapID();
  if (!id) return;
  SIZE size = bitmapSize(object_->GetInstance(), id);
  bmWidth_ = size.cx;
  bmHeight_ = size.cy;
}

// A registered picture keeps its size, so each one is loaded once to be measured, not once for
// every node that shows it.
SIZE OmObject::bitmapSize(HINSTANCE instance, const char* id) {
  static std::map<std::pair<HINSTANCE, std::string>, SIZE> known;
  auto key = std::make_pair(instance, std::string(id));
  auto it = known.find(key);
  if (it != known.end()) return it->second;
  SIZE size{0, 0};
  HBITMAP bitmap = LoadBitmapA(instance, id);
  BITMAP info{};
  if (bitmap && GetObjectA(bitmap, sizeof info, &info)) size = SIZE{info.bmWidth, info.bmHeight};
  if (bitmap) DeleteObject(bitmap);
  // Only a picture that loaded is remembered, so one registered later is still measured on the
  // next request.
  if (bitmap) known.emplace(key, size);
  return size;
}

OmObject::~OmObject() {
  if (children_) {
    children_->Clear();
    delete children_;
  }
  if (object_) object_->Release();
}

// Handed to the list with each child as the function that disposes of it. The position is cleared
// first because its list entry is going away too.
void OmObject::destroyChild(void* child) {
  OmObject* node = static_cast<OmObject*>(child);
  node->position_ = nullptr;
  delete node;
}

// The list is made with the first child, so leaves carry none. The child must have been
// constructed with this node as its parent, since neither parent_ nor level_ is set here.
void OmObject::AddChild(OmObject* child) {
  if (!children_) children_ = new List;
  child->position_ = children_->Add(child, destroyChild);
}

void OmObject::Free() {
  // A listed node is deleted through its parent's list; deleting it directly would leave the list
  // pointing at freed memory. The node must not be used after this call.
  if (parent_ && position_) parent_->children_->DeleteNode(position_);
  else delete this;
}

// Fills the cache that TextWidth checks, so the width must have been measured with exactly this
// font and text.
void OmObject::SetMeasuredWidth(HFONT font, const std::string& text, int width) {
  measuredFont_ = font;
  measuredText_ = text;
  textWidth_ = width;
}

const char* OmObject::GetDisplayName() const { return object_ ? object_->DisplayNameText() : ""; }

void OmObject::SetDisplayName(const char* text) {
  if (object_) object_->SetDisplayName(text);
}

bool OmObject::DataHandleMatch(ULONG handle) const { return object_ && object_->DataHandleMatch(handle); }

bool OmObject::isEditAllowed() const { return object_ && object_->CanRename(); }

bool OmObject::hasChildren() const { return children_ && children_->GetNodeCount() != 0; }

ULONG OmObject::ChildCount() const { return children_ ? children_->GetNodeCount() : 0; }

OmObject* OmObject::FirstChild() const {
  ListNode* first = children_ ? children_->FirstListNode() : nullptr;
  return first ? static_cast<OmObject*>(first->Content()) : nullptr;
}

OmObject* OmObject::NextSibling() const {
  ListNode* next = position_ ? position_->NxtNode() : nullptr;
  return next ? static_cast<OmObject*>(next->Content()) : nullptr;
}

OmObject* OmObject::PrevSibling() const {
  ListNode* previous = position_ ? position_->PrvNode() : nullptr;
  return previous ? static_cast<OmObject*>(previous->Content()) : nullptr;
}

void OmObject::ClearAllSelects() {
  selected_ = false;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) c->ClearAllSelects();
}

// Asking the object costs a look-up in qem's registry, so the walks below ask only nodes with
// children, the only ones whose open state shows.
bool OmObject::isOpen() const { return level_ == 1 || (object_ && object_->GetOpenStatus()); }

void OmObject::SetOpenFlag(bool open) {
  if (object_) object_->SetOpenStatus(open);
}

void OmObject::ToggleOpen() {
  if (hasChildren()) SetOpenFlag(!isOpen());
}

// Closes nodes down to and including maxLevel: from the root with 2, levels 1 and 2 are closed and
// deeper flags are kept.
void OmObject::ClearAllOpen(int maxLevel) {
  SetOpenFlag(false);
  if (level_ >= maxLevel) return;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) c->ClearAllOpen(maxLevel);
}

// Opens the nodes above the given level so that the level itself shows: 3 opens levels 1 and 2.
// Leaves are left alone.
void OmObject::OpenToLevel(int level) {
  if (!hasChildren() || level_ >= level) return;
  SetOpenFlag(true);
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) c->OpenToLevel(level);
}

// With 2, every node with children from level 2 down is closed. The walk continues below closed
// nodes, so reopening one does not bring back an expanded subtree.
void OmObject::CloseAboveLevel(int level) {
  if (!hasChildren()) return;
  if (level_ >= level) SetOpenFlag(false);
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) c->CloseAboveLevel(level);
}

// Looks at the ancestors only; whether this node is open plays no part, and the root gives true.
bool OmObject::areParentsOpen() const {
  for (const OmObject* p = parent_; p; p = p->parent_)
    if (!p->isOpen()) return false;
  return true;
}

int OmObject::GetMaxOpenLevel() const {
  if (!hasChildren() || !isOpen()) return level_;
  int most = level_;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) most = std::max(most, c->GetMaxOpenLevel());
  return most;
}

// Gives the lowest level at which a visible node could still be opened. 100 stands for none, so
// leaves never win the minimum: a closed folder at level 2 beside a leaf gives 2.
int OmObject::GetMinOpenLevel() const {
  if (!hasChildren()) return 100;
  if (!isOpen()) return level_;
  int least = 100;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) least = std::min(least, c->GetMinOpenLevel());
  return least;
}

// Counted from this node, with a leaf as 1, and regardless of open state, unlike GetMaxOpenLevel.
int OmObject::GetMaxDepth() const {
  int deepest = 0;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) deepest = std::max(deepest, c->GetMaxDepth());
  return 1 + deepest;
}

// Counts the rows this subtree takes on screen, itself included: an open node with three leaves
// gives 4, a closed one 1.
ULONG OmObject::GetOpenCount() const {
  ULONG count = 1;
  if (!hasChildren() || !isOpen()) return count;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) count += c->GetOpenCount();
  return count;
}

ULONG OmObject::GetObjectCount() const {
  ULONG count = 1;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) count += c->GetObjectCount();
  return count;
}

OmObject* OmObject::InObject(POINT point) {
  if (PtInRect(&rect_, point)) return this;
  // Nodes under a closed one may still hold rectangles from an earlier drawing, so they must not
  // be tested.
  if (!hasChildren() || !isOpen()) return nullptr;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling())
    if (OmObject* hit = c->InObject(point)) return hit;
  return nullptr;
}

OmObject* OmObject::Find(ULONG handle) {
  if (DataHandleMatch(handle)) return this;
  if (!hasChildren() || !isOpen()) return nullptr;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling())
    if (c->DataHandleMatch(handle)) return c;
  return nullptr;
}

RECT OmObject::FindLimits() const {
  RECT limits = rect_;
  if (!hasChildren() || !isOpen()) return limits;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) {
    RECT r = c->FindLimits();
    limits.left = std::min(limits.left, r.left);
    limits.top = std::min(limits.top, r.top);
    limits.right = std::max(limits.right, r.right);
    limits.bottom = std::max(limits.bottom, r.bottom);
  }
  return limits;
}

// The node must lie wholly inside; shared edges count, a partial overlap does not.
bool OmObject::isInRectangle(const RECT& r) const {
  return rect_.left >= r.left && rect_.top >= r.top && rect_.right <= r.right && rect_.bottom <= r.bottom;
}

void OmObject::EnumObjects(OmObjectEnum* list) {
  list->Add(this);
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) c->EnumObjects(list);
}

// With mode true the object must match the flags, otherwise it must match none as NoFlagsMatch
// judges. Closed nodes are searched too. stopAtMatch leaves out the descendants of a match but not
// its siblings.
void OmObject::EnumSelected(OmObjectEnum* list, ULONG flags, bool mode, bool stopAtMatch) {
  if (selected_ && object_ && (mode ? object_->FlagsMatch(flags) : object_->NoFlagsMatch(flags))) {
    list->Add(this);
    if (stopAtMatch) return;
  }
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) c->EnumSelected(list, flags, mode, stopAtMatch);
}

// Links nodes in drawing order and returns the last one, to which the next sibling is attached. An
// open root with an open A holding a1, then B, gives root, A, a1, B. Nodes under a closed one keep
// their old links.
OmObject* OmObject::ThreadVisible(OmObject* previous) {
  if (previous) previous->next_ = this;
  prev_ = previous;
  next_ = nullptr;
  OmObject* last = this;
  if (!hasChildren() || !isOpen()) return last;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) last = c->ThreadVisible(last);
  return last;
}

// Stops at the end of the chain instead of returning null: with two nodes after this one, a move
// of 10 gives the last.
OmObject* OmObject::MoveNext(ULONG n) {
  OmObject* node = this;
  for (ULONG k = 0; k < n && node->next_; ++k) node = node->next_;
  return node;
}

OmObject* OmObject::MovePrev(ULONG n) {
  OmObject* node = this;
  for (ULONG k = 0; k < n && node->prev_; ++k) node = node->prev_;
  return node;
}

// Counts from the start of the chain, with 0 as the first node.
OmObject* OmObject::MoveTo(ULONG n) {
  OmObject* first = this;
  while (first->prev_) first = first->prev_;
  return first->MoveNext(n);
}

OmObject* OmObject::MoveChild() const { return hasChildren() && isOpen() ? FirstChild() : nullptr; }

// Closed subtrees are searched as well, so a selected node that is out of sight still counts.
bool OmObject::isAnyObjectSelected() const {
  if (selected_) return true;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling())
    if (c->isAnyObjectSelected()) return true;
  return false;
}

bool OmObject::isAnyDeleteableSelected() const {
  if (selected_ && object_ && object_->CanDelete()) return true;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling())
    if (c->isAnyDeleteableSelected()) return true;
  return false;
}

bool OmObject::isAnyDisplayableSelected() const {
  if (selected_ && object_ && object_->CanDisplay()) return true;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling())
    if (c->isAnyDisplayableSelected()) return true;
  return false;
}

// Reads object_ without a test, so the caller must have checked it, as DeleteMsg does. The number
// of ancestors decides: a chart with exactly one gets its message, any other chart gets
// kNoDeleteMsg.
ULONG OmObject::ownDeleteMsg() const {
  BYTE type = object_->GetObjectID()->GetSetManType();
  ULONG ancestors = object_->NumAncestors();
  switch (type) {
    case SMT_CHART: return ancestors == 1 ? kMsgDeleteChart : kNoDeleteMsg;
    case SMT_RESULT: return ancestors == 2 ? kMsgDeleteResult : kNoDeleteMsg;
    case SMT_XCLSET: return ancestors == 1 ? kMsgDeleteXclSet : kNoDeleteMsg;
    case SMT_PLOT: return ancestors > 1 ? kMsgDeletePlot : kNoDeleteMsg;
    default: return ancestors == 0 ? kMsgDeleteFile : kNoDeleteMsg;
  }
}

// Carries the message found so far through the tree. The first deletable selection sets its own
// message and a further one turns it into kMsgManyDeletable, so a chart and then a plot give the
// latter. Start with kNoDeleteMsg.
ULONG OmObject::DeleteMsg(ULONG found) const {
  ULONG message = found;
  if (selected_ && object_ && object_->CanDelete()) {
    if (message != kNoDeleteMsg) return kMsgManyDeletable;
    message = ownDeleteMsg();
  }
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) message = c->DeleteMsg(message);
  return message;
}

// A missing name, or one the object does not verify, becomes empty text, which is drawn as nothing
// and has width 0.
std::string OmObject::ShownText() const {
  const char* name = object_ ? object_->DisplayNameText() : nullptr;
  return name && object_->VerifyDisplayName(name) ? name : "";
}

// Measures again only when the text or the font selected in the device context has changed; a
// negative textWidth_ means not yet measured. The drawing font must be selected before the call.
int OmObject::TextWidth(HDC dc) {
  HFONT font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
  std::string text = ShownText();
  if (textWidth_ >= 0 && font == measuredFont_ && text == measuredText_) return textWidth_;
  SIZE size{0, 0};
  if (!text.empty()) GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  measuredText_ = text;
  measuredFont_ = font;
  textWidth_ = size.cx;
  return textWidth_;
}

void OmObject::Display(DrawStatus& status) {
  // A node that has lost its children is marked closed, so it does not spring open when it gets
  // new ones.
  if (!hasChildren()) SetOpenFlag(false);
  DisplayNode(status);
  if (!isOpen() || !hasChildren()) return;
  DrawStatus inner = status;
  // The children's connecting line starts below the middle of this node's picture.
  inner.lineStart = POINT{bmWidth_ / 2 + status.x, bmHeight_ + status.y};
  inner.x += status.indent;
  for (OmObject* c = FirstChild(); c; c = c->NextSibling()) {
    inner.y += status.lineHeight;
    c->Display(inner);
  }
  // Hands back the last row used, so the next sibling starts below the whole subtree. With rows of
  // 16, A at 16 and its two children at 32 and 48, the next sibling lands at 64.
  status.y = inner.y;
}

namespace {

void blit(HDC dc, HBITMAP bitmap, int x, int y) {
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ kept = SelectObject(source, bitmap);
  BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  // The bitmap has to leave the device context before the caller can delete it.
  SelectObject(source, kept);
  DeleteDC(source);
}

int bitmapWidth(HBITMAP bitmap) {
  BITMAP info{};
  return bitmap && GetObjectA(bitmap, sizeof info, &info) ? info.bmWidth : 0;
}

// Right and bottom of a RECT lie just outside it, hence the - 1: for 10 to 20 the last column is
// 19.
void outlineDotted(HDC dc, const RECT& r) {
  HPEN pen = CreatePen(PS_DOT, 0, 0x000000);
  HGDIOBJ keptPen = SelectObject(dc, pen);
  // Drawn as lines, which keep the dots going round the corners.
  const POINT corners[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                            {r.left, r.top}};
  Polyline(dc, corners, 5);
  SelectObject(dc, keptPen);
  DeleteObject(pen);
}

}  // namespace

void OmObject::DisplayNode(DrawStatus& s) {
  const char* id = object_ ? object_->GetBitmapID() : nullptr;
  HBITMAP bitmap = id ? LoadBitmapA(object_->GetInstance(), id) : 0;
  const int x = s.x, y = s.y;
  if (parent_) {
    HGDIOBJ kept = s.linePen ? SelectObject(s.dc, s.linePen) : 0;
    MoveToEx(s.dc, s.lineStart.x, s.lineStart.y, nullptr);
    LineTo(s.dc, s.lineStart.x, y + bmHeight_ / 2);
    LineTo(s.dc, x, y + bmHeight_ / 2);
    if (kept) SelectObject(s.dc, kept);
    // The next sibling's vertical line continues from this elbow instead of being drawn again from
    // the parent. The change reaches it because siblings share one DrawStatus.
    s.lineStart.y = y + bmHeight_ / 2;
  }
  std::string text = ShownText();
  int textWidth = TextWidth(s.dc);
  bool folder = hasChildren();
  // Measured from the closed symbol in either state, so the text does not shift when the node
  // opens.
  int folderWidth = folder ? bitmapWidth(s.closedFolder) + 2 : 0;
  // Also the hit area for the mouse. At x 20, y 40, with a 16 x 16 picture, 15 for the folder and
  // 50 of text, it is 19, 39, 103, 56.
  rect_ = RECT{x - 1, y - 1, x + bmWidth_ + folderWidth + textWidth + 2, y + bmHeight_};
  HBITMAP symbol = isOpen() ? s.openFolder : s.closedFolder;
  if (selected_) {
    // FillRect leaves out the right and bottom edges, so the fill is one pixel larger. It comes
    // before outline, pictures and text, which it would otherwise cover.
    RECT fill{rect_.left, rect_.top, rect_.right + 1, rect_.bottom + 1};
    HBRUSH navy = CreateSolidBrush(kSelectedFill);
    FillRect(s.dc, &fill, navy);
    DeleteObject(navy);
    symbol = isOpen() ? s.openSelFolder : s.closedSelFolder;
  }
  SetBkMode(s.dc, TRANSPARENT);
  SetTextColor(s.dc, selected_ ? 0xFFFFFF : 0x000000);
  if (current_) outlineDotted(s.dc, rect_);
  blit(s.dc, bitmap, x, y);
  if (folder) blit(s.dc, symbol, x + bmWidth_ + 2, y + 2);
  if (!text.empty()) TextOutA(s.dc, x + bmWidth_ + folderWidth + 2, y + 2, text.c_str(), static_cast<int>(text.size()));
  // Loaded for this drawing and freed here; the folder symbols come with the DrawStatus and are
  // left alone.
  if (bitmap) DeleteObject(bitmap);
}
