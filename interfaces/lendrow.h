#pragma once
// The multi-curve view server: draws multi-curve line plots for the analysis library's line-plot
// view. The host hands everything over as flat archive blocks that it makes, owns and frees after
// the call; the server restores copies of its own. The one object shared in-process is the
// view-settings record. Every call runs in the server's own framework module state.
#include <cstddef>

#include "interfaces/tolvex.h"
#include "platform/com/unknown.h"
#include "platform/kernel/types.h"

class ViewDataTR;

// {62C5080E-7A26-11D2-B720-00105AA1A37D}
constexpr CLSID CLSID_MCurveServer = {0x62C5080E, 0x7A26, 0x11D2, {0xB7, 0x20, 0x00, 0x10, 0x5A, 0xA1, 0xA3, 0x7D}};
// {0A640FA5-0EAE-11D2-9F8E-C68937000000}
constexpr IID IID_IMvViewServer = {0x0A640FA5, 0x0EAE, 0x11D2, {0x9F, 0x8E, 0xC6, 0x89, 0x37, 0x00, 0x00, 0x00}};
constexpr const char* kMCurveServerProgId = "Lendrow.MCurveServer";

// The server's host interface is the application-access object, under its own id and slots.
typedef IMvAppAccess IMvApp;

// Display sizes: 1 the frame only, 2 the plot fills the client rectangle, 3 room for the title
// and the axis labels.
typedef LONG ViewSize;
constexpr ViewSize kViewSizeFrame = 1;
constexpr ViewSize kViewSizeNoTitle = 2;
constexpr ViewSize kViewSizeFull = 3;

// Tool and mode commands of Execute and IsEnabled.
constexpr UINT kCmdRangeSelectTool = 32772;
constexpr UINT kCmdSelectTool = 32773;
constexpr UINT kCmdBlanking = 32779;  // show all, hide unselected, hide selected, in turn
constexpr UINT kCmdZoomTool = 32780;
constexpr UINT kCmdInfoTool = 32781;
constexpr UINT kCmdStrobe = 32782;

// Pending codes of Process. With a selection, GetPending answers a block holding the selection's
// NUL-ended name and then an archived DataBitmap; the caller frees it with i_free.
constexpr UINT kPendingNone = 0;
constexpr UINT kPendingSelection = 1;

// Sizes of the fixed blocks.
constexpr size_t kDcBlockSize = 8;          // DC type, then the DC handle
constexpr size_t kEventBlockSize = 16;      // x, y, key state, message number
constexpr size_t kZoomCornersSize = 48;     // two corners of x, y, z float64 values
constexpr size_t kPlotRectBlockSize = 16;   // left, top, right, bottom, signed 32-bit
// The line-plot specification record, its archive without the five texts, and the archive's end.
constexpr size_t kPlotSpecsRecordSize = 1668;
constexpr size_t kPlotSpecsArchiveFixedSize = 398;
constexpr const char* kPlotSpecsEndText = "4321";

struct IMvViewServer : IUnknown {
  virtual void Draw(const BYTE* dc) = 0;                                // 3
  virtual void DrawWithTitle(const BYTE* dc, const char* title) = 0;   // 4: as a printer DC
  virtual void Create() = 0;                                            // 5
  virtual void SetDisplaySize(ViewSize size) = 0;                       // 6
  virtual void SetApplication(IMvApp* application) = 0;                // 7: holds one reference
  virtual void SetClientRect(INT left, INT top, INT right, INT bottom) = 0;  // 8
  virtual UINT Process(const BYTE* event) = 0;                          // 9: the pending code
  virtual BOOL IsEnabled(UINT command) = 0;                             // 10
  virtual void Execute(UINT command) = 0;                               // 11
  // 12: a null bitmap clears the named selection; answers whether the name was taken.
  virtual BOOL SetSelectionBitmap(const char* name, const BYTE* bitmap) = 0;
  virtual void SetViewSpecs(const BYTE* specs) = 0;                     // 13
  virtual void UpdateViewSpecs(const BYTE* specs) = 0;                  // 14
  virtual void SetInfoBoxText(const char* text) = 0;                    // 15
  // 16: only the matrix block is read.
  virtual void SetYData(INT ignored1, const BYTE* matrix, INT ignored2, INT ignored3) = 0;
  virtual void AssignColors(const BYTE* assignments) = 0;               // 17
  virtual void SetColorSequence(const BYTE* colors) = 0;                // 18
  virtual void Reserved19(INT) = 0;                                     // 19
  virtual void ShowInfoInOptionPlot(const BYTE* dc, INT curve, INT position) = 0;  // 20
  // 21: writes the x and y values of both corners; the z values are left as they were.
  virtual void GetAxisLimits(BYTE* corners) = 0;
  virtual void PushZoom(const BYTE* corners) = 0;                       // 22
  virtual BYTE* GetPending() = 0;                                       // 23: the caller frees it
  virtual const char* GetOtherSelectionStr() = 0;                       // 24: owned by the server
  virtual void GetPlotRect(BYTE* rect) = 0;                             // 25
  virtual void Reserved26(INT) = 0;                                     // 26
  virtual void Reserved27(INT) = 0;                                     // 27
  virtual INT Reserved28() = 0;                                         // 28: 0
  virtual INT Reserved29(INT) = 0;                                      // 29: 0
  virtual void Reserved30(INT) = 0;                                     // 30
  virtual void RemapUserSelections(UINT* first, UINT* second) = 0;      // 31
  // 32: the server's view data shares the record; the caller keeps its own reference.
  virtual void ViewInfoShare(ViewDataTR* settings) = 0;

 protected:
  ~IMvViewServer() = default;
};
