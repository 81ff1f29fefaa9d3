#pragma once
// A single-line edit field inside an MvWindow whose keys and clicks reach the owner's TextEvt
// and PointerEvt. The control takes the focus only when the owner asks for it (SetFocus).
#include "grafon/grafon_api.h"
#include "grafon/windows/framework_edit.h"
#include "velmar/data/ref_class.h"

class MvWindow;

class GRAFON_API MvBaseEdit : public TEdit, public RefClass {
 public:
  MvBaseEdit(MvWindow* owner, TWindow* parent);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Takes the focus, processing the focus change that follows.
  void TakeFocus();
  void DropFocus() { Control(WM_KILLFOCUS, 0, 0); }

 private:
  void SendText(ULONG kind, WPARAM wParam, LPARAM lParam);
  void SendPointer(ULONG kind, WPARAM wParam, LPARAM lParam);
  void FocusStep(WPARAM previous);

  MvWindow* owner_;
  int32_t focusRequest_ = 0;
};

class GRAFON_API MvEdit : public RefClass {
 public:
  MvEdit(MvWindow* owner, RECT rect);
  ~MvEdit() override;
  MvEdit(const MvEdit&) = delete;
  MvEdit& operator=(const MvEdit&) = delete;

  void SetSize(RECT rect);
  void SetText(const char* text);
  int GetText(char* buffer, int size);
  HWND GetWnd() const { return control_->GetHandle(); }
  void Clear() { control_->Clear(); }
  void Insert(const char* text);
  void Show();
  void Hide();
  void SetReadOnly(int readOnly);
  void SetFocus() { control_->TakeFocus(); }
  void KillFocus() { control_->DropFocus(); }

 private:
  MvBaseEdit* control_;
};

// The control's place one pixel inside a rectangle, shared by the edit wrappers.
GRAFON_API void MoveInside(TWindow& control, const RECT& rect);
