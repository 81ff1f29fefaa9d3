#pragma once
// The bar along a frame's bottom edge: a row of gadgets with a common border style, and the
// message text that menu and button hints are shown in.
#include "platform/owl/gadget_window.h"
#include "platform/owl/text_gadget.h"

#pragma GCC visibility push(default)

// The child id a frame's message bar has.
constexpr int kMessageBarId = 32040;

class TStatusBar : public TGadgetWindow {
 public:
  // Keyboard-mode indicators are not shown by this system, so the modes are accepted and kept.
  enum TModeIndicator { ExtendSelection = 1, CapsLock = 2, NumLock = 4, ScrollLock = 8, Overtype = 16 };

  TStatusBar(TWindow* parent = nullptr, TTextGadget::TBorderStyle borderStyle = TTextGadget::Recessed,
             unsigned modeIndicators = 0, TFont* font = nullptr, TModule* module = nullptr);

  TTextGadget::TBorderStyle GetBorderStyle() const { return borderStyle_; }
  unsigned GetModeIndicators() const { return modeIndicators_; }
  // The hint text goes into the first text gadget.
  void SetHintText(const char* text);
  const char* GetClassName() override { return "FrameworkStatusBar"; }

 private:
  TTextGadget::TBorderStyle borderStyle_;
  unsigned modeIndicators_;
};

#pragma GCC visibility pop
