#pragma once
// The notes view's edit pane: a multi-line edit panel over one text object, which every change
// made in the panel is written back to whole before the window it lives in is told.
#include <string>

#include "grafon/windows/mv_edit_panel.h"
#include "qem/qem_api.h"

class MvName;
class MvWindow;

// Visible child, tab stop, multi-line, vertical auto-scroll, Enter breaks the line.
constexpr unsigned kInfoPaneStyle = 0x50011044;
// The one tab stop, in dialog units.
constexpr int kInfoPaneTabStop = 100;

class QEM_API InfoPane : public MvEditPanel {
 public:
  InfoPane(MvWindow* parent, MvRect rect);
  ~InfoPane() override;

  // Takes a reference on the text and shows it; null changes nothing.
  void SetText(MvName* text);
  MvName* GetInfoText() const { return text_; }
  // The panel's whole text.
  std::string WholeText();

  int PointerEvt(MvPointerEvent& event) override;
  int Notify(unsigned code) override;

 private:
  MvWindow* parent_;
  MvName* text_ = nullptr;
};
