// The library's start-up and shutdown: the order in which the workspace's managers are made,
// subscribed and torn down, and what a step that fails does.
#include "grafon/printing/mv_printer.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/csm_receptor.h"
#include "qem/files/file_set_manager.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/library/mv_lang.h"
#include "qem/models/model_set_manager.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/views/mv_view.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/broadcast.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "qem/workspace/xcl_set_manager.h"
#include "qem/workspace/xsm_receptor.h"
#include "shared/n_string.h"
#include "velmar/containers/bit_array2.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr ULONG kStartupError = 20000;
constexpr ULONG kCloseForShutdown = 3;

// Made and held by the library, one reference each.
template <class T>
T* held(T* object, const char* source) {
  // Null when NoMemoryFor rejects the object; otherwise the state's reference is taken here, and
  // drop later gives it back.
  if (NoMemoryFor(object, source)) return nullptr;
  object->AddRef();
  return object;
}

// Also clears the pointer, so dropping twice is harmless. Start-up relies on this by dropping each
// old item before it makes the new one, which lets qemInit run again.
template <class T>
void drop(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// A receptor made for the hub: it becomes the default and takes its verbs.
template <class T>
T* subscribed(T* receptor, CentralBroadcastFacility* hub) {
  if (!receptor) return nullptr;
  // Without a hub the receptor still comes back, just not subscribed, so a null result means that
  // there was no receptor.
  if (hub) {
    hub->SetDefaultReceptor(receptor);
    receptor->Subscribe(hub);
  }
  return receptor;
}

bool makeFileSet(LibraryState& s) {
  static constexpr FILE_TYPE_TAG kTypes[] = {5, 9, 2, 6, 21, 3, 7, 16, 10, 8, 15, 1, 11, 12, 14, 19, 20};
  // Fetched before the old file set is dropped, so a missing data store leaves that set in place.
  IShareData* store = qemSvInterface();
  if (!store) return false;
  drop(s.fileSet);
  s.fileSet = held(new FileSetManager(store), "qemInit");
  if (!s.fileSet) return false;
  for (FILE_TYPE_TAG type : kTypes) s.fileSet->Create(type);
  return true;
}

void makeCentralData(LibraryState& s) {
  drop(s.dataSets);
  s.dataSets = held(new DataSetManager, "qemInit");
  // An existing CentralData is emptied and keeps its address, while the data set manager is
  // replaced.
  if (s.centralData) s.centralData->Reset();
  else s.centralData = held(new CentralData, "qemInit");
  // Needed even for a kept object, because qemInit has just made a new hub that knows no
  // subscribers.
  subscribed(s.centralData, s.hub);
}

// A view the factory cannot make is fatal: nothing could show the data.
bool makeViews(LibraryState& s) {
  drop(s.views);
  s.views = held(new ViewSetManager, "qemVSMCreate");
  // View ids run from 1 to kViewKinds, and the loop is skipped when the set itself could not be
  // made.
  for (ULONG id = 1; s.views && id <= kViewKinds; ++id) {
    NewViewServer made = qemVSMNewView(id, nullptr);
    // The factory fills one of two server pointers, which selects the Create overload. A view that
    // was not made and a Create that fails both end up negative.
    INT h = !made.Made() ? -1 : made.server ? s.views->Create(id, made.server) : s.views->Create(id, made.serverMS);
    if (h < 0) {
      void* record = err_Declare("qemVSMCreate", ERR_CRITICAL, kStartupError, 1, ERR_PARAM_STRING,
                                 "FATAL ERROR View creation failed!");
      // The record is critical, so qemErrReport ends the process after its box; the return matters
      // only if that call comes back.
      qemErrReport(record, false);
      return false;
    }
  }
  if (!s.views) return false;
  // The table is made once and reused by a later qemInit, when the new views write their names
  // into it again.
  if (!s.viewResources) {
    s.viewResources = new NStringChar(2, kViewKinds, kViewResourceRowCount);
    if (NoMemoryFor(s.viewResources, "qemVSMCreate")) return false;
    s.viewResourcesTag = s.viewResources->Tag();  // kept for the run: the names outlive the catalogue
  }
  for (MvView* view = s.views->Begin(); view; view = s.views->Next()) view->AddResourceToTable(s.viewResources);
  return true;
}

}  // namespace

bool qemCreateChartSetManager() {
  LibraryState& s = qemLibraryState();
  qemDestroyChartSetManager();
  s.chartSet = held(new ChartSetManager(10, 10), "qemCreateChartSetManager");
  // The receptor is built on the chart set, so it is made only when the set exists.
  s.chartReceptor = subscribed(s.chartSet ? held(new CSMReceptor(s.chartSet), "qemCreateChartSetManager") : nullptr, s.hub);
  return s.chartSet && s.chartReceptor;
}

void qemDestroyChartSetManager() {
  LibraryState& s = qemLibraryState();
  // The active chart is not owned, so the pointer is cleared before the set goes and cannot
  // dangle.
  s.activeChart = nullptr;
  // The receptor was built with a pointer to the chart set and therefore goes first.
  drop(s.chartReceptor);
  drop(s.chartSet);
}

bool qemInit() {
  LibraryState& s = qemLibraryState();
  drop(s.lang);
  s.lang = held(new MvLang, "qemInit");
  // The language server comes first because the captions of later error boxes are read from it.
  if (!s.lang || !s.lang->GetLangInterface()) return false;
  drop(s.prefs);
  s.prefs = held(new UserPref, "qemInit");
  if (!s.prefs) return false;
  drop(s.hub);
  // Must exist before makeCentralData and the receptors below, which subscribe to it as they are
  // made.
  s.hub = held(new CentralBroadcastFacility, "qemInit");
  drop(s.printer);
  s.printer = held(new MvPrinter, "qemInit");
  if (!makeFileSet(s)) return false;
  makeCentralData(s);
  drop(s.dropTargets);
  s.dropTargets = held(new DNDSetManager(10, 10), "qemInit");
  if (!qemASMCreate()) return false;
  qemCreateChartSetManager();
  drop(s.modelSet);
  s.modelSet = held(new ModelSetManager, "qemInit");
  drop(s.selections);
  s.selections = held(new SelectionSetManager, "qemInit");
  drop(s.selectionReceptor);
  s.selectionReceptor = subscribed(s.selections ? held(new SSMReceptor(s.selections), "qemInit") : nullptr, s.hub);
  if (!makeViews(s)) return false;
  drop(s.xclSets);
  s.xclSets = held(new XclSetManager, "qemInit");
  drop(s.xclReceptor);
  s.xclReceptor = subscribed(s.xclSets ? held(new XSMReceptor(s.xclSets), "qemInit") : nullptr, s.hub);
  qemCSLoad();
  return true;
}

// The hub goes first: what the later steps announce reaches nobody.
bool qemDestroy() {
  LibraryState& s = qemLibraryState();
  // Saved before qemCSDestroy and while the rest of the workspace still stands.
  qemCSSave();
  qemCSDestroy();
  qemActivateObjMan();
  // Charts close while the hub and the managers still exist.
  qemCloseAllCharts(kCloseForShutdown);
  drop(s.hub);
  drop(s.printer);
  drop(s.algorithms);
  // Receptors go before the sets they were built on, here as with the charts above and the xclSets
  // below.
  drop(s.selectionReceptor);
  drop(s.selections);
  qemDestroyChartSetManager();
  drop(s.dropTargets);
  drop(s.modelSet);
  drop(s.views);
  drop(s.xclReceptor);
  drop(s.xclSets);
  drop(s.fileSet);
  drop(s.dataSets);
  drop(s.centralData);
  drop(s.missingValues);
  // Without preferences the shutdown stops here: the language binding, the application object and
  // the data-store connection stay as they are.
  if (!s.prefs) return false;
  s.prefs->SaveActivePref();
  drop(s.prefs);
  drop(s.lang);
  // The host gives up its object with qemSetApplication, so it must come from new and the host
  // must not delete it as well.
  delete s.application;
  s.application = nullptr;
  // Comes after the file set, which was built on this store interface, has been dropped.
  qemSvExit();
  return true;
}
