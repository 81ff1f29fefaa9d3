#pragma once
// The view catalogue: one entry per view kind, in id order, and the ribbon buttons every view
// shares.
#include <cstddef>
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class MenuItemInfo;
class MvPlot;
class MvView;
class RibbonGadgetInfoBuf;
class ViewInfo;
class ViewServer;
class ViewServerMS;
template <class T>
class Buffer;
typedef Buffer<MenuItemInfo*> MenuItemInfoBuf;

// Menu and hint texts hold at most this many characters.
constexpr size_t kViewHintMax = 127;

class QEM_API ViewSetManager : public SetManager {
 public:
  ViewSetManager() : SetManager(10, 10) {}
  ~ViewSetManager() override = default;
  ViewSetManager(const ViewSetManager&) = delete;
  ViewSetManager& operator=(const ViewSetManager&) = delete;

  // Adds an entry owning the prototype server; its handle, or -1 when it cannot be added.
  INT Create(ULONG viewID, ViewServer* server);
  INT Create(ULONG viewID, ViewServerMS* server);
  MvView* Get(ULONG viewID);
  // Whether the text is the decimal id of an entry.
  bool isViewID(const char* text);
  // Switches the plot to the view the text names; 1 when it was switched inside an active chart.
  ULONG DoViewVerb(MvPlot* plot, const char* verb);
  MvView* Begin() { return reinterpret_cast<MvView*>(SetManager::Begin()); }
  MvView* Next() { return reinterpret_cast<MvView*>(SetManager::Next()); }
  ULONG GenericRibbonGadgetPrecedence(const char* name) const;
  void AddDragGadget(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence);
  void AddHelpGadget(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence);
  // The buttons and items that switch a plot to another view; buttons only in an active chart.
  void AddViewSelectionGadgets(ULONG xclHandle, ViewInfo* view, RibbonGadgetInfoBuf* buffer, ULONG viewClass,
                               ULONG currentView);
  void AddViewSelectionMenuItems(ULONG xclHandle, ViewInfo* view, MenuItemInfoBuf* menu, ULONG viewClass,
                                 ULONG currentView);
  // The enabled states of the switch buttons and items already in the host (the view id is not
  // used).
  void UpdateViewSelectionGadgets(ULONG xclHandle, ViewInfo* view, ULONG viewID);
  void UpdateViewSelectionMenuItems(ULONG xclHandle, ViewInfo* view, ULONG viewID);

 private:
  INT add(MvView* view);
  std::vector<MvView*> inOrder() const;
  MvView* entryOfVerb(const char* verb) const;
  void addButton(RibbonGadgetInfoBuf* buffer, const char* bitmap, const char* verb, int enabled, ULONG precedence);
  void addSeparator(RibbonGadgetInfoBuf* buffer, ULONG precedence);
  void addTool(RibbonGadgetInfoBuf* buffer, ULONG separatorPrecedence, ULONG buttonPrecedence, const char* bitmap,
               const char* verb, unsigned hint);
};
