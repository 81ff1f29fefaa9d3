#pragma once
// The base of the view servers that draw a plot themselves (every view kind but the line plot).
// A verb arrives as text, becomes a number through the verb table and reaches the view's
// DoCommand; what the view hands back (a TryBaseClass answer) the base executes itself.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/frame/menu_item_info.h"
#include "qem/qem_api.h"
#include "qem/views/metafile_type.h"
#include "qem/workspace/selection_functions.h"
#include "velmar/memory/mv_object.h"

class DataType;
class InvID;
class MvDC;
class MvName;
class MvNames;
class MvPlot;
class NStringChar;
class RefLineTable;
class RibbonGadgetInfoBuf;
class Vector;
class ViewInfo;
class ViewVerbInfo;
struct MvPointerEvent;
struct MvScrollEvent;
struct MvTextEvent;
struct RPOINT;

// Axis label texts hold at most this many characters.
constexpr ULONG kAxisLabelChars = 127;

class QEM_API ViewServer : public MvObject {
 public:
  explicit ViewServer(MvPlot* plot = nullptr);
  ViewServer(const ViewServer&) = delete;
  ViewServer& operator=(const ViewServer&) = delete;

  // The operation table, in its order; the pure entries are each view's own.
  virtual int XfrImageToClipboard(ViewVerbInfo* info, MvMetafileType type, const char* file);
  virtual int SetRect(int left, int top, int right, int bottom);
  virtual ~ViewServer();
  // The answer belongs to the sender, which drops it after reading.
  virtual DataType* DoVerb(const char* verb, ViewVerbInfo* info);
  virtual int SetSize(int left, int top, int right, int bottom, int invalidate) = 0;
  virtual int PointerEvt(MvPointerEvent& event) = 0;
  virtual int TextEvt(MvTextEvent& event) = 0;
  virtual int ScrollEvt(MvScrollEvent& event) = 0;
  virtual void GetLimits(RPOINT& lower, RPOINT& upper);
  virtual void SetLimits(RPOINT lower, RPOINT upper);
  virtual bool CanShowData(ViewInfo* view) = 0;
  virtual MenuItemInfoBuf* EnumMenuItems() = 0;
  virtual RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) = 0;
  virtual const char* GetModuleIconID() = 0;
  virtual const char* GetModuleSmallIconID() = 0;
  // From the library's own module.
  virtual HICON LoadIconA(const char* name);
  virtual MvNames* GetPlotInfo() = 0;
  // The sample picture of the preferences dialog.
  virtual void ShowOptionPlot(MvDC& dc);
  virtual bool CanDropOnto();
  virtual ULONG GetViewID() = 0;
  virtual const char* GetViewName() = 0;
  virtual int InitPlot(ViewVerbInfo* info);
  virtual void SetMvPlot(MvPlot* plot) = 0;
  virtual bool SetPlotData();
  virtual int SetSubFocus(MvPlot* plot);
  virtual void EnableSubFocus();
  virtual void Draw(MvDC* dc);
  // Answers a new TryBaseClass for every verb it leaves to the base.
  virtual DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) = 0;
  virtual void Print(ViewVerbInfo* info) = 0;
  virtual void Hide();
  virtual void Show();
  virtual RECT GetCopyRect(HWND window);
  virtual void PrintPreview(ViewVerbInfo* info) = 0;
  virtual void PostConstruct();
  virtual MvPlot* GetShowingPlot();

  HICON LoadIcon(const char* name) { return LoadIconA(name); }

  MvPlot* GetVSPlot() const { return plot_; }
  void SetVSPlot(MvPlot* plot) { plot_ = plot; }
  void AllowMetafileCapture() { captureAllowed_ = true; }
  bool IsMetafileCaptureAllowed() const { return captureAllowed_; }
  // The two forms of XfrImageToClipboard: to the clipboard with file null, else to the file.
  int CopyEnhancedMetaImageToClipboard(ViewVerbInfo* info, const char* file);
  int CopyMetaImageToClipboard(ViewVerbInfo* info, const char* file);
  MvNames* VerbNames() const { return verbs_; }
  ULONG TranslateVerb(const char* text) const;

  // The served plot's settings and descriptor; null (or -1) without a plot.
  ViewInfo* ViewInfoRef() const;
  InvID* GetInvalidateID(SEL_TYPE type) const;
  MvName* GetSelID(SEL_TYPE type) const;
  ULONG GetHEXCLUDE() const;
  Vector* GetSampleMap() const;
  MvName* GetInfoBoxID() const;
  RefLineTable* GetRefLines() const;

  void EnableMenuItem(const char* verb, int state);
  MenuItemInfo* CreateZoomMenuItem();
  MenuItemInfo* CreateUnZoomMenuItem();
  MenuItemInfo* CreateCloakMenuItem();
  MenuItemInfo* CreateLabelsMenuItem();
  MenuItemInfo* CreateExpandMenuItem() { return CreateZoomMenuItem(); }
  MenuItemInfo* CreateShrinkMenuItem() { return CreateUnZoomMenuItem(); }

  // n + 2 places, index base 0: the title line, the kind line, then n for the view to fill.
  MvNames* GetBasicPlotInfo(const char* kind, ULONG n);
  // Label type 1 names, 2 numbers; two texts, or three for the 3-D view.
  NStringChar* GenAxisLabelNames(ULONG labelType, bool threeD);
  void CreateExclude();
  // The picture save dialog: a file name asked for, then the picture written there.
  void SaveEMF(ViewVerbInfo* info);
  static void TagAxisName(MvNames* names, MvName* selection, ULONG n);
  static bool RetagAxisNames(MvNames* names, ULONG n);

 protected:
  bool IsPrinting() const { return printing_ != 0; }
  void SetPrinting(bool on) { printing_ = on ? 1 : 0; }
  ULONG GetBusy() const { return busy_; }
  void SetBusy(ULONG busy) { busy_ = busy; }

 private:
  DataType* DoBaseCommand(ULONG n, const char* verb, ViewVerbInfo* info);

  bool captureAllowed_ = false;
  MvPlot* plot_;
  MvNames* verbs_;
  ULONG printing_ = 0;
  ULONG busy_ = 0;
};
