// The KNN driver's options dialog, preferences and information lines.
#include <algorithm>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/knn/knn_alg.h"
#include "qem/drivers/knn/knn_options.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSection[] = "KNN_Options";
constexpr ULONG kTitleWidth = 43;

// Controls and their kinds: 1 static text, 2 edit field, 4 check box, 8 combo box.
constexpr ULONG kControls[2 * KNNAlg::kDialogControls] = {300, 1, 301, 1, 302, 8, 303, 1, 304, 2, 305, 1, 306, 4};

// Both readPref and writePref spell a ranged preference as "value/least/most", so the default text
// for kNeighborsPref is "1/1/56".
struct UIntPref {
  const char* key;
  ULONG fallback, least, most;
};
constexpr UIntPref kScalingPref{"KNN_Scaling", 2, 0, 5};
constexpr UIntPref kNeighborsPref{"KNN_Neighbors", 1, 1, 56};

// The stored value, or the default text's when there is none; a value past the range (a damaged
// preference, or none readable) keeps the option as it is.
bool readPref(const UIntPref& p, ULONG& value) {
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", unsigned(p.fallback), unsigned(p.least), unsigned(p.most));
  const ULONG v = qemUserPrefUIntGet(kSection, p.key, def);
  // The caller's variable is assigned only after this test, so a false return leaves it untouched
  // and LoadDefaultOptions skips the setter.
  if (v == kPrefUIntFailed || v < p.least || v > p.most) return false;
  value = v;
  return true;
}

// The value is written as given, with its range beside it: 4 neighbors become "4/1/56". The range
// test happens on reading, in readPref.
void writePref(const UIntPref& p, ULONG value) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(p.least), unsigned(p.most));
  qemUserPrefUIntSet(kSection, p.key, text);
}

std::string langText(ULONG number, const char* fallback) {
  const char* text = qemLangStr(number);
  // A null string and an empty one both give the fallback.
  return text && *text ? text : fallback;
}

DlgCtrlData* textData(const std::string& text) {
  auto* d = new DlgCtrlData;
  if (d) d->text = text;
  return d;
}

// The smallest class among the included samples of the active class variable; 0 without one.
ULONG smallestIncludedClass(ULONG xclHandle) {
  const ULONG column = qemACGet();
  Counted<Matrix> block = Counted<Matrix>::Hold(column ? qemGenIncludedCBlock(xclHandle) : nullptr);
  // The active class column must exist in the block, since the next line builds a vector from it
  // by that 1-based number.
  if (!block || column > block->GetCols()) return 0;
  Counted<Vector> classes = Counted<Vector>::Hold(new Vector(block.get(), column));
  Counted<Matrix> info = Counted<Matrix>::Hold(classes ? GetSlvClassInfo(classes.get()) : nullptr);
  // The minimum below starts from row 1, so an empty table has to leave here.
  if (!info || info->GetRows() == 0) return 0;
  // Get takes the column first: column 2 holds the sample count of the class in each row. Counts
  // of 12, 7 and 20 give 7.
  float m = info->Get(2, 1);
  for (ULONG r = 2; r <= info->GetRows(); ++r) m = std::min(m, info->Get(2, r));
  return m > 0 ? ULONG(m) : 0;
}

}  // namespace

const char* KNNAlg::GetOptionsDlgName() { return "KNN_OPTIONS_DLG"; }
// This counts pairs, not array elements: the list holds an id and a kind for each control, twice
// as many ULONGs as the number returned.
ULONG KNNAlg::GetOptionsDlgNumCtrls() { return kDialogControls; }
const ULONG* KNNAlg::GetOptionsDlgCtrlList() { return kControls; }

DlgCtrlData* KNNAlg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) {
  if (enabled) *enabled = 1;
  KNNOptions* o = Current();
  unsigned samples = 0;
  // The samples stay 0 without a context or an exclusion set, which makes the edit field show the
  // stored option and the range read "(0-0)".
  if (context && context->hXcl != 0xFFFFFFFFu) {
    int xVars = 0;
    CountIncluded(context, &xVars, &samples);
  }
  switch (control) {
    case 300: return textData("K-Nearest Neighbor");
    case 301: return textData("&Preprocessing:");
    case 302: {
      auto* d = new DlgCtrlData;
      if (!d) return nullptr;
      // An item's position is the numeric SCALING value, 0 to 5, the same range as kScalingPref.
      // Reordering the strings would change what a selection means.
      for (ULONG k = 0; k < 6; ++k) d->items.push_back(langText(1200 + k, ""));
      d->selected = o ? LONG(o->GetScaling()) : 0;
      return d;
    }
    case 303: return textData("&Maximum Neighbors:");
    case 304: {
      ULONG shown = o ? o->GetComponents() : 1;
      // With included samples and an active class variable the suggestion replaces the stored
      // number, and the smallest class is passed in to limit or guide it. A nonzero sample count
      // also implies that context is not null.
      if (samples != 0 && qemACGet() != 0) shown = SuggestNeighbors(samples, smallestIncludedClass(context->hXcl));
      DlgCtrlData* d = textData(std::to_string(shown));
      if (d) d->check = 3;
      return d;
    }
    case 305: {
      char text[32];
      // The upper end is one less than the included samples: 20 samples show "(1-19)", and fewer
      // than two leave no valid number.
      if (samples < 2)
        std::snprintf(text, sizeof text, "(0-0)");
      else
        std::snprintf(text, sizeof text, "(1-%d)", int(samples) - 1);
      return textData(text);
    }
    case 306: {
      auto* d = new DlgCtrlData;
      if (d) d->check = o && o->GetStoreAdjustInfo() ? 1 : 0;
      return d;
    }
    default: return nullptr;
  }
}

// Returns true only when an option was stored. The static texts and unknown controls fall through
// to false, as does a call without current options or data.
bool KNNAlg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  KNNOptions* o = Current();
  if (!o || !data) return false;
  switch (control) {
    // A negative selection, as when nothing is chosen, is stored as scaling 0.
    case 302: o->SetScaling(static_cast<SCALING>(data->selected < 0 ? 0 : data->selected)); return true;
    case 304: {
      unsigned n = 0;
      char extra = 0;
      // Exactly one conversion must succeed. "12" gives 1 and is stored; "12x" gives 2 because of
      // the extra character, and empty text gives no conversion, so both leave the option
      // unchanged.
      if (std::sscanf(data->text.c_str(), "%u%c", &n, &extra) != 1) return false;
      o->SetComponents(n);
      return true;
    }
    case 306: o->SetStoreAdjustInfo(data->check == 1 ? 1 : 0); return true;
    default: return false;
  }
}

MvNames* KNNAlg::GetAlgInfo(AlgContext* context) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "KNNAlg::GetAlgInfo")) return nullptr;
  // This reference goes to the caller along with the list.
  list->AddRef();
  const ULONG h = context ? context->hResult : 0xFFFFFFFFu;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  // A result that is missing or is not a BaseRes counts as a run, so the lines below then take
  // their non-prediction form.
  const bool prediction = result && result->ID_Translate() == 5;
  char title[kStrFieldLimit + 1] = {};
  CJustify(prediction ? "KNN Predict" : "KNN", kTitleWidth, title);
  list->Add(title), list->Add("");
  InfoIncludedSamples(h, list);
  InfoIncludedXVars(h, list);
  if (prediction) {
    InfoModelName(h, list);
    InfoSourceSet(h, list);
    InfoSourceFile(h, list);
  }
  InfoClassVariable(h, list);
  InfoPreprocessing(h, list);
  // The maximum is a setting of the run, so a prediction lists only the optimal number of
  // neighbors.
  if (!prediction) InfoMaxNeighbors(h, list);
  InfoOptimalNeighbors(h, list);
  InfoProbThreshold(h, prediction, list);
  InfoCalibTransfer(context, prediction, list);
  return list;
}

void KNNAlg::LoadDefaultOptions() {
  auto* o = new KNNOptions;
  if (NoMemoryFor(o, "KNNAlg::LoadDefaultOptions")) return;
  // The options become current before any preference is read; the setters below then change that
  // same object through o. A preference that cannot be used leaves the value given by the
  // KNNOptions constructor.
  SetCurrentOptions(o);
  InitPredictionPrefs();
  ULONG v = 0;
  if (readPref(kScalingPref, v)) o->SetScaling(static_cast<SCALING>(v));
  if (readPref(kNeighborsPref, v)) o->SetComponents(v);
  o->SetStoreAdjustInfo(qemUserPrefBoolGet(kSection, "KNN_StoreAdjustInfo", false) ? 1 : 0);
}

// Writes just the three options that the dialog edits. The probability limit and the model
// adjustment settings are not saved here.
void KNNAlg::SaveOptionsAsPrefs() {
  KNNOptions* o = Current();
  if (!o) return;
  writePref(kScalingPref, ULONG(o->GetScaling()));
  writePref(kNeighborsPref, o->GetComponents());
  qemUserPrefBoolSet(kSection, "KNN_StoreAdjustInfo", o->GetStoreAdjustInfo() != 0);
}
