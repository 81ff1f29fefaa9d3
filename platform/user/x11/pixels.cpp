/*
 * Keeps a pixel buffer for each window and copies the drawn parts of it to the server. NewSurface
 * wraps the buffer in a bitmap whose changed runs come back through written and gather as
 * rectangles, until PutSurface or PutAllSurfaces sends them. The buffer is a shared-memory segment
 * where the server can take one, otherwise our own memory sent by XPutImage. The bitmap owns the
 * Surface and frees it through release; the map by window only finds the current one.
 */
#include "platform/user/x11/pixels.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <map>

#include "platform/user/x11/connection.h"
#include "platform/user/x11/windows.h"

namespace platform::x11 {
namespace {

// The seventeenth rectangle triggers a merge, which bounds the requests needed for one update.
constexpr size_t kMostRects = 16;

struct Surface {
  HWND hwnd = 0;
  int width = 0, height = 0;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool usesShm = false;
  // Must not be resized once filled: the image and the bitmap both point into it.
  std::vector<uint32_t> own;  // the pixels when there is no segment
  std::vector<RECT> dirty;
};

std::map<HWND, Surface*>& surfaces() {
  static auto* s = new std::map<HWND, Surface*>;
  return *s;
}

bool forceXPutImage = false;
bool recording = false;
std::vector<PutRecord> putLog;

// The first byte in memory of the integer 1 is 1 only on a little-endian machine.
int ourByteOrder() {
  int one = 1;
  return *reinterpret_cast<char*>(&one) == 1 ? LSBFirst : MSBFirst;
}

// A segment is put as it lies, so only a server of our byte order can take one.
bool serverTakesOurOrder() {
  static bool same = ImageByteOrder(Conn().display) == ourByteOrder();
  return same;
}

bool makeShmImage(Surface& s) {
  Connection& c = Conn();
  s.image = XShmCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap, nullptr, &s.shm,
                            static_cast<unsigned>(s.width), static_cast<unsigned>(s.height));
  if (!s.image) return false;
  // The drawing code sees the pixels as rows of 32-bit values without padding, so any other layout
  // of the visual falls back to a plain image.
  if (s.image->bits_per_pixel != 32 || s.image->bytes_per_line != s.width * 4) {
    XDestroyImage(s.image);
    s.image = nullptr;
    return false;
  }
  // Four bytes a pixel: 800 by 600 takes 1,920,000 bytes. Mode 0600 limits the segment to this
  // user.
  s.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(s.width) * s.height * 4, IPC_CREAT | 0600);
  if (s.shm.shmid < 0) return false;
  s.shm.shmaddr = static_cast<char*>(shmat(s.shm.shmid, nullptr, 0));
  if (s.shm.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(s.shm.shmid, IPC_RMID, nullptr);
    XDestroyImage(s.image);
    s.image = nullptr;
    return false;
  }
  // The server only reads the pixels, so it attaches without write access.
  s.shm.readOnly = True;
  s.image->data = s.shm.shmaddr;
  // The server must hold the segment before it is marked for removal (a crash then leaves none
  // behind) and before we could let go of it.
  unsigned long errors = ErrorCount();
  XShmAttach(c.display, &s.shm);
  // A refused attach, as on a remote display, is reported asynchronously. The round trip makes the
  // error arrive before the count is compared; an error from an earlier request would also count
  // and merely lead to the plain image.
  XSync(c.display, False);
  shmctl(s.shm.shmid, IPC_RMID, nullptr);
  if (ErrorCount() != errors) {
    shmdt(s.shm.shmaddr);
    s.image->data = nullptr;
    XDestroyImage(s.image);
    s.image = nullptr;
    return false;
  }
  s.usesShm = true;
  return true;
}

// Our own pixels in our order; Xlib swaps them when the server's order differs.
void makePlainImage(Surface& s) {
  Connection& c = Conn();
  // Sized before its address is taken for the image; the pixels start as zero.
  s.own.assign(static_cast<size_t>(s.width) * s.height, 0);
  s.image = XCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0,
                         reinterpret_cast<char*>(s.own.data()), static_cast<unsigned>(s.width),
                         static_cast<unsigned>(s.height), 32, s.width * 4);
  s.image->byte_order = ourByteOrder();
}

uint32_t* pixelsOf(Surface& s) {
  return s.usesShm ? reinterpret_cast<uint32_t*>(s.shm.shmaddr) : s.own.data();
}

// The smallest rectangle around both, including any gap between them.
RECT unite(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

LONG area(const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); }

// Past the limit, the two rectangles whose union adds the least become one.
void mergeCheapest(std::vector<RECT>& rects) {
  // Needs at least two rectangles, since the first pair is the starting choice.
  size_t bestA = 0, bestB = 1;
  LONG bestCost = -1;
  for (size_t a = 0; a < rects.size(); ++a)
    for (size_t b = a + 1; b < rects.size(); ++b) {
      // The cost is the area put needlessly: 10 by 10 squares at x 0 and x 20 have a union of 300,
      // so joining them costs 300 - 200 = 100, while adjoining squares cost 0.
      LONG cost = area(unite(rects[a], rects[b])) - area(rects[a]) - area(rects[b]);
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestA = a;
        bestB = b;
      }
    }
  rects[bestA] = unite(rects[bestA], rects[bestB]);
  // bestB is greater than bestA, so erasing it does not shift the union just stored.
  rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
}

// A run joins a rectangle it touches (overlapping columns, this row or the next below).
void written(void* context, LONG y, LONG x0, LONG x1) {
  auto& s = *static_cast<Surface*>(context);
  for (RECT& r : s.dirty) {
    // x1 is exclusive, like a RECT's right edge. A run already covered changes nothing, which
    // keeps repeated drawing cheap.
    if (y >= r.top && y < r.bottom && x0 >= r.left && x1 <= r.right) return;
    if (y >= r.top - 1 && y <= r.bottom && x0 <= r.right && x1 >= r.left) {
      // With {10, 5, 50, 6} present, a run in row 6 from 20 to 60 gives {10, 5, 60, 7}. Pixels
      // covered without having been written do no harm, as the surface holds the whole picture.
      r = unite(r, RECT{x0, y, x1, y + 1});
      return;
    }
  }
  s.dirty.push_back(RECT{x0, y, x1, y + 1});
  if (s.dirty.size() > kMostRects) mergeCheapest(s.dirty);
}

void release(void* context) {
  auto* s = static_cast<Surface*>(context);
  auto it = surfaces().find(s->hwnd);
  // A newer surface may already stand under this window while the old bitmap lives on; its entry
  // must stay.
  if (it != surfaces().end() && it->second == s) surfaces().erase(it);
  if (IsOpen()) {
    if (s->usesShm) {
      XShmDetach(Conn().display, &s->shm);
      shmdt(s->shm.shmaddr);
    }
    if (s->image) {
      s->image->data = nullptr;  // the pixels are not Xlib's to free
      XDestroyImage(s->image);
    }
  }
  delete s;
}

void put(Surface& s, ::Window target, const RECT& r) {
  // Clipped to the surface, because an expose or a run may reach past it; an empty result sends
  // nothing.
  RECT c{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, s.width),
         std::min<LONG>(r.bottom, s.height)};
  if (c.right <= c.left || c.bottom <= c.top) return;
  auto w = static_cast<unsigned>(c.right - c.left), h = static_cast<unsigned>(c.bottom - c.top);
  Connection& conn = Conn();
  if (s.usesShm)
    XShmPutImage(conn.display, target, conn.gc, s.image, c.left, c.top, c.left, c.top, w, h, False);
  else
    XPutImage(conn.display, target, conn.gc, s.image, c.left, c.top, c.left, c.top, w, h);
  // The log holds the clipped rectangle, not the one asked for.
  if (recording) putLog.push_back(PutRecord{s.hwnd, c});
}

Surface* surfaceOf(HWND hwnd) {
  auto it = surfaces().find(hwnd);
  return it == surfaces().end() ? nullptr : it->second;
}

}  // namespace

HBITMAP NewSurface(HWND hwnd, int width, int height) {
  auto* s = new Surface;
  s->hwnd = hwnd;
  // Neither a segment nor an image can have zero size, so an empty window still gets one pixel.
  s->width = std::max(width, 1);
  s->height = std::max(height, 1);
  // The cheap conditions come first, as makeShmImage allocates; when it fails the surface falls
  // back to plain memory.
  bool shm = Conn().shm && !forceXPutImage && serverTakesOurOrder() && makeShmImage(*s);
  if (!shm) makePlainImage(*s);
  HBITMAP bitmap = CreateBitmapOnMemory(s->width, s->height, BitmapMemory{pixelsOf(*s), s, written, release});
  if (!bitmap) {
    release(s);
    return 0;
  }
  // Replaces the entry of an earlier surface without freeing it; that one goes when its own bitmap
  // does.
  surfaces()[hwnd] = s;
  return bitmap;
}

bool PutSurface(HWND hwnd) {
  Surface* s = surfaceOf(hwnd);
  if (!s) return false;
  ::Window target = XWindowOf(hwnd);
  if (target)
    for (const RECT& r : s->dirty) put(*s, target, r);
  // The list is emptied even without an X window, so a later call does not put these rectangles.
  s->dirty.clear();
  return target != 0;
}

void PutAllSurfaces() {
  for (auto& entry : surfaces())
    if (!entry.second->dirty.empty()) PutSurface(entry.first);
}

// Takes the pixels as they stand and leaves the changed rectangles alone, so a pending PutSurface
// still sends them.
void PutPart(HWND hwnd, const RECT& rect) {
  Surface* s = surfaceOf(hwnd);
  ::Window target = XWindowOf(hwnd);
  if (s && target) put(*s, target, rect);
}

bool SurfaceUsesShm(HWND hwnd) {
  Surface* s = surfaceOf(hwnd);
  return s && s->usesShm;
}

XImage* SurfaceImage(HWND hwnd) {
  Surface* s = surfaceOf(hwnd);
  return s ? s->image : nullptr;
}

void RecordPuts(bool on) {
  recording = on;
  // Switching off clears the log as well, so take it first.
  putLog.clear();
}

std::vector<PutRecord> TakePutLog() {
  std::vector<PutRecord> out;
  out.swap(putLog);
  return out;
}

}  // namespace platform::x11

namespace platform {
void ForceXPutImage(bool force) { x11::forceXPutImage = force; }
}  // namespace platform
