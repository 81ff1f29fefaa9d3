#pragma once
// The multi-curve view server: the one creatable class of the library. It holds the application
// lock for its life, and its nested interface part answers IMvViewServer.
#include "interfaces/lendrow.h"
#include "ondrel/drawing/mv_rect.h"
#include "platform/mfc/cmd_target.h"
#include "platform/mfc/ole_object_factory.h"

namespace lendrow {

class MCurveServer : public CCmdTarget {
  DECLARE_DYNCREATE(MCurveServer)
  DECLARE_OLECREATE(MCurveServer)

 private:
  MCurveServer();
  ~MCurveServer() override;

  // Takes a reference on the new application and drops the one it held.
  void SetApplication(IMvApp* application);

  IMvApp* m_application = nullptr;
  ondrel::MvRect m_savedPlotClip;    // while the curves are clipped to the plot rectangle
  ondrel::MvRect m_savedClientClip;  // while drawing is clipped to the client rectangle

  BEGIN_INTERFACE_PART(ViewServer, IMvViewServer)
  void Draw(const BYTE* dc) override;
  void DrawWithTitle(const BYTE* dc, const char* title) override;
  void Create() override;
  void SetDisplaySize(ViewSize size) override;
  void SetApplication(IMvApp* application) override;
  void SetClientRect(INT left, INT top, INT right, INT bottom) override;
  UINT Process(const BYTE* event) override;
  BOOL IsEnabled(UINT command) override;
  void Execute(UINT command) override;
  BOOL SetSelectionBitmap(const char* name, const BYTE* bitmap) override;
  void SetViewSpecs(const BYTE* specs) override;
  void UpdateViewSpecs(const BYTE* specs) override;
  void SetInfoBoxText(const char* text) override;
  void SetYData(INT ignored1, const BYTE* matrix, INT ignored2, INT ignored3) override;
  void AssignColors(const BYTE* assignments) override;
  void SetColorSequence(const BYTE* colors) override;
  void Reserved19(INT) override;
  void ShowInfoInOptionPlot(const BYTE* dc, INT curve, INT position) override;
  void GetAxisLimits(BYTE* corners) override;
  void PushZoom(const BYTE* corners) override;
  BYTE* GetPending() override;
  const char* GetOtherSelectionStr() override;
  void GetPlotRect(BYTE* rect) override;
  void Reserved26(INT) override;
  void Reserved27(INT) override;
  INT Reserved28() override;
  INT Reserved29(INT) override;
  void Reserved30(INT) override;
  void RemapUserSelections(UINT* first, UINT* second) override;
  void ViewInfoShare(ViewDataTR* settings) override;
  END_INTERFACE_PART(ViewServer)

  DECLARE_INTERFACE_MAP()
};

}  // namespace lendrow
