#pragma once
// The base of the views that draw a data or result matrix themselves (the factor-selection, 2-D
// and 3-D views): it turns the plot's data, the exclusion set, the sample map and the view's
// exclusion bitmaps into the one mapped matrix the graph draws, and routes mouse events and sizes
// to the view's graph.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/views/view_server.h"

class DataBitmap;
class MappedMatrix;
class Matrix;
class MvPlotData;

class QEM_API MatrixViewServer : public ViewServer {
 public:
  explicit MatrixViewServer(MvPlot* plot = nullptr);
  ~MatrixViewServer() override;

  int SetSize(int left, int top, int right, int bottom, int invalidate) override;
  int PointerEvt(MvPointerEvent& event) override;
  int TextEvt(MvTextEvent&) override { return 0; }
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  // By pointer event kind; each answers 1 when handled.
  virtual int LButtonDown(MvPointerEvent& event);
  virtual int LButtonUp(MvPointerEvent& event);
  virtual int LButtonDblClk(MvPointerEvent& event);
  virtual int RButtonDown(MvPointerEvent& event);
  virtual int RButtonUp(MvPointerEvent& event);
  virtual int RButtonDblClk(MvPointerEvent& event);
  virtual int MouseMove(MvPointerEvent& event);
  virtual int SetCursor(MvPointerEvent& event);

  // The mapped plot data (count 0, marked transposed), or null when the plot has no data.
  MappedMatrix* GenMappedMatrix();
  // Item numbers 1 to n mapped like m's rows (transposed) or columns (count 0).
  MappedMatrix* GenIndexMatrix(MappedMatrix* m);

  // Masks: new bitmaps (count 0) whose set bits leave a column or row out; null for none.
  DataBitmap* GenColumnMask(Matrix* data);
  DataBitmap* GenRowMask(Matrix* data);
  DataBitmap* GenCurveColumnMask();
  DataBitmap* GenCurveRowMask();
  DataBitmap* GenSampleMask();
  // Set where either has a bit set, as long as a and with its index base; null for neither.
  static DataBitmap* UniteBitmaps(DataBitmap* a, DataBitmap* b);
  // A copy of full in which the bits of shown, counted over full's clear positions only, are set.
  static DataBitmap* SpreadBitmap(DataBitmap* shown, DataBitmap* full);

  void SetGraph(MvPlotData* graph) { graph_ = graph; }
  MvPlotData* GetGraph() const { return graph_; }
  // Holds the matrix counted, letting go of the one before.
  void SetMappedMatrix(MappedMatrix* m);
  MappedMatrix* GetMappedMatrix() const { return mapped_; }
  void SetIndependentOnly(bool on) { independentOnly_ = on ? 1 : 0; }
  bool IndependentOnly() const { return independentOnly_ != 0; }
  ULONG GetFactorSelectionValue() const { return factorSelection_; }
  void SetFactorSelectionValue(ULONG value) { factorSelection_ = value; }

 private:
  bool ShowsOriginalData() const;
  DataBitmap* GenTypeMask(Matrix* data, ULONG type, ULONG ownCount);

  ULONG factorSelection_ = 0;
  MappedMatrix* mapped_ = nullptr;
  MvPlotData* graph_ = nullptr;
  ULONG independentOnly_ = 0;
};
