// Drawing: the cloud projected far to near with its depth cue, the axes and their names, the
// point labels; the print rectangle and the printed page.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "grafon/drawing/clip_region.h"
#include "grafon/drawing/font.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/plot/point_stamps.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/dadudiv/spin_cloud.h"
#include "qem/views/view_info.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/vector.h"

namespace {

// A corner of the cube from -1 to 1 lies sqrt(3) from its centre, so an unzoomed view of this
// half-width holds the cube at any rotation.
const double kSqrt3 = std::sqrt(3.0);
// The height of a printed title line, in the page's units.
constexpr int kTitleLine = 12;

// The diamond of the point's size centred at (x, y): its outline, filled for a selected point.
void diamond(HDC h, int x, int y, int r, ULONG colour, bool selected) {
  // Pen width 0 gives a line one pixel wide at any scale. Polygon closes itself and takes four
  // corners, while Polyline needs the first one repeated as the fifth. Pen and brush are selected
  // out before DeleteObject, since GDI objects must not be deleted while a DC holds them.
  HPEN pen = CreatePen(PS_SOLID, 0, colour);
  HGDIOBJ oldPen = SelectObject(h, pen);
  POINT corners[5] = {{x - r, y}, {x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
  if (selected) {
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(h, brush);
    Polygon(h, corners, 4);
    SelectObject(h, oldBrush);
    DeleteObject(brush);
  }
  Polyline(h, corners, 5);
  SelectObject(h, oldPen);
  DeleteObject(pen);
}

// The rectangle grown by the title lines and shaped like the page, as the 2-D plots print.
bool fitToPage(tagRECT& r, SIZE page, int titleLines) {
  // Right and bottom serve as width and height, so the rectangle is taken to start at (0, 0). A
  // zero in any of them would divide by zero below; the rectangle then stays as it came.
  if (r.right == 0 || r.bottom == 0 || page.cx == 0 || page.cy == 0) return false;
  r.bottom += titleLines;
  // 64-bit, so that page size times plot size cannot overflow a LONG. Both branches end with right
  // equal to bottom: a 200 x 200 plot with 36 for titles, on an 800 x 600 page, becomes 236 x 236.
  long long W = page.cx, H = page.cy;
  if (H > W) {
    if (H < W * r.bottom / r.right) r.right = static_cast<LONG>(W * r.bottom / H);
    r.bottom = r.right;
  } else {
    if (W < H * r.right / r.bottom) r.bottom = static_cast<LONG>(H * r.right / W);
    r.right = r.bottom;
  }
  return true;
}

}  // namespace

// Fills pixels_ by row and order_ with the plotted rows, which the drawing, hit tests and
// information tool then read. Rows count from 1; entry 0 and rows not plotted keep the zero pixel
// and never enter order_.
void SpinCloud::ProjectAll(const Rotation& r) {
  size_t n = points_.size();
  pixels_.assign(n, Projected{0, 0, 0});
  order_.clear();
  if (n == 0) return;
  const View v = zooms_.empty() ? View{0, 0, kSqrt3} : zooms_.back();
  tagRECT box = GetPlotRect();
  double w = box.right - box.left, h = box.bottom - box.top;
  // Here s is pixels per unit, taken from the shorter side so that the view fits both ways. In a
  // 200 x 200 box, unzoomed, s is 100 / 1.732 = 57.7, and (1, 1) lands on pixel (158, 42); y is
  // subtracted because screen y grows downwards.
  double cx = box.left + w / 2, cy = box.top + h / 2, s = std::min(w, h) / 2 / v.half;
  std::vector<double> z(n, 0);
  for (size_t i = 1; i < n; ++i) {
    if (!plotted_[i]) continue;
    Vec3 q = r.Apply(points_[i]);
    pixels_[i] = Projected{static_cast<int>(std::lround(cx + (q.x - v.cx) * s)),
                           static_cast<int>(std::lround(cy - (q.y - v.cy) * s)), DepthCue(q.z)};
    z[i] = q.z;
    order_.push_back(static_cast<uint32_t>(i));
  }
  // Far to near; equal depths in row order, so the later row covers.
  std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return z[a] < z[b]; });
}

// Axes go down before the points, so points cover them whatever the depth, and labels come last.
// ProjectAll must precede DrawPoints and DrawLabels, which use only its stored results.
void SpinCloud::Draw(MvDC& dc) {
  HDC h = dc.GetHDC();
  if (!h) return;
  KeepWindow(&dc);
  tagRECT box = GetPlotRect();
  // This returns before ProjectAll, so pixels_ and order_ keep what an earlier projection left.
  // The outline stops at right - 1 and bottom - 1 because those edges of a rectangle are
  // exclusive.
  if (dspSize_ == 1) {
    // Icon size: the outline of the plot only.
    HPEN pen = CreatePen(PS_SOLID, 0, 0);
    HGDIOBJ old = SelectObject(h, pen);
    POINT corners[5] = {{box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1},
                        {box.left, box.bottom - 1}, {box.left, box.top}};
    Polyline(h, corners, 5);
    SelectObject(h, old);
    DeleteObject(pen);
    return;
  }
  // A zoomed view projects points outside the box, and the clip keeps them from the rest of the
  // window.
  ClipRegion clip(box);
  clip.Use(dc);
  HBRUSH back = CreateSolidBrush(background_);
  FillRect(h, &box, back);
  DeleteObject(back);
  // Read once and handed on, since the spin thread may step the cloud during the drawing; points
  // and axes thus share one rotation.
  Rotation r = GetRotation();
  WriteBack(view_);
  ProjectAll(r);
  DrawAxes(dc, r);
  DrawPoints(dc);
  DrawLabels(dc);
  clip.Return(dc);
}

void SpinCloud::DrawAxes(MvDC& dc, const Rotation& r) {
  HDC h = dc.GetHDC();
  Projected origin = Project(r, Vec3{0, 0, 0});
  HPEN pen = CreatePen(PS_SOLID, 0, axisColor_);
  HGDIOBJ old = SelectObject(h, pen);
  const Vec3 ends[3] = {{1.2, 0, 0}, {0, 1.2, 0}, {0, 0, 1.2}};
  Projected tips[3];
  for (int k = 0; k < 3; ++k) {
    tips[k] = Project(r, ends[k]);
    MoveToEx(h, origin.x, origin.y, nullptr);
    LineTo(h, tips[k].x, tips[k].y);
  }
  SelectObject(h, old);
  DeleteObject(pen);
  if (dspSize_ != 3) return;
  // TA_LEFT is zero and so also resets the vertical alignment to the top; the caller's alignment
  // is put back at the end.
  UINT kept = SetTextAlign(h, TA_LEFT);
  axisFont_->SetColor(axisColor_);
  axisFont_->Use(dc);
  for (int k = 0; k < 3; ++k) {
    const std::string& name = axisNames_[k];
    if (!name.empty()) TextOutA(h, tips[k].x + 3, tips[k].y, name.c_str(), static_cast<int>(name.size()));
  }
  axisFont_->Return(dc);
  SetTextAlign(h, kept);
}

void SpinCloud::DrawPoints(MvDC& dc) {
  if (order_.empty()) return;
  HDC h = dc.GetHDC();
  const std::vector<ULONG>& colours = RowColors();
  ULONG base = selection_ ? selection_->GetBaseIndex() : 0;
  // Size 9 gives radius 4, a diamond 9 pixels across from x - 4 to x + 4.
  int radius = static_cast<int>(ptSize_ / 2);
  // Samples count from 1 and bits from the bitmap's base, so sample 1 is bit base + 0.
  auto selected = [&](uint32_t row) { return selection_ && selection_->TestBit(base + SampleOf(row) - 1); };
  if (dc.GetType() == DC_METAFILE) {
    // Recorded as polygons, never a bitmap a point.
    for (uint32_t row : order_) {
      if (!Shown(row)) continue;
      const Projected& p = pixels_[row];
      diamond(h, p.x, p.y, radius, CuedColor(colours[row], p.depth), selected(row));
    }
    return;
  }
  // Each cued colour's symbol made once and stamped opaquely, so that a nearer point covers.
  PointStamps stamps(h, ptSize_, outline_.data(), filled_.data(), background_,
                     [radius](HDC stamp, int c, ULONG colour, bool on) { diamond(stamp, c, c, radius, colour, on); });
  for (uint32_t row : order_) {
    if (!Shown(row)) continue;
    const Projected& p = pixels_[row];
    stamps.Stamp(h, p.x, p.y, CuedColor(colours[row], p.depth), selected(row));
  }
}

// The text lies either in labels_ or in the caller's buffer, so it holds only until the buffer is
// used for the next row. Null means no label, as for a sample outside the class vector.
const char* SpinCloud::LabelText(UINT row, Vector* classes, char* buffer, size_t size) {
  ULONG sample = SampleOf(row);
  switch (labelType_) {
    case kLabelNames:
      return labels_ ? labels_->Ref(sample) : nullptr;
    case kLabelNumbers:
      std::snprintf(buffer, size, "%lu", static_cast<unsigned long>(sample));
      return buffer;
    case kLabelClasses:
      if (!classes || sample < 1 || sample > classes->Size()) return nullptr;
      std::snprintf(buffer, size, "%d", static_cast<int>(classes->Get(sample)));
      return buffer;
  }
  return nullptr;
}

void SpinCloud::DrawLabels(MvDC& dc) {
  if (labelType_ < kLabelNames || labelType_ > kLabelClasses || order_.empty()) return;
  Vector* classes = nullptr;
  if (labelType_ == kLabelClasses) {
    if (!view_ || view_->NamesTypeY() != LNT_Samples) return;
    classes = qemGenClassData(0, nullptr);
    // Held for the whole loop and released at the end; a return added in between would leak the
    // reference.
    if (classes) classes->AddRef();
  }
  HDC h = dc.GetHDC();
  UINT kept = SetTextAlign(h, TA_LEFT);
  const std::vector<ULONG>& colours = RowColors();
  char buffer[32];
  for (uint32_t row : order_) {
    if (!Shown(row)) continue;
    const char* text = LabelText(row, classes, buffer, sizeof buffer);
    if (!text || !*text) continue;
    const Projected& p = pixels_[row];
    labelFont_->SetColor(CuedColor(colours[row], p.depth));
    labelFont_->Use(dc);
    // Starts 4 pixels beyond the diamond: for size 9, 8 pixels right of its centre.
    TextOutA(h, p.x + static_cast<int>(ptSize_ / 2) + 4, p.y, text, static_cast<int>(std::strlen(text)));
    labelFont_->Return(dc);
  }
  SetTextAlign(h, kept);
  if (classes) classes->Release();
}

void SpinCloud::Invalidate(MvDC* dc) {
  KeepWindow(dc);
  InvalidateOwn(dc);
}

void SpinCloud::InvalidateOwn(MvDC* dc) {
  HWND w = dc && dc->GetHWND() ? dc->GetHWND() : GetWindow();
  tagRECT box = GetPlotRect();
  // No erase is asked for, because Draw fills the whole box itself.
  if (w) InvalidateRect(w, &box, FALSE);
}

tagRECT SpinCloud::GetPrintRect() {
  tagRECT r = GetPlotRect();
  // Only the first call saves, so repeated calls before RestorePrintRect cannot replace the
  // original rectangle with a changed one.
  if (!printSaved_) savedRect_ = r, printSaved_ = true;
  fitToPage(r, qemPrinterPageSz(nullptr), 3 * kTitleLine);
  // Integer twentieths, kept in members because Print shifts by them later: a side of 236 gives a
  // margin of 11 and grows to 258.
  marginY_ = (r.bottom - r.top) / 20;
  marginX_ = (r.right - r.left) / 20;
  r.left -= marginX_, r.right += marginX_;
  r.top -= marginY_, r.bottom += marginY_;
  return r;
}

void SpinCloud::RestorePrintRect() {
  if (!printSaved_) return;
  SetSize(savedRect_.left, savedRect_.top, savedRect_.right, savedRect_.bottom);
  printSaved_ = false;
}

void SpinCloud::Print(MvDC& dc, MvName* title) {
  HDC h = dc.GetHDC();
  if (!h) return;
  tagRECT kept = GetPlotRect();
  tagRECT r{kept.left + marginX_, kept.top + marginY_, kept.right + marginX_, kept.bottom + marginY_};
  const char* text = title && title->Text() ? title->Text() : "";
  int length = static_cast<int>(std::strlen(text));
  axisFont_->SetColor(0);
  axisFont_->Use(dc);
  SIZE extent{0, 0};
  GetTextExtentPoint32A(h, text, length, &extent);
  UINT align = SetTextAlign(h, TA_LEFT);
  // Centred by the measured width: a title 60 wide over a plot 200 wide starts 70 in.
  TextOutA(h, r.left + (r.right - r.left - extent.cx) / 2, r.top + kTitleLine, text, length);
  SetTextAlign(h, align);
  axisFont_->Return(dc);
  r.top += 3 * kTitleLine;
  // Draw lays everything out from the plot rectangle, so that is moved below the title for this
  // one call and then put back.
  SetSize(r.left, r.top, r.right, r.bottom);
  Draw(dc);
  SetSize(kept.left, kept.top, kept.right, kept.bottom);
}

// As the 2-D plots answer: none, too small below the minimum, small below twice it, and full
// when the plot is three minimums each way (the cloud's plot is its whole rectangle).
unsigned SpinCloud::GetBestSize(const _IRC& r) const {
  constexpr int kMinimum = 50;
  int w = std::max(0, r.right - r.left), h = std::max(0, r.bottom - r.top);
  if (w < 2 || h < 2) return 0;
  if (w < kMinimum || h < kMinimum) return 1;
  if (w < 2 * kMinimum || h < 2 * kMinimum) return 2;
  // Both sides must reach 150 for full size: 150 x 150 gives 3, but 120 x 300 gives 2.
  return w >= 3 * kMinimum && h >= 3 * kMinimum ? 3 : 2;
}
