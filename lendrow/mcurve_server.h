#pragma once
// The multi-curve view server: the one creatable class of the library. It holds the application
// lock for its life, and its nested interface part answers IMvViewServer.
#include <cstdint>
#include <vector>

#include "interfaces/lendrow.h"
#include "lendrow/mcurve_view_context.h"
#include "ondrel/drawing/mv_dc.h"
#include "ondrel/drawing/mv_rect.h"
#include "platform/mfc/cmd_target.h"
#include "platform/mfc/ole_object_factory.h"

namespace lendrow {

class MCurveServer : public CCmdTarget {
  DECLARE_DYNCREATE(MCurveServer)
  DECLARE_OLECREATE(MCurveServer)

 public:
  // Draws closer together than this many counter ticks are dropped.
  static constexpr int64_t kRedrawSpacing = 268;

 private:
  MCurveServer();
  ~MCurveServer() override;

  // Takes a reference on the new application and drops the one it held.
  void SetApplication(IMvApp* application);

  // The draw pipeline. A window draw inside the spacing is dropped and the view invalidated, so
  // the paint comes back; a titled draw (print, preview, copy) always draws.
  void Draw(ondrel::MvDC& dc, bool titled);
  void drawAll(ondrel::MvDC& dc);
  bool restrict(ondrel::MvDC& dc, ondrel::MvRect& saved, const ondrel::MvRect& area);
  static void restore(ondrel::MvDC& dc, const ondrel::MvRect& saved);
  void drawBackground(ondrel::MvDC& dc);
  void drawTitle(ondrel::MvDC& dc);
  void shadePositions(ondrel::MvDC& dc, DataBitmap* positions, COLORREF colour);
  void shadeExcluded(ondrel::MvDC& dc);
  void drawAxes(ondrel::MvDC& dc);
  void drawCurves(ondrel::MvDC& dc);
  void drawByRuns(ondrel::MvDC& dc, VertexArray& a);
  static void drawVertexByVertex(ondrel::MvDC& dc, VertexArray& a);
  void drawRefLines(ondrel::MvDC& dc);
  bool curveSelected(ULONG curve) const;

  IMvApp* m_application = nullptr;
  MCurveViewContext* m_context = nullptr;
  int64_t m_lastDraw = 0;
  std::vector<POINT> m_runScratch;  // a run's points with repeats dropped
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
