// Painting of the dendrogram: frame, trees, colour bar, selection marks, labels, similarity
// axis, node marker, information text and the similarity cursor.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qem/algorithms/cluster_data_set.h"
#include "qem/views/dendrogram.h"
#include "velmar/data/mv_names.h"

namespace {

// A memory bitmap of one size, selected into a DC compatible with the target.
struct MemoryBitmap {
  MemoryBitmap(HDC target, int w, int h) {
    dc = CreateCompatibleDC(target);
    // An empty pane still gets a bitmap of one pixel, so there is a real one to select and delete.
    bitmap = CreateCompatibleBitmap(target, std::max(w, 1), std::max(h, 1));
    old = SelectObject(dc, bitmap);
  }
  ~MemoryBitmap() {
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // A copy would delete the same handles a second time.
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;
  void fill(int left, int top, int right, int bottom, ULONG colour) {
    if (bottom <= top || right <= left) return;
    HBRUSH b = CreateSolidBrush(colour);
    tagRECT r{left, top, right, bottom};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

}  // namespace

// Right and bottom are exclusive, as FillRect takes them, and an empty or reversed rectangle draws
// nothing.
void Dendrogram::fill(MvDC& dc, tagRECT r, ULONG colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc.GetHDC(), &r, b);
  DeleteObject(b);
}

// LineTo leaves out its end point, so a line from y to y + 1 is exactly one pixel. The caller
// selects the pen.
void Dendrogram::line(MvDC& dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc.GetHDC(), x1, y1, nullptr);
  LineTo(dc.GetHDC(), x2, y2);
}

// Picks the form by size: an outline alone, frame and trees without text, or everything.
void Dendrogram::Paint(MvDC& dc) {
  int size = GetBestSize(whole_.left, whole_.top, whole_.right, whole_.bottom);
  if (size < kViewSizeSmall) {
    framePen_.SetColor(info_.frameColor);
    framePen_.Use(dc);
    // The hollow brush keeps Rectangle from painting over the interior.
    HGDIOBJ oldBrush = SelectObject(dc.GetHDC(), GetStockObject(NULL_BRUSH));
    Rectangle(dc.GetHDC(), whole_.left - 1, whole_.top, whole_.right, whole_.bottom);
    SelectObject(dc.GetHDC(), oldBrush);
    framePen_.Return(dc);
    return;
  }
  drawFrame(dc, size);
  // The frame's fill has just given the panes their background.
  drawPanes(dc, size, true);
}

// The fill covers all panes at once, which lets Paint skip the separate fills in drawPanes.
void Dendrogram::drawFrame(MvDC& dc, int size) {
  fill(dc, tagRECT{strip_.left, strip_.top - 1, strip_.right, information_.bottom + 1}, info_.backColor);
  if (size == kViewSizeSmall) return;
  framePen_.SetColor(info_.frameColor);
  framePen_.Use(dc);
  // Panes are laid out two pixels apart, and the separators are drawn at the first pixel past a
  // pane's edge.
  line(dc, strip_.left, strip_.bottom + 1, strip_.right, strip_.bottom + 1);
  for (const tagRECT* pane : {&colorBar_, &labels_, &zoomPane_})
    line(dc, pane->right + 1, pane->top, pane->right + 1, pane->bottom + 1);
  if (!(printing_ && expanded_)) line(dc, overview_.left, overview_.bottom + 1, overview_.right, overview_.bottom + 1);
  framePen_.Return(dc);
}

// Redraws everything that depends on the zoom node. The filled flag says that the background is
// fresh; otherwise overview and zoom pane are cleared here first.
void Dendrogram::drawPanes(MvDC& dc, int size, bool filled) {
  SetAxes();
  if (size == kViewSizeFull) {
    if (!filled)
      fill(dc, tagRECT{overview_.left, overview_.top, overview_.right, overview_.bottom + 1}, info_.backColor);
    UseOverviewAxes(true);
    treePen_.SetColor(info_.treeColor);
    treePen_.Use(dc);
    DrawBranches(dc, root_, treePen_.GetColor());
    treePen_.Return(dc);
    zoomedPen_.SetColor(info_.zoomedColor);
    zoomedPen_.Use(dc);
    // Drawn over the full tree, so the zoomed part stands out in its own colour.
    DrawBranches(dc, zoom_, zoomedPen_.GetColor());
    zoomedPen_.Return(dc);
    UseOverviewAxes(false);
  }
  if (!filled)
    fill(dc, tagRECT{zoomPane_.left, zoomPane_.top, zoomPane_.right + 1, zoomPane_.bottom + 1}, info_.backColor);
  treePen_.SetColor(info_.treeColor);
  treePen_.Use(dc);
  DrawBranches(dc, zoom_, treePen_.GetColor());
  treePen_.Return(dc);
  // Comes before the labels, because with crowded leaves the bar is stretched across the label
  // pane.
  DrawColorBar(dc);
  if (size != kViewSizeFull) return;
  DrawSelectionMarks(dc);
  DrawLabels(dc);
  DrawSimilarityAxis(dc);
  DrawMarker(dc, current_);
  DrawInformation(dc, true);
  // The fill has wiped out both cursor lines. If they still counted as drawn, the next move would
  // try to erase them and leave a stray line instead.
  zoomNotDrawn_ = overNotDrawn_ = true;
  // A cursor at the far right is placed by pixel at the edge of the overview's interior; another
  // value is kept exactly as it is.
  if (cursor_ >= 1.0f) MoveCursorTo(dc, Interior(overview_).right);
  else PlaceCursor(dc, cursor_, true);
}

void Dendrogram::DrawBranches(MvDC& dc, DgNode* top, ULONG colour) {
  // Each branch is two horizontal runs and one vertical run of pixels, so it is filled as three
  // one-pixel rectangles: the pixels a pen would draw, the end pixel on the second child included.
  HDC hdc = dc.GetHDC();
  HBRUSH brush = CreateSolidBrush(colour);
  // One is added because FillRect leaves out the right and bottom edge: a run from y 20 to y 30 at
  // x 10 becomes 1 pixel wide and 11 high.
  auto span = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
    tagRECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    FillRect(hdc, &r, brush);
  };
  // Each node's pixel is found once, as a child, and travels with it on the stack.
  if (!top || top->IsLeaf()) return;
  std::vector<std::pair<DgNode*, tagPOINT>> stack{{top, NodePixel(top)}};
  while (!stack.empty()) {
    auto [n, p] = stack.back();
    stack.pop_back();
    tagPOINT c1 = NodePixel(n->first), c2 = NodePixel(n->second);
    // Two runs lead from the children to the parent's x, and the vertical run joins them there.
    span(c1.x, c1.y, p.x, c1.y);
    span(p.x, c1.y, p.x, c2.y);
    span(p.x, c2.y, c2.x, c2.y);
    // Leaves are not pushed, since following their links would wander along the leaf chain.
    if (!n->second->IsLeaf()) stack.push_back({n->second, c2});
    if (!n->first->IsLeaf()) stack.push_back({n->first, c1});
  }
  DeleteObject(brush);
}

// Builds the bar off screen, one band per leaf of the zoomed subtree, and copies it in one go.
void Dendrogram::DrawColorBar(MvDC& dc) {
  const int width = colorBar_.right - colorBar_.left, height = colorBar_.bottom - colorBar_.top;
  if (width <= 0 || height <= 0) return;
  DgNode* first = FirstLeaf(zoom_);
  ULONG count = Descendants(zoom_);
  const float s = static_cast<float>(height) / static_cast<float>(std::max<ULONG>(count, 1));
  MemoryBitmap bar(dc.GetHDC(), width, height);
  int end = 0;
  ULONG colour = 0;
  DgNode* last = LastLeaf(zoom_);
  for (DgNode* leaf = first; leaf; leaf = leaf == last ? nullptr : leaf->second) {
    colour = LeafColor(leaf->index);
    // A band ends half a leaf below its leaf's pixel. At 400 pixels for 100 leaves each has 4, so
    // a leaf 50 pixels down is filled to 52, where the next band starts.
    int to = std::min(NodePixel(leaf).y + static_cast<int>(s / 2) - colorBar_.top, height);
    bar.fill(0, end, width, to, colour);
    // Never moves back, so bands rounded to nothing do not uncover earlier ones.
    end = std::max(end, to);
  }
  // Rounding can leave a few rows at the bottom, which take the last leaf's colour.
  bar.fill(0, end, width, height, colour);
  // With less than one text line per leaf, the bar is widened over the label pane, so the colours
  // fill the space of the names.
  if (s < static_cast<float>(info_.leafLineHeight)) {
    int wide = width + (labels_.right - labels_.left) + 3;
    StretchBlt(dc.GetHDC(), colorBar_.left, colorBar_.top, wide, height, bar.dc, 0, 0, width, height, SRCCOPY);
    return;
  }
  BitBlt(dc.GetHDC(), colorBar_.left, colorBar_.top, width, height, bar.dc, 0, 0, SRCCOPY);
  framePen_.SetColor(info_.frameColor);
  framePen_.Use(dc);
  // A widened bar drawn earlier may have covered this separator.
  line(dc, colorBar_.right + 1, colorBar_.top, colorBar_.right + 1, colorBar_.bottom);
  framePen_.Return(dc);
}

// The strip is built with its background and copied whole, so marks of leaves no longer selected
// disappear without a separate erase.
void Dendrogram::DrawSelectionMarks(MvDC& dc) {
  const int width = static_cast<int>(info_.markStripWidth), height = zoomPane_.bottom - zoomPane_.top;
  if (height <= 0) return;
  MemoryBitmap marks(dc.GetHDC(), width, height);
  marks.fill(0, 0, width, height, info_.backColor);
  DgNode* last = LastLeaf(zoom_);
  for (DgNode* leaf = FirstLeaf(zoom_); leaf; leaf = leaf == last ? nullptr : leaf->second) {
    if (!IsSelected(leaf->index)) continue;
    // The mark starts one row above the leaf's line, so it lies around the line and not below it.
    int row = NodePixel(leaf).y - zoomPane_.top - 1;
    marks.fill(0, row, width, row + static_cast<int>(info_.markHeight) + 1, info_.selectColor);
  }
  BitBlt(dc.GetHDC(), zoomPane_.left + 1, zoomPane_.top, width, height, marks.dc, 0, 0, SRCCOPY);
}

// Needs a zoom pane of at least six characters each way and a full line per leaf. With a line
// height of 12 and a label pane of 578 pixels, 48 leaves need 576 and fit, while 49 need 588 and
// do not.
bool Dendrogram::LabelsFit() const {
  const LONG six = 6 * static_cast<LONG>(info_.leafCharWidth);
  if (zoomPane_.right - zoomPane_.left < six || zoomPane_.bottom - zoomPane_.top < six) return false;
  return static_cast<ULONG>(std::max<LONG>(labels_.bottom - labels_.top + 2, 0)) >=
         Descendants(zoom_) * info_.leafLineHeight;
}

void Dendrogram::DrawLabels(MvDC& dc) {
  if (!LabelsFit()) return;
  HDC hdc = dc.GetHDC();
  // Saves the clip region, which is narrowed below to keep names out of the neighbouring panes.
  int saved = SaveDC(hdc);
  if (!printing_) IntersectClipRect(hdc, labels_.left, labels_.top, labels_.right, labels_.bottom);
  fill(dc, labels_, info_.backColor);
  const LONG cw = static_cast<LONG>(info_.leafCharWidth), lh = static_cast<LONG>(info_.leafLineHeight);
  // Names are cut to whole characters: a pane 118 pixels wide with characters of 7 takes 16.
  const size_t fits = static_cast<size_t>(std::max<LONG>((labels_.right - labels_.left - 1) / cw, 0));
  Font& font = qemDendrogramFonts().leaf;
  // The font is shared by all dendrograms, so its colour is put back after the last label.
  ULONG kept = font.GetColor();
  DgNode* last = LastLeaf(zoom_);
  for (DgNode* leaf = FirstLeaf(zoom_); leaf; leaf = leaf == last ? nullptr : leaf->second) {
    const char* name = names_ ? names_->Ref(names_->GetBaseIndex() + leaf->index) : nullptr;
    if (!name) continue;
    size_t n = std::min(std::strlen(name), fits);
    font.SetColor(LeafColor(leaf->index));
    font.Use(dc);
    // Raised by half a line to centre the text on the leaf's branch.
    TextOutA(hdc, labels_.left + cw / 4, NodePixel(leaf).y - lh / 2, name, static_cast<int>(n));
    font.Return(dc);
  }
  font.SetColor(kept);
  RestoreDC(hdc, saved);
}

void Dendrogram::DrawSimilarityAxis(MvDC& dc) {
  fill(dc, tagRECT{strip_.left, strip_.top - 1, strip_.right, strip_.bottom + 1}, info_.backColor);
  tagRECT z = Interior(zoomPane_);
  PlotAxis& axis = axes_[kSimilarity];
  // The axis runs from right to left: the lowest similarity is at the right edge and 1 at the
  // left, matching the zoom pane's 1 minus similarity.
  axis.SetAxis({z.right, strip_.bottom}, {z.left, strip_.bottom});
  float low = Similarity(LowestNode(zoom_));
  // If everything in the subtree has similarity 1 the range would be empty, so it is widened by
  // one.
  axis.SetLimits(low, low < 1.0f ? 1.0f : low + 1.0f);
  axis.SetFlags(2368);
  axis.SetTickPen(info_.tickColor, 1, PS_SOLID);
  axis.SetLabelTicksIndent(0);
  axis.Calc(dc);
  axis.Draw(dc);
}

// Draws a small square by exclusive or, so a second call at the same place removes it. Callers
// must keep the calls paired.
void Dendrogram::DrawMarker(MvDC& dc, const DgNode* n) {
  if (!n) return;
  HDC hdc = dc.GetHDC();
  tagPOINT p = NodePixel(n);
  const int h = static_cast<int>(info_.margin) / 4 + 1;
  markerPen_.SetColor(info_.markerColor);
  markerPen_.Use(dc);
  int rop = SetROP2(hdc, R2_XORPEN);
  MoveToEx(hdc, p.x - h, p.y - h, nullptr);
  LineTo(hdc, p.x + h, p.y - h);
  LineTo(hdc, p.x + h, p.y + h);
  LineTo(hdc, p.x - h, p.y + h);
  // Each side leaves out its end pixel, so every corner is inverted once and the square closes
  // without a gap.
  LineTo(hdc, p.x - h, p.y - h);
  SetROP2(hdc, rop);
  markerPen_.Return(dc);
}

namespace {
bool inside(const tagRECT& r, tagPOINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

// Erases by drawing the old marker again, which works only while the axes are those it was drawn
// with. After a zoom the panes must be redrawn first, as ZoomTo does.
void Dendrogram::MoveMarker(MvDC& dc, DgNode* to) {
  if (current_) {
    tagPOINT old = NodePixel(current_);
    if (inside(zoomPane_, old) && old.x > 0) DrawMarker(dc, current_);
  }
  if (to && inside(zoomPane_, NodePixel(to))) DrawMarker(dc, to);
  current_ = to;
}

void Dendrogram::DrawInformation(MvDC& dc, bool nodePart) {
  HDC hdc = dc.GetHDC();
  const tagRECT& a = information_;
  const double L = (a.bottom - a.top - 1) / 10.0;
  int saved = SaveDC(hdc);
  // Without the node's part only the cursor's lines are filled again, and only they are drawn:
  // text drawn again over itself would thicken its smoothed edges.
  const tagRECT part = nodePart ? a : tagRECT{a.left, a.top, a.right, a.top + static_cast<LONG>(3.5 * L)};
  // On screen this also hides the node heading when only the cursor part is renewed.
  if (!printing_) IntersectClipRect(hdc, part.left, part.top, part.right, part.bottom);
  fill(dc, part, info_.backColor);
  Font& font = qemDendrogramFonts().info;
  font.Use(dc);
  const int x = a.left + static_cast<int>(info_.infoCharWidth) / 2, indent = static_cast<int>(info_.infoCharWidth);
  auto text = [&](double y, int dx, const char* s) {
    TextOutA(hdc, x + dx, a.top + static_cast<int>(y), s, static_cast<int>(std::strlen(s)));
  };
  char buffer[64];
  text(0, 0, descriptor_ ? LinkMethodName(linkMethod_) : "Link Method");
  text(1.5 * L, 0, "CURSOR");
  std::snprintf(buffer, sizeof buffer, "Similarity: %-6.3f", 1.0 - cursor_);
  text(2.5 * L, indent, buffer);
  text(5.0 * L, 0, "NODE");
  if (nodePart && current_) {
    float s = Similarity(current_);
    std::snprintf(buffer, sizeof buffer, "Similarity: %5.3f", s);
    text(6.0 * L, indent, buffer);
    // Similarity is turned back into distance through the largest one: with a maximum of 20,
    // similarity 0.75 gives 5. A similarity above 1 would give a negative distance, which is shown
    // as 0.
    double d = data_ ? data_->DistMax() * (1.0 - s) : 0.0;
    std::snprintf(buffer, sizeof buffer, "Distance: %6.3f", d < 0 ? 0.0 : d);
    text(7.0 * L, indent, buffer);
    std::snprintf(buffer, sizeof buffer, "Descendants: %d", static_cast<int>(Descendants(current_)));
    text(8.0 * L, indent, buffer);
  }
  font.Return(dc);
  RestoreDC(hdc, saved);
}

void Dendrogram::DrawCursorLine(MvDC& dc, bool overview) {
  HDC hdc = dc.GetHDC();
  const tagRECT& pane = overview ? overview_ : zoomPane_;
  const int x = overview ? cursorOverPx_ : cursorZoomPx_;
  Pen pen(info_.cursorColor, 1, PS_SOLID, TRANSPARENT);
  pen.Use(dc);
  int rop = SetROP2(hdc, R2_XORPEN);
  // Dots of one pixel every other row, always from the pane's top, so a second drawing meets
  // the same pixels whatever dash phase the device context holds.
  for (int y = pane.top; y < pane.bottom; y += 2) line(dc, x, y, x, y + 1);
  if (!overview) {
    // A small V on the line's top.
    const int v = static_cast<int>(info_.margin) / 2;
    MoveToEx(hdc, x - v, pane.top, nullptr);
    LineTo(hdc, x, pane.top + v);
    // Aimed one pixel further, because the end point is left out: with v at 2 the arm stops at x +
    // 2 on the pane's top row, level with the left arm.
    LineTo(hdc, x + v + 1, pane.top - 1);
  }
  SetROP2(hdc, rop);
  pen.Return(dc);
}

// The grips follow both cursor pixels and must be set again after each move, since LocateCursor
// tests against them.
void Dendrogram::setHandles() {
  const LONG w = static_cast<LONG>(info_.handleHalfWidth);
  zoomHandle_ = tagRECT{cursorZoomPx_ - w, strip_.top, cursorZoomPx_ + w, strip_.bottom + w};
  overHandle_ = tagRECT{cursorOverPx_ - w, strip_.top, cursorOverPx_ + w, strip_.bottom + w};
}

// Takes the pixel in whichever pane it falls and converts it through the cursor value to the other
// pane's scale. A pixel outside both panes changes nothing.
void Dendrogram::MoveCursorTo(MvDC& dc, int x) {
  int zoomPx, overPx;
  if (x >= zoomPane_.left && x <= zoomPane_.right) {
    zoomPx = x;
    overPx = axes_[kOverX].ScaleCoord(axes_[kZoomX].UnscaleCoord(x));
  } else if (x >= overview_.left && x <= overview_.right) {
    overPx = x;
    zoomPx = axes_[kZoomX].ScaleCoord(axes_[kOverX].UnscaleCoord(x));
  } else {
    return;
  }
  const tagRECT o = Interior(overview_), z = Interior(zoomPane_);
  if ((overPx != cursorOverPx_ || overNotDrawn_) && overPx >= o.left && overPx <= o.right) {
    // The old line is erased before its pixel is overwritten, as DrawCursorLine reads the position
    // from the member.
    if (!overNotDrawn_) DrawCursorLine(dc, true);
    cursorOverPx_ = overPx;
    DrawCursorLine(dc, true);
    overNotDrawn_ = false;
    cursor_ = axes_[kOverX].UnscaleCoord(overPx);
    DrawInformation(dc, false);
  }
  if (!(zoomPx == cursorZoomPx_ && !zoomNotDrawn_)) {
    if (!zoomNotDrawn_) DrawCursorLine(dc, false);
    cursorZoomPx_ = zoomPx;
    if (zoomPx >= z.left && zoomPx <= z.right) {
      DrawCursorLine(dc, false);
      zoomNotDrawn_ = false;
      // When both lines move, the zoom pane's value is the one kept, read on the scale of the
      // zoomed subtree.
      cursor_ = axes_[kZoomX].UnscaleCoord(zoomPx);
      DrawInformation(dc, false);
    } else {
      // The cursor lies outside the zoomed range. The old line is gone and the flag keeps the next
      // move from erasing one that is not there.
      zoomNotDrawn_ = true;
    }
  }
  setHandles();
}

// Draws without erasing, so no cursor line may be on screen when it is called. The axes must be
// current, since the pixels are computed from the value here.
void Dendrogram::PlaceCursor(MvDC& dc, float x, bool withOverview) {
  cursor_ = x;
  cursorPixels();
  setHandles();
  const tagRECT z = Interior(zoomPane_);
  if (withOverview) {
    DrawCursorLine(dc, true);
    overNotDrawn_ = false;
    DrawInformation(dc, false);
  }
  if (cursorZoomPx_ >= z.left && cursorZoomPx_ <= z.right) {
    DrawCursorLine(dc, false);
    zoomNotDrawn_ = false;
  } else {
    zoomNotDrawn_ = true;
  }
}
