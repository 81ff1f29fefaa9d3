#pragma once
// The base of the view servers whose plot a separate drawing component draws (the line plot). A
// class of its own beside ViewServer; a plot knows which of the two it holds by its view id. The
// base executes the common verbs in its own DoCommand, which a view overrides for its verbs and
// calls for every other number.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/frame/menu_item_info.h"
#include "qem/qem_api.h"
#include "qem/views/view_info.h"
#include "qem/views/metafile_type.h"
#include "qem/workspace/selection_functions.h"
#include "velmar/memory/mv_object.h"

class DataType;
class InvID;
class MvDC;
class MvName;
class MvNames;
class MvPlot;
class NVectorInt;
class RibbonGadgetInfoBuf;
class Vector;
class ViewVerbInfo;
struct MvPointerEvent;
struct MvScrollEvent;
struct MvTextEvent;
struct RPOINT;

class QEM_API ViewServerMS : public MvObject {
 public:
  explicit ViewServerMS(MvPlot* plot = nullptr);
  ViewServerMS(const ViewServerMS&) = delete;
  ViewServerMS& operator=(const ViewServerMS&) = delete;

  // The operation table, in its order; the pure entries are the view's own.
  virtual int XfrImageToClipboard(ViewVerbInfo* info, MvMetafileType type, const char* file);
  virtual int SelChange(ViewVerbInfo* info) = 0;
  virtual ~ViewServerMS();
  // The answer of DoCommand, unchanged; it belongs to the sender.
  virtual DataType* DoVerb(const char* verb, ViewVerbInfo* info);
  virtual bool CanShowData(ViewInfo* view) = 0;
  virtual int SetSize(int left, int top, int right, int bottom, int invalidate) = 0;
  virtual int PointerEvt(MvPointerEvent& event) = 0;
  virtual int TextEvt(MvTextEvent& event) = 0;
  virtual int ScrollEvt(MvScrollEvent& event) = 0;
  virtual void GetLimits(RPOINT& lower, RPOINT& upper);
  virtual void SetLimits(RPOINT lower, RPOINT upper);
  virtual RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) = 0;
  virtual MenuItemInfoBuf* EnumMenuItems() = 0;
  virtual const char* GetModuleIconID() = 0;
  virtual const char* GetModuleSmallIconID() = 0;
  virtual MvNames* GetPlotInfo() = 0;
  virtual void ShowOptionPlot(MvDC& dc);
  virtual bool CanDropOnto();
  // Three calls a component-drawn view passes through to its component.
  virtual int ForwardSlot28();
  virtual void ForwardSlot29(int value);
  virtual void ForwardSlot30(void* pointer);
  virtual ULONG GetViewID() = 0;
  virtual const char* GetViewName() = 0;
  virtual int InitPlot(ViewVerbInfo* info) = 0;
  virtual void SetMvPlot(MvPlot* plot) = 0;
  virtual void SetPlotData() = 0;
  virtual int SetSubFocus(MvPlot* plot);
  virtual void EnableSubFocus();
  virtual void Draw(MvDC* dc) = 0;
  // The record may be null; the device context passed on is then null too.
  virtual DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info);
  virtual void Print(ViewVerbInfo* info);
  virtual int AttachWindow(ViewVerbInfo* info);
  virtual void Expand(MvDC* dc);
  virtual void Shrink(MvDC* dc);

  MvPlot* GetVSPlot() const { return plot_; }
  void SetVSPlot(MvPlot* plot) { plot_ = plot; }
  void AllowMetafileCapture() { captureAllowed_ = true; }
  bool IsMetafileCaptureAllowed() const { return captureAllowed_; }
  // The two forms of XfrImageToClipboard: to the clipboard with file null, else to the file.
  int CopyEnhancedMetaImageToClipboard(ViewVerbInfo* info, const char* file);
  int CopyMetaImageToClipboard(ViewVerbInfo* info, const char* file);
  MvNames* VerbNames() const { return verbs_; }
  ULONG TranslateVerb(const char* text) const;
  // Makes and fills the verb table (the constructor runs it).
  void AddGeneralVerbs();
  // No verb list is offered.
  MvNames* EnumVerbs() { return nullptr; }

  ViewInfo* ViewInfoRef() const;
  InvID* GetInvalidateID(SEL_TYPE type) const;
  MvName* GetSelID(SEL_TYPE type) const;
  ULONG GetHEXCLUDE() const;
  Vector* GetSampleMap() const;
  MvName* GetInfoBoxID() const;

  void EnableMenuItem(const char* verb, int state);
  HICON LoadIconA(const char* name);
  HICON LoadIcon(const char* name) { return LoadIconA(name); }
  RECT GetCopyRect(HWND window);
  MenuItemInfo* CreateZoomMenuItem();
  MenuItemInfo* CreateUnZoomMenuItem();
  MenuItemInfo* CreateCloakMenuItem();
  // Disabled at first, unlike the other base's.
  MenuItemInfo* CreateLabelsMenuItem();
  MenuItemInfo* CreateExpandMenuItem() { return CreateZoomMenuItem(); }
  MenuItemInfo* CreateShrinkMenuItem() { return CreateUnZoomMenuItem(); }

  MvNames* GetBasicPlotInfo(const char* kind, ULONG n);
  // The picture save dialog: a file name asked for, then the picture written there.
  void SaveEMF(ViewVerbInfo* info);
  // Entry k (from 0) is k + 1 for a drawn row or column and 0 for one left out; count serves
  // only the view's own names.
  NVectorInt* GenTracesMap(LabelNamesType type, ULONG count);

 protected:
  bool IsPrinting() const { return printing_; }
  void SetPrinting(bool on) { printing_ = on; }

 private:
  bool captureAllowed_ = false;
  MvPlot* plot_;
  MvNames* verbs_ = nullptr;
  bool printing_ = false;
};
