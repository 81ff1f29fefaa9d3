#include "platform/user/window.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/gdi_object.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/process.h"
#include "platform/user/display.h"
#include "platform/user/icon_resource.h"
#include "platform/user/menu.h"
#include "platform/user/menu_bar.h"
#include "platform/user/menu_loop.h"
#include "platform/user/message.h"
#include "platform/user/non_client.h"
#include "platform/user/not_covered.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/system_menu.h"
#include "platform/user/timer.h"
#include "platform/user/window_from_dc.h"

namespace {

struct Window {
  HWND hwnd;
  std::string className;
  WNDPROC proc;
  HBRUSH background;
  HWND parent;
  std::string text;
  DWORD style;
  DWORD exStyle;
  int x, y, width, height;
  HBITMAP surface;
  RECT update;  // empty when nothing is invalid
  bool erase;
  DWORD thread = 0;
  RECT normal{0, 0, 0, 0};  // the place while neither minimised nor maximised
  POINT minPosition{-1, -1};
  POINT maxPosition{-1, -1};
  UINT placementFlags = 0;
  UINT id = 0;        // a child's control id
  HWND owner = 0;     // a popup's owner
  int64_t z = 0;      // among siblings the highest is on top
  RECT reported{0, 0, -1, -1};  // the client size WM_SIZE last gave
  HBITMAP below = 0;  // the surface's rows under the menu bar, while the window has one
};

struct State {
  std::map<std::string, WNDCLASS> classes;
  std::map<std::string, std::string> classNames;  // the class names the records point at
  std::map<HWND, Window> windows;
  HWND nextHandle = 0x10000;
  HWND focus = 0;
  HWND capture = 0;
  std::set<HWND> invalid;  // windows whose update region is not empty
  int screenWidth = 1024;
  int screenHeight = 768;
  HICON nextIcon = 0x30000;
  int64_t topZ = 0, bottomZ = 0;
};

State& state() {
  static State* s = new State;  // lives as long as the process, past static destruction
  return *s;
}

Window* find(HWND hwnd) {
  auto it = state().windows.find(hwnd);
  return it == state().windows.end() ? nullptr : &it->second;
}

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT unite(const RECT& a, const RECT& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// A top level's menu bar is a strip across its top; a child's menu argument is its id.
int menuBarOf(const Window& w) {
  return !(w.style & WS_CHILD) && GetMenu(w.hwnd) ? GetSystemMetrics(SM_CYMENU) : 0;
}

// A top level's caption and frame are the window manager's; those of a window inside a parent
// are ours: the sizing frame, else the one-pixel border of WS_BORDER (which a caption carries).
int frameOf(const Window& w) {
  if (!w.parent) return 0;
  if (w.style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  return (w.style & WS_BORDER) ? GetSystemMetrics(SM_CXBORDER) : 0;
}

int captionOf(const Window& w) {
  return w.parent && (w.style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
}

// The strips round the client area: the frame on every side, the caption and the menu bar above,
// the window bars on the right and at the bottom.
struct Insets {
  int left, top, right, bottom;
};

Insets insetsOf(const Window& w) {
  int frame = frameOf(w), bar = GetSystemMetrics(SM_CXVSCROLL);
  return Insets{frame, frame + captionOf(w) + menuBarOf(w), frame + ((w.style & WS_VSCROLL) ? bar : 0),
                frame + ((w.style & WS_HSCROLL) ? bar : 0)};
}

// The client rectangle starts at 0, 0 whatever strips lie round it.
RECT clientOf(const Window& w) {
  Insets in = insetsOf(w);
  return RECT{0, 0, std::max(w.width - in.left - in.right, 0), std::max(w.height - in.top - in.bottom, 0)};
}

RECT placeOf(const Window& w) { return RECT{w.x, w.y, w.x + w.width, w.y + w.height}; }

POINT clientOrigin(const Window& w);

// The window's top-left corner on the screen: a child's place is in its parent's client area.
POINT windowOrigin(const Window& w) {
  POINT at{w.x, w.y};
  if (const Window* p = find(w.parent)) {
    POINT up = clientOrigin(*p);
    at.x += up.x;
    at.y += up.y;
  }
  return at;
}

// The client area's top-left corner on the screen.
POINT clientOrigin(const Window& w) {
  POINT at = windowOrigin(w);
  Insets in = insetsOf(w);
  at.x += in.left;
  at.y += in.top;
  return at;
}

// The back end places a child within its parent's whole window, the parent's strips included.
RECT displayPlaceOf(const Window& w) {
  RECT r = placeOf(w);
  if (const Window* p = find(w.parent)) {
    Insets in = insetsOf(*p);
    r = RECT{r.left + in.left, r.top + in.top, r.right + in.left, r.bottom + in.top};
  }
  return r;
}

// Where a client view's rows lie in the whole surface.
struct ViewPlace {
  HBITMAP surface;
  int left, top;
};

// A write through the client view lands in the whole surface, so the back end sees it there. A
// view row runs on past the client into the right strips and the next row's left frame.
void belowWritten(void* context, LONG y, LONG x0, LONG x1) {
  const auto* place = static_cast<const ViewPlace*>(context);
  gdi::Bitmap* whole = gdi::LookupBitmap(place->surface);
  if (!whole || !whole->memory.written) return;
  const LONG width = whole->width;
  LONG from = x0 + place->left, to = x1 + place->left, row = y + place->top;
  whole->written(row, std::min<LONG>(from, width), std::min<LONG>(to, width));
  if (to > width) whole->written(row + 1, std::max<LONG>(from - width, 0), to - width);
}

void viewGone(void* context) { delete static_cast<ViewPlace*>(context); }

// Client DCs draw into a view of the surface that starts at the client area's top left and
// runs the whole window's width per row, so the client's own coordinates need no offset. Past a
// left frame the view stops a row short of the surface's end, which only the frame reaches.
void refreshBelow(Window& w) {
  if (w.below) DeleteObject(w.below);
  w.below = 0;
  Insets in = insetsOf(w);
  int width = 0, height = 0;
  uint32_t* pixels = in.left || in.top ? BitmapPixels(w.surface, &width, &height) : nullptr;
  if (!pixels) return;
  int rows = height - in.top - (in.left ? 1 : 0);
  if (rows <= 0) {
    w.below = CreateBitmap(std::max(width, 1), 1, 1, 32, nullptr);
    return;
  }
  size_t start = static_cast<size_t>(in.top) * static_cast<size_t>(width) + static_cast<size_t>(in.left);
  auto* place = new ViewPlace{w.surface, in.left, in.top};
  w.below = CreateBitmapOnMemory(width, rows, BitmapMemory{pixels + start, place, belowWritten, viewGone});
  if (!w.below) delete place;
}

HBITMAP clientSurfaceOf(const Window& w) { return w.below ? w.below : w.surface; }

// The client area moved within the window: the view over it and the children's places on the
// display follow.
void clientMoved(Window& w) {
  refreshBelow(w);
  for (auto& entry : state().windows)
    if (entry.second.parent == w.hwnd)
      platform::Display().Placed(entry.first, displayPlaceOf(entry.second), entry.second.surface);
}

void setUpdate(Window& w, RECT update, bool erase) {
  w.update = update;
  w.erase = erase;
  if (isEmpty(update)) state().invalid.erase(w.hwnd);
  else state().invalid.insert(w.hwnd);
}

HBITMAP newSurface(HWND hwnd, int width, int height) {
  return platform::Display().NewSurface(hwnd, std::max(width, 1), std::max(height, 1));
}

WNDPROC procOf(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->proc : nullptr;
}

HBITMAP desktopSurface() {
  static HBITMAP desktop = CreateBitmap(std::max(state().screenWidth, 1), std::max(state().screenHeight, 1), 1, 32, nullptr);
  return desktop;
}

HDC windowDC(HWND hwnd) {
  if (!hwnd) return CreateDCForBitmap(desktopSurface());
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CreateDCForBitmap(clientSurfaceOf(*w));
}

int releaseWindowDC(HWND hwnd, HDC hdc) {
  int done = DeleteDC(hdc) ? 1 : 0;
  if (hwnd && find(hwnd)) platform::Display().Put(hwnd);
  return done;
}

void connect() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::SetWindowProcLookup(procOf);
  SetWindowDCProvider(windowDC, releaseWindowDC);
}

void resize(Window& w, int width, int height) {
  // A list box fitting its rows keeps its width: its surface takes the new rows in place, which
  // spares clearing and copying a fresh one.
  if (width == w.width && ResizeBitmapRows(w.surface, std::max(height, 1))) {
    w.height = height;
    refreshBelow(w);
    return;
  }
  HBITMAP fresh = newSurface(w.hwnd, width, height);
  HDC to = CreateDCForBitmap(fresh);
  HDC from = CreateDCForBitmap(w.surface);
  BitBlt(to, 0, 0, std::min(width, w.width), std::min(height, w.height), from, 0, 0, SRCCOPY);
  DeleteDC(from);
  DeleteDC(to);
  DeleteObject(w.surface);
  w.surface = fresh;
  w.width = width;
  w.height = height;
  refreshBelow(w);
}

// The windows sharing w's parent, topmost first.
std::vector<Window*> siblingsOf(const Window& w) {
  std::vector<Window*> out;
  for (auto& entry : state().windows)
    if (entry.second.parent == w.parent) out.push_back(&entry.second);
  std::sort(out.begin(), out.end(), [](const Window* a, const Window* b) { return a->z > b->z; });
  return out;
}

std::vector<HWND> ownedBy(HWND owner) {
  std::vector<HWND> out;
  for (auto& entry : state().windows)
    if (entry.second.owner == owner) out.push_back(entry.first);
  return out;
}

// Puts w just below after, renumbering the siblings from the top.
bool placeBelow(Window& w, HWND after) {
  Window* a = find(after);
  if (!a || a->parent != w.parent || a == &w) return false;
  std::vector<Window*> order = siblingsOf(w);
  order.erase(std::find(order.begin(), order.end(), &w));
  order.insert(std::find(order.begin(), order.end(), a) + 1, &w);
  int64_t z = state().topZ + static_cast<int64_t>(order.size());
  state().topZ = z;
  for (Window* each : order) each->z = z--;
  return true;
}

// Owned popups stay above their owner wherever it goes.
bool restack(Window& w, HWND after) {
  if (after == HWND_TOP) w.z = ++state().topZ;
  else if (after == HWND_BOTTOM) w.z = --state().bottomZ;
  else if (!placeBelow(w, after)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  platform::Display().Stacked(w.hwnd, GetWindow(w.hwnd, GW_HWNDPREV));
  for (HWND popup : ownedBy(w.hwnd)) {
    Window* p = find(popup);
    if (p->z >= w.z) continue;
    p->z = ++state().topZ;
    platform::Display().Stacked(popup, 0);
  }
  return true;
}

}  // namespace

BOOL RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
  connect();
  std::string name = wc->lpszClassName;
  if (state().classes.count(name)) return FALSE;
  auto& stored = state().classNames[name];
  stored = name;
  WNDCLASS copy = *wc;
  copy.lpszClassName = stored.c_str();
  state().classes[name] = copy;
  return TRUE;
}

BOOL UnregisterClass(const char* name, HINSTANCE) {
  return name && state().classes.erase(name) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, const char* name, WNDCLASS* wc) {
  auto it = name ? state().classes.find(name) : state().classes.end();
  if (it == state().classes.end()) return FALSE;
  if (wc) *wc = it->second;
  return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE, void* param) {
  auto cls = className ? state().classes.find(className) : state().classes.end();
  if (cls == state().classes.end() || (parent && !find(parent))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = state().screenWidth * 6 / 10;
    height = state().screenHeight * 6 / 10;
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
  HWND hwnd = state().nextHandle++;
  state().windows[hwnd] = Window{hwnd, cls->first, cls->second.lpfnWndProc, cls->second.hbrBackground, parent,
                                 title ? title : "", style, exStyle, x, y, width, height,
                                 newSurface(hwnd, width, height), RECT{0, 0, 0, 0}, false};
  Window& made = state().windows[hwnd];
  made.thread = GetCurrentThreadId();
  made.z = ++state().topZ;
  if (style & WS_CHILD) made.id = static_cast<UINT>(menu);
  // A popup is a top level that its owner's top level keeps above itself.
  if ((style & WS_POPUP) && !(style & WS_CHILD) && parent) {
    HWND top = parent;
    while (find(top)->parent) top = find(top)->parent;
    made.owner = top;
    made.parent = 0;
  }
  made.normal = placeOf(made);
  refreshBelow(made);
  platform::SetWindowThread(hwnd, made.thread);
  platform::Display().Created(hwnd, made.parent, made.owner, style, displayPlaceOf(made), made.text.c_str(),
                              made.surface);
  platform::PaintChildFrame(hwnd);
  CREATESTRUCT cs{param, parent, height, width, y, x, style, title, exStyle};
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  if (!find(hwnd)) return FALSE;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  for (auto& entry : state().windows)
    if (entry.second.parent == hwnd) children.push_back(entry.first);
  for (HWND child : children) DestroyWindow(child);
  std::vector<HWND> owned;
  for (auto& entry : state().windows)
    if (entry.second.owner == hwnd) owned.push_back(entry.first);
  for (HWND popup : owned) DestroyWindow(popup);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  platform::DropSystemMenu(hwnd);
  platform::DropScrollBars(hwnd);
  Window* w = find(hwnd);
  if (!w) return TRUE;
  platform::Display().Destroyed(hwnd);
  platform::MenuBarGone(hwnd);
  platform::CaptionGone(hwnd);
  if (w->below) DeleteObject(w->below);
  DeleteObject(w->surface);
  platform::KillWindowTimers(hwnd);
  platform::SetWindowThread(hwnd, 0);
  state().invalid.erase(hwnd);
  state().windows.erase(hwnd);
  if (state().focus == hwnd) state().focus = 0;
  if (state().capture == hwnd) ReleaseCapture();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return find(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  Window* w = find(hwnd);
  return !w ? 0 : w->owner ? w->owner : w->parent;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (relation == GW_OWNER) return w->owner;
  if (relation == GW_CHILD) {
    HWND top = 0;
    int64_t topZ = 0;
    for (auto& entry : state().windows)
      if (entry.second.parent == hwnd && (!top || entry.second.z > topZ)) {
        top = entry.first;
        topZ = entry.second.z;
      }
    return top;
  }
  if (relation != GW_HWNDNEXT && relation != GW_HWNDPREV) {
    platform::NotCovered("GetWindow", "this relation");
    return 0;
  }
  std::vector<Window*> order = siblingsOf(*w);
  auto at = std::find(order.begin(), order.end(), w);
  if (relation == GW_HWNDNEXT) return at + 1 == order.end() ? 0 : (*(at + 1))->hwnd;
  return at == order.begin() ? 0 : (*(at - 1))->hwnd;
}

int GetClassName(HWND hwnd, char* name, int size) {
  Window* w = find(hwnd);
  if (!w || !name || size <= 0) return 0;
  int n = std::min(static_cast<int>(w->className.size()), size - 1);
  w->className.copy(name, static_cast<size_t>(n));
  name[n] = '\0';
  return n;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  for (auto& entry : state().windows)
    if (entry.second.parent == parent && parent && static_cast<int>(entry.second.id) == id) return entry.first;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = procOf(hwnd);
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

static platform::DefaultProcessingHook defaultHook = nullptr;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (defaultHook) defaultHook(hwnd, message);
  Window* w = find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (!w->background) return 0;
      RECT all = clientOf(*w);
      FillRect(static_cast<HDC>(wParam), &all, w->background);
      return 1;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      platform::PaintChildFrame(hwnd);
      return platform::Display().Titled(hwnd, w->text.c_str()) ? TRUE : FALSE;
    case WM_NCACTIVATE:
      platform::SetCaptionActive(hwnd, wParam != 0);
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_SHOWMINIMIZED); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SETCURSOR:
      return FALSE;  // the class cursor, of which a headless display shows nothing
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (wParam == static_cast<WPARAM>(HTMENU))
        platform::MenuBarMouse(hwnd, message, POINT{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                                                    static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))});
      else platform::CaptionMouse(hwnd, message, static_cast<int>(wParam));
      return 0;
    case WM_NCLBUTTONUP:
      platform::CaptionMouse(hwnd, message, static_cast<int>(wParam));
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      platform::MenuBarKey(hwnd, message, wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      // Input arrives in client coordinates, so a press on a window bar lies past the client edge.
      POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
               static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
      platform::WindowScrollBarMouse(hwnd, message, at);
      return 0;
    }
    default:
      return 0;
  }
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!find(hwnd)) return FALSE;
  return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowText(HWND hwnd, char* text, int size) {
  Window* w = find(hwnd);
  if (!w || !text || size <= 0) return 0;
  int n = std::min(static_cast<int>(w->text.size()), size - 1);
  w->text.copy(text, static_cast<size_t>(n));
  text[n] = '\0';
  return n;
}

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = find(hwnd);
  if (!w) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  return 0;
}

DWORD GetClassLong(HWND hwnd, int index) {
  Window* w = find(hwnd);
  auto cls = w ? state().classes.find(w->className) : state().classes.end();
  return cls != state().classes.end() && index == GCL_STYLE ? cls->second.style : 0;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = find(hwnd);
  if (!w) return 0;
  DWORD* word = index == GWL_STYLE ? &w->style : index == GWL_EXSTYLE ? &w->exStyle : nullptr;
  if (!word) return 0;
  LONG previous = static_cast<LONG>(*word);
  Insets before = insetsOf(*w);
  *word = static_cast<DWORD>(value);
  Insets after = insetsOf(*w);
  if (before.left != after.left || before.top != after.top) clientMoved(*w);
  return previous;
}

WNDPROC SubclassWindowProc(HWND hwnd, WNDPROC proc) {
  Window* w = find(hwnd);
  if (!w || !proc) return nullptr;
  WNDPROC previous = w->proc;
  w->proc = proc;
  return previous;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = clientOf(*w);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = find(hwnd);
  if (!w || !rect) return FALSE;
  POINT at = windowOrigin(*w);
  *rect = RECT{at.x, at.y, at.x + w->width, at.y + w->height};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags) {
  Window* w = find(hwnd);
  if (!w || (!(flags & SWP_NOZORDER) && !restack(*w, after))) return FALSE;
  bool moved = !(flags & SWP_NOMOVE) && (x != w->x || y != w->y);
  bool sized = !(flags & SWP_NOSIZE) && (std::max(width, 0) != w->width || std::max(height, 0) != w->height);
  if (moved) {
    w->x = x;
    w->y = y;
  }
  if (sized) resize(*w, std::max(width, 0), std::max(height, 0));
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = placeOf(*w);
  bool shown = !(moved || sized) || platform::Display().Placed(hwnd, displayPlaceOf(*w), w->surface);
  if (sized && menuBarOf(*w)) platform::PaintMenuBar(hwnd);
  if (sized || (flags & SWP_FRAMECHANGED)) platform::PaintChildFrame(hwnd);
  if (sized && !(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  if (sized || (flags & SWP_FRAMECHANGED)) platform::ClientAreaChanged(hwnd);
  return shown ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The topmost visible child of parent (0: the desktop) holding the point, or 0.
static HWND topmostAt(HWND parent, POINT point) {
  HWND found = 0;
  int64_t foundZ = 0;
  for (auto& entry : state().windows) {
    const Window& w = entry.second;
    RECT r;
    if (w.parent != parent || !(w.style & WS_VISIBLE) || !GetWindowRect(w.hwnd, &r)) continue;
    if (PtInRect(&r, point) && (!found || w.z > foundZ)) {
      found = w.hwnd;
      foundZ = w.z;
    }
  }
  return found;
}

HWND WindowFromPoint(POINT point) {
  HWND hit = 0;
  for (HWND below = topmostAt(0, point); below; below = topmostAt(below, point)) hit = below;
  return hit;
}

namespace platform {
// A disabled child passes its input to its parent, as if it were not there.
HWND InputWindowFromPoint(POINT point) {
  HWND hit = topmostAt(0, point);
  if (!hit || !IsWindowEnabled(hit)) return 0;
  for (HWND below = topmostAt(hit, point); below && IsWindowEnabled(below); below = topmostAt(below, point))
    hit = below;
  return hit;
}

HWND WindowToPaint(HWND hwnd) {
  DWORD me = GetCurrentThreadId();
  auto paints = [me](HWND candidate) {
    Window* w = find(candidate);
    return w && w->thread == me && IsWindowVisible(candidate);
  };
  if (hwnd) return state().invalid.count(hwnd) && paints(hwnd) ? hwnd : 0;
  for (HWND candidate : state().invalid)
    if (paints(candidate)) return candidate;
  return 0;
}
}  // namespace platform

BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom
             ? TRUE
             : FALSE;
}

BOOL ShowWindow(HWND hwnd, int show) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  if (show == SW_HIDE)
    for (HWND popup : ownedBy(hwnd)) ShowWindow(popup, SW_HIDE);
  w = find(hwnd);
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  DWORD wasStyle = w->style;
  w->style &= ~(WS_VISIBLE | WS_MINIMIZE);
  if (show != SW_HIDE) w->style |= WS_VISIBLE;
  if (show == SW_SHOWMINIMIZED) w->style |= WS_MINIMIZE;
  // Hiding and plain showing keep a maximised window maximised; the other commands decide.
  if (show == SW_SHOWMAXIMIZED)
    w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
  else if (show != SW_HIDE && show != SW_SHOW)
    w->style &= ~WS_MAXIMIZE;
  if (wasVisible != (show != SW_HIDE)) platform::Display().Shown(hwnd, show != SW_HIDE);
  if ((w->style ^ wasStyle) & WS_MAXIMIZE) platform::PaintChildFrame(hwnd);  // maximise or restore glyph
  return wasVisible;
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = find(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = find(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

static bool takenShowState(UINT show) {
  return show == SW_HIDE || show == SW_SHOWNORMAL || show == SW_SHOWMINIMIZED || show == SW_SHOWMAXIMIZED ||
         show == SW_SHOWMINNOACTIVE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  Window* w = find(hwnd);
  if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  placement->flags = w->placementFlags;
  placement->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                  : SW_SHOWNORMAL;
  placement->ptMinPosition = w->minPosition;
  placement->ptMaxPosition = w->maxPosition;
  placement->rcNormalPosition = w->normal;
  return TRUE;
}

// The window takes its normal place first, so a later restore finds it there.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  Window* w = find(hwnd);
  if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT) || !takenShowState(placement->showCmd)) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const RECT& r = placement->rcNormalPosition;
  w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  SetWindowPos(hwnd, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  w = find(hwnd);
  if (!w) return FALSE;
  w->normal = r;
  w->placementFlags = placement->flags;
  w->minPosition = placement->ptMinPosition;
  w->maxPosition = placement->ptMaxPosition;
  ShowWindow(hwnd, placement->showCmd == SW_SHOWMINNOACTIVE ? SW_SHOWMINIMIZED : static_cast<int>(placement->showCmd));
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = find(hwnd);
  if (!w || !point) return FALSE;
  POINT at = clientOrigin(*w);
  point->x += at.x;
  point->y += at.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = find(hwnd);
  if (!w || !point) return FALSE;
  POINT at = clientOrigin(*w);
  point->x -= at.x;
  point->y -= at.y;
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (wasDisabled == !enable) return wasDisabled;
  w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
  if (!enable && state().focus == hwnd) SetFocus(0);
  if (!enable && state().capture == hwnd) ReleaseCapture();
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  for (; w; w = find(w->parent))
    if (!(w->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // The windows belong to their thread: another thread's invalidation waits in that thread's
  // queue, which applies it the next time it looks for messages.
  DWORD owner = platform::WindowThread(hwnd);
  if (owner && owner != GetCurrentThreadId()) return platform::QueueInvalidation(owner, hwnd, rect, erase);
  Window* w = find(hwnd);
  if (!w) return FALSE;
  RECT all = clientOf(*w);
  RECT part = rect ? *rect : all;
  part = RECT{std::max(part.left, all.left), std::max(part.top, all.top), std::min(part.right, all.right),
              std::min(part.bottom, all.bottom)};
  setUpdate(*w, unite(w->update, part), w->erase || erase);
  return TRUE;
}

// The update box less a validated part. The box is one rectangle, so a part that would leave a
// hole or an L shape leaves the box as it is: a window may paint more, never less.
static RECT without(RECT u, const RECT& cut) {
  bool spansWidth = cut.left <= u.left && cut.right >= u.right;
  bool spansHeight = cut.top <= u.top && cut.bottom >= u.bottom;
  if (spansWidth && spansHeight) return RECT{0, 0, 0, 0};
  if (spansWidth && cut.top <= u.top && cut.bottom > u.top) u.top = cut.bottom;
  else if (spansWidth && cut.bottom >= u.bottom && cut.top < u.bottom) u.bottom = cut.top;
  else if (spansHeight && cut.left <= u.left && cut.right > u.left) u.left = cut.right;
  else if (spansHeight && cut.right >= u.right && cut.left < u.right) u.right = cut.left;
  return u;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  RECT left = rect ? without(w->update, *rect) : RECT{0, 0, 0, 0};
  setUpdate(*w, left, !isEmpty(left) && w->erase);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->update;
  return isEmpty(w->update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  if (!isEmpty(w->update)) SendMessage(hwnd, WM_PAINT, 0, 0);
  return find(hwnd) && !platform::Display().Put(hwnd) ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = find(hwnd);
  if (!w || !ps) return 0;
  ps->hdc = CreateDCForBitmap(clientSurfaceOf(*w));
  ps->rcPaint = w->update;
  ps->fErase = FALSE;
  bool erase = w->erase;
  setUpdate(*w, RECT{0, 0, 0, 0}, false);
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, ps->hdc, 0) ? FALSE : TRUE;
  return ps->hdc;
}

// The window bars, a child's frame and caption are drawn after the client has painted, as the
// non-client area is the layer's (a client view's rows run on into the strips right of it).
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  BOOL done = ps && ps->hdc ? DeleteDC(ps->hdc) : FALSE;
  platform::DrawWindowScrollBars(hwnd);
  platform::PaintChildFrame(hwnd);
  if (find(hwnd) && !platform::Display().Put(hwnd)) return FALSE;
  return done;
}

HDC GetWindowDC(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? CreateDCForBitmap(w->surface) : windowDC(hwnd);
}

HWND SetFocus(HWND hwnd) {
  HWND previous = state().focus;
  if (hwnd && !find(hwnd)) return 0;
  if (previous == hwnd) return previous;
  state().focus = hwnd;
  if (previous) SendMessage(previous, WM_KILLFOCUS, hwnd, 0);
  if (hwnd) SendMessage(hwnd, WM_SETFOCUS, previous, 0);
  return previous;
}

HWND GetFocus() { return state().focus; }

HWND SetCapture(HWND hwnd) {
  HWND previous = state().capture;
  state().capture = find(hwnd) ? hwnd : 0;
  if (state().capture != previous) platform::Display().Captured(state().capture);
  return previous;
}

BOOL ReleaseCapture() {
  if (state().capture) platform::Display().Captured(0);
  state().capture = 0;
  return TRUE;
}

HWND GetCapture() { return state().capture; }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return state().screenWidth;
    case SM_CYSCREEN: return state().screenHeight;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CXHTHUMB: case SM_CYVTHUMB: return 16;
    case SM_CYMENU: return 19;
    case SM_CYCAPTION: return 18;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXSIZE: return 16;
    case SM_CYSIZE: return 14;
    default: return 0;
  }
}

HICON LoadIcon(HINSTANCE module, const char* name) {
  if (HICON named = platform::FindIconResource(module, name)) return named;
  return name ? state().nextIcon++ : 0;
}
BOOL DestroyIcon(HICON icon) { return icon ? TRUE : FALSE; }
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  if (!hdc || !icon) return FALSE;
  platform::PaintIconResource(hdc, x, y, icon);
  return TRUE;
}

namespace platform {
void ClientAreaChanged(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return;
  RECT now = clientOf(*w);
  if (now.right == w->reported.right && now.bottom == w->reported.bottom) return;
  w->reported = now;
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(now.right, now.bottom));
}

int MenuBarHeight(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? menuBarOf(*w) : 0;
}

int FrameWidth(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? frameOf(*w) : 0;
}

int CaptionHeight(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? captionOf(*w) : 0;
}

// The client area moves within the window: the view under the bar, the children's places on the
// display, the client size and the bar's pixels follow.
void MenuBarChanged(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return;
  clientMoved(*w);
  if (menuBarOf(*w)) PaintMenuBar(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  ClientAreaChanged(hwnd);
}

void SetScreenSize(int width, int height) {
  state().screenWidth = width;
  state().screenHeight = height;
  SetScreenDeviceSize(width, height);
}
DefaultProcessingHook SetDefaultProcessingHook(DefaultProcessingHook hook) {
  DefaultProcessingHook previous = defaultHook;
  defaultHook = hook;
  return previous;
}
size_t WindowCount() { return state().windows.size(); }
}  // namespace platform

// A window's DCs draw into its surface, so the surface a DC holds names the window.
HWND WindowFromDC(HDC hdc) {
  HGDIOBJ surface = GetCurrentObject(hdc, OBJ_BITMAP);
  if (!surface) return 0;
  for (auto& entry : state().windows)
    if (entry.second.surface == surface || (entry.second.below && entry.second.below == surface)) return entry.first;
  return 0;
}
