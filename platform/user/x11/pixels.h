#pragma once
// Window surfaces on the server: each surface's pixels live in a shared-memory segment attached
// to the server (or in our memory put with XPutImage), and what is drawn is put by rectangles.
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

struct _XImage;

namespace platform {
// Tests: put through XPutImage from the same pixels even where MIT-SHM works (surfaces made
// from then on).
void ForceXPutImage(bool force);
}  // namespace platform

namespace platform::x11 {

struct PutRecord {
  HWND hwnd;
  RECT rect;
};

// A surface for the window; its changed rows are gathered as up to 16 rectangles.
HBITMAP NewSurface(HWND hwnd, int width, int height);
// Puts and clears the window's changed rectangles; false when the window has no X window.
bool PutSurface(HWND hwnd);
void PutAllSurfaces();
// Puts a part of the surface as it is, for an expose.
void PutPart(HWND hwnd, const RECT& rect);
// Whether the window's surface is put through MIT-SHM.
bool SurfaceUsesShm(HWND hwnd);
// The image over the window's surface pixels, for measuring a plain put of the same segment.
struct ::_XImage* SurfaceImage(HWND hwnd);

// Tests: every put from now on is recorded until taken.
void RecordPuts(bool on);
std::vector<PutRecord> TakePutLog();

}  // namespace platform::x11

#pragma GCC visibility pop
