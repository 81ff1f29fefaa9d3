/*
 * Measures a one-line text gadget from its window's font, not from the text it holds. Without a
 * window it falls back to 7 by 16, so 10 characters give 10 * 7 + 4 = 74 by 20.
 */
#include "platform/owl/text_gadget.h"

#include "platform/owl/gadget_window.h"

TTextGadget::TTextGadget(int id, TBorderStyle border, TAlign align, unsigned numChars, const char* text)
    : TGadget(id), text_(text ? text : ""), border_(border), align_(align), numChars_(numChars) {}

void TTextGadget::GetDesiredSize(SIZE& size) {
  TEXTMETRICA metrics{};
  metrics.tmAveCharWidth = 7;
  metrics.tmHeight = 16;
  if (TGadgetWindow* window = GetGadgetWindow()) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, window->GetFont().GetHandle());
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  size.cx = static_cast<LONG>(numChars_) * metrics.tmAveCharWidth + 2 * kBorder;
  size.cy = metrics.tmHeight + 2 * kBorder;
}
