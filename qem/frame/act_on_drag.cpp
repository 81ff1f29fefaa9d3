// What a drop does by the class of the zone it lands on: open in charts, delete, or a beep.
#include <cstring>

#include "grafon/windows/message_box.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr UINT kDeleteQuestion = 36;  // Yes and No, with the question mark
constexpr unsigned kDeleteCaption = 10107;
constexpr unsigned kDeleteText = 10130;

bool opens(ULONG dropClass) { return dropClass == kDropOpen || dropClass == kDropOpenToo; }

// The file tree's root carries the file picture; every other root is the chart tree's.
bool inFileTree(DtObject* node) {
  while (node && node->GetParent()) node = node->GetParent();
  const char* bitmap = node ? node->GetBitmapID() : nullptr;
  return bitmap && std::strcmp(bitmap, kBitmapFile) == 0;
}

bool shiftHeld() { return GetKeyState(VK_SHIFT) < 0; }

void beep() { qemMessageBeep(MB_OK, 1); }

}  // namespace

void qemActOnDrag(DtObjectEnum* nodes, const DropID& target) {
  if (!nodes || nodes->GetTotal() == 0) return;
  bool files = inFileTree((*nodes)[1]);
  bool shift = shiftHeld();
  if (opens(target.dropClass)) {
    if (!files) qemDropNewWindows(nodes, shift);
    else if (shift || nodes->GetTotal() == 1) qemDropOpen(nodes, shift);
    else qemDropCombine(nodes);
  } else if (target.dropClass == kDropDelete) {
    if (!files) qemDeletePlotObjects(nodes);
    else if (qemDeleteDataObjects(nodes)) qemAppUpdateData();
  } else {
    beep();
  }
}

ULONG qemActOnPlotDrag(MvPlot* plot, const DropID& target) {
  i_compressheap(0);
  if (opens(target.dropClass)) {
    qemOpenPlotInNewChart(plot);
    return 1;
  }
  if (target.dropClass != kDropDelete) {
    beep();
    return 0;
  }
  // Only a Yes deletes: any other answer is a refusal, never a success.
  if (!qemSilentDelete() && MvhlMessageBox(qemLangStr(kDeleteCaption), qemLangStr(kDeleteText), kDeleteQuestion) != IDYES)
    return 0;
  ChartSetManager* charts = qemLibraryState().chartSet;
  MvChart* chart = charts ? charts->Find(plot) : nullptr;
  if (!chart && charts) chart = charts->FindChart(static_cast<HWND>(target.window));
  return chart && qemDeletePlotObject(chart, plot) ? 1 : 0;
}
