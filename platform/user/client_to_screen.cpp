/*
 * Shifts a point by the window's screen origin; failure leaves the point unchanged.
 */
#include "platform/user/client_to_screen.h"

#include "platform/user/window.h"

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  RECT place;
  if (!point || !GetWindowRect(hwnd, &place)) return FALSE;
  point->x += place.left;
  point->y += place.top;
  return TRUE;
}
