// Pens: a width of 0 or 1 draws one pixel wide; the style's low bits choose the dash pattern.
#include "platform/gdi/gdi_object.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp || (lp->lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto* p = new Pen;
  p->logical = *lp;
  p->logical.lopnWidth.y = 0;
  if (p->logical.lopnWidth.x < 0) p->logical.lopnWidth.x = 0;
  p->logical.lopnColor &= 0xFFFFFF;
  return Register(p);
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  LOGPEN lp{static_cast<UINT>(style), {width, 0}, colour};
  return CreatePenIndirect(&lp);
}
