// The factor-selection view's menu, ribbon and the sample picture of its preferences.
#include "platform/gdi/gdi.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/comp_select.h"
#include "qem/views/comp_selection_view.h"
#include "qem/views/view_menu_rows.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

// Win32 accelerator values: 1 is FVIRTKEY, which makes the key a virtual-key code, and 0x70 to
// 0x7B are the codes of F1 to F12.
constexpr unsigned char kVirtKey = 1;
constexpr unsigned short kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kF4 = 0x73, kF12 = 0x7B;
// The view-selection items and gadgets are those of a scatter plot (class 4) shown as view 2.
constexpr ULONG kSwitchClass = 4, kFactorView = 2;

// The verbs must be spelled as in the view's verb table, because the name is what links a menu
// item to its command: "SelectTool" stands there at 115, which DoCommand answers with
// SetSelectMode.
constexpr ViewMenuRow kTools[] = {{100, 10527, "SelectTool", 10528, 0, kVirtKey, kF1},
                                  {101, 10529, "", 10530, 0, kVirtKey, kF2},
                                  {102, 10531, "InfoTool", 10532, 1, kVirtKey, kF3},
                                  {103, 10533, "ZoomTool", 10534, 1, kVirtKey, kF4}};
// Appended after the view-selection items. "SelectMulti" is command 118, which opens a dialog and
// works without a graph.
constexpr ViewMenuRow kAfterViews[] = {{280, 0, nullptr, 0, 0, 0, 0},
                                       {300, 10539, "SelectMulti", 10540, 1, kVirtKey, kF12},
                                       {320, 0, nullptr, 0, 0, 0, 0}};

// One column of values seen through the rows 1 to n.
MappedMatrix* column(const float* values, ULONG n) {
  // The matrix takes column then row, both from 1, while values counts from 0: r = 2 stores
  // values[1].
  Matrix* m = new Matrix(1, n);
  for (ULONG r = 1; r <= n; ++r) m->Set(1, r, values[r - 1]);
  // An identity map, so row r of the result is row r of the matrix. Its index starts at 1 to
  // match.
  auto* rows = new Buffer<ULONG>(n, 1, 0);
  for (ULONG r = 1; r <= n; ++r) (*rows)[static_cast<INT>(r)] = r;
  // This reference only spans the constructor call. After the Release the buffer depends on the
  // reference the mapped matrix holds.
  rows->AddRef();
  auto* mapped = new MappedMatrix(m, nullptr, nullptr, nullptr, rows);
  rows->Release();
  // Returned without a reference added here; NewPreviewGraph adds its own before using it.
  return mapped;
}

}  // namespace

// Builds from the inside out: the view choices go into items, items becomes the popup of one
// entry, and that entry ends the common menu. The order of the appends is the order shown.
MenuItemInfoBuf* CompSelectionView::EnumMenuItems() {
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  if (!menu) menu = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* views = new MenuItemInfoBuf(0, 0, 1);
  qemVSMAddViewSelectionMenuItems(GetHEXCLUDE(), ViewInfoRef(), views, kSwitchClass, kFactorView);
  AppendPointPlotItems(items, CreateZoomMenuItem(), CreateUnZoomMenuItem(), kTools, views);
  for (const ViewMenuRow& e : kAfterViews) AppendMenuItem(items, ViewMenuCommand(e));
  AppendMenuItem(items, CreateCloakMenuItem());
  AppendMenuItem(items, CreateLabelsMenuItem());
  MenuItemInfo* own = new MenuItemInfo(10500, 900, 1);
  own->SetPopupMenu(items);
  AppendMenuItem(menu, own);
  return menu;
}

// The caller's buffer, when given, is filled with the whole ribbon; it stays the caller's.
RibbonGadgetInfoBuf* CompSelectionView::EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  // A buffer made here is handed to the caller through the return value, just like one passed in.
  if (!buffer) buffer = new RibbonGadgetInfoBuf;
  HINSTANCE module = qemHInstance();
  auto button = [&](const char* bitmap, const char* verb, ULONG precedence) {
    buffer->Add(new RibbonGadgetInfo(module, bitmap, verb, 1, 0, 100), precedence);
  };
  auto separator = [&](ULONG precedence) {
    buffer->Add(new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation())), precedence);
  };
  separator(40000);
  // The buttons send the same verbs as the menu items, so both reach the same DoCommand cases.
  button("SHARED_BMP_SELECT", "SelectTool", 40200);
  button("SHARED_BMP_INFO", "InfoTool", 40400);
  button("SHARED_BMP_ZOOM", "ZoomTool", 40500);
  separator(0);
  qemVSMAddViewSelectionGadgets(GetHEXCLUDE(), ViewInfoRef(), buffer, kSwitchClass, kFactorView);
  button("SHARED_BMP_AXIS_SELECT", "SelectMulti", 50500);
  return buffer;
}

CompSelect* CompSelectionView::NewPreviewGraph(const tagRECT& rect) {
  static const float kValues[] = {2, 0.5f, 0.25f, 0.75f, 1};
  static const float kNumbers[] = {1, 2, 3, 4, 5};
  CompSelect* g = new CompSelect(rect, qemHInstance(), nullptr);
  MappedMatrix* data = column(kValues, 5);
  MappedMatrix* numbers = column(kNumbers, 5);
  // Both matrices are held through the whole set-up and released at the end, so the graph must
  // keep references of its own to draw later.
  data->AddRef();
  numbers->AddRef();
  g->SetColorSequence(qemCSGet());
  MvNames* names = new MvNames(1, 1u);
  names->Set(1, "Variance");
  g->SetColNames(names);
  g->SetPointLabels(names);
  MvName x("X-Axis", 0), y("Y-Axis", 0);
  g->SetXCaption(&x);
  g->SetYCaption(&y);
  g->AxisX().SetIntegerLabels(true);
  g->SetYColumn(1);
  g->SetPlotData(numbers, data);
  g->AssignPoints(data, 1);
  // Factor 3 is the third row, where the sample curve has its lowest value, 0.25.
  g->SetChosenFactor(3);
  // The static form is used because this graph belongs to no view, so there is no graph_ to work
  // on.
  ApplyPrefsTo(g);
  numbers->Release();
  data->Release();
  return g;
}

void CompSelectionView::ShowOptionPlot(MvDC& dc) {
  // Starts empty, so a failed GetClipBox leaves a zero rectangle instead of random numbers.
  tagRECT box{0, 0, 0, 0};
  GetClipBox(dc.GetHDC(), &box);
  CompSelect* g = NewPreviewGraph(box);
  g->DrawPlot(dc);
  // Curve 1, row 2 is the sample point with factor number 2 and value 0.5. The box comes after
  // DrawPlot so that the plot does not cover it.
  g->ShowPointInfo(dc, 1, 2);
  delete g;
  configured_ = loaded_ = 1;
}
