#pragma once
// A curve plot for the matrix view context tests: a host record with its traces maps, Y data made
// in the test, a headless window, and a context whose Select does what the multi-curve view does
// with a finished drag (zoom, or build, combine and store a selection).
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ondrel/drags/mv_drag.h"
#include "ondrel/views/matrix_view_context.h"
#include "ondrel/windows/mv_wnd.h"
#include "platform/user/window.h"

namespace ondrel::testing_support {

inline LOGFONTA cellFont() {
  LOGFONTA lf{};
  lf.lfHeight = 16;
  lf.lfWidth = 8;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", kFixedTestFace);
  return lf;
}

struct PlotContext : MatrixViewContext {
  void Select(MvDrag* drag) override {
    ++selects;
    switch (drag->GetDragType()) {
      case DT_ZOOM: Zoom(drag); break;
      case DT_SELECT: {
        ULONG curve = 0;
        ignored = CanIgnoreClick(drag, curve);
        if (!ignored) store(BuildSelectionBM(drag, curve), drag, false);
        break;
      }
      case DT_RANGE:
      case DT_RANGE_LIMIT: store(BuildRangeSelectionBM(drag), drag, true); break;
      default: break;
    }
  }
  void store(DataBitmap* bitmap, MvDrag* drag, bool range) {
    bitmap->IncRef();
    if (range)
      IncorporateRangeModifiers(bitmap, drag);
    else
      IncorporateModifiers(bitmap, drag);
    SetSelectionBitmap(GetSelectID(range ? GetHorizontalAxisType() : GetVerticalAxisType()), bitmap);
    bitmap->Release();
  }
  int selects = 0;
  bool ignored = false;
};

// Bits set, from 1.
inline std::vector<ULONG> bits(DataBitmap* b) {
  std::vector<ULONG> on;
  for (ULONG i = 1; b && i <= b->NumBits(); ++i)
    if (b->TestBit(i)) on.push_back(i);
  return on;
}

class PlotTest : public ::testing::Test {
 protected:
  // Curves as columns of values; curveMap and pointMap are the traces maps (1 shows).
  void share(const std::vector<std::vector<float>>& columns, std::vector<int> curveMap = {},
             std::vector<int> pointMap = {}) {
    if (curveMap.empty()) curveMap.assign(columns.size(), 1);
    if (pointMap.empty())
      for (size_t r = 0; r < columns[0].size(); ++r) pointMap.push_back(static_cast<int>(r + 1));
    record = new ViewDataTR;
    hostTag = record->Tag();
    record->NamesTypeXSet(1);  // samples along X
    record->NamesTypeYSet(2);  // a curve is a variable
    record->TracesMapRowLineP_Share(map(curveMap));
    record->TracesMapColLineP_Share(map(pointMap));
    ctx.GetViewData()->ViewInfoShare(record);
    auto* m = new Matrix(static_cast<ULONG>(columns.size()), static_cast<ULONG>(columns[0].size()));
    for (ULONG c = 0; c < columns.size(); ++c)
      for (ULONG r = 0; r < columns[c].size(); ++r) m->Set(c + 1, r + 1, columns[c][r]);
    ctx.GetViewData()->SetYData(m);
  }
  static NVectorInt* map(const std::vector<int>& entries) {
    auto* v = new NVectorInt(1, static_cast<ULONG>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) v->Set(entries[i], static_cast<ULONG>(i));
    return v;
  }
  // The plot at r with the axes over x0..x1 and y0..y1, scaled, and the vertex map built.
  void place(const MvRect& r, double x0, double x1, double y0, double y1) {
    ctx.SetPlotRect(r);
    ctx.SetDisplaySize(1);
    PlotAxis* x = ctx.GetXAxis();
    PlotAxis* y = ctx.GetYAxis();
    x->SetEndPoints(MvPoint(r.left, r.bottom), MvPoint(r.right, r.bottom));
    y->SetEndPoints(MvPoint(r.left, r.bottom), MvPoint(r.left, r.top));
    x->SetLimits(x0, x1, 0);
    y->SetLimits(y0, y1, 0);
    MvDC dc(reinterpret_cast<HANDLE>(hwnd), false, DC_DEFAULT);
    x->ComputeScale(dc);
    y->ComputeScale(dc);
    x->MarkScaled();
    y->MarkScaled();
    ctx.PrepareToDraw();
  }
  void SetUp() override {
    hwnd = view.GetWndObject()->m_hWnd;
    MoveWindow(hwnd, 0, 0, 500, 400, TRUE);
    ctx.SetWindowHandle(hwnd);
  }
  void TearDown() override {
    ReleaseCapture();
    if (record) record->UnTag(hostTag);
  }
  void press(const MvPoint& p, ULONG message = 513, ULONG keys = 0) {
    MvEvent e(message, keys, p);
    ctx.Process(e);
  }
  void drag(const MvPoint& from, const MvPoint& to, ULONG keys = 0) {
    press(from);
    press(to, 512);
    press(to, 514, keys);
  }

  MvWnd view{nullptr, "plot"};
  HWND hwnd = 0;
  PlotContext ctx;
  ViewDataTR* record = nullptr;
  ULONG hostTag = 0;
};

}  // namespace ondrel::testing_support
