#pragma once
// A panel over an edit control whose subclasses see its keys and clicks first (a nonzero answer
// keeps them from the control) and are told through Notify(1) when the text may have changed.
#include "grafon/grafon_api.h"
#include <vector>

#include "grafon/windows/framework_edit.h"
#include "grafon/windows/mv_event.h"
#include "grafon/drawing/mv_rect.h"
#include "velmar/data/ref_class.h"

class Font;
class MvEditPanel;
class MvWindow;

class GRAFON_API MvSubEdit : public TEdit, public RefClass {
 public:
  MvSubEdit(MvEditPanel* panel, MvWindow* owner);
  ~MvSubEdit() override;
  void SetupWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Fonts set on the control stay with it until it goes.
  void KeepFont(HFONT font);

 private:
  LRESULT Pointer(ULONG kind, UINT message, WPARAM wParam, LPARAM lParam);
  int Text(ULONG kind, WPARAM wParam, LPARAM lParam);

  MvEditPanel* panel_;
  TWindow* ownerWindow_;
  std::vector<HFONT> fonts_;
};

class GRAFON_API MvEditPanel {
 public:
  MvEditPanel(MvWindow* owner, RECT rect);
  MvEditPanel(MvWindow* owner, MvRect rect);
  virtual ~MvEditPanel();
  MvEditPanel(const MvEditPanel&) = delete;
  MvEditPanel& operator=(const MvEditPanel&) = delete;

  virtual int PointerEvt(MvPointerEvent&) { return 0; }  // nonzero: the control does not see it
  virtual int TextEvt(MvTextEvent&) { return 0; }        // nonzero: the control does not see it
  virtual int ScrollEvt(MvScrollEvent&) { return 0; }
  virtual int Notify(unsigned) { return 0; }

  void Create() { control_->Create(); }
  void SetSize(RECT rect);
  void MoveWindow(MvRect rect);
  void SetText(const char* text);
  int GetText(char* buffer, int size);
  HWND GetWnd() const { return control_->GetHandle(); }
  void Clear() { control_->Clear(); }
  void Insert(const char* text);
  void Show();
  void Hide();
  void SetReadOnly(int readOnly);
  void SetFocus() { control_->EvSetFocus(0); }
  void KillFocus() { control_->EvKillFocus(0); }

  unsigned GetStyle() const;
  void SetStyle(unsigned style);
  unsigned GetExStyle() const;
  void SetExStyle(unsigned style);
  int ModifyStyle(unsigned remove, unsigned add, unsigned swpFlags);
  void ShowScrollBar(int bar, bool show);
  int EnableScrollBar(unsigned which, unsigned arrows);
  void SetTabStops(int count, int* stops);

  void Cut();
  void Copy();
  void Paste();
  bool HasSelectedText();
  int GetRect(RECT& rect);
  int GetFirstVisibleLine();
  int GetNumLines();
  int GetLineLength(int line);
  int GetLine(char* buffer, int size, int line);
  void SetFont(Font& font);
  void Invalidate(int);
  void Paint() {}

 private:
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  MvSubEdit* control_;
};
