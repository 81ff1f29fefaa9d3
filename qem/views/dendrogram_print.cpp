// The dendrogram printed on one page, or expanded over as many pages as its leaves take at one
// label line each.
#include <algorithm>
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/views/dendrogram.h"

// Measures the print job and, when expanded, leaves the panes laid out in the tall rectangle that
// PrintPage slices, so RestoreRect has to follow once printing ends. It also sets pageStep_,
// pageCount_ and the margins PrintPage reads. An empty rectangle means the view or page size gave
// nothing to scale by.
tagRECT Dendrogram::PrintSize() {
  // The first call keeps the screen rectangle; a repeat before RestoreRect would otherwise record
  // the tall one in its place.
  if (!saved_) {
    savedRect_ = whole_;
    saved_ = true;
  }
  pageCount_ = 1;
  if (!expanded_) return whole_;
  const LONG lh = static_cast<LONG>(info_.leafLineHeight);
  // 200 leaves at 12 units, a 20-unit strip and a 10-unit info line give 2400 + 20 + 1 + 20 =
  // 2441.
  const LONG tall = static_cast<LONG>(Descendants(zoom_)) * lh + std::labs(strip_.bottom - strip_.top) + 1 +
                    2 * static_cast<LONG>(info_.infoCharHeight);
  SIZE page{0, 0};
  qemPrinterPageSz(&page);
  const LONG W = whole_.right - whole_.left, H = whole_.bottom - whole_.top;
  // Nothing to scale by: no page, no width or no height.
  if (W <= 0 || H <= 0 || page.cx <= 0 || page.cy <= 0) return tagRECT{0, 0, 0, 0};
  // s is the view's height in printer pixels once its width fills the page, and pageStep_ is the
  // page height taken back into view units. An 800 by 600 view on a 2400 by 3200 page gives s =
  // 1800 and pageStep_ = 1066.
  const int s = static_cast<int>(static_cast<float>(page.cx) / static_cast<float>(W) * static_cast<float>(H));
  // A very flat view can truncate to 0, and s is the divisor of the next step.
  if (s <= 0) return tagRECT{0, 0, 0, 0};
  pageStep_ = static_cast<ULONG>(static_cast<float>(page.cy) / static_cast<float>(s) * static_cast<float>(H));
  const bool portrait = page.cx < page.cy;
  tagRECT answer = portrait ? tagRECT{0, 0, W, W}
                            : tagRECT{0, 0, static_cast<LONG>(pageStep_), static_cast<LONG>(pageStep_)};
  ULONG count = 0;
  LONG previous = PageEnd(0);
  // PageEnd stops growing once the leaves are used up, so the first repeated end marks the page
  // count. Ends of 1061, 2093, 2441 and 2441 give three pages.
  for (ULONG a = 1;; ++a) {
    LONG end = PageEnd(a);
    if (end == previous) break;
    previous = end;
    count = a;
  }
  pageCount_ = std::max<ULONG>(count, 1);
  if (portrait) answer.bottom = W / static_cast<LONG>(pageCount_);
  // The on-screen cursor stays as it was: only the panes follow the tall rectangle.
  if (!Layout(tagRECT{whole_.left, whole_.top, whole_.right, tall}, true)) {
    answer.left = answer.right = 0;
    return answer;
  }
  // A twentieth of the width is added on all four sides: a width of 800 gives 40, so the answer
  // runs from -40 to 840.
  const LONG margin = (answer.right - answer.left) / 20;
  leftMargin_ = topMargin_ = margin;
  return tagRECT{answer.left - margin, answer.top - margin, answer.right + margin, answer.bottom + margin};
}

// Finds where a page's last label line ends, measured from the top of the tall layout. Each page
// starts at the end of the one before, so the walk begins at page 1 on every call. A page past the
// last returns the same end as the last, which PrintSize relies on to stop.
LONG Dendrogram::PageEnd(ULONG page) {
  if (page == 0) return 0;
  const LONG lh = static_cast<LONG>(info_.leafLineHeight);
  const LONG header = std::labs(strip_.bottom - strip_.top) + 2 * static_cast<LONG>(info_.infoCharHeight) + 1;
  const ULONG leaves = Descendants(zoom_);
  ULONG placed = 0;
  LONG end = 0;
  for (ULONG a = 1; a <= page; ++a) {
    const LONG start = a == 1 ? header : end;
    // A later page gives the room of the title above its lines too.
    const LONG limit = a == 1 ? static_cast<LONG>(pageStep_) : start + static_cast<LONG>(pageStep_) - titleRoom();
    LONG lines = 0;
    // Whole lines only, so no leaf is split between pages.
    while (placed < leaves && start + (lines + 1) * lh < limit) ++lines, ++placed;
    end = start + lines * lh;
  }
  return end;
}

// Turns PageEnd back into a count of leaves, so its header must be the same sum as there. With a
// header of 41 and 12-unit lines, an end of 2093 gives 2052 / 12 = 171 leaves.
ULONG Dendrogram::leavesThrough(ULONG page) {
  if (page == 0) return 0;
  const LONG lh = static_cast<LONG>(info_.leafLineHeight);
  const LONG header = std::labs(strip_.bottom - strip_.top) + 2 * static_cast<LONG>(info_.infoCharHeight) + 1;
  return lh > 0 ? static_cast<ULONG>(std::max<LONG>(PageEnd(page) - header, 0) / lh) : 0;
}

// Top of the label of leaf k, counted from 0 at the zoomed branch's first leaf. Callers keep k
// below Descendants(zoom_), because the leaf chain can run on past a zoomed branch.
LONG Dendrogram::labelTop(ULONG k) {
  SetAxes();
  DgNode* leaf = FirstLeaf(zoom_);
  for (ULONG i = 0; i < k && leaf; ++i) leaf = leaf->second;
  // The node's pixel is the middle of its label line, so half a line up is the label's top.
  return leaf ? NodePixel(leaf).y - static_cast<LONG>(info_.leafLineHeight) / 2 : whole_.bottom;
}

// Ends what PrintSize began; clearing saved_ lets the next job record the screen rectangle afresh.
void Dendrogram::RestoreRect() {
  if (saved_) Layout(savedRect_, true);
  saved_ = false;
}

// Draws one page, counted from 1, by sliding the whole layout until the page's slice lies under
// the top margin and clipping off the rest. Layout, colours and fonts are borrowed from the screen
// view and put back at the end. Expanded printing needs PrintSize first for the margins and page
// step.
void Dendrogram::PrintPage(MvDC& dc, ULONG page, const char* title) {
  printing_ = true;
  const tagRECT kept = whole_;
  tagRECT r = whole_;
  HDC hdc = dc.GetHDC();
  const LONG before = page > 1 ? PageEnd(page - 1) : 0;
  if (expanded_) {
    r.left += leftMargin_;
    r.right += leftMargin_;
    Layout(r, true);
    // Every page is headed by the title: later pages move their lines below its room.
    const LONG room = page > 1 ? titleRoom() : 0;
    // With page 1 ending at 1061, a margin of 40 and a title room of 30, page 2 moves by -991,
    // which brings the line at 1061 to 70, just below the title.
    r.top += topMargin_ - before + room;
    r.bottom += topMargin_ - before + room;
    if (title) {
      Font& font = qemDendrogramFonts().info;
      ULONG colour = font.GetColor();
      if (!qemPrinterColorOk()) font.SetColor(info_.printBlack);
      font.Use(dc);
      SIZE extent{0, 0};
      GetTextExtentPoint32A(hdc, title, static_cast<int>(std::strlen(title)), &extent);
      TextOutA(hdc, (r.right - extent.cx) / 2, kept.top + topMargin_, title, static_cast<int>(std::strlen(title)));
      font.Return(dc);
      font.SetColor(colour);
    }
    r.top += titleRoom();
  }
  Layout(r, true);
  tagRECT clip = whole_;
  // The clip reaches one pixel past the rectangle, but not over a neighbouring page's label.
  LONG widenTop = 1, widenBottom = 1;
  if (expanded_) {
    // The page holds whole label lines: its first label starts below the title's room and the
    // clip ends where the next page's first label starts, so no label is cut or shown twice.
    const ULONG first = leavesThrough(page - 1), next = leavesThrough(page);
    const LONG top = kept.top + topMargin_ + (page > 1 ? titleRoom() : 0);
    if (page > 1 && first < Descendants(zoom_)) {
      // Taking the title's room off the top alters the rectangle's height, so the label is
      // measured where it really landed. If it lies at 64 and should lie at 70, everything moves
      // down by 6.
      const LONG shift = top - labelTop(first);
      r.top += shift;
      r.bottom += shift;
      Layout(r, true);
      clip = whole_;
    }
    clip.top = page > 1 ? top : topMargin_;
    if (page > 1) widenTop = 0;
    if (next < Descendants(zoom_)) {
      clip.bottom = std::min(clip.bottom, labelTop(next));
      widenBottom = 0;
    }
  }
  POINT corners[2] = {{clip.left, clip.top}, {clip.right, clip.bottom}};
  // Clip regions are given in device units, while the layout is in logical ones.
  LPtoDP(hdc, corners, 2);
  HRGN region =
      CreateRectRgn(corners[0].x - 1, corners[0].y - widenTop, corners[1].x + 1, corners[1].y + widenBottom);
  SelectClipRgn(hdc, region);
  // SelectClipRgn works on a copy, so the region can go at once.
  DeleteObject(region);
  const bool mono = !qemPrinterColorOk();
  // Copies taken before the mono branch overwrites the live colours that the drawing methods read.
  const DendrPlotInfo colours = info_;
  const std::vector<ULONG> map = colorMap_;
  Font& tick = qemDendrogramFonts().tick;
  Font& information = qemDendrogramFonts().info;
  const ULONG tickColour = tick.GetColor(), infoColour = information.GetColor();
  if (mono) {
    info_.backColor = info_.printWhite;
    info_.frameColor = info_.treeColor = info_.zoomedColor = info_.monoColor = info_.tickColor = info_.infoColor =
        info_.printBlack;
    tick.SetColor(info_.printBlack);
    information.SetColor(info_.printBlack);
    const size_t m = colorMap_.size();
    // Equal red, green and blue make a grey. With 17 entries the step is 16, so entry 3 becomes 48
    // in all three channels.
    const ULONG step = m >= 3 ? static_cast<ULONG>(m - 1) : 1;
    for (size_t i = 0; i < m; ++i) {
      ULONG g = (step * static_cast<ULONG>(i)) % 256;
      colorMap_[i] = g | g << 8 | g << 16;
    }
  }
  printFrame(dc);
  printPanes(dc);
  if (mono) {
    info_ = colours;
    colorMap_ = map;
    tick.SetColor(tickColour);
    information.SetColor(infoColour);
  }
  // A null region lifts the clip from the DC.
  SelectClipRgn(hdc, 0);
  Layout(kept, true);
  printing_ = false;
}

void Dendrogram::printFrame(MvDC& dc) { drawFrame(dc, kViewSizeFull); }

// Paints back to front: backgrounds, branches, marks and labels, then the outer border last so
// that no fill covers it. Expanded pages leave out the overview and the information.
void Dendrogram::printPanes(MvDC& dc) {
  SetAxes();
  if (!expanded_) {
    fill(dc, tagRECT{overview_.left, overview_.top, overview_.right, overview_.bottom + 1}, info_.backColor);
    UseOverviewAxes(true);
    treePen_.SetColor(info_.treeColor);
    treePen_.Use(dc);
    DrawBranches(dc, root_, treePen_.GetColor());
    treePen_.Return(dc);
    zoomedPen_.SetColor(info_.zoomedColor);
    zoomedPen_.Use(dc);
    // The zoomed branch goes over the full tree in its own colour, still on the overview's axes,
    // which must be switched off before the zoom pane is drawn.
    DrawBranches(dc, zoom_, zoomedPen_.GetColor());
    zoomedPen_.Return(dc);
    UseOverviewAxes(false);
  }
  fill(dc, tagRECT{zoomPane_.left, zoomPane_.top, zoomPane_.right + 1, zoomPane_.bottom + 1}, info_.backColor);
  treePen_.SetColor(info_.treeColor);
  treePen_.Use(dc);
  DrawBranches(dc, zoom_, treePen_.GetColor());
  treePen_.Return(dc);
  DrawSelectionMarks(dc);
  DrawLabels(dc);
  DrawSimilarityAxis(dc);
  printColorBar(dc);
  DrawMarker(dc, current_);
  if (!expanded_) {
    DrawInformation(dc, true);
    zoomNotDrawn_ = overNotDrawn_ = true;
    if (cursor_ >= 1.0f) MoveCursorTo(dc, Interior(overview_).right);
    else PlaceCursor(dc, cursor_, true);
  } else {
    PlaceCursor(dc, cursor_, false);
  }
  Pen black(info_.printBlack, 1, PS_SOLID, TRANSPARENT);
  black.Use(dc);
  // Without the null brush, Rectangle would fill the page and wipe out the drawing.
  HGDIOBJ oldBrush = SelectObject(dc.GetHDC(), GetStockObject(NULL_BRUSH));
  Rectangle(dc.GetHDC(), whole_.left, whole_.top, whole_.right, whole_.bottom);
  SelectObject(dc.GetHDC(), oldBrush);
  black.Return(dc);
}

// Paints one band per leaf, from the end of the band before to half a leaf step below the leaf.
// For a bar from 100 to 200 with four leaves the step is 25, so a leaf at 112 ends its band at
// 124.
void Dendrogram::printColorBar(MvDC& dc) {
  const LONG top = colorBar_.top, bottom = colorBar_.bottom;
  if (bottom <= top) return;
  // When the labels do not fit, the bands are widened across the label column.
  const LONG right = LabelsFit() ? colorBar_.right + 1 : labels_.right + 3;
  const ULONG count = std::max<ULONG>(Descendants(zoom_), 1);
  const float s = static_cast<float>(bottom - top) / static_cast<float>(count);
  LONG end = top;
  ULONG colour = 0;
  DgNode* last = LastLeaf(zoom_);
  for (DgNode* leaf = FirstLeaf(zoom_); leaf; leaf = leaf == last ? nullptr : leaf->second) {
    colour = LeafColor(leaf->index);
    LONG to = std::min(std::max(NodePixel(leaf).y + static_cast<LONG>(s / 2), top), bottom);
    fill(dc, tagRECT{colorBar_.left, end, right, to}, colour);
    end = std::max(end, to);
  }
  // Rounding can leave a gap at the bottom, which takes the last leaf's colour.
  fill(dc, tagRECT{colorBar_.left, end, right, bottom}, colour);
}
