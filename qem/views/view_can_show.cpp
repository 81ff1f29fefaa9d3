// Whether a view kind can show the data a plot holds now.
#include "qem/views/mv_view.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"

namespace {

ULONG countOf(MvNames* names) {
  ULONG n = names ? names->Size() : 0;
  if (names) names->Release();
  return n;
}

// Curves a multiplot would lay out: the shown columns of original data, else the view's x names.
ULONG curves(ULONG xclHandle, ViewInfo* view) {
  if (view->OriginalData()) return countOf(qemGenDisplayableColNamesForOriginalData(xclHandle, false, false));
  return countOf(view->AxisNamesXGenRef());
}

}  // namespace

bool MvView::CanShowDataNew(ULONG xclHandle, ViewInfo* view) const {
  if (viewID_ < 1 || viewID_ > kViewKinds) {
    err_PostMessage("Illegal case in MvView :: CanShowData");
    return true;
  }
  if (viewID_ >= 6) return true;
  if (!view) return false;
  const bool factors = view->CompSData();
  if (viewID_ == 2) return factors;
  if (factors) return false;
  const bool original = view->OriginalData();
  switch (viewID_) {
    case 1: return !original || qemEnoughCellsWithoutMissingVals(xclHandle, 1, true);
    case 3: return curves(xclHandle, view) > 2;
    case 4: return !original || qemEnoughColsWithoutMissingVals(xclHandle, 1, false);
    default: return original ? qemEnoughColsWithoutMissingVals(xclHandle, 3, false) : curves(xclHandle, view) > 2;
  }
}
