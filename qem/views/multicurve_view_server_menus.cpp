// The line plot's menu, ribbon and enabled states, and the exclusion or inclusion of the
// selected points and curves.
#include <cmath>
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/multicurve_view_server.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_vector_int.h"
#include "velmar/containers/buffer.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

// These values are the flags argument of entry(), stored beside the key code. The control form is
// kVirtKey with bit 8 added: 1 | 8 = 9.
constexpr unsigned char kVirtKey = 1;
constexpr unsigned char kCtrlVirtKey = 9;

// A null name, or one without text, matches nothing, so a result of GetSelID can be passed in
// unchecked.
bool named(MvName* name, const char* text) { return name && name->Text() && std::strcmp(name->Text(), text) == 0; }

// Tests bit i of a selection; a bitmap of index base 0 is read as if its base were 1.
class SelectionBits {
 public:
  // The cast gives null when the selection is missing or is not a bitmap, and Test and Any then
  // answer false. The new base is written into the bitmap itself and stays in force until the
  // destructor runs: with base 0 and 5 bits, numbers 0 to 4 become 1 to 5.
  explicit SelectionBits(const char* name) : bits_(dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name))) {
    if (bits_ && bits_->GetBaseIndex() == 0) {
      bits_->SetBaseIndex(1);
      rebased_ = true;
    }
  }
  ~SelectionBits() {
    // Puts back only a base that was changed here; left at 1, it would shift the bit numbers by
    // one for other readers of the same bitmap.
    if (rebased_) bits_->SetBaseIndex(0);
  }
  // A copy would put the base back when it is destroyed, while the first object still counts from
  // 1.
  SelectionBits(const SelectionBits&) = delete;
  SelectionBits& operator=(const SelectionBits&) = delete;
  bool Test(ULONG i) const { return bits_ && i >= 1 && i <= bits_->NumBits() && bits_->TestBit(i); }
  bool Any() const {
    for (ULONG i = 1; bits_ && i <= bits_->NumBits(); ++i)
      if (bits_->TestBit(i)) return true;
    return false;
  }

 private:
  DataBitmap* bits_;
  bool rebased_ = false;
};

// Honours the base of the bitmap. The first comparison keeps the unsigned subtraction from
// wrapping. With base 1 and 10 bits, 10 gives 9 and is tested, while 11 gives 10 and counts as not
// excluded, as everything does for a null bitmap.
bool excluded(DataBitmap* bits, ULONG i) {
  return bits && i >= bits->GetBaseIndex() && i - bits->GetBaseIndex() < bits->NumBits() && bits->TestBit(i);
}

ULONG bitsOf(DataBitmap* bits) { return bits ? bits->NumBits() : 0; }

// Linear search through a vector indexed from 1. The tolerance is so small that whole numbers
// match only when equal. A null map contains no sample.
bool inMap(Vector* map, ULONG sample) {
  for (ULONG k = 1; map && k <= map->Size(); ++k)
    if (std::fabs(double(map->Get(k)) - double(sample)) < 1e-24) return true;
  return false;
}

MenuItemInfo* entry(unsigned text, unsigned hint, const char* verb, unsigned order, unsigned char flags,
                    unsigned short key) {
  auto* item = new MenuItemInfo(text, verb, order, kMenuDynamicId, 1, flags, key);
  item->SetHintTextID(hint);
  return item;
}

MenuItemInfo* popup(unsigned text, unsigned hint, unsigned order, MenuItemInfoBuf* items) {
  auto* item = new MenuItemInfo(text, order, 1);
  item->SetHintTextID(hint);
  item->SetPopupMenu(items);
  return item;
}

MenuItemInfoBuf* list() { return new MenuItemInfoBuf(0, 0, 1); }

void addButton(RibbonGadgetInfoBuf* buffer, const char* bitmap, const char* verb, ULONG precedence) {
  auto* button = new RibbonGadgetInfo(qemHInstance(), bitmap, verb, 1, 0, 100);
  // This reference covers the Add call. After Release the button lives only by references held
  // elsewhere, so it must not be touched again here.
  button->AddRef();
  buffer->Add(button, precedence);
  button->Release();
}

void addSeparator(RibbonGadgetInfoBuf* buffer, ULONG precedence) {
  auto* separator = new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation()));
  separator->AddRef();
  buffer->Add(separator, precedence);
  separator->Release();
}

}  // namespace

// The precedence numbers carry the arrangement, not the order of the calls: SelectTool has 40200
// although it is added after ZoomTool with 40500. Choose a number between the neighbours when
// inserting a button. A null buffer is handed straight back.
RibbonGadgetInfoBuf* MulticurveViewServer::EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  if (!buffer) return buffer;
  addSeparator(buffer, 40000);
  addButton(buffer, "SHARED_BMP_INFO", "InfoTool", 40400);
  addButton(buffer, "SHARED_BMP_ZOOM", "ZoomTool", 40500);
  addButton(buffer, "SHARED_BMP_SELECT", "SelectTool", 40200);
  addButton(buffer, "MCURV_BMP_RANGE_SELECT", "RngSelectTool", 40250);
  addSeparator(buffer, 60000);
  addButton(buffer, "SHARED_BMP_BLANKING", "BlankTool", 60100);
  addButton(buffer, "MCURV_BMP_STROBE", "StrobeTool", 60120);
  qemVSMAddViewSelectionGadgets(GetHEXCLUDE(), ViewInfoRef(), buffer, 2, 1);
  addButton(buffer, "SHARED_BMP_AXIS_SELECT", "SelectMulti", 50500);
  return buffer;
}

// Built from the inside out: each submenu list is filled, wrapped by popup() and appended to the
// list of this view, which is hung under one new entry of the common menu. Order numbers count
// within their own list, so each submenu can start again at 100. Without a common menu it returns
// null before any list is allocated.
MenuItemInfoBuf* MulticurveViewServer::EnumMenuItems() {
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  if (!menu) return nullptr;
  MenuItemInfoBuf* items = list();
  MenuItemInfoBuf* points = list();
  AppendMenuItem(points, entry(10503, 10504, "NoPtLabel", 100, 0, 0));
  AppendMenuItem(points, entry(10505, 10506, "NumPtLabel", 101, 0, 0));
  AppendMenuItem(points, entry(10507, 10508, "NamePtLabel", 102, 0, 0));
  AppendMenuItem(points, entry(10556, 10557, "ClassPtLabel", 103, 0, 0));
  AppendMenuItem(items, popup(10501, 10502, 100, points));
  MenuItemInfoBuf* axis = list();
  AppendMenuItem(axis, entry(10511, 10512, "NumLabel", 100, 0, 0));
  AppendMenuItem(axis, entry(10513, 10514, "NameLabel", 101, 0, 0));
  AppendMenuItem(items, popup(10509, 10510, 120, axis));
  MenuItemInfoBuf* scaling = list();
  AppendMenuItem(scaling, entry(10517, 10518, "RangeScaling", 100, 0, 0));
  AppendMenuItem(scaling, entry(10519, 10520, "DataScaling", 101, 0, 0));
  AppendMenuItem(scaling, new MenuItemInfo(102u));
  AppendMenuItem(scaling, entry(10521, 10522, "ScaleAllPts", 103, 0, 0));
  AppendMenuItem(scaling, entry(10523, 10524, "ScaleIncPts", 104, 0, 0));
  AppendMenuItem(items, popup(10515, 10516, 140, scaling));
  AppendMenuItem(items, new MenuItemInfo(160u));
  AppendMenuItem(items, CreateZoomMenuItem());
  AppendMenuItem(items, CreateUnZoomMenuItem());
  AppendMenuItem(items, new MenuItemInfo(220u));
  MenuItemInfoBuf* tools = list();
  // With kVirtKey the key is a Windows virtual-key code, so 0x70 is F1 and 0x74 is F5.
  AppendMenuItem(tools, entry(10527, 10528, "SelectTool", 100, kVirtKey, 0x70));
  AppendMenuItem(tools, entry(10529, 10530, "", 101, 0, 0x71));
  AppendMenuItem(tools, entry(10531, 10532, "InfoTool", 102, kVirtKey, 0x72));
  AppendMenuItem(tools, entry(10533, 10534, "ZoomTool", 103, kVirtKey, 0x73));
  AppendMenuItem(tools, entry(10535, 10536, "RngSelectTool", 104, kVirtKey, 0x74));
  AppendMenuItem(items, popup(10525, 10526, 240, tools));
  MenuItemInfoBuf* views = list();
  qemVSMAddViewSelectionMenuItems(GetHEXCLUDE(), ViewInfoRef(), views, 2, 1);
  AppendMenuItem(items, popup(10537, 10538, 260, views));
  AppendMenuItem(items, new MenuItemInfo(280u));
  AppendMenuItem(items, entry(10539, 10540, "SelectMulti", 300, kVirtKey, 0x7B));
  AppendMenuItem(items, new MenuItemInfo(320u));
  AppendMenuItem(items, entry(10541, 10542, "BlankTool", 340, kVirtKey, 0));
  AppendMenuItem(items, entry(10543, 10544, "StrobeTool", 350, kVirtKey, 0));
  AppendMenuItem(items, entry(10545, 10546, "SetLimits", 360, kCtrlVirtKey, 0x42));
  AppendMenuItem(items, new MenuItemInfo(320u));
  AppendMenuItem(items, CreateLabelsMenuItem());
  AppendMenuItem(menu, new MenuItemInfo(10500u, 900u, 1));
  // Reaches the entry just appended as the last one, so nothing may be appended to the menu
  // between these two statements.
  MenuItemAt(menu, MenuItemCount(menu) - 1)->SetPopupMenu(items);
  return menu;
}

// Answers from two sources. Selected points along X are enough by themselves, whether or not they
// are already excluded. Otherwise the names along Y are searched for a selected curve that is not
// yet excluded and has a place in the trace map.
bool MulticurveViewServer::CanCreateExclude() {
  ViewInfo* view = ViewInfoRef();
  if (!view) return false;
  ULONG handle = GetHEXCLUDE();
  bool points = false;
  if (view->NamesTypeX() == LNT_Samples) {
    // The temporary ends with this statement, so the bitmap has its own base back before the code
    // goes on.
    points = SelectionBits("Sample").Any();
  } else if (view->NamesTypeX() == LNT_Variables) {
    SelectionBits variables("Variable");
    // The limit is the number of independent variables, so a selected bit beyond it does not
    // count.
    for (ULONG i = 1; i <= qemGetNumIndepVars() && !points; ++i) points = variables.Test(i);
  }
  if (points) return true;
  if (view->NamesTypeY() == LNT_Samples) {
    DataBitmap* rows = qemXSMRowBitmap(handle);
    NVectorInt* map = view->TracesMapRowLineP_Ref();
    SelectionBits samples("Sample");
    bool perClass = view->PerClassAlgRunCVarIdx() != 0;
    // Rows count from 1 but the map from 0, so sample 7 reads element 6, and the length check
    // comes before the read. A value below 1 rules the row out. For a per-class run the sample
    // must also be in the sample map.
    for (ULONG i = 1; i <= bitsOf(rows); ++i)
      if (!excluded(rows, i) && samples.Test(i) && map && i - 1 < map->NumElements() && map->Get(i - 1) >= 1 &&
          (!perClass || inMap(GetSampleMap(), i)))
        return true;
  } else if (view->NamesTypeY() == LNT_Variables) {
    DataBitmap* columns = qemXSMColBitmap(handle);
    NVectorInt* map = view->TracesMapColLineP_Ref();
    SelectionBits variables("Variable");
    // The same test for columns, without the class condition: variable 4 reads map element 3.
    for (ULONG i = 1; i <= bitsOf(columns); ++i)
      if (!excluded(columns, i) && variables.Test(i) && map && i - 1 < map->NumElements() && map->Get(i - 1) > 0)
        return true;
  }
  return false;
}

// The reverse question: is a selected item along X currently excluded? It applies to original data
// only. A null row or column bitmap means nothing is excluded, so the answer is false.
bool MulticurveViewServer::CanCreateInclude() {
  ViewInfo* view = ViewInfoRef();
  if (!view || !view->OriginalData()) return false;
  ULONG handle = GetHEXCLUDE();
  if (view->NamesTypeX() == LNT_Samples) {
    SelectionBits samples("Sample");
    DataBitmap* rows = qemXSMRowBitmap(handle);
    for (ULONG i = 1; i <= qemGetNumSamples(); ++i)
      if (samples.Test(i) && excluded(rows, i)) return true;
  } else if (view->NamesTypeX() == LNT_Variables) {
    SelectionBits variables("Variable");
    DataBitmap* columns = qemXSMColBitmap(handle);
    for (ULONG i = 1; i <= qemGetNumIndepVars(); ++i)
      if (variables.Test(i) && excluded(columns, i)) return true;
  }
  return false;
}

// Verbs this view decides itself come first, then popups, and whatever is left goes to the
// application. The item must not be null.
bool MulticurveViewServer::IsVerbEnabled(MenuItemInfo* item) {
  const char* verb = item->GetVerb() ? item->GetVerb() : "";
  ViewInfo* view = ViewInfoRef();
  if (!std::strcmp(verb, "SetLimits")) return true;
  if (!std::strcmp(verb, "CreateExclude")) return CanCreateExclude();
  if (!std::strcmp(verb, "CreateInclude")) return CanCreateInclude();
  // The label choice already in force is disabled: NameLabel at type 1, NumLabel at type 2.
  // Without view settings both stay enabled.
  if (!std::strcmp(verb, "NameLabel")) return !view || view->AxisLabelTypeLineP() != 1;
  if (!std::strcmp(verb, "NumLabel")) return !view || view->AxisLabelTypeLineP() != 2;
  if (!std::strcmp(verb, "EditCopyEMF") || !std::strcmp(verb, "EditCopyEMFFile")) return IsMetafileCaptureAllowed();
  // A popup is enabled as soon as one child is, found by recursion, so nested popups work too. An
  // empty popup is disabled.
  if (MenuItemInfoBuf* children = item->GetPopupMenu()) {
    for (UINT k = 0; k < MenuItemCount(children); ++k)
      if (MenuItemInfo* child = MenuItemAt(children, k); child && IsVerbEnabled(child)) return true;
    return false;
  }
  MvApplication* app = qemApp();
  return app && app->GetMenuItemEnableState(verb) != 0;
}

bool MulticurveViewServer::IsEnabled(ULONG menuId) {
  // Rejects the two id values that stand for no item before the application is asked.
  if (menuId == 0 || menuId == 0xFFFFFFFFu) return false;
  MvApplication* app = qemApp();
  MenuItemInfo* item = app ? app->GetMenuItem(static_cast<unsigned>(menuId)) : nullptr;
  return item && IsVerbEnabled(item);
}

// Derives a new exclusion from the current one and the selection, taking items out, or putting
// them back when include is true. A plot that showed the old exclusion is moved to the new one.
void MulticurveViewServer::CreateExclude(bool include) {
  ULONG handle = GetHEXCLUDE();
  MvPlot* plot = GetVSPlot();
  const char* sample = nullptr;
  const char* variable = nullptr;
  // Either selection slot may hold either name, so both are checked against both. A name not found
  // stays null in the calls below.
  for (SEL_TYPE type : {SEL_SAMPLES, SEL_VARIABLES}) {
    MvName* id = GetSelID(type);
    if (named(id, "Variable")) variable = "Variable";
    if (named(id, "Sample")) sample = "Sample";
  }
  BroadcastPacket packet;
  packet.SetText("IndependentData");
  ULONG made = kNoHandle;
  if (include) {
    made = qemSELCreateInclude(handle, sample, variable);
    qemCSMBroadcast("SelChange", &packet);
  } else {
    made = qemSELCreateExclude(handle, plot ? plot->GetPlotHandle() : kNoHandle, sample, variable);
  }
  PlotDescriptor* pd = plot ? plot->GetPlotDescriptor() : nullptr;
  // The plot moves only if it still shows the exclusion this started from. After a failed creation
  // it keeps its handle and title.
  if (made != kNoHandle && pd && ShowsOriginalData() && pd->GetExclude() == handle) {
    pd->SetExclude(made);
    auto* title = new MvName(qemXSMXclName(made) ? qemXSMXclName(made) : "", 0);
    title->AddRef();
    plot->ForceTitle(title);
    title->Release();
  }
  // For an exclusion the broadcast waits until the plot has its new handle, so listeners that look
  // at the plot find the new state.
  if (!include) qemCSMBroadcast("SelChange", &packet);
  qemAppUpdateData();
  qemSerializeCharts();
  EnableMenuItem("CreateExclude", 0);
}
