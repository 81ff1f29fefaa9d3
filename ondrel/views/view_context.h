#pragma once
// The per-view state of a view on the second framework: drawing attributes by role, client
// rectangle and window, shared view data, reference lines, colour sequence and assignments,
// tool, blanking state, selections, and the pending action the host collects after each event.
// It stores and dispatches; a derived context gives the view its behaviour.
#include "ondrel/drawing/mv_drawing_objects.h"
#include "ondrel/plot/ref_line.h"
#include "ondrel/views/color_sets.h"
#include "ondrel/views/matrix_plot_record.h"
#include "ondrel/views/mv_event.h"
#include "ondrel/views/view_data.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"

struct IMvAppAccess;
class CCmdTarget;

namespace ondrel {

// The host's callback interface; held, never counted, here.
typedef IMvAppAccess IMvApp;

class MvDrag;
class MvWnd;
struct _DragStructTag;

enum ViewTools : ULONG { VT_ZOOM = 1, VT_SELECT = 2, VT_RANGE = 3, VT_INFO = 4, VT_NO_DRAG = 5 };
enum BlankingState : ULONG { BS_ALL_SHOWN = 0, BS_UNSELECTED_HIDDEN = 1, BS_SELECTED_HIDDEN = 2 };

// Drawing roles: which attribute each keeps.
enum VsComponent : UINT {
  VS_BACKGROUND = 0,  // colour
  VS_FILL = 1,        // brush
  VS_FONT2 = 2,       // font
  VS_FONT3 = 3,       // font
  VS_PEN4 = 4,        // pen
  VS_REFLINE = 5,     // pen, font and colour of the reference lines
  VS_COLOR6 = 6,      // colour
};

class ONDREL_API ViewContext : public RefClass {
 public:
  ViewContext();
  ~ViewContext() override;
  ViewContext(const ViewContext&) = delete;
  ViewContext& operator=(const ViewContext&) = delete;

  LONG DecRef() override;
  LONG AddRef() override;
  LONG Release() override;

  virtual void EvLButtonDown(MvEvent& event);
  virtual void EvLButtonUp(MvEvent& event);
  virtual void EvMouseMove(MvEvent& event);
  virtual void EvRButtonDown(MvEvent& event);
  virtual void EvLButtonDClick(MvEvent& event);
  virtual void EvHScroll(MvEvent& event);
  virtual void EvVScroll(MvEvent& event);
  virtual void EvKeyDown(MvEvent& event);
  virtual void EvKeyUp(MvEvent& event);
  // A drag that finished hands itself over here.
  virtual void Select(MvDrag* drag);
  // Clears the pack's show flag.
  virtual void FillInfoDragPack(_DragStructTag* pack);
  // Every move of a drag.
  virtual void UpdateDrag(MvDrag* drag);
  virtual void Create();
  virtual void Execute(UINT command) = 0;
  virtual bool SetSelectionBitmap(const char* name, DataBitmap* bitmap) = 0;
  // A rectangle with a side past kFarthestSide either way is not taken: the layout's sums and
  // insets of it would pass the coordinate range. The rectangle held stays.
  static constexpr int kFarthestSide = 1 << 24;
  virtual void SetClientRect(const MvRect& r);
  virtual bool IsEnabled(UINT command) = 0;
  virtual void SetViewSpecs(ViewSpecifications* specs) = 0;

  // Dispatches the message and answers the pending code, whatever the handler did.
  ULONG Process(MvEvent& event);

  // The block is the code (4 bytes, little-endian) and then length bytes of data (zeros when
  // data is null), from the private heap. A block still pending is freed first. A length whose
  // block would pass 4 GB changes nothing.
  void SetPendingAction(ULONG code, const void* data, ULONG length);
  // Hands the block over (the caller frees it with i_free) and clears the code; null when none.
  unsigned char* GetPending();
  ULONG GetPendingCode() const { return pendingCode_; }

  // Each takes the description when the role keeps that attribute (true) and deletes the one it
  // replaces; otherwise the description stays the caller's (false). The index is not used.
  bool SetPen(UINT role, LOGPEN* description, UINT index);
  bool SetFont(UINT role, LOGFONTA* description, UINT index);
  bool SetBrush(UINT role, LOGBRUSH* description, UINT index);
  ULONG SetColor(UINT role, COLORREF colour, UINT index);
  // New objects the caller deletes; null for a role without the attribute or without one set.
  MvPen* GetPen(UINT role, UINT index) const;
  MvFont* GetFont(UINT role, UINT index) const;
  MvBrush* GetBrush(UINT role, UINT index) const;
  // 0xFFFFFF for a role without a colour.
  COLORREF GetColor(UINT role, UINT index) const;

  // One level: a second select before the return forgets the first displaced object.
  void SelectPen(MvDC& dc, MvPen* pen);
  void ReturnPen(MvDC& dc);
  void SelectFont(MvDC& dc, MvFont* font);
  void ReturnFont(MvDC& dc);
  void SelectBrush(MvDC& dc, MvBrush* brush);
  void ReturnBrush(MvDC& dc);

  void ResetReflines();
  RefLine* AddRefLine(float x, float y, float angle);
  // From 0, below GetRefLineTotal.
  RefLine* GetRefLine(UINT i) { return refLines_->Get(i); }
  UINT GetRefLineTotal() const { return refLines_->GetTotal(); }
  RefLineTable* GetRefLineTable() { return refLines_; }

  // Takes a reference on the new sequence before releasing the old one.
  void SetColorSequence(ColorBuffer* colours);
  ColorBuffer* GetColorSequence() const { return colours_; }
  // Takes the array (element 0 the count, element i the colour of curve i).
  void AssignColors(CUIntArray* assignments);
  CUIntArray* GetColorAssignments() const { return assignments_; }
  // Mode 1 groups the curves by colour; any other mode leaves no plot order.
  void CreateCurvePlotSequence(ULONG mode);
  ColorSets* GetPlotOrder() const { return plotOrder_; }

  void AdvanceBlankingState();
  bool IsBlankingState(ULONG state) const { return blanking_ == state; }

  // Null keeps the data held.
  void SetViewData(ViewData* data);
  ViewData* GetViewData() const { return viewData_; }
  ViewDataTR* ViewInfoRef() const;
  // The record's line-plot zoom stack, made when missing; null without a record.
  ZoomStackTR* ZoomStack_Ref() const;

  void SetApplication(IMvApp* app) { app_ = app; }
  IMvApp* GetApplication() const { return app_; }
  void SetServer(CCmdTarget* server) { server_ = server; }
  CCmdTarget* GetServer() const { return server_; }
  void SetParentWindow(MvWnd* parent) { parent_ = parent; }
  MvWnd* GetParentWindow() const { return parent_; }
  void SetWindowHandle(HWND hwnd) { hwnd_ = hwnd; }
  HWND GetWindowHandle() const { return hwnd_; }
  MvRect GetClientRect() const { return clientRect_; }
  MvRect& ClientRectRef() { return clientRect_; }
  ViewTools GetCurrentTool() const { return tool_; }
  const char* GetOtherSelectionStr() const;
  // Invalidates the client rectangle of the window, without erasing.
  void InvalidateView();

 protected:
  CPen* prevPen_ = nullptr;
  CFont* prevFont_ = nullptr;
  CBrush* prevBrush_ = nullptr;
  IMvApp* app_ = nullptr;
  CCmdTarget* server_ = nullptr;
  HWND hwnd_ = 0;
  MvRect clientRect_{0, 0, 0, 0};
  ULONG pendingCode_ = 0;
  unsigned char* pendingBlock_ = nullptr;
  LOGBRUSH* brush1_ = nullptr;
  LOGPEN* pen4_ = nullptr;
  LOGPEN* pen5_ = nullptr;
  LOGFONTA* font2_ = nullptr;
  LOGFONTA* font3_ = nullptr;
  LOGFONTA* font5_ = nullptr;
  RefLineTable* refLines_;
  COLORREF color5_ = 0;
  COLORREF color6_ = 0x404040;
  COLORREF color0_ = 0xFFFFFF;
  CUIntArray* assignments_ = nullptr;
  ColorBuffer* colours_ = nullptr;
  ColorSets* plotOrder_ = nullptr;
  MvName* otherSelectionName_ = nullptr;  // set and deleted by the derived context
  DataBitmap* curveSelections_ = nullptr;
  DataBitmap* rangeSelections_ = nullptr;
  ViewData* viewData_ = nullptr;
  MvWnd* parent_ = nullptr;
  ViewTools tool_ = VT_SELECT;
  ULONG blanking_ = BS_ALL_SHOWN;

 private:
  LOGPEN** penSlot(UINT role);
  LOGFONTA** fontSlot(UINT role);
  COLORREF* colourSlot(UINT role);
  const COLORREF* colourSlot(UINT role) const { return const_cast<ViewContext*>(this)->colourSlot(role); }
};

}  // namespace ondrel
