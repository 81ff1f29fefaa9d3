// Drawing the tree from the array of visible lines: a paint draws the lines that meet the
// update rectangle and the connecting lines that cross it, the same pixels a full paint leaves.
#include <algorithm>

#include "solvarine/objman/tree_panel.h"

namespace {

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int bitmapWidth(HBITMAP bitmap) {
  BITMAP info{};
  return bitmap && GetObjectA(bitmap, sizeof info, &info) ? info.bmWidth : 0;
}

}  // namespace

// Rebuilds the visible lines, their index and the content's width from the chain of open nodes.
// Painting, hit tests and scrolling all read these, so it has to run after a change to which nodes
// are open and before the bars are set.
void TreePanel::relayout() {
  lines_.clear();
  lineIndex_.clear();
  contentLeft_ = contentRight_ = 0;
  if (!root_) return;
  indent_ = root_->bmWidth() / 2 + 5;
  lineHeight_ = root_->bmHeight() + 2;
  root_->ThreadVisible(nullptr);
  HWND hwnd = GetHandle();
  // Before the window exists a memory context serves for measuring; the two kinds are given back
  // by different calls at the end.
  HDC dc = hwnd ? GetDC(hwnd) : CreateCompatibleDC(0);
  HFONT font = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  // Widths measured in one font are wrong in another, so a change of font empties the cache.
  if (font != widthsFont_) {
    widths_.clear();
    widthsFont_ = font;
  }
  const int folderWidth = bitmapWidth(folders_[1]) + 2;
  contentLeft_ = 1;
  for (OmObject* n = root_; n; n = n->GetNext()) {
    if (!n->hasMeasuredWidth(font)) {
      std::string text = n->ShownText();
      // Nodes showing the same text share one measurement; only the first of them has to be
      // measured.
      auto known = widths_.find(text);
      if (known != widths_.end()) n->SetMeasuredWidth(font, text, known->second);
      else widths_.emplace(text, n->TextWidth(dc));
    }
    // Positions are relative to the content, and the scroll origins are added later. With bitmaps
    // 16 by 16 the indent is 13 and the line height 18, so a level 3 node on the third line gets x
    // 28 and y 36.
    const int x = 2 + (n->GetLevel() - 1) * indent_;
    const int right = x + n->bmWidth() + (n->hasChildren() ? folderWidth : 0) + n->TextWidth(dc) + 2;
    // The size before the push is the index the new line will have.
    lineIndex_.emplace(n, lines_.size());
    lines_.push_back(Line{n, x, static_cast<int>(lines_.size()) * lineHeight_, right});
    contentRight_ = std::max(contentRight_, right);
  }
  if (hwnd) ReleaseDC(hwnd, dc);
  else DeleteDC(dc);
}

int TreePanel::lineOf(OmObject* node) const {
  auto it = lineIndex_.find(node);
  return it == lineIndex_.end() ? -1 : static_cast<int>(it->second);
}

RECT TreePanel::LineRect(OmObject* node) const {
  int i = lineOf(node);
  if (i < 0) return node ? node->GetRectangle() : RECT{0, 0, 0, 0};
  const Line& l = lines_[static_cast<size_t>(i)];
  const int x = xOrigin_ + l.x, y = yOrigin_ + l.y;
  return RECT{x - 1, y - 1, xOrigin_ + l.right, y + node->bmHeight()};
}

OmObject* TreePanel::NodeAt(POINT point) const {
  if (lines_.empty() || lineHeight_ <= 0) return nullptr;
  // The added 1 matches LineRect, which begins one pixel above the line. The rectangle test below
  // then rejects points beside the text or in the gap between lines.
  int i = floorDiv(point.y - yOrigin_ + 1, lineHeight_);
  if (i < 0 || i >= static_cast<int>(lines_.size())) return nullptr;
  OmObject* node = lines_[static_cast<size_t>(i)].node;
  RECT r = LineRect(node);
  return PtInRect(&r, point) ? node : nullptr;
}

void TreePanel::repaintNode(OmObject* node) {
  if (!node || !GetHandle()) return;
  RECT r = LineRect(node);
  r.right += 1;
  r.bottom += 1;
  InvalidateRect(GetHandle(), &r, TRUE);
}

DrawStatus TreePanel::statusFor(HDC dc) const {
  DrawStatus s;
  s.dc = dc;
  s.x = xOrigin_ + 2;
  s.y = yOrigin_;
  s.indent = indent_;
  s.lineHeight = lineHeight_;
  s.lineStart = POINT{root_ ? root_->bmWidth() / 2 + xOrigin_ : xOrigin_, root_ ? root_->bmHeight() + yOrigin_ : 0};
  s.linePen = linePen_;
  s.openFolder = folders_[0];
  s.closedFolder = folders_[1];
  s.openSelFolder = folders_[2];
  s.closedSelFolder = folders_[3];
  return s;
}

void TreePanel::drawLine(HDC dc, size_t index) {
  const Line& l = lines_[index];
  OmObject* node = l.node;
  DrawStatus s = statusFor(dc);
  s.x = xOrigin_ + l.x;
  s.y = yOrigin_ + l.y;
  // The connector starts under the parent's bitmap for a first child, otherwise at the middle of
  // the previous sibling. Both are looked up without a test for -1, so they must have lines of
  // their own.
  if (OmObject* parent = node->GetParent()) {
    const Line& pl = lines_[static_cast<size_t>(lineOf(parent))];
    s.lineStart.x = parent->bmWidth() / 2 + xOrigin_ + pl.x;
    s.lineStart.y = yOrigin_ + pl.y + parent->bmHeight();
    if (OmObject* previous = node->PrevSibling())
      s.lineStart.y = yOrigin_ + lines_[static_cast<size_t>(lineOf(previous))].y + previous->bmHeight() / 2;
  }
  if (!node->hasChildren()) node->SetOpenFlag(false);
  node->DisplayNode(s);
}

// The vertical lines that run from the last line drawn down to a later sibling of it or of one
// of its ancestors.
void TreePanel::drawCrossingLines(HDC dc, size_t last) {
  HGDIOBJ kept = SelectObject(dc, linePen_);
  for (OmObject* a = lines_[last].node; a && a->GetParent(); a = a->GetParent()) {
    OmObject* below = a->NextSibling();
    if (!below) continue;
    OmObject* parent = a->GetParent();
    const int x = parent->bmWidth() / 2 + xOrigin_ + lines_[static_cast<size_t>(lineOf(parent))].x;
    const int from = yOrigin_ + lines_[static_cast<size_t>(lineOf(a))].y + a->bmHeight() / 2;
    const int to = yOrigin_ + lines_[static_cast<size_t>(lineOf(below))].y + below->bmHeight() / 2;
    MoveToEx(dc, x, from, nullptr);
    LineTo(dc, x, to);
  }
  SelectObject(dc, kept);
}

void TreePanel::Paint(HDC dc, bool, RECT& rect) {
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (!root_ || lines_.empty() || lineHeight_ <= 0) return;
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  const int n = static_cast<int>(lines_.size());
  const int first = std::max(0, floorDiv(rect.top - yOrigin_ - lineHeight_, lineHeight_));
  const int last = std::min(n - 1, floorDiv(rect.bottom - yOrigin_, lineHeight_) + 1);
  for (int i = first; i <= last; ++i) drawLine(dc, static_cast<size_t>(i));
  if (first <= last) drawCrossingLines(dc, static_cast<size_t>(last));
  SelectClipRgn(dc, 0);
  // The bars are left alone until this is set, so the first paint of a tree with lines is what
  // brings them up.
  painted_ = true;
  CheckScrollBars(false);
}
