#pragma once
// The framework's dialog: a window made from a named template of a module, modal (Execute) or
// modeless (Create). Its controls are framework objects bound to the template's items by id or
// made at a rectangle; SetupWindow runs once they all exist. Commands, owner drawing and other
// messages go through the response table first, then OK and Cancel to CmOk and CmCancel, which
// a derived dialog may refuse by not closing.
#include <string>
#include <vector>

#include "platform/owl/module.h"
#include "platform/owl/response_table.h"
#include "platform/owl/window.h"
#include "platform/user/dialog.h"

#pragma GCC visibility push(default)

class TControl;

class TDialog : public TWindow {
 public:
  TDialog(TWindow* parent, const char* templateName, TModule* module = nullptr);
  ~TDialog() override;

  // Runs the dialog in its own loop; the id it closed with, -1 when it could not be made.
  virtual int Execute();
  // Makes the dialog modeless; false when it could not be made.
  bool Create();
  // Ends a modal dialog with the id, or destroys a modeless one.
  void Destroy(int retVal = 0) override;
  // Asks CanClose, then ends the dialog with the id; the object stays.
  bool CloseWindow(int retVal = 0) override;
  virtual void CmOk() { CloseWindow(IDOK); }
  virtual void CmCancel() { Destroy(IDCANCEL); }
  const char* GetClassName() override { return "FrameworkDialog"; }
  const char* GetTemplateName() const { return template_.c_str(); }
  bool IsModal() const { return modal_; }

  // Called by the controls made with the dialog as parent.
  void AddControl(TControl* control);
  void RemoveControl(TControl* control);

  TResponseTable Responses;

 protected:
  // Commands, owner drawing and messages the response table left: OK and Cancel by default.
  virtual bool EvCommand(int id, int code);
  virtual LRESULT DialogMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

 private:
  static intptr_t StandardDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Initialise(HWND hwnd);
  void Release();
  HINSTANCE instance() const { return module_ ? module_->GetInstance() : 0; }

  std::string template_;
  TModule* module_;
  std::vector<TControl*> controls_;
  bool modal_ = false;
};

#pragma GCC visibility pop
