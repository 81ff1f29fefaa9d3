#pragma once
// The renderer's state: the three chosen columns of the plotted matrix scaled to [-1, 1], the
// accumulated rotation, the view window, the tools and the settings the view reads back. The
// rotation thread turns it under Lock(); everything else runs on the user-interface thread.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "grafon/drawing/mv_rect.h"
#include "grafon/plot/color_points.h"
#include "grafon/plot/info_rect.h"
#include "grafon/windows/mv_event.h"
#include "qem/dadudiv/rotation.h"
#include "qem/workspace/selection_functions.h"

class ColorBuffer;
class DataBitmap;
class DataType;
class Font;
class MappedMatrix;
class MvDC;
class MvName;
class MvNames;
class PlotDescriptor;
class Vector;
class ViewInfo;

class SpinCloud {
 public:
  // Point label types: 0..2 hidden (remembering which kind), 3 names, 4 numbers, 5 classes.
  enum : ULONG { kLabelNames = 3, kLabelNumbers = 4, kLabelClasses = 5 };
  // Cursor modes: 0 and 4 information, 1 and 5 select, 2 spin, 3 zoom.
  enum Tool { kToolInfo, kToolSelect, kToolSpin, kToolZoom };
  // The period of the rotation thread, in ticks of the tick source.
  static constexpr unsigned kPeriodMs = 33;

  SpinCloud();
  ~SpinCloud();
  SpinCloud(const SpinCloud&) = delete;
  SpinCloud& operator=(const SpinCloud&) = delete;

  // Data.
  void SetPlotData(PlotDescriptor* plot, MappedMatrix* data);
  void AssignPoints(MappedMatrix* data);
  void SetColorSequence(ColorBuffer* colours);
  void SetAxisNames(const char* x, const char* y, const char* z);
  void SetNamesLinked(bool linked) { namesLinked_ = linked; }
  bool IsShown() const { return data_ != nullptr && !points_.empty(); }
  // Rescales by the current scaling settings.
  void Rescale();
  // Plotted row i (from 1) scaled into [-1, 1]; false when the row is not plotted.
  bool ScaledPoint(UINT row, Vec3& p) const {
    if (row >= plotted_.size() || !plotted_[row]) return false;
    p = points_[row];
    return true;
  }

  // Settings.
  void SetSize(int left, int top, int right, int bottom);
  tagRECT GetPlotRect() const;
  void SetPointLabelType(ULONG type) { labelType_ = type; }
  ULONG GetPointLabelType() const { return labelType_; }
  void SetAxisLabelType(ULONG type) { axisLabelType_ = type; }
  ULONG GetAxisLabelType() const { return axisLabelType_; }
  void SetScalingType(ULONG type) { scalingType_ = type ? 1 : 0; }
  ULONG GetScalingType() const { return scalingType_; }
  void SetScalingPoints(ULONG mode) { scalingPoints_ = mode ? 1 : 0; }
  ULONG GetScalingPoints() const { return scalingPoints_; }
  void SetSphereDrag(bool sphere) { sphere_ = sphere; }
  bool GetSphereDrag() const { return sphere_; }
  void SetCursorMode(ULONG mode);
  Tool GetTool() const { return tool_; }
  void SetDspSize(int size) { dspSize_ = size; }
  int GetDspSize() const { return dspSize_; }
  void SetPointSize(unsigned size);
  unsigned GetPointSize() const { return ptSize_; }
  void SetDepthCueing(bool on) { depthCueing_ = on; }
  void SetBackground(ULONG colour) { background_ = colour; }
  ULONG GetBackground() const { return background_; }
  void SetAxisColor(ULONG colour) { axisColor_ = colour; }
  ULONG GetAxisColor() const { return axisColor_; }
  void SetBlankState(int state) { blankState_ = state; }
  int GetBlankState() const { return blankState_; }
  // Reads section "3D Plot" of the preferences.
  void LoadPreferences();
  bool IsExpanded() const { return expanded_; }
  void SetExpanded(bool on) { expanded_ = on; }
  // Keeps the window of a lent DC; the DC itself is never kept.
  void KeepWindow(MvDC* dc);
  HWND GetWindow() const;

  // The settings record: read when data arrives, written back by every draw.
  ViewInfo* GetViewInfo() const { return view_; }
  void WriteBack(ViewInfo* view);

  // Rotation.
  Rotation GetRotation() const;
  void SetRotation(const Rotation& r);
  void SetStep(const Vec3& axis, double theta);
  Vec3 GetStepAxis() const;
  double GetStepTheta() const;
  // One step of the spin axis and angle composed before the rotation.
  void Step();
  unsigned long StepsTaken() const;
  // The lock the thread takes for a step.
  std::mutex& Lock() const { return lock_; }

  // Projection: the pixel of a point of the cloud and its depth cue d (1 nearest).
  struct Projected {
    int x, y;
    double depth;
  };
  Projected Project(const Rotation& r, const Vec3& p) const;
  static double DepthCue(double z);
  ULONG CuedColor(ULONG colour, double d) const;

  // Drawing.
  void Draw(MvDC& dc);
  void Print(MvDC& dc, MvName* title);
  void Invalidate(MvDC* dc);
  tagRECT GetPrintRect();
  void RestorePrintRect();
  unsigned GetBestSize(const _IRC& r) const;

  // Tools.
  int LButtonDown(MvPointerEvent& e);
  int LButtonUp(MvPointerEvent& e);
  int LButtonDblClk(MvPointerEvent& e);
  int RButtonUp(MvPointerEvent& e);
  int MouseMove(MvPointerEvent& e);
  int SetCursor(MvPointerEvent& e);
  int KeyDown(MvTextEvent& e);
  void LoadCursors();
  // The plotted row (from 1) whose pixel is strictly nearest, the earliest on ties; 0 none.
  UINT NearestPoint(tagPOINT p);
  const char* InfoText(UINT row);
  // Selects the shown points whose pixels lie in the rectangle by the keys; a click on empty
  // space clears. Publishes and broadcasts.
  void SelectPoints(MvDC& dc, tagRECT r, int add, int toggle);
  void ZoomTo(const tagRECT& r);
  void UnzoomStep();
  void UnzoomAll();
  bool IsZoomed() const { return !zooms_.empty(); }
  DataBitmap* GetSelection() const { return selection_; }
  bool Shown(UINT row) const;
  ULONG SampleOf(UINT row) const;

  // Selections from elsewhere; true when the view must reload its data.
  bool ModifySelections(MvDC* dc, const char* name, ULONG& changed, DataType* selection);
  bool CanCreateExclude(ULONG namesType);

 private:
  struct View {
    double cx = 0, cy = 0, half = 0;  // the window of projected coordinates, square
  };
  static bool SphereScheme(const char* section);
  void LoadColumns();
  void LoadSelection();
  void LoadLabels();
  const std::vector<ULONG>& RowColors();
  void DrawAxes(MvDC& dc, const Rotation& r);
  void DrawPoints(MvDC& dc);
  void DrawLabels(MvDC& dc);
  void ProjectAll(const Rotation& r);
  void Publish(bool replace, DataBitmap* hit);
  void Broadcast();
  void ClearSelection();
  void InvalidateOwn(MvDC* dc);
  void DragSpin(tagPOINT from, tagPOINT to);
  const char* LabelText(UINT row, Vector* classes, char* buffer, size_t size);
  bool HitsAny(const tagRECT& r);

  PlotDescriptor* plot_ = nullptr;
  MappedMatrix* data_ = nullptr;
  ViewInfo* view_ = nullptr;
  ColorBuffer* colours_ = nullptr;
  std::unique_ptr<ColorPoints> colorPoints_;
  std::vector<ULONG> rowColors_;
  MvNames* labels_ = nullptr;
  std::string axisNames_[3];
  ULONG columns_[3] = {1, 2, 3};
  // The cloud by plotted row (from 1; entry 0 unused); rows with a missing value are not plotted.
  std::vector<Vec3> points_;
  std::vector<bool> plotted_;
  // The source row (from 1) of each plotted row, looked up once per data.
  std::vector<ULONG> samples_;
  // The last drawing's pixels, the nearest point's and the boxes' source.
  std::vector<Projected> pixels_;
  std::vector<uint32_t> order_;
  bool namesLinked_ = false;
  ULONG labelType_ = 0, axisLabelType_ = 1, scalingType_ = 0, scalingPoints_ = 0;
  bool sphere_ = true;
  Tool tool_ = kToolSpin;
  int dspSize_ = 3;
  unsigned ptSize_ = 9;
  std::vector<unsigned char> outline_, filled_;
  bool depthCueing_ = true;
  ULONG background_ = RGB(255, 255, 255), axisColor_ = RGB(0, 0, 255);
  int blankState_ = 0;
  bool expanded_ = false;
  tagRECT savedRect_{0, 0, 0, 0};
  bool printSaved_ = false;
  int marginX_ = 0, marginY_ = 0;
  std::vector<View> zooms_;
  InfoRect infoBox_;
  Font* labelFont_ = nullptr;
  Font* axisFont_ = nullptr;
  DataBitmap* selection_ = nullptr;
  DataBitmap* inRect_ = nullptr;
  SelectionType selectionType_ = SELECT_REPLACE;
  // A drag: its tool, start and last point.
  bool dragging_ = false;
  tagPOINT dragFrom_{0, 0}, dragLast_{0, 0};
  HCURSOR cursors_[4] = {};

  // Shared with the rotation thread, under lock_.
  mutable std::mutex lock_;
  tagRECT rect_{0, 0, 0, 0};
  HWND window_ = 0;
  Rotation rotation_;
  Vec3 stepAxis_{0, 1, 0};
  double stepTheta_ = 0.01;
  unsigned long steps_ = 0;
};
