#pragma once
// The base of the line plot, which the multi-curve component draws: it builds the curve matrix,
// the curve and point names and the point exclusions the component needs, keeps its info box and
// curve colours current, passes selections both ways, and turns the host's mouse, keyboard and
// scroll events into the component's event records.
#include <cstdint>
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/views/view_server_ms.h"

class ColorBuffer;
class DataType;
class InvID;
class Matrix;
class MvName;
struct IMvViewServer;

// One event for the component: four 32-bit values.
struct MvEventRecord {
  int32_t a, b, c, message;
};

class QEM_API MatrixViewServerMS : public ViewServerMS {
 public:
  explicit MatrixViewServerMS(MvPlot* plot = nullptr);
  ~MatrixViewServerMS() override;

  int SelChange(ViewVerbInfo* info) override;
  int SetSize(int left, int top, int right, int bottom, int invalidate) override;
  int PointerEvt(MvPointerEvent& event) override;
  int TextEvt(MvTextEvent& event) override;
  int ScrollEvt(MvScrollEvent& event) override;
  void Expand(MvDC* dc) override;
  void Shrink(MvDC* dc) override;

  // The curve matrix (count 0), or null without data.
  Matrix* GenYData();
  bool SendYData();
  void SendSelections(bool invalidate);
  void SendColors(ColorBuffer* sequence);
  void UpdateIds();
  void UpdateClientRect();
  static ULONG DisplaySizeFor(int left, int top, int right, int bottom);
  bool ShowsOriginalData() const;
  bool RowsAreCurves() const;
  // What follows an event the component answered with this pending code; 1 when a selection
  // was taken.
  int ProcessResult(UINT code);
  // The colour index of each of n curves over a colours, by class number where one is given.
  static void CurveColorIndices(const std::vector<float>* classes, ULONG n, ULONG a, uint32_t* out);

  // The records the events become; false when the event is not passed on.
  static bool PointerRecord(const MvPointerEvent& e, MvEventRecord& out);
  static bool TextRecord(const MvTextEvent& e, MvEventRecord& out);
  static bool ScrollRecord(const MvScrollEvent& e, MvEventRecord& out);

  void SetComponent(IMvViewServer* component) { component_ = component; }
  IMvViewServer* GetComponent() const { return component_; }
  void SetReady(bool ready) { ready_ = ready; }
  bool IsReady() const { return ready_; }
  ULONG GetDisplaySize() const { return displaySize_; }
  void SetDisplaySize(ULONG size) { displaySize_ = size; }
  // The rectangle of the last SetSize (left, top, right, bottom), once there has been one.
  bool HasSize() const { return rectSet_; }
  const int32_t* LastSize() const { return rect_; }

 private:
  int Process(const MvEventRecord& record);
  int TakeSelection(const BYTE* block);
  void MakeVertexExclusions();
  void MakeNames();
  void SendInfoBoxNumber();
  // Archives the selection and gives it to the component under the name; true when sent.
  bool SendSelection(const char* name, DataType* selection);

  IMvViewServer* component_ = nullptr;
  bool ready_ = false;
  ULONG displaySize_ = 0;
  int32_t rect_[4] = {0, 0, 0, 0};
  bool rectSet_ = false;
  DataType* plotData_ = nullptr;
  InvID* invalidateId_ = nullptr;
  MvName* infoBoxId_ = nullptr;
};
