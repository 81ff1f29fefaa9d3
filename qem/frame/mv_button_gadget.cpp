/*
 * Creates an OWL button gadget whose bitmap is loaded from a given module instance; the outer
 * object makes the gadget and deletes it.
 */
#include "qem/frame/mv_button_gadget.h"

MvBaseButtonGadget::MvBaseButtonGadget(HINSTANCE module, const char* bitmapName, int id, TType type, bool enabled,
                                       TState state, bool repeat)
    : TButtonGadget(bitmapName, id, type, enabled, state, repeat), module_(module) {}

TDib* MvBaseButtonGadget::GetGlyphDib() {
  auto* dib = new TDib(module_, GetResId());
  // Recolours the bitmap's face, text, shadow and highlight to the current system colours, so the
  // glyph matches the desktop scheme.
  dib->MapUIColors(TDib::MapFace | TDib::MapText | TDib::MapShadow | TDib::MapHighlight);
  return dib;
}

MvButtonGadget::MvButtonGadget(HINSTANCE module, const char* bitmapName, int id, int enabled, int repeat)
    : gadget_(new MvBaseButtonGadget(module, bitmapName, id, TButtonGadget::Command, enabled != 0,
                                     TButtonGadget::Up, repeat != 0)),
      enabled_(enabled) {}

MvButtonGadget::~MvButtonGadget() { delete gadget_; }
