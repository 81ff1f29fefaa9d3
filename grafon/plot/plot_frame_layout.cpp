/*
 * Decides how much decoration fits, divides the display rectangle into title, axis margins and
 * plot area, and draws the frame. Open runs the whole sequence: ticks, size, rectangles, axes,
 * then background, title, axes and reference shapes. It comes before any drawing of curves or
 * points, which depend on the axis mapping and usable_ it sets.
 */
#include "grafon/plot/plot_frame.h"

#include <algorithm>
#include <cstring>

#include "grafon/drawing/clip_region.h"
#include "grafon/drawing/drawing.h"

// Small spaces are judged by the outer rectangle alone. Larger ones get a trial layout, and count
// as full only if the plot area left over is at least three minimum widths by three minimum
// heights. With minimums of 40 that means 120 by 120 inside the decorations.
VIEWSIZE ImPlot::GetBestSize(MvDC& dc, _IRC r) {
  if (!x_.IsDefined() || !y_.IsDefined()) {
    DefineLimits();
    x_.DefineTicks();
    y_.DefineTicks();
  }
  int w = std::max(0, r.right - r.left), h = std::max(0, r.bottom - r.top);
  int mw = static_cast<int>(minWidth_), mh = static_cast<int>(minHeight_);
  if (w < 2 || h < 2) return kSizeNone;
  if (w < mw || h < mh) return kSizeTooSmall;
  if (w < 2 * mw || h < 2 * mh) return kSizeSmall;
  tagRECT kept = displayRect_;
  VIEWSIZE keptSize = dspSize_;
  displayRect_ = tagRECT{r.left, r.top, r.right, r.bottom};
  dspSize_ = kSizeFull;
  LayoutRects(dc);
  tagRECT p = plotRect_;
  displayRect_ = kept;
  dspSize_ = keptSize;
  // The trial overwrote the plot and title rectangles, so they are worked out again from the
  // restored display rectangle and size.
  LayoutRects(dc);
  bool roomy = p.right - p.left >= 3 * mw && p.bottom - p.top >= 3 * mh;
  return roomy ? kSizeFull : kSizeSmall;
}

// Both presets leave the title bit clear, so no title room is reserved until SetFlags sets it. The
// two lowest sizes keep the flags as they are.
void ImPlot::SetDspSizeAndAdjustFlags(VIEWSIZE size) {
  dspSize_ = size;
  if (size == kSizeSmall) {
    SetFlagsX(kAxisFlagsSmall);
    SetFlagsY(kAxisFlagsSmall);
    plotFlags_ = 0xC;
  } else if (size == kSizeFull) {
    SetFlagsX(kAxisFlagsFullX);
    SetFlagsY(kAxisFlagsFullY);
    plotFlags_ = 0xE;
  }
}

void ImPlot::LayoutRects(MvDC& dc) {
  const tagRECT& d = displayRect_;
  plotRect_ = d;
  titleRect_ = tagRECT{0, 0, 0, 0};
  if (dspSize_ < kSizeSmall) return;
  tagRECT& p = plotRect_;
  bool title = plotFlags_ & kFlagTitle;
  int titleHeight = title ? GetTitleHeight(dc) : 0;
  p.top += title ? titleHeight : 3;
  if (flagsX_ & 0x400) p.bottom -= x_.GetLabelHeight(dc);
  if (flagsY_ & 0x400) p.left += y_.GetLabelHeight(dc);
  if (flagsX_ & 0x300) p.bottom -= x_.GetTickLabelHeight(dc);
  if (flagsY_ & 0x300) p.left += y_.GetTickLabelWidth(dc);
  if (flagsX_ & 0xC0) p.bottom -= x_.GetTickLength(dc);
  if (flagsY_ & 0xC0) p.left += y_.GetTickLength(dc);
  p.right -= 3;
  for (LONG* v : {&p.left, &p.top, &p.right, &p.bottom}) *v = std::max<LONG>(*v, 0);
  // With nothing taken off the left, the 3 pixels trimmed on the right are given back, and
  // likewise the top when the bottom is untouched. Under the small preset the plot thus fills the
  // display rectangle.
  if (p.left == d.left) p.right = d.right;
  if (p.bottom == d.bottom) p.top = d.top;
  if (title) titleRect_ = tagRECT{d.left, d.top, d.right, d.top + titleHeight};
}

bool ImPlot::Open(MvDC& dc) {
  x_.DefineTicks();
  y_.DefineTicks();
  dspSize_ = GetBestSize(dc, _IRC{displayRect_.left, displayRect_.top, displayRect_.right, displayRect_.bottom});
  LayoutRects(dc);
  const tagRECT& p = plotRect_;
  x_.SetAxis(_IPT{p.left + 1, p.bottom}, _IPT{p.right, p.bottom});
  x_.SetGridExtent(p.bottom, p.top + 1);
  y_.SetAxis(_IPT{p.left + 1, p.bottom}, _IPT{p.left + 1, p.top + 1});
  y_.SetGridExtent(p.left + 1, p.right);
  x_.Calc(dc);
  y_.Calc(dc);
  SetInfoRectLimit(plotRect_);
  // Extending may move the limits, so the ticks are defined again after it.
  ExtendLimits();
  x_.DefineTicks();
  y_.DefineTicks();
  usable_ = dspSize_ > kSizeTooSmall;
  if (!usable_) return false;

  tagRECT display = displayRect_, plot = plotRect_;
  // Windows rectangles stop short of their right and bottom edges, so both are grown by a pixel
  // for the background and restored before the title and axes use them.
  ++displayRect_.right, ++displayRect_.bottom, ++plotRect_.right, ++plotRect_.bottom;
  ClipRegion clip(drawSubRegion_ ? subRegion_ : displayRect_);
  if (!printing_) clip.Use(dc);
  if (borderPen_) {
    borderPen_->Use(dc);
    clientBrush_->Use(dc);
    Rectangle(dc, displayRect_);
    clientBrush_->Return(dc);
    backColor_ = plotBrush_->GetColor();
    plotBrush_->Use(dc);
    Rectangle(dc, plotRect_);
    plotBrush_->Return(dc);
    borderPen_->Return(dc);
  }
  displayRect_ = display, plotRect_ = plot;
  if (title_[0] && titleRect_.right > titleRect_.left) {
    titleFont_.Use(dc);
    SetTextAlign(dc.GetHDC(), TA_CENTER | TA_TOP);
    // The title strip is one and a half text heights: text of 16 gives 24, and a quarter of that
    // puts 6 pixels above it and 2 below.
    int w = titleRect_.right - titleRect_.left, h = titleRect_.bottom - titleRect_.top;
    TextOutA(dc.GetHDC(), titleRect_.left + w / 2, titleRect_.top + h / 4, title_,
             static_cast<int>(std::strlen(title_)));
    SetTextAlign(dc.GetHDC(), TA_LEFT | TA_TOP);
    titleFont_.Return(dc);
  }
  x_.Draw(dc);
  y_.Draw(dc);
  refLines_.SetRect(plotRect_);
  refLines_.Draw(dc, x_, y_, printing_);
  if (!printing_) clip.Return(dc);
  opened_ = true;
  return true;
}

void ImPlot::OutlineClient(MvDC& dc) {
  if (!CanDraw() || !borderPen_) return;
  FrameRect(dc, displayRect_, *borderPen_);
}
