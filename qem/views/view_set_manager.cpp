/*
 * Keeps an MvView entry for each view kind and carries out a plot's change from one view to
 * another. An entry's id text ties the parts together: it becomes the verb of a switch button or
 * menu item, DoViewVerb turns it back into the entry, and the update methods use it to match
 * entries with what the host already shows. CanShowDataNew decides whether such a button or item
 * is enabled, both when it is made and at each update. The update methods add nothing, so the
 * buttons and items must have been added before.
 */
#include "grafon/windows/mv_window.h"
#include "qem/views/view_set_manager.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/scroll_bar.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/mv_view.h"
#include "qem/views/view_server.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_verb_info.h"
#include "velmar/data/data_type.h"
#include "velmar/memory/heap_manager.h"

namespace {

struct Precedence {
  const char* name;
  ULONG value;
};

// Each "Break" is the number of a separator and lies below the numbers of the buttons in its
// group: 30000 for the separator, then 30100 and 30200 for the two size buttons. A new button
// needs a number between its own break and the next one.
constexpr Precedence kPrecedences[] = {{"Drag Break", 20000}, {"Drag", 20100},       {"Size Break", 30000},
                                       {"Shrink", 30100},     {"Expand", 30200},     {"View Break", 50000},
                                       {"Class Select", 50550}, {"Help Break", 90000}, {"Help", 90100}};

}  // namespace

// Handles come from the set's free list, so the catalogue's order is that of the view ids.
std::vector<MvView*> ViewSetManager::inOrder() const {
  // Empty handles are skipped. The pointers are collected without a reference of their own, so no
  // entry may be removed while a caller walks the list.
  std::vector<MvView*> views;
  for (INT h = 0; h < static_cast<INT>(Size()); ++h)
    if (MvView* view = static_cast<MvView*>(SetManager::Get(h))) views.push_back(view);
  std::sort(views.begin(), views.end(), [](MvView* a, MvView* b) { return a->GetViewID() < b->GetViewID(); });
  return views;
}

INT ViewSetManager::add(MvView* view) {
  if (!view) return -1;
  // The reference taken here keeps the entry alive across Add; after the Release it lives only by
  // references taken elsewhere.
  view->AddRef();
  INT handle = SetManager::Add(view);
  view->Release();
  return handle;
}

INT ViewSetManager::Create(ULONG viewID, ViewServer* server) {
  MvView* view = new MvView(viewID, server);
  // The server was handed over by the caller, so it is deleted here when there is no entry to own
  // it.
  if (!view) delete server;
  return add(view);
}

INT ViewSetManager::Create(ULONG viewID, ViewServerMS* server) {
  MvView* view = new MvView(viewID, server);
  if (!view) delete server;
  return add(view);
}

// Takes a view id, unlike the base's Get, which takes a handle and is hidden by this one; hence
// the qualified call in the loop. With a repeated id the lowest handle wins.
MvView* ViewSetManager::Get(ULONG viewID) {
  for (INT h = 0; h < static_cast<INT>(Size()); ++h) {
    MvView* view = static_cast<MvView*>(SetManager::Get(h));
    if (view && view->GetViewID() == viewID) return view;
  }
  return nullptr;
}

// The text must match the printed id exactly: for id 7, "7" is accepted but "07" and " 7" are not.
// The buffer of 16 has room for the ten digits of the largest 32-bit number and the closing null.
bool ViewSetManager::isViewID(const char* text) {
  if (!text) return false;
  for (INT h = 0; h < static_cast<INT>(Size()); ++h) {
    MvView* view = static_cast<MvView*>(SetManager::Get(h));
    char id[16];
    if (view && std::snprintf(id, sizeof id, "%u", static_cast<unsigned>(view->GetViewID())) > 0 &&
        std::strcmp(id, text) == 0)
      return true;
  }
  return false;
}

ULONG ViewSetManager::DoViewVerb(MvPlot* plot, const char* verb) {
  if (!plot || !verb) return 0;
  MvView* found = entryOfVerb(verb);
  if (!found) return 0;
  // The view is replaced before the chart is looked up, so without an active chart the plot has
  // its new view although the answer is 0. The steps below, which set up window and size, are then
  // left out.
  plot->ReplaceView(plot->GetPlotHandle(), found->GetViewID());
  plot->UpdateRibbon();
  MvChart* chart = qemGetActiveChart();
  if (!chart) return 0;
  HWND pane = chart->GetPaneWindow() ? chart->GetPaneWindow()->GetWindowHandle() : 0;
  // Both scroll bars are hidden before InitPlot runs, so the new view starts on a pane without
  // them.
  if (pane) ShowScrollBar(pane, SB_BOTH, FALSE);
  plot->SetWindowHandle(pane);
  // The record is on the stack, so whoever handles InitPlot must not keep its address after the
  // call.
  ViewVerbInfo init;
  init.SetFetchDCFlag(true);
  init.SetWindow(chart->GetPaneWindow());
  DataType* answer = chart->DoVerb("InitPlot", &init);
  // The content of the answer is not looked at: the switch reports 1 whatever InitPlot returned.
  if (answer) answer->Shake();
  plot->SetSize(plot->GetRect(), 1);
  qemAppUpdateData();
  return 1;
}

// Case is ignored, so "view break" also gives 50000. An unknown name gives 0, which is below every
// number in the table, so a misspelt name shows up as a wrong place and not as an error.
ULONG ViewSetManager::GenericRibbonGadgetPrecedence(const char* name) const {
  if (!name) return 0;
  for (const Precedence& p : kPrecedences)
    if (strcasecmp(p.name, name) == 0) return p.value;
  return 0;
}

void ViewSetManager::addTool(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence,
                             const char* bitmap, const char* verb, unsigned hint) {
  if (!buffer) return;
  // The separator goes in first and stays even if the button cannot be made.
  addSeparator(buffer, separatorPrecedence);
  RibbonGadgetInfo* button = new RibbonGadgetInfo(qemHInstance(), bitmap, verb, 1, 0, 100);
  if (!button) return;
  button->AddRef();
  button->SetHintText(qemLangStr(hint));
  buffer->Add(button, buttonPrecedence);
  button->Release();
}

void ViewSetManager::AddDragGadget(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence) {
  addTool(buffer, separatorPrecedence, buttonPrecedence, "GRAB_OBJECT_TOOL", "GrabObjectCursor", 10703);
}

void ViewSetManager::AddHelpGadget(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence) {
  addTool(buffer, separatorPrecedence, buttonPrecedence, "HELP_TOOL", "Help", 10704);
}

void ViewSetManager::addButton(RibbonGadgetInfoBuf* buffer, const char* bitmap, const char* verb, int enabled,
                               ULONG precedence) {
  RibbonGadgetInfo* button = new RibbonGadgetInfo(qemHInstance(), bitmap, verb, enabled, 0, 100);
  if (!button) return;
  // Held until Add has returned, so the button cannot go away while it is being handed over.
  button->AddRef();
  buffer->Add(button, precedence);
  button->Release();
}

void ViewSetManager::addSeparator(RibbonGadgetInfoBuf* buffer, ULONG precedence) {
  RibbonGadgetInfo* separator = new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation()));
  if (!separator) return;
  separator->AddRef();
  buffer->Add(separator, precedence);
  separator->Release();
}

void ViewSetManager::AddViewSelectionGadgets(ULONG xclHandle, ViewInfo* view, RibbonGadgetInfoBuf* buffer,
                                             ULONG viewClass, ULONG currentView) {
  if (!buffer || !qemGetActiveChart()) return;
  auto at = [this](const char* name) { return GenericRibbonGadgetPrecedence(name); };
  AddDragGadget(buffer, at("Drag Break"), at("Drag"));
  addSeparator(buffer, at("Size Break"));
  // The two size buttons are added disabled, whatever the plot's state.
  addButton(buffer, "SHRINK_TOOL", "ShrinkSubPlot", 0, at("Shrink"));
  addButton(buffer, "EXPAND_TOOL", "ExpandSubPlot", 0, at("Expand"));
  addSeparator(buffer, at("View Break"));
  AddHelpGadget(buffer, at("Help Break"), at("Help"));
  for (MvView* entry : inOrder()) {
    if (entry->GetViewID() == currentView || !entry->CanSwitchToThisView(viewClass)) continue;
    char* id = entry->GenStrCLSID();
    if (!id) continue;
    // The id text becomes the button's verb, which is how entryOfVerb finds the entry again. It is
    // freed only after the button has been made and added.
    addButton(buffer, qemGetViewResourceName(entry->GetViewID(), 0), id, entry->CanShowDataNew(xclHandle, view) ? 1 : 0,
              entry->RibbonGadgetPrecedence("View"));
    i_free(id);
  }
}

// The hint is the common lead-in followed by the entry's own hint, cut to the field's length.
void ViewSetManager::AddViewSelectionMenuItems(ULONG xclHandle, ViewInfo* view, MenuItemInfoBuf* menu,
                                               ULONG viewClass, ULONG currentView) {
  if (!menu) return;
  // Positions count up from 1000 over the entries offered, not over all of them. With ids 3, 5 and
  // 8, the current view 5 and both others allowed, 3 gets 1000 and 8 gets 1001.
  unsigned position = 1000;
  const char* lead = qemLangStr(10555);
  for (MvView* entry : inOrder()) {
    if (entry->GetViewID() == currentView || !entry->CanSwitchToThisView(viewClass)) continue;
    char* id = entry->GenStrCLSID();
    if (!id) continue;
    MenuItemInfo* item = new MenuItemInfo(entry->GetMenuText(), id, position++, kMenuDynamicId,
                                          entry->CanShowDataNew(xclHandle, view) ? 1 : 0, entry->GetAccelFlag(),
                                          entry->GetAccelKey());
    i_free(id);
    if (!item) continue;
    // The limit applies to the joined text: a lead-in of 27 characters leaves 100 for the entry's
    // own hint.
    item->SetHintText((std::string(lead ? lead : "") + entry->GetHintText()).substr(0, kViewHintMax).c_str());
    AppendMenuItem(menu, item);
  }
}

MvView* ViewSetManager::entryOfVerb(const char* verb) const {
  if (!verb) return nullptr;
  for (MvView* entry : inOrder()) {
    char* id = entry->GenStrCLSID();
    // The result is kept in a variable so that the id text is freed on both ways out. The
    // comparison is case-sensitive, unlike the lookup of gadget names.
    const bool same = id && std::strcmp(id, verb) == 0;
    if (id) i_free(id);
    if (same) return entry;
  }
  return nullptr;
}

void ViewSetManager::UpdateViewSelectionGadgets(ULONG xclHandle, ViewInfo* view, ULONG) {
  MvApplication* app = qemApp();
  MvRibbon* ribbon = app ? app->GetRibbon() : nullptr;
  RibbonGadgetInfoBuf* buttons = ribbon ? ribbon->GetInfo() : nullptr;
  for (UINT i = 0; buttons && i < buttons->Size(); ++i) {
    RibbonGadgetInfo* button = buttons->Get(i);
    // The walk goes over all the ribbon's buttons. One whose verb names no entry, such as "Help",
    // keeps its state.
    if (MvView* entry = button ? entryOfVerb(button->GetVerb()) : nullptr)
      button->SetEnabled(entry->CanShowDataNew(xclHandle, view) ? 1 : 0);
  }
}

void ViewSetManager::UpdateViewSelectionMenuItems(ULONG xclHandle, ViewInfo* view, ULONG) {
  MvApplication* app = qemApp();
  if (!app) return;
  for (MvView* entry : inOrder()) {
    char* id = entry->GenStrCLSID();
    // Here the walk goes over the entries, and one without an item in the application's menu is
    // passed over.
    if (id && app->GetMenuItem(id)) app->EnableMenuItem(id, entry->CanShowDataNew(xclHandle, view) ? 1 : 0);
    if (id) i_free(id);
  }
}
