#pragma once
// One entry of the view catalogue: a view kind's id, its name, its prototype view server, its
// menu texts and accelerator, and its row of resource names.
#include <string>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class MvName;
class NStringChar;
class ViewServer;
class ViewServerMS;
class ViewInfo;

constexpr ULONG kViewKinds = 8;
constexpr ULONG kViewResourceRowCount = 28;

class QEM_API MvView : public Element {
 public:
  // The entry owns the prototype server it is given (one of the two kinds).
  MvView(ULONG viewID, ViewServer* server);
  MvView(ULONG viewID, ViewServerMS* server);
  ~MvView() override;
  MvView(const MvView&) = delete;
  MvView& operator=(const MvView&) = delete;

  ULONG GetViewID() const { return viewID_; }
  const char* GetViewName() const;
  // The prototype server; the line plot's is the component-drawn kind.
  ViewServer* GetViewObjectPtr() const { return server_; }
  ViewServerMS* GetViewObjectPtrMS() const { return serverMS_; }
  HINSTANCE GetHInstance() const;
  // A new text (i_free it): the id in decimal, which is also the verb that switches to the view.
  char* GenStrCLSID() const;
  const char* GetMenuText() const { return menuText_.c_str(); }
  const char* GetHintText() const { return hintText_.c_str(); }
  BYTE GetAccelFlag() const { return accelFlag_; }
  WORD GetAccelKey() const { return accelKey_; }
  // Writes the view's column of the {8, 28} resource table.
  bool AddResourceToTable(NStringChar* table);
  void RestoreDefaultViewPrefs();
  bool CanSwitchToThisView(ULONG viewClass) const;
  // Whether the view can show what the settings describe for the exclusion set.
  bool CanShowDataNew(ULONG xclHandle, ViewInfo* view) const;
  // The entry's precedence for "View" (0 for views never offered as a switch); 0 for any other
  // name.
  ULONG RibbonGadgetPrecedence(const char* name) const;

 private:
  void InitConstantViewMembers();
  ViewServer* server_;
  ViewServerMS* serverMS_;
  ULONG viewID_;
  MvName* name_;
  std::string menuText_;
  std::string hintText_;
  BYTE accelFlag_;
  WORD accelKey_;
};
