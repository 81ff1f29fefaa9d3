/*
 * Applies a settings record to the plot, divides the client area among title, axes and plot, and
 * gives the axes their scales. Loading a record restyles the plot first and then sets limits,
 * labels and window; restyling alone leaves those limits as they are. Layout invalidates the axes
 * when their geometry has changed, and scaling does its work only when an axis is not scaled. The
 * zoom stack decides which limits are used, so a zoom survives a new layout.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ondrel/drawing/descriptions.h"
#include "ondrel/views/matrix_view_context.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"

namespace ondrel {

namespace {
// Each grid set is the plain set plus 4096: 3584 + 4096 = 7680 and 1536 + 4096 = 5632.
constexpr ULONG kGridFlagsX = 7680, kFlagsX = 3584, kGridFlagsY = 5632, kFlagsY = 1536;

// The slot takes ownership of the description. The old one is deleted unconditionally, so the
// slot's own pointer must not be passed back in.
template <class D>
void replace(D*& slot, D* description) {
  delete slot;
  slot = description;
}

void dressAxis(PlotAxis& axis, const MatrixPlotSettings& s, ULONG flags) {
  axis.SetGridColour(s.gridColor);
  axis.SetTickLabelColour(s.tickLabelColor);
  // The description is freed right after the call, so the axis may not hold on to the pointer; the
  // grid pen below follows the same rule.
  LOGPEN* pen = GenPenDesc(PS_SOLID, 0, s.gridColor);
  axis.SetAxisPen(pen);
  delete pen;
  pen = GenPenDesc(PS_SOLID, 0, s.gridColor);
  axis.SetGridPen(pen);
  delete pen;
  axis.SetTickLabelFont(&s.tickLabelFont);
  axis.SetLabelFont(&s.axisLabelFont);
  axis.SetAxisColour(s.axisLabelColor);
  axis.SetFlags(flags);
}

int textHeight(MvDC& dc, const LOGFONTA* description, const char* text) {
  MvFont font(description);
  CFont* previous = dc.SelectObject(&font);
  int h = dc.GetTextExtent(text).cy;
  // The local font is destroyed on return, so it has to leave the device context first.
  dc.SelectObject(previous);
  return h;
}

// The order of the ends matters: the same two points swapped count as a change.
bool sameEnds(const PlotAxis& axis, const MvPoint& a, const MvPoint& b) {
  MvPoint first, second;
  axis.GetAxisEndpoints(first, second);
  return first == a && second == b;
}
}  // namespace

void MatrixViewContext::UpdateViewSpecs(ViewSpecifications* specs) {
  if (!specs) return;
  // The cast is unchecked, so the caller must pass a MatrixPlotSpecifications.
  const MatrixPlotSettings& s = static_cast<MatrixPlotSpecifications*>(specs)->settings;
  colour4_ = s.selectedRangeColor;
  colour5_ = s.excludedRangeColor;
  colour7_ = s.role7Color;
  strobeDelay_ = s.redrawDelay;
  // The qualified call reaches the base class, whose roles differ from the PlotComponent roles of
  // this class's own SetBrush.
  ViewContext::SetBrush(VS_FILL, GenBrushDesc(s.exteriorColor, BS_SOLID, 0), 0);
  replace(interiorBrush_, GenBrushDesc(s.interiorColor, BS_SOLID, 0));
  replace(plotPen2_, GenPenDesc(PS_SOLID, 0, s.role7Color));
  replace(borderPen_, GenPenDesc(PS_SOLID, 0, s.borderColor));
  colour3_ = s.axisLabelColor;
  SetPlotTitle(static_cast<MatrixPlotSpecifications*>(specs)->title);
  colour12_ = s.titleColor;
  // The fonts are copied, so these slots do not depend on the record's lifetime.
  replace(axisFont_, new LOGFONTA(s.axisLabelFont));
  replace(titleFont_, new LOGFONTA(s.titleFont));
  infoBox_.SetFont(new LOGFONTA(s.infoFont));
  infoBox_.SetTextColor(s.infoTextColor);
  infoBox_.SetBackgroundColor(s.interiorColor);
  replace(lineFont_, new LOGFONTA(s.lineLabelFont));
  dressAxis(*xAxis_, s, s.GridOn() ? kGridFlagsX : kFlagsX);
  xAxis_->SetLabelCount(s.xLabelCount);
  dressAxis(*yAxis_, s, s.GridOn() ? kGridFlagsY : kFlagsY);
  ViewContext::SetColor(VS_BACKGROUND, s.backgroundColor, 0);
  // New fonts and flags can alter the axes, so they are invalidated for the next ScalePlot.
  InvalidateAxes();
}

void MatrixViewContext::SetViewSpecs(ViewSpecifications* specs) {
  if (!specs) return;
  MatrixPlotSpecifications* record = static_cast<MatrixPlotSpecifications*>(specs);
  UpdateViewSpecs(specs);
  SetPlotTitle(record->title);
  drawTitle_ = true;
  ViewDataTR* info = ViewInfoRef();
  const char* text = info && info->AxisLabelXBaseLineP_Ref() ? info->AxisLabelXBaseLineP_Ref() : "";
  // snprintf cuts a longer label at 599 characters. Label type 2 appends a word, so "Row" becomes
  // "Row Index".
  char label[600];
  if (info && info->AxisLabelTypeLineP() == 2)
    std::snprintf(label, sizeof label, "%s %s", text, "Index");
  else
    std::snprintf(label, sizeof label, "%s", text);
  xAxis_->SetLabel(label);
  // Base and current limits start out equal, with no margin; ScalePlot adds the margin for an
  // unzoomed plot.
  xAxis_->SetBaseLimits(record->settings.xLower, record->settings.xUpper);
  xAxis_->SetLimits(record->settings.xLower, record->settings.xUpper, 0);
  yAxis_->SetLabel("Response");
  hwnd_ = record->window;
  SetClientRect(MvRect(record->clientRect));
}

// Only a change of geometry asks for a new scale, so an unchanged redraw keeps the axes (and the
// zoom base) as they are.
void MatrixViewContext::LayoutPlot() {
  float low = 0, high = 0;
  float margin = viewData_->GetYLimits(low, high, 5);
  // An axis that is already scaled keeps its limits, which may come from a zoom.
  if (!yAxis_->IsScaled()) yAxis_->SetLimits(low, high, margin);
  if (displaySize_ == 1) return;
  MvRect yStrip, xStrip;
  if (displaySize_ == 2) {
    // The plot fills the whole client area here. The strips are read back from the axes so that
    // they do not register as changed.
    plotRect_ = clientRect_;
    yStrip = yAxis_->GetLabelStrip(), xStrip = xAxis_->GetLabelStrip();
  } else {
    MvDC* dc = GetDC();
    const char* title = GetPlotTitle();
    // The title takes up room only if it is switched on and has both text and a font.
    int titleH = drawTitle_ && title && titleFont_ ? textHeight(*dc, titleFont_, title) + 4 : 0;
    int xTicks = static_cast<int>(1.3 * xAxis_->GetTickLabelHeight(*dc)) + 2;
    int xLabel = xAxis_->GetLabelHeight(*dc) + 2;
    int yLabel = yAxis_->GetLabelHeight(*dc);
    int yTicks = yAxis_->GetWidestTickLabel(*dc) + yAxis_->GetTickLength(*dc) + 4;
    ReturnDC(dc);
    const MvRect& c = clientRect_;
    // With the client's left edge at 0, yLabel 14 and yTicks 30, the plot starts at 56.
    plotRect_.left = c.left + yLabel + yTicks + 12;
    plotRect_.right = c.right - 2;
    plotRect_.top = c.top + titleH + 2;
    // In a very low window the bottom stops at the top, so the height does not become negative.
    plotRect_.bottom = std::max(c.bottom - xTicks - xLabel, plotRect_.top);
    yStrip = MvRect(c.left, plotRect_.top, c.left + yLabel + 4, plotRect_.bottom);
    xStrip = MvRect(plotRect_.left, c.bottom - xLabel, plotRect_.right, c.bottom);
  }
  const MvRect& p = plotRect_;
  MvPoint xa(p.left, p.bottom), xb(p.right, p.bottom), ya(p.left, p.bottom), yb(p.left, p.top + 1);
  // The comparison has to come before the setters below, which overwrite the old geometry.
  bool changed = !sameEnds(*xAxis_, xa, xb) || !sameEnds(*yAxis_, ya, yb) || xAxis_->GetLabelStrip() != xStrip ||
                 yAxis_->GetLabelStrip() != yStrip;
  xAxis_->SetLabelStrip(xStrip);
  xAxis_->SetEndPoints(xa, xb);
  xAxis_->SetGridExtent(p.top + 1, p.bottom - 1);
  yAxis_->SetLabelStrip(yStrip);
  yAxis_->SetEndPoints(ya, yb);
  yAxis_->SetGridExtent(p.left + 1, p.right - 1);
  if (changed) InvalidateAxes();
  infoBox_.SetPosition(MvPoint(p.right, p.bottom));
}

// An unzoomed plot replaces the base state rather than stacking a second one on it: a second
// base would read as a zoom the user never made.
void MatrixViewContext::ScalePlot() {
  if (xAxis_->IsScaled() && yAxis_->IsScaled()) return;
  ZoomStackTR* stack = ZoomStack_Ref();
  if (!stack) {
    err_PostMessage("FATAL ERROR! ZoomStackTR is missing.");
    return;
  }
  double first[3] = {0, 0, 0}, second[3] = {0, 0, 0};
  double xMargin = 0, yMargin = 0;
  // Fewer than two states means no zoom, so the base is rebuilt from the data. x is widened by 5
  // percent at both ends: limits of 1 and 101 become -4 and 106.
  if (stack->Count() < 2) {
    double low = 0, high = 0;
    xAxis_->GetLimits(low, high, true);
    xMargin = (high - low) * 0.05;
    first[0] = low - xMargin, second[0] = high + xMargin;
    float yLow = 0, yHigh = 0;
    yMargin = viewData_->GetYLimits(yLow, yHigh, 5);
    first[1] = yLow, second[1] = yHigh;
    stack->Reset(first, second);
  } else {
    // A zoomed plot uses the stored limits as they are, with margins of 0.
    stack->GetCurrent(first, second);
  }
  MvDC* dc = GetDC();
  xAxis_->SetLimits(first[0], second[0], xMargin);
  xAxis_->MarkScaled();
  xAxis_->ComputeScale(*dc);
  yAxis_->SetLimits(first[1], second[1], yMargin);
  yAxis_->MarkScaled();
  yAxis_->ComputeScale(*dc);
  ReturnDC(dc);
}

}  // namespace ondrel
