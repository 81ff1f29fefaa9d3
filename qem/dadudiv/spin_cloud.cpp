/*
 * Turns three columns of a matrix into a cloud of points that can be rotated, projected to pixels
 * and coloured. SetPlotData restores rotation and display settings from the settings record, then
 * picks the columns, scales them and loads selection, labels and colours. Step accumulates the
 * rotation, callers pass a rotation to Project to get pixels, and WriteBack returns it to the
 * record as a vector. Rotation, step, plot rectangle and window are guarded by lock_, which is not
 * recursive, so code holding it must not call a method that takes it.
 */
#include "qem/dadudiv/spin_cloud.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "grafon/drawing/font.h"
#include "platform/user/window.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "grafon/plot/point_graph.h"
#include "velmar/data/mv_name.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

// The distance from the centre to a corner of the scaled cube, such as (1, 1, 1). It is the half
// width of the unzoomed window, so a corner stays in view at any rotation.
const double kSqrt3 = std::sqrt(3.0);
constexpr ULONG kUnsetAxis = 0xFFFFFFFF;

// The new reference is taken before the old one is dropped, so an object assigned to its own slot
// survives. A null value just releases the slot.
template <class T>
void hold(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// Starts with lo above hi, which is what Empty tests; the first value that is not missing sets
// both ends.
struct Span {
  float lo = kMissingFloat, hi = -kMissingFloat;
  void Add(float v) {
    if (v != kMissingFloat) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  bool Empty() const { return lo > hi; }
};

}  // namespace

SpinCloud::SpinCloud() {
  // Called even for the default size, because it also builds the outline and interior masks.
  SetPointSize(9);
  labelFont_ = new Font(3, 0, 5, 12, 0, 1);
  axisFont_ = new Font(3, 0, 5, 12, 0, 1);
}

// view_ is not released, as the cloud takes no reference on it.
SpinCloud::~SpinCloud() {
  hold(plot_, static_cast<PlotDescriptor*>(nullptr));
  hold(data_, static_cast<MappedMatrix*>(nullptr));
  hold(colours_, static_cast<ColorBuffer*>(nullptr));
  hold(labels_, static_cast<MvNames*>(nullptr));
  hold(selection_, static_cast<DataBitmap*>(nullptr));
  hold(inRect_, static_cast<DataBitmap*>(nullptr));
  delete labelFont_;
  delete axisFont_;
}

void SpinCloud::SetPointSize(unsigned size) {
  // A size out of range leaves both the old size and its masks in force.
  if (size < 3 || size > 201) return;
  // The size is made odd so that the diamond has a centre cell: 10 becomes 9, with centre 4.
  ptSize_ = size % 2 ? size : size - 1;
  // The diamond of the 2-D plot: its outline and, for selected points, its interior.
  unsigned n = ptSize_, c = n / 2;
  outline_.assign(n * n, 0);
  filled_.assign(n * n, 0);
  // Row i and its mirror image reach i cells to each side of the centre. At size 9, row 0 marks
  // only column 4, while row 4 outlines columns 0 and 8 and fills all between.
  for (unsigned i = 0; i <= c; ++i)
    for (unsigned row : {i, n - 1 - i}) {
      outline_[row * n + c - i] = outline_[row * n + c + i] = 1;
      for (unsigned col = c - i; col <= c + i; ++col) filled_[row * n + col] = 1;
    }
}

void SpinCloud::SetSize(int left, int top, int right, int bottom) {
  std::lock_guard<std::mutex> guard(lock_);
  rect_ = tagRECT{left, top, right, bottom};
}

tagRECT SpinCloud::GetPlotRect() const {
  std::lock_guard<std::mutex> guard(lock_);
  return rect_;
}

void SpinCloud::KeepWindow(MvDC* dc) {
  if (!dc || !dc->GetHWND()) return;
  std::lock_guard<std::mutex> guard(lock_);
  window_ = dc->GetHWND();
}

HWND SpinCloud::GetWindow() const {
  std::lock_guard<std::mutex> guard(lock_);
  return window_;
}

void SpinCloud::SetCursorMode(ULONG mode) {
  switch (mode) {
    case 0: case 4: tool_ = kToolInfo; break;
    case 1: case 5: tool_ = kToolSelect; break;
    case 3: tool_ = kToolZoom; break;
    default: tool_ = kToolSpin; break;
  }
}

void SpinCloud::LoadPreferences() {
  static const char kSection[] = "3D Plot";
  // Without a preference set the renderer keeps its own defaults, which are the section's.
  if (!qemLibraryState().prefs) return;
  background_ = qemUserPrefColRefGet(kSection, "Background Color", RGB(255, 255, 255));
  axisColor_ = qemUserPrefColRefGet(kSection, "Axis Color", RGB(0, 0, 255));
  depthCueing_ = qemUserPrefBoolGet(kSection, "Depth Cueing", true);
  sphere_ = SphereScheme(kSection);
  SetPointSize(qemUserPrefUIntGet(kSection, "Point Size", "9"));
  qemUserPrefFontGet(kSection, "Axis Labels", nullptr, axisFont_);
  qemUserPrefFontGet(kSection, "Point Labels", nullptr, labelFont_);
}

// "Rotation Scheme" is written as a flag and then as a real, so it may hold either: a real counts
// as true when its value is not 0. Read as a flag, a real's bytes would say false.
bool SpinCloud::SphereScheme(const char* section) {
  static const char kKey[] = "Rotation Scheme";
  UserPref* prefs = qemLibraryState().prefs;
  STOR_VANE_ID entry = prefs->GetPrefEntry(section, kKey);
  if (entry && prefs->GetPrefType(entry) == 'F') {
    float value = 0, lo = 0, hi = 0;
    // If the real can't be read the answer is true, the same default the flag has.
    return prefs->GetPrefFloatParams(section, kKey, value, lo, hi) ? value != 0 : true;
  }
  return qemUserPrefBoolGet(section, kKey, true);
}

// ---- data ----

void SpinCloud::SetPlotData(PlotDescriptor* plot, MappedMatrix* data) {
  hold(plot_, plot);
  hold(data_, data);
  view_ = plot ? plot->GetViewInfo() : nullptr;
  zooms_.clear();
  if (view_) {
    RPOINT v = view_->RotsSpnr(), u = view_->UpdateRotationAxisSpnr();
    double theta = view_->UpdateThetaSpnr();
    std::lock_guard<std::mutex> guard(lock_);
    rotation_ = Rotation::FromVector(Vec3{v.x, v.y, v.z});
    // A zero axis or angle in the record keeps the current step instead of replacing it with one
    // that doesn't turn.
    if (u.x != 0 || u.y != 0 || u.z != 0) stepAxis_ = Normalised(Vec3{u.x, u.y, u.z});
    if (theta != 0 && std::isfinite(theta)) stepTheta_ = theta;
  }
  if (view_) {
    labelType_ = view_->PtLabelTypeSpnr();
    blankState_ = static_cast<int>(view_->PtBlankingStateSpnr());
    scalingType_ = view_->ScalingTypeSpnr() ? 1 : 0;
    scalingPoints_ = view_->ScalingPointsSpnr() ? 1 : 0;
  }
  // The order matters: Rescale measures the columns that LoadColumns picks.
  LoadColumns();
  Rescale();
  LoadSelection();
  LoadLabels();
  AssignPoints(data);
}

void SpinCloud::LoadColumns() {
  ULONG cols = data_ ? data_->GetCols() : 0;
  ULONG chosen[3] = {kUnsetAxis, kUnsetAxis, kUnsetAxis};
  if (view_) chosen[0] = view_->IdxAxisXSpnr(), chosen[1] = view_->IdxAxisYSpnr(), chosen[2] = view_->IdxAxisZSpnr();
  for (ULONG k = 0; k < 3; ++k) {
    // An unset or zero choice falls back to column 1, 2 or 3 by axis, then is capped at the column
    // count. With two columns the z axis reuses column 2; with no data the result is 0, and
    // Rescale then leaves the cloud empty.
    ULONG c = chosen[k] == kUnsetAxis || chosen[k] == 0 ? k + 1 : chosen[k];
    columns_[k] = std::min(c, cols);
  }
}

void SpinCloud::Rescale() {
  points_.clear();
  plotted_.clear();
  samples_.clear();
  pixels_.clear();
  if (!data_ || !columns_[0] || !columns_[1] || !columns_[2]) return;
  ULONG rows = data_->GetRows();
  // Each axis to [-1, 1] over all points or the included ones; data scaling gives every axis the
  // widest width, so the cloud keeps its proportions.
  Span spans[3];
  Matrix* m = data_->GetMatrix();
  // When the column counts differ, plotted column numbers don't match those of the underlying
  // matrix and must be translated before reading it.
  bool remapped = m && data_->GetCols() != m->GetCols();
  for (int k = 0; k < 3; ++k) {
    if (scalingPoints_ == 1 || !m) {
      for (ULONG r = 1; r <= rows; ++r) spans[k].Add(data_->Get(columns_[k], r));
    } else {
      ULONG c = remapped ? data_->GetSourceCol(columns_[k]) : columns_[k];
      for (ULONG r = 1; r <= m->GetRows(); ++r) spans[k].Add(m->Get(c, r));
    }
    // A column with nothing but missing values gets a stand-by range with middle 0 and half width
    // 1.
    if (spans[k].Empty()) spans[k].lo = -1, spans[k].hi = 1;
  }
  double widest = 0;
  for (const Span& s : spans) widest = std::max(widest, static_cast<double>(s.hi) - s.lo);
  double mid[3], half[3];
  for (int k = 0; k < 3; ++k) {
    // With widths 10, 4 and 4, type 0 uses half width 5 throughout, so the second axis fills only
    // -0.4 to 0.4. Type 1 gives that axis its own half width 2 and the full -1 to 1.
    double w = scalingType_ == 0 ? widest : static_cast<double>(spans[k].hi) - spans[k].lo;
    mid[k] = (static_cast<double>(spans[k].lo) + spans[k].hi) / 2;
    // A column with a single value has width 0; dividing by 1 instead places its points at 0.
    half[k] = w > 0 ? w / 2 : 1;
  }
  points_.assign(static_cast<size_t>(rows) + 1, Vec3{0, 0, 0});
  plotted_.assign(static_cast<size_t>(rows) + 1, false);
  samples_.assign(static_cast<size_t>(rows) + 1, 0);
  for (ULONG r = 1; r <= rows; ++r) samples_[r] = data_->GetSourceRow(r);
  for (ULONG r = 1; r <= rows; ++r) {
    float v[3];
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      v[k] = data_->Get(columns_[k], r);
      ok = ok && v[k] != kMissingFloat;
    }
    // A skipped row keeps its entry, so indices still equal plotted row numbers.
    if (!ok) continue;
    points_[r] = Vec3{(v[0] - mid[0]) / half[0], (v[1] - mid[1]) / half[1], (v[2] - mid[2]) / half[2]};
    plotted_[r] = true;
  }
}

void SpinCloud::LoadSelection() {
  ULONG bits = data_ ? data_->GetSourceRows() : 0;
  for (DataBitmap** slot : {&selection_, &inRect_}) {
    // Fresh bitmaps with one bit per source row replace the old ones, so the previous selection is
    // gone even if none is found below.
    auto* b = new DataBitmap(bits, false, 1);
    hold(*slot, b);
  }
  MvName* id = plot_ ? plot_->GetSelectionID(0) : nullptr;
  if (!id || !id->Text()) return;
  DataType* held = namesLinked_ ? qemSSMUnmarshalledSel(id->Text())
                                : qemSELGet(plot_->GetExclude(), id->Text(), plot_->GetSampleMap());
  if (auto* b = dynamic_cast<DataBitmap*>(held)) {
    // Bits are copied only between equal lengths, since a bit's position stands for its source
    // row.
    if (b->NumBits() == selection_->NumBits()) selection_->Copy(b);
  }
  if (held) held->Shake();
}

void SpinCloud::LoadLabels() {
  MvNames* labels = nullptr;
  // The workspace's name lists come without a reference, the settings' with one of ours.
  bool referenced = false;
  if (view_ && plot_) {
    switch (view_->NamesTypeY()) {
      case LNT_Samples: labels = qemGenInclSampleNames(plot_->GetExclude()); break;
      case LNT_Variables: labels = qemGenInclVarNames(plot_->GetExclude()); break;
      default: labels = view_->AxisNamesYGenRef(), referenced = true; break;
    }
  }
  hold(labels_, labels);
  // hold has taken its own reference, so the one that came with the settings' list is given back.
  if (labels && referenced) labels->Release();
}

void SpinCloud::AssignPoints(MappedMatrix* data) {
  colorPoints_.reset();
  rowColors_.clear();
  if (!data) return;
  // The library's sequence until the view hands one over.
  colorPoints_ = std::make_unique<ColorPoints>(colours_ ? colours_ : qemCSGet(), data->GetRows());
  // Classes are looked up only when the rows are samples, and the vector is held for the length of
  // the call.
  Vector* classes = view_ && view_->NamesTypeY() == LNT_Samples ? qemGenClassData(0, nullptr) : nullptr;
  if (classes) classes->AddRef();
  colorPoints_->AssignPoints(data, classes);
  if (classes) classes->Release();
}

void SpinCloud::SetColorSequence(ColorBuffer* colours) { hold(colours_, colours); }

void SpinCloud::SetAxisNames(const char* x, const char* y, const char* z) {
  axisNames_[0] = x ? x : "", axisNames_[1] = y ? y : "", axisNames_[2] = z ? z : "";
}

// Entry 0 is unused, so n rows need n + 1 entries. Without assigned colours each entry is 0.
const std::vector<ULONG>& SpinCloud::RowColors() {
  UINT n = static_cast<UINT>(points_.empty() ? 0 : points_.size() - 1);
  if (colorPoints_ && !colorPoints_->IsEmpty()) colorPoints_->FillColors(rowColors_, n, 0);
  else rowColors_.assign(static_cast<size_t>(n) + 1, 0);
  return rowColors_;
}

ULONG SpinCloud::SampleOf(UINT row) const {
  if (row < samples_.size()) return samples_[row];
  return data_ ? data_->GetSourceRow(row) : row;
}

bool SpinCloud::Shown(UINT row) const {
  if (row >= plotted_.size() || !plotted_[row]) return false;
  if (blankState_ == 0 || !selection_) return true;
  // Samples count from 1 and bits from the base index, so sample 1 tests the bit at the base index
  // itself.
  bool selected = selection_->TestBit(selection_->GetBaseIndex() + SampleOf(row) - 1);
  return blankState_ == 1 ? !selected : selected;
}

void SpinCloud::WriteBack(ViewInfo* view) {
  if (!view) return;
  Rotation r;
  Vec3 u;
  double theta;
  {
    // The three values are copied under one lock so that they belong to the same step. The
    // conversion and the writes follow outside it, which keeps the thread's wait short.
    std::lock_guard<std::mutex> guard(lock_);
    r = rotation_, u = stepAxis_, theta = stepTheta_;
  }
  Vec3 v = r.ToVector();
  view->RotsSpnr_Set(RPOINT{v.x, v.y, v.z});
  view->UpdateRotationAxisSpnr_Set(RPOINT{u.x, u.y, u.z});
  view->UpdateThetaSpnr_Set(theta);
}

// ---- rotation ----

Rotation SpinCloud::GetRotation() const {
  std::lock_guard<std::mutex> guard(lock_);
  return rotation_;
}

void SpinCloud::SetRotation(const Rotation& r) {
  std::lock_guard<std::mutex> guard(lock_);
  rotation_ = r;
}

void SpinCloud::SetStep(const Vec3& axis, double theta) {
  Vec3 u = Normalised(axis);
  std::lock_guard<std::mutex> guard(lock_);
  if (u.x == 0 && u.y == 0 && u.z == 0) return;
  stepAxis_ = u;
  // A non-finite angle becomes 0: Step then leaves the orientation alone but still counts.
  stepTheta_ = std::isfinite(theta) ? theta : 0;
}

Vec3 SpinCloud::GetStepAxis() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stepAxis_;
}

double SpinCloud::GetStepTheta() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stepTheta_;
}

void SpinCloud::Step() {
  std::lock_guard<std::mutex> guard(lock_);
  // The step is applied after the accumulated rotation, so its axis stays fixed to the viewer and
  // does not turn with the cloud.
  rotation_ = Rotation::AboutAxis(stepAxis_, stepTheta_).After(rotation_);
  ++steps_;
}

unsigned long SpinCloud::StepsTaken() const {
  std::lock_guard<std::mutex> guard(lock_);
  return steps_;
}

// ---- projection ----

SpinCloud::Projected SpinCloud::Project(const Rotation& r, const Vec3& p) const {
  Vec3 q = r.Apply(p);
  // The latest zoom applies; without one the window is centred on the origin.
  const View v = zooms_.empty() ? View{0, 0, kSqrt3} : zooms_.back();
  tagRECT box;
  {
    std::lock_guard<std::mutex> guard(lock_);
    box = rect_;
  }
  double w = box.right - box.left, h = box.bottom - box.top;
  // The shorter side sets the scale, so the picture is not stretched. Unzoomed in 200 by 100
  // pixels, s is about 28.9 and a point sqrt(3) from the centre lands 50 pixels away. y is
  // subtracted below because pixel rows grow downwards.
  double cx = box.left + w / 2, cy = box.top + h / 2, s = std::min(w, h) / 2 / v.half;
  return Projected{static_cast<int>(std::lround(cx + (q.x - v.cx) * s)),
                   static_cast<int>(std::lround(cy - (q.y - v.cy) * s)), DepthCue(q.z)};
}

// Maps z from -sqrt(3) to sqrt(3) onto 0 to 1, so the centre gets 0.5.
double SpinCloud::DepthCue(double z) { return std::clamp((z + kSqrt3) / (2 * kSqrt3), 0.0, 1.0); }

ULONG SpinCloud::CuedColor(ULONG colour, double d) const {
  if (!depthCueing_) return colour;
  // The farthest points keep 40 percent of their own colour and the nearest all of it. Black on
  // white at d = 0 gives 255 - 255 * 0.4 = 153 in each channel.
  double f = 0.4 + 0.6 * d;
  ULONG out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    double c = (colour >> shift) & 0xFF, bg = (background_ >> shift) & 0xFF;
    long v = std::lround(bg + (c - bg) * f);
    out |= static_cast<ULONG>(std::clamp(v, 0L, 255L)) << shift;
  }
  return out;
}
