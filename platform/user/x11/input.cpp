/*
 * Turns X key, button, motion and focus events into input for the window layer. A key passes
 * through VirtualKeyOf for its code and TypedText for its text, and both are injected together.
 * Buttons and motion are injected at root coordinates, while the wheel is posted as a message to
 * the focus window. OnFocus activates and deactivates top levels, and keeps in focusKept which
 * window inside each had the focus so that it can be given back.
 */
#include "platform/user/x11/input.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <map>

#include "platform/user/input.h"
#include "platform/user/window.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/windows.h"

namespace platform::x11 {
namespace {

constexpr UINT kMouseWheel = 0x020A;  // WM_MOUSEWHEEL
// One notch of the wheel, positive away from the user.
constexpr int kWheelStep = 120;
constexpr WPARAM kActive = 1, kInactive = 0;  // WA_ACTIVE, WA_INACTIVE

// Holds only keys without a regular range; letters, digits, F keys and keypad digits are computed
// in VirtualKeyOf. Left and right modifiers share one code. The table is allocated once and not
// destroyed, so it outlives static destructors.
const std::map<KeySym, int>& namedKeys() {
  static const auto* table = new std::map<KeySym, int>{
      {XK_BackSpace, VK_BACK},  {XK_Tab, VK_TAB},          {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
      {XK_Escape, VK_ESCAPE},   {XK_space, VK_SPACE},      {XK_Prior, VK_PRIOR},      {XK_Next, VK_NEXT},
      {XK_End, VK_END},         {XK_Home, VK_HOME},        {XK_Left, VK_LEFT},        {XK_Up, VK_UP},
      {XK_Right, VK_RIGHT},     {XK_Down, VK_DOWN},        {XK_Insert, VK_INSERT},    {XK_Delete, VK_DELETE},
      {XK_Shift_L, VK_SHIFT},   {XK_Shift_R, VK_SHIFT},    {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
      {XK_Alt_L, VK_MENU},      {XK_Alt_R, VK_MENU},       {XK_Meta_L, VK_MENU},      {XK_Meta_R, VK_MENU},
      {XK_ISO_Level3_Shift, VK_MENU}, {XK_Pause, 0x13},    {XK_Caps_Lock, 0x14},      {XK_Num_Lock, 0x90},
      {XK_Scroll_Lock, 0x91},   {XK_Print, 0x2C},          {XK_Menu, 0x5D},           {XK_Super_L, 0x5B},
      {XK_Super_R, 0x5C},
      // The punctuation keys of the main block, by the keys' unshifted symbols.
      {XK_semicolon, 0xBA},     {XK_equal, 0xBB},          {XK_comma, 0xBC},          {XK_minus, 0xBD},
      {XK_period, 0xBE},        {XK_slash, 0xBF},          {XK_grave, 0xC0},          {XK_bracketleft, 0xDB},
      {XK_backslash, 0xDC},     {XK_bracketright, 0xDD},   {XK_apostrophe, 0xDE},     {XK_less, 0xE2},
      // The keypad: digits and operators, and its navigation keys while Num Lock is off.
      {XK_KP_Multiply, 0x6A},   {XK_KP_Add, 0x6B},         {XK_KP_Separator, 0x6C},   {XK_KP_Subtract, 0x6D},
      {XK_KP_Decimal, 0x6E},    {XK_KP_Divide, 0x6F},      {XK_KP_Enter, VK_RETURN},  {XK_KP_Home, VK_HOME},
      {XK_KP_End, VK_END},      {XK_KP_Prior, VK_PRIOR},   {XK_KP_Next, VK_NEXT},     {XK_KP_Left, VK_LEFT},
      {XK_KP_Up, VK_UP},        {XK_KP_Right, VK_RIGHT},   {XK_KP_Down, VK_DOWN},     {XK_KP_Insert, VK_INSERT},
      {XK_KP_Delete, VK_DELETE}, {XK_KP_Begin, 0x0C},      {XK_KP_Space, VK_SPACE},   {XK_KP_Tab, VK_TAB},
  };
  return *table;
}

// Writes one code point in one to four bytes, the lead byte telling the length: 0xE9 becomes C3 A9
// and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Stops at a popup because GetParent of a popup gives its owner, and going on would end at the
// owner's top level instead.
HWND topLevelOf(HWND hwnd) {
  while (GetParent(hwnd) && !(GetWindowLong(hwnd, GWL_STYLE) & WS_POPUP)) hwnd = GetParent(hwnd);
  return hwnd;
}

// True for top itself as well; unlike topLevelOf it climbs through popups to their owners. A null
// hwnd gives false.
bool within(HWND hwnd, HWND top) {
  for (; hwnd; hwnd = GetParent(hwnd))
    if (hwnd == top) return true;
  return false;
}

// By top level, the window that had the focus when the server took it away, or 0 when the focus
// was not inside.
std::map<HWND, HWND>& focusKept() {
  static auto* m = new std::map<HWND, HWND>;
  return *m;
}

}  // namespace

void StartInput() {
  Bool supported = False;
  XkbSetDetectableAutoRepeat(Conn().display, True, &supported);
}

// Both cases of a letter give the capital's code, so XK_b and XK_B are 0x42; XK_KP_7 gives 0x60 +
// 7 = 0x67.
int VirtualKeyOf(KeySym k) {
  if (k >= XK_a && k <= XK_z) return static_cast<int>('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return static_cast<int>('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return static_cast<int>('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F24) return static_cast<int>(VK_F1 + (k - XK_F1));
  if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<int>(0x60 + (k - XK_KP_0));
  auto it = namedKeys().find(k);
  return it == namedKeys().end() ? 0 : it->second;
}

// Latin-1 keysyms are their code points; others carry the code point above 0x01000000.
std::string TypedText(XKeyEvent& e) {
  char bytes[32];
  KeySym keysym = 0;
  int n = XLookupString(&e, bytes, sizeof bytes, &keysym, nullptr);
  std::string out;
  // Such a keysym holds its code point directly: 0x010020AC less 0x01000000 is 0x20AC, the euro
  // sign.
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
    appendUtf8(out, keysym - 0x01000000);
    return out;
  }
  // The bytes are Latin-1, so each is a code point. Without the unsigned cast, 0xE9 could become a
  // negative char and then a huge code.
  for (int i = 0; i < n; ++i) appendUtf8(out, static_cast<unsigned char>(bytes[i]));
  return out;
}

// A key the table does not name still types its text (a letter of another layout, say).
constexpr int kOtherTypingKey = 0xDF;

void OnKey(XKeyEvent& e) {
  // Group 0, level 0 is the unshifted symbol, so the virtual key stays the same under Shift:
  // Shift+1 on a US layout is still '1', while TypedText gives "!".
  int vk = VirtualKeyOf(XkbKeycodeToKeysym(Conn().display, static_cast<KeyCode>(e.keycode), 0, 0));
  // The text is looked up for releases too, so that a key without a code of its own sends its
  // key-up as well as its key-down.
  if (!vk && !TypedText(e).empty()) vk = kOtherTypingKey;
  if (!vk) return;
  bool down = e.type == KeyPress;
  // Only the press carries text; a release passes an empty string, or each character would be
  // typed twice.
  platform::InjectKey(vk, down, down ? TypedText(e) : std::string());
}

void OnButton(const XButtonEvent& e) {
  POINT at{e.x_root, e.y_root};
  bool press = e.type == ButtonPress;
  if (e.button == Button1 || e.button == Button3) {
    platform::InjectMouse(at, e.button == Button1 ? MK_LBUTTON : MK_RBUTTON,
                          press ? platform::MouseKind::Press : platform::MouseKind::Release);
    return;
  }
  // X reports a wheel notch as a press and a release of button 4 or 5, so only the press counts.
  // Other buttons end here as well.
  if (!press || (e.button != Button4 && e.button != Button5)) return;
  // The wheel goes to the window with the focus, not the one under the pointer, and is lost when
  // there is none or it is disabled.
  HWND target = GetFocus();
  if (!target || !IsWindowEnabled(target)) return;
  platform::KeyStates keys;
  WPARAM flags = 0;
  // Each held button or modifier is recorded twice, as a flag in the message and as a key state
  // sent along with it.
  const struct {
    unsigned mask;
    UINT flag;
    int key;
  } held[] = {{Button1Mask, MK_LBUTTON, VK_LBUTTON},
              {Button3Mask, MK_RBUTTON, VK_RBUTTON},
              {ShiftMask, MK_SHIFT, VK_SHIFT},
              {ControlMask, MK_CONTROL, VK_CONTROL}};
  for (const auto& h : held)
    if (e.state & h.mask) {
      flags |= h.flag;
      keys.set(static_cast<size_t>(h.key));
    }
  int delta = e.button == Button4 ? kWheelStep : -kWheelStep;
  // The flags go in the low word and the signed delta in the high word: one notch down with
  // Control held is 0xFF88 (-120) over 0x0008.
  platform::PostInputMessage(MSG{target, kMouseWheel, MAKEWPARAM(static_cast<int>(flags), delta),
                                 MAKELPARAM(at.x, at.y), static_cast<DWORD>(e.time), at},
                             keys, std::string());
}

void OnMotion(const XMotionEvent& e) {
  platform::InjectMouse(POINT{e.x_root, e.y_root}, 0, platform::MouseKind::Move);
}

// The focus inside a top level is kept while the server's focus is elsewhere.
void OnFocus(const XFocusChangeEvent& e) {
  // These are not real moves of the focus: a grab begins or ends, the focus passes to or from a
  // child X window, or it merely follows the pointer.
  if (e.mode == NotifyGrab || e.mode == NotifyUngrab || e.detail == NotifyInferior || e.detail == NotifyPointer)
    return;
  HWND top = WindowOfX(e.window);
  if (!top) return;
  if (e.type == FocusIn) {
    SendMessage(top, WM_ACTIVATE, kActive, 0);
    // Looked up after the activation message, so the kept window overrides a focus set by that
    // handler. It may have been destroyed or moved to another parent meanwhile; then the top level
    // itself gets the focus.
    HWND kept = focusKept()[top];
    SetFocus(IsWindow(kept) && within(kept, top) ? kept : top);
    return;
  }
  HWND focus = GetFocus();
  // Recorded before the deactivation message, whose handler may move the focus.
  focusKept()[top] = within(focus, top) ? focus : 0;
  SendMessage(top, WM_ACTIVATE, kInactive, 0);
  if (focus && topLevelOf(focus) == top) SetFocus(0);
}

}  // namespace platform::x11
