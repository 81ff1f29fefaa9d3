#include "qem/views/info_pane.h"

#include <vector>

#include "grafon/windows/mv_window.h"
#include "velmar/data/mv_name.h"

InfoPane::InfoPane(MvWindow* parent, MvRect rect) : MvEditPanel(parent, rect), parent_(parent) {
  SetStyle(kInfoPaneStyle);
  Create();
  int stop = kInfoPaneTabStop;
  SetTabStops(1, &stop);
}

InfoPane::~InfoPane() {
  if (text_) text_->Release();
}

void InfoPane::SetText(MvName* text) {
  if (!text) return;
  text->AddRef();
  if (text_) text_->Release();
  text_ = text;
  MvEditPanel::SetText(text_->Text() ? text_->Text() : "");
}

std::string InfoPane::WholeText() {
  if (!GetWnd()) return {};
  // The panel copies at most size - 1 characters: grow until the text fits.
  std::vector<char> buffer(4096);
  for (;;) {
    int n = GetText(buffer.data(), static_cast<int>(buffer.size()));
    if (n < 0) return {};
    if (static_cast<size_t>(n) + 1 < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

int InfoPane::PointerEvt(MvPointerEvent& event) { return parent_ ? parent_->PointerEvt(event) : 0; }

// Notes of any length are stored whole: a bounded read would cut the shared text on every key.
int InfoPane::Notify(unsigned code) {
  if (code != 1 || !text_) return 1;
  text_->Set(WholeText().c_str());
  if (parent_) parent_->Notify(code);
  return 1;
}
