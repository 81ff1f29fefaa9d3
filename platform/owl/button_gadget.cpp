/*
 * Supplies a tool button's glyph and the size that follows from it, loading the bitmap only when
 * first asked.
 */
#include "platform/owl/button_gadget.h"

#include "platform/owl/gadget_window.h"

TButtonGadget::TButtonGadget(const char* glyphResId, int id, TType type, bool enabled, TState state, bool repeat)
    : TGadget(id), resId_(glyphResId ? glyphResId : ""), type_(type), state_(state), repeat_(repeat) {
  enabled_ = enabled;
}

TButtonGadget::~TButtonGadget() {}

TDib* TButtonGadget::GetGlyphDib() {
  TModule* module = GetGadgetWindow() ? GetGadgetWindow()->GetModule() : nullptr;
  auto* dib = new TDib(module ? module->GetInstance() : 0, resId_.c_str());
  dib->MapUIColors(TDib::MapFace | TDib::MapText | TDib::MapShadow | TDib::MapHighlight);
  return dib;
}

const TDib* TButtonGadget::GetGlyph() {
  // The flag is set before the load, so a missing bitmap is tried once and not at every layout.
  if (!glyphTried_) {
    glyphTried_ = true;
    glyph_.reset(GetGlyphDib());
  }
  return glyph_ && glyph_->IsOK() ? glyph_.get() : nullptr;
}

void TButtonGadget::GetDesiredSize(SIZE& size) {
  const TDib* glyph = GetGlyph();
  // A 16 by 15 glyph gives 23 by 22, and so does a missing one.
  size = SIZE{(glyph ? glyph->Width() : kDefaultGlyphWidth) + kBorder,
              (glyph ? glyph->Height() : kDefaultGlyphHeight) + kBorder};
}
