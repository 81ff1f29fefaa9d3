/*
 * Keeps the table of system colours and hands out solid brushes made from it. GetSysColor and
 * SetSysColors read and write one shared map whose keys are fixed at start, and GetSysColorBrush
 * compares its cached brush with that map on each call. A changed colour therefore reaches brushes
 * on the next request, without any notification.
 */
#include "platform/user/sys_color.h"

#include <map>

#include "platform/kernel/last_error.h"

namespace {

std::map<int, COLORREF>& colours() {
  // A COLORREF holds blue in the high byte and red in the low one, so 0x800000 is dark blue.
  static auto* c = new std::map<int, COLORREF>{{COLOR_WINDOW, 0xFFFFFF},    {COLOR_WINDOWTEXT, 0x000000},
                                               {COLOR_BTNFACE, 0xC0C0C0},   {COLOR_BTNSHADOW, 0x808080},
                                               {COLOR_BTNTEXT, 0x000000},   {COLOR_BTNHIGHLIGHT, 0xFFFFFF},
                                               {COLOR_SCROLLBAR, 0xC0C0C0}, {COLOR_WINDOWFRAME, 0x000000},
                                               {COLOR_HIGHLIGHT, 0x800000}, {COLOR_HIGHLIGHTTEXT, 0xFFFFFF},
                                               {COLOR_GRAYTEXT, 0x808080},  {COLOR_3DDKSHADOW, 0x000000},
                                               {COLOR_3DLIGHT, 0xC0C0C0},   {COLOR_ACTIVECAPTION, 0x800000},
                                               {COLOR_INACTIVECAPTION, 0x808080}, {COLOR_CAPTIONTEXT, 0xFFFFFF},
                                               {COLOR_INACTIVECAPTIONTEXT, 0xC0C0C0}, {COLOR_ACTIVEBORDER, 0xC0C0C0},
                                               {COLOR_INACTIVEBORDER, 0xC0C0C0}};
  return *c;
}

struct SysBrush {
  HBRUSH brush = 0;
  COLORREF colour = 0;
};

}  // namespace

DWORD GetSysColor(int index) {
  auto it = colours().find(index);
  return it == colours().end() ? 0 : it->second;
}

BOOL SetSysColors(int count, const int* indices, const COLORREF* values) {
  if (count < 0 || (count > 0 && (!indices || !values))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // All indices are checked before anything is written, so one unknown index leaves the whole
  // table as it was.
  for (int i = 0; i < count; ++i)
    if (!colours().count(indices[i])) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  // The mask keeps the three colour bytes and drops the top one.
  for (int i = 0; i < count; ++i) colours()[indices[i]] = values[i] & 0xFFFFFF;
  return TRUE;
}

HBRUSH GetSysColorBrush(int index) {
  if (!colours().count(index)) return 0;
  // Kept for the life of the process; a changed colour gets a new brush, since a caller may
  // still hold the old one selected.
  static auto* brushes = new std::map<int, SysBrush>;
  // A first request creates an entry with brush 0, which the test below treats as out of date.
  SysBrush& b = (*brushes)[index];
  COLORREF now = GetSysColor(index);
  if (!b.brush || b.colour != now) b = SysBrush{CreateSolidBrush(now), now};
  return b.brush;
}
