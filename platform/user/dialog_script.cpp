#include "platform/user/dialog_script.h"

#include <cctype>
#include <deque>
#include <map>
#include <mutex>

#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_state.h"
#include "platform/user/display.h"
#include "platform/user/list_box.h"

namespace {

struct Scripts {
  std::mutex mutex;
  std::map<std::string, std::deque<std::vector<platform::DialogStep>>> queued;
  std::vector<platform::DialogRun> runs;
};

Scripts& scripts() {
  static auto* s = new Scripts;
  return *s;
}

std::string classOf(HWND hwnd) {
  char name[64] = {};
  GetClassName(hwnd, name, sizeof name);
  std::string s(name);
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string textOf(HWND hwnd) {
  char text[1024] = {};
  GetWindowText(hwnd, text, sizeof text);
  return text;
}

// Runs the messages the input caused until the queue is empty.
void drain(HWND dialog) {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!IsWindow(dialog) || !IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

void holdModifiers(UINT modifiers, bool down) {
  if (modifiers & platform::kStepShift) platform::InjectKey(VK_SHIFT, down);
  if (modifiers & platform::kStepControl) platform::InjectKey(VK_CONTROL, down);
  if (modifiers & platform::kStepAlt) platform::InjectKey(VK_MENU, down);
}

void clickAt(POINT screen) {
  platform::InjectMouse(screen, MK_LBUTTON, platform::MouseKind::Move);
  platform::InjectMouse(screen, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(screen, MK_LBUTTON, platform::MouseKind::Release);
}

POINT centreOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A control that a click at its centre reaches: enabled, shown and not covered.
HWND target(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (!c || !IsWindowVisible(c) || !IsWindowEnabled(c)) return 0;
  for (HWND hit = platform::InputWindowFromPoint(centreOf(c)); hit; hit = GetParent(hit))
    if (hit == c) return c;
  return 0;
}

// The screen centre of a list's item, scrolled into view first; false for an item it lacks.
bool itemCentre(HWND list, int item, POINT* at) {
  if (item < 0 || item >= SendMessage(list, LB_GETCOUNT, 0, 0)) return false;
  RECT client{}, r{};
  GetClientRect(list, &client);
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  if (r.top < client.top || r.bottom > client.bottom) {
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(item), 0);
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  }
  *at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list, at);
  return true;
}

// A combo box's items are clicked in its dropped list, which a click on its face opens.
HWND listFor(HWND dialog, HWND control) {
  if (classOf(control) != kComboBoxClassName) return control;
  if (!SendMessage(control, CB_GETDROPPEDSTATE, 0, 0)) {
    RECT r{};
    GetWindowRect(control, &r);
    clickAt(POINT{r.right - 4, (r.top + r.bottom) / 2});
    drain(dialog);
  }
  return platform::ComboBoxList(control);
}

bool selectItems(HWND dialog, HWND control, const platform::DialogStep& step) {
  holdModifiers(step.modifiers, true);
  bool ok = true;
  for (int item : step.items) {
    HWND list = listFor(dialog, control);
    POINT at{};
    if (!list || !itemCentre(list, item, &at)) {
      ok = false;
      break;
    }
    clickAt(at);
    drain(dialog);
  }
  holdModifiers(step.modifiers, false);
  return ok;
}

bool doubleClick(HWND dialog, HWND control, int item) {
  POINT at = centreOf(control);
  if (item >= 0 && !itemCentre(control, item, &at)) return false;
  clickAt(at);
  drain(dialog);
  clickAt(at);
  return true;
}

// The virtual key a character is typed with, where there is an obvious one.
int keyOf(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return std::toupper(static_cast<unsigned char>(c));
  if (c == ' ') return VK_SPACE;
  return 0;
}

// One character at a time: an ASCII byte, or a UTF-8 sequence whole.
void type(HWND dialog, HWND control, const std::string& text) {
  clickAt(centreOf(control));
  drain(dialog);
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    std::string one = text.substr(i, n);
    i += n;
    int vk = n == 1 ? keyOf(one[0]) : 0;
    platform::InjectKey(vk, true, one);
    platform::InjectKey(vk, false);
    drain(dialog);
  }
}

platform::DialogControlRecord recordOf(HWND c) {
  platform::DialogControlRecord r{GetDlgCtrlID(c), classOf(c), textOf(c), 0, IsWindowEnabled(c) != FALSE,
                                  IsWindowVisible(c) != FALSE, {}, {}};
  if (r.className == kButtonClassName) r.check = static_cast<int>(SendMessage(c, BM_GETCHECK, 0, 0));
  bool list = r.className == kListBoxClassName, combo = r.className == kComboBoxClassName;
  if (!list && !combo) return r;
  UINT count = list ? LB_GETCOUNT : CB_GETCOUNT, length = list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
       get = list ? LB_GETTEXT : CB_GETLBTEXT;
  LRESULT n = SendMessage(c, count, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    LRESULT len = SendMessage(c, length, static_cast<WPARAM>(i), 0);
    std::string line(static_cast<size_t>(len > 0 ? len : 0) + 1, '\0');
    SendMessage(c, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&line[0]));
    line.resize(static_cast<size_t>(len > 0 ? len : 0));
    r.items.push_back(line);
    bool selected = list ? SendMessage(c, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0
                         : SendMessage(c, CB_GETCURSEL, 0, 0) == i;
    if (selected) r.selection.push_back(static_cast<int>(i));
  }
  return r;
}

}  // namespace

namespace platform {

DialogStep DialogStep::Click(int id) {
  DialogStep s;
  s.kind = Kind::Click;
  s.id = id;
  return s;
}

DialogStep DialogStep::DoubleClick(int id, int item) {
  DialogStep s;
  s.kind = Kind::DoubleClick;
  s.id = id;
  s.item = item;
  return s;
}

DialogStep DialogStep::Type(int id, const std::string& text) {
  DialogStep s;
  s.kind = Kind::Type;
  s.id = id;
  s.text = text;
  return s;
}

DialogStep DialogStep::Key(int key, UINT modifiers) {
  DialogStep s;
  s.kind = Kind::Key;
  s.key = key;
  s.modifiers = modifiers;
  return s;
}

DialogStep DialogStep::SelectItems(int id, const std::vector<int>& items, UINT modifiers) {
  DialogStep s;
  s.kind = Kind::SelectItems;
  s.id = id;
  s.items = items;
  s.modifiers = modifiers;
  return s;
}

DialogStep DialogStep::Inspect(std::function<void(HWND)> check) {
  DialogStep s;
  s.kind = Kind::Inspect;
  s.inspect = std::move(check);
  return s;
}

const DialogControlRecord* DialogRun::Control(int id) const {
  for (const auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

void QueueDialogScript(const std::string& templateName, const std::vector<DialogStep>& steps) {
  std::lock_guard<std::mutex> lock(scripts().mutex);
  scripts().queued[templateName].push_back(steps);
}

void ClearDialogScripts() {
  std::lock_guard<std::mutex> lock(scripts().mutex);
  scripts().queued.clear();
}

size_t QueuedDialogScripts(const std::string& templateName) {
  std::lock_guard<std::mutex> lock(scripts().mutex);
  auto it = scripts().queued.find(templateName);
  return it == scripts().queued.end() ? 0 : it->second.size();
}

std::vector<DialogRun> DialogRuns() {
  std::lock_guard<std::mutex> lock(scripts().mutex);
  return scripts().runs;
}

void ClearDialogRuns() {
  std::lock_guard<std::mutex> lock(scripts().mutex);
  scripts().runs.clear();
}

bool TakeDialogScript(const std::string& templateName, std::vector<DialogStep>* steps) {
  std::lock_guard<std::mutex> lock(scripts().mutex);
  auto it = scripts().queued.find(templateName);
  if (it == scripts().queued.end() || it->second.empty()) return false;
  *steps = std::move(it->second.front());
  it->second.pop_front();
  return true;
}

bool RunDialogStep(HWND dialog, const DialogStep& step) {
  if (step.kind == DialogStep::Kind::Inspect) {
    if (step.inspect) step.inspect(dialog);
    return true;
  }
  if (step.kind == DialogStep::Kind::Key) {
    if (!GetFocus()) return false;
    holdModifiers(step.modifiers, true);
    platform::InjectKey(step.key, true);
    platform::InjectKey(step.key, false);
    holdModifiers(step.modifiers, false);
    return true;
  }
  HWND control = target(dialog, step.id);
  if (!control) return false;
  switch (step.kind) {
    case DialogStep::Kind::Click: clickAt(centreOf(control)); return true;
    case DialogStep::Kind::DoubleClick: return doubleClick(dialog, control, step.item);
    case DialogStep::Kind::Type: type(dialog, control, step.text); return true;
    case DialogStep::Kind::SelectItems: return selectItems(dialog, control, step);
    default: return false;
  }
}

std::vector<size_t> RunDialogSteps(HWND dialog, const std::vector<DialogStep>& steps) {
  std::vector<size_t> failed;
  for (size_t i = 0; i < steps.size() && IsWindow(dialog); ++i) {
    if (!RunDialogStep(dialog, steps[i])) failed.push_back(i);
    drain(dialog);
  }
  return failed;
}

void RecordDialogRun(HWND dialog, intptr_t closingId, const std::vector<size_t>& failedSteps) {
  DialogRun run{DialogTemplateName(dialog), textOf(dialog), closingId, {}, failedSteps};
  for (HWND c : DialogControls(dialog)) run.controls.push_back(recordOf(c));
  std::lock_guard<std::mutex> lock(scripts().mutex);
  scripts().runs.push_back(std::move(run));
}

// A user at an interactive display closes the dialog; a headless run never waits on one.
bool DialogsWaitForUser() { return DisplayIsInteractive(); }

}  // namespace platform
