// The line plot's record: filled from the "Line Plot" preferences and the view settings, and the
// preference preview, which fills it for a small plot of its own.
#include <cstdio>

#include "grafon/drawing/mv_dc.h"
#include "interfaces/lendrow.h"
#include "platform/user/window.h"
#include "qem/charts/mv_plot.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/multicurve_view_server.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "shared/n_mark.h"
#include "shared/n_vector_int.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr const char* kSection = "Line Plot";

// A font preference gives a colour and a font; when it cannot be read both stay.
void readFont(const char* key, const char* def, LOGFONTA& font, COLORREF* colour) {
  // The text is allocated for the caller and is freed with i_free, whether or not it could be
  // parsed.
  char* text = qemUserPrefStrGen(kSection, key, def);
  if (!text) return;
  COLORREF c = 0;
  // Parsing goes into locals, so a failure halfway cannot leave a half-changed font in the record.
  LOGFONTA f{};
  if (qemUserPrefStrToColLFont(text, &c, &f)) {
    font = f;
    if (colour) *colour = c;
  }
  i_free(text);
}

// Packs default, lowest and highest value into one string, the form the preference call takes: 5,
// 1, 10000 becomes "5/1/10000". Three 32-bit numbers with two slashes need at most 33 bytes, so 48
// are enough.
ULONG readUnsigned(const char* key, ULONG def, ULONG low, ULONG high) {
  char range[48];
  std::snprintf(range, sizeof range, "%u/%u/%u", unsigned(def), unsigned(low), unsigned(high));
  return qemUserPrefUIntGet(kSection, key, range);
}

// Takes over the reference of the caller. The size is read before Release, which may destroy the
// list. Null counts as 0.
ULONG namesCount(MvNames* names) {
  ULONG n = names ? names->Size() : 0;
  if (names) names->Release();
  return n;
}

}  // namespace

void MulticurveViewServer::ReadPreferences() {
  MatrixPlotSpecifications& r = record_;
  // The default strings hold three colour numbers, then the LOGFONTA fields in their declared
  // order, from height (-16) and weight (400) to the face name. A new default must keep that
  // order.
  readFont("Axis Labels", "0, 0, 128, -16, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", r.axisLabelFont,
           &r.axisLabelColor);
  // The colour in this preference is read but dropped, because no target is passed for it.
  readFont("Line Labels", "255, 255, 0, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", r.curveLabelFont, nullptr);
  readFont("Tick Labels", "0, 0, 128, -13, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", r.tickLabelFont,
           &r.tickLabelColor);
  readFont("Factor Select Text", "0, 128, 128, -8, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", r.factorTextFont,
           &r.factorTextColor);
  readFont("Title Text", "0, 0, 128, -19, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", r.titleFont, &r.titleColor);
  r.gridOn = qemUserPrefBoolGet(kSection, "Grid On/Off", false) ? -1 : 0;
  r.interiorColor = qemUserPrefColRefGet(kSection, "Interior Color", 0xFFFFFF);
  r.gridColor = qemUserPrefColRefGet(kSection, "Grid Color", 0xC0C0C0);
  r.exteriorColor = qemUserPrefColRefGet(kSection, "Exterior Color", 0xC0C0C0);
  r.borderColor = qemUserPrefColRefGet(kSection, "Border Color", 0);
  r.redrawDelay = readUnsigned("Redraw Delay", 5, 1, 10000);
  // Colours are in COLORREF order, blue-green-red from the high byte: 0x80FFFF is blue 0x80 with
  // full green and red, a light yellow.
  r.selectedRangeColor = qemUserPrefColRefGet(kSection, "Selected Range Color", 0x80FFFF);
  r.excludedRangeColor = qemUserPrefColRefGet(kSection, "Excluded Range Color", 0xC0C0C0);
  r.xAxisLabels = readUnsigned("Number of XAxis Labels", 5, 2, 10);
}

// The range 1 to 3 is only a starting value. Both callers set their own upper end afterwards, so
// this must run before they do.
void MulticurveViewServer::SetRecordDefaults() {
  record_.xUpper = 3.0f;
  record_.xLower = 1.0f;
  record_.value1302 = -1;
  MatrixPlotSpecifications::CopyText(record_.upperLine, "Upper Line");
  MatrixPlotSpecifications::CopyText(record_.lowerLine, "Lower Line");
  MatrixPlotSpecifications::CopyText(record_.sampleText, "Sample");
  MatrixPlotSpecifications::CopyText(record_.responseText, "Response");
  CopyWindowTitle();
}

// Gives the upper end of the X range. For original data the orientation alone decides: with 20
// samples and 6 variables, orientation 1 gives 6 and any other gives 20. For other data the kind
// of names along the points decides. Without view settings it is 0.
ULONG MulticurveViewServer::PointsPerCurve() const {
  ViewInfo* view = ViewInfoRef();
  if (!view) return 0;
  bool alongX = view->DisplayOrientLineP() == 1;
  if (view->OriginalData()) return alongX ? qemGetNumIndepVars() : qemGetNumSamples();
  switch (alongX ? view->NamesTypeX() : view->NamesTypeY()) {
    // Both calls hand over a counted reference, which namesCount releases.
    case LNT_Own: return namesCount(alongX ? view->AxisNamesXGenRef() : view->AxisNamesYGenRef());
    case LNT_Samples: return qemGetNumSamples();
    case LNT_Variables: return qemGetNumIndepVars();
    default: return 0;  // no names along the points: an empty axis
  }
}

// Labels the axis the points run along, so it must pick X or Y by the same orientation test as
// PointsPerCurve. For other name types the earlier label stays.
void MulticurveViewServer::SetBaselineLabel() {
  ViewInfo* view = ViewInfoRef();
  if (!view) return;
  bool alongX = view->DisplayOrientLineP() == 1;
  ULONG type = alongX ? view->NamesTypeX() : view->NamesTypeY();
  if (type == LNT_Samples || type == LNT_Variables) {
    char* label = qemPrefsAxisLabelForOrientPlots(type);
    // The preference text may be null, and then a fixed word is used. It is freed only after the
    // view has been given it.
    view->AxisLabelXBaseLineP_Set(label ? label : (type == LNT_Samples ? "Sample" : "Variable"));
    if (label) i_free(label);
  } else if (type == LNT_Own) {
    const char* other = alongX ? view->AxisLabelXOther_Ref() : view->AxisLabelYOther_Ref();
    view->AxisLabelXBaseLineP_Set(other ? other : "");
  }
}

// The order matters: Reset clears the record, preferences and defaults fill it, and only then does
// the real point count replace the default upper end. Sending comes last, when the rectangle is
// known.
bool MulticurveViewServer::RebuildRecord() {
  record_.Reset();
  ReadPreferences();
  SetRecordDefaults();
  record_.xUpper = static_cast<float>(PointsPerCurve());
  record_.xLower = 1.0f;
  SetBaselineLabel();
  // The last size given to the view wins over the rectangle of the plot. With neither, the
  // rectangle stays as Reset left it.
  if (HasSize()) {
    for (int k = 0; k < 4; ++k) record_.rect[k] = LastSize()[k];
  } else if (MvPlot* plot = GetVSPlot()) {
    const _IRC& r = plot->GetRect();
    record_.rect[0] = r.left, record_.rect[1] = r.top, record_.rect[2] = r.right, record_.rect[3] = r.bottom;
  }
  return SendRecord(false);
}

void MulticurveViewServer::ShowOptionPlot(MvDC& dc) {
  IMvViewServer* component = Component();
  if (!component) return;
  // Three curves of five points: curve i holds i, 2i, ... 5i.
  auto* m = new Matrix(3, 5);
  m->AddRef();
  for (ULONG i = 1; i <= 3; ++i)
    for (ULONG j = 1; j <= 5; ++j) m->Set(i, j, float(i * j));
  // The transpose turns the 3 by 5 matrix into 5 by 3, so each curve becomes a column of five
  // values.
  Matrix* curves = m->GenTrueTranspose();
  curves->AddRef();

  // The settings are made by hand, so the preview takes its names, maps and data from here and not
  // from a loaded data set. Orientation 1 puts the five variables along X and makes each sample a
  // curve.
  auto* view = new ViewInfo(2);
  view->AddRef();
  view->EditPermitted(false);
  view->DisplayOrientLinePSet(1);
  view->OriginalDataMark();
  view->NamesTypeYSet(LNT_Samples);
  view->NamesTypeXSet(LNT_Variables);
  view->AxisLabelXBaseLineP_Set("Variable");
  auto* marks = new NMark(1UL, BYTE(1), 5UL);
  marks->Set(BYTE(1), 0UL);
  view->VertexExclBitmapLineP_Set(marks);
  marks->ShakeTag();
  auto* rows = new NVectorInt(1, 3UL);
  // Both maps are identities counted from 0: element k holds k.
  for (ULONG k = 0; k < 3; ++k) rows->Set(int32_t(k), k);
  view->TracesMapRowLineP_Share(rows);
  rows->ShakeTag();
  auto* columns = new NVectorInt(1, 5UL);
  for (ULONG k = 0; k < 5; ++k) columns->Set(int32_t(k), k);
  view->TracesMapColLineP_Share(columns);
  columns->ShakeTag();
  auto* traces = new MvNames(3, 1);
  traces->AddRef();
  for (ULONG k = 1; k <= 3; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "Samp%u", unsigned(k));
    traces->Set(k, name);
  }
  auto* vertices = new MvNames(5, 1);
  vertices->AddRef();
  for (ULONG k = 0; k < 5; ++k) {
    char name[8];
    // Gives VarA to VarE. The names are stored from 1, so VarC is number 3.
    std::snprintf(name, sizeof name, "Var%c", char('A' + k));
    vertices->Set(1 + k, name);
  }
  view->TraceNamesLineP_Share(traces->SharedData());
  view->VertexNamesLineP_Share(vertices->SharedData());
  traces->Release();
  vertices->Release();
  component->ViewInfoShare(view->VDTRFetch());

  ULONG size = 0;
  if (unsigned char* block = curves->Archive(size)) {
    component->SetYData(0, block, 0, 5);
    i_free(block);
  }
  curves->Release();
  m->Release();
  component->SetInfoBoxText("2");

  record_.Reset();
  RECT extent = dc.GetExtent();
  // A device context without a width of its own, but with a window, takes the client area of that
  // window.
  if (extent.right <= extent.left && dc.GetHWND()) GetClientRect(dc.GetHWND(), &extent);
  record_.rect[0] = extent.left, record_.rect[1] = extent.top, record_.rect[2] = extent.right,
  record_.rect[3] = extent.bottom;
  record_.window = static_cast<uint32_t>(dc.GetHWND());
  ReadPreferences();
  SetRecordDefaults();
  // Must follow SetRecordDefaults, which sets the upper end to 3; the curves here have five
  // points.
  record_.xUpper = 5.0f;
  SendRecord(false);

  if (ColorBuffer* sequence = qemCSGet()) {
    if (unsigned char* block = sequence->ArchiveMS(size)) {
      component->SetColorSequence(block);
      i_free(block);
    }
    ULONG a = sequence->GetTotal();
    // The first element is the number of curves, followed by one colour index for each. The
    // remainder wraps a short sequence: two colours give 0, 1, 0. An empty sequence gives 0 and
    // avoids a division by zero.
    uint32_t assign[4] = {3, 0, 0, 0};
    for (uint32_t i = 0; i < 3; ++i) assign[i + 1] = a ? i % a : 0;
    component->AssignColors(reinterpret_cast<const BYTE*>(assign));
  }
  component->Reserved19(1);

  SetReady(true);
  component->SetClientRect(record_.rect[0], record_.rect[1], record_.rect[2], record_.rect[3]);
  auto* selected = new DataBitmap(5, false, 1);
  selected->AddRef();
  // Marks the third variable, VarC, so that the preview also shows the selected range colour.
  selected->SetBit(3, true);
  if (unsigned char* block = selected->Archive(size)) {
    component->SetSelectionBitmap("Variable", block);
    i_free(block);
  }
  selected->Release();

  // Draw and the information box each get an archive of their own. Either may be null, and then
  // only its step is skipped. Both are freed after the last use.
  unsigned char* first = dc.Archive(nullptr);
  if (first) component->Draw(first);
  unsigned char* second = dc.Archive(nullptr);
  if (second) component->ShowInfoInOptionPlot(second, 3, 4);
  if (first) MvDC::FreeArchive(first);
  if (second) MvDC::FreeArchive(second);
  view->Release();
}
