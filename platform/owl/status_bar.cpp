/*
 * Sets up a horizontal gadget window under the message bar's id and writes hints into the first
 * text gadget from the front; without such a gadget the text is dropped.
 */
#include "platform/owl/status_bar.h"

TStatusBar::TStatusBar(TWindow* parent, TTextGadget::TBorderStyle borderStyle, unsigned modeIndicators, TFont* font,
                       TModule* module)
    : TGadgetWindow(parent, Horizontal, font, module), borderStyle_(borderStyle), modeIndicators_(modeIndicators) {
  Attr.Id = kMessageBarId;
}

void TStatusBar::SetHintText(const char* text) {
  for (int i = 0; i < GadgetCount(); ++i)
    if (auto* gadget = dynamic_cast<TTextGadget*>(GadgetAt(i))) {
      gadget->SetText(text);
      return;
    }
}
