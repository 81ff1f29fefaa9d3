#include "qem/views/view_set_manager.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/mv_view.h"
#include "qem/views/view_server.h"
#include "qem/views/view_server_ms.h"

namespace {

struct Precedence {
  const char* name;
  ULONG value;
};

constexpr Precedence kPrecedences[] = {{"Drag Break", 20000}, {"Drag", 20100},       {"Size Break", 30000},
                                       {"Shrink", 30100},     {"Expand", 30200},     {"View Break", 50000},
                                       {"Class Select", 50550}, {"Help Break", 90000}, {"Help", 90100}};

}  // namespace

INT ViewSetManager::add(MvView* view) {
  if (!view) return -1;
  view->AddRef();
  INT handle = SetManager::Add(view);
  view->Release();
  return handle;
}

INT ViewSetManager::Create(ULONG viewID, ViewServer* server) {
  MvView* view = new MvView(viewID, server);
  if (!view) delete server;
  return add(view);
}

INT ViewSetManager::Create(ULONG viewID, ViewServerMS* server) {
  MvView* view = new MvView(viewID, server);
  if (!view) delete server;
  return add(view);
}

MvView* ViewSetManager::Get(ULONG viewID) {
  for (INT h = 0; h < static_cast<INT>(Size()); ++h) {
    MvView* view = static_cast<MvView*>(SetManager::Get(h));
    if (view && view->GetViewID() == viewID) return view;
  }
  return nullptr;
}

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

ULONG ViewSetManager::DoViewVerb(MvPlot*, const char*) { return 0; }

ULONG ViewSetManager::GenericRibbonGadgetPrecedence(const char* name) const {
  if (!name) return 0;
  for (const Precedence& p : kPrecedences)
    if (strcasecmp(p.name, name) == 0) return p.value;
  return 0;
}

void ViewSetManager::addTool(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence,
                             const char* bitmap, const char* verb, unsigned hint) {
  if (!buffer) return;
  RibbonGadgetInfo* separator = new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation()));
  if (!separator) return;
  separator->AddRef();
  buffer->Add(separator, separatorPrecedence);
  separator->Release();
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

// Switching a plot to another view is not offered yet: no buttons, no items.
void ViewSetManager::AddViewSelectionGadgets(ULONG, ViewInfo*, RibbonGadgetInfoBuf*, ULONG, ULONG) {}

void ViewSetManager::AddViewSelectionMenuItems(ULONG, ViewInfo*, MenuItemInfoBuf*, ULONG, ULONG) {}
