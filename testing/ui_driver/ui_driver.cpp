/*
 * Plays a user against the program inside the test's own process: the program runs on the calling
 * thread, while a script on a second thread sends keys and mouse events through the X server and
 * reads windows and pixels back. Checks that need the program's thread go through a locked queue,
 * which a thread timer set in Run empties. The window and input methods work over the driver's own
 * X connection, so it must have opened before they are called.
 */
#include "testing/ui_driver/ui_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "platform/kernel/ini_file.h"
#include "platform/kernel/process.h"
#include "platform/user/message.h"
#include "platform/user/timer.h"
#include "solvarine/frame/startup.h"
#include "testing/whole_file.h"
// After gtest and our headers: the X headers' macros would meet their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace uitest {
namespace {

::Display* of(void* d) { return static_cast<::Display*>(d); }

// Checks handed to the program's thread, taken by a thread timer of its own.
std::mutex tasksLock;
std::deque<std::function<void()>> tasks;

void takeTasks(HWND, UINT, UINT_PTR, DWORD) {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(tasksLock);
      if (tasks.empty()) return;
      // Each task leaves the queue before it runs, and runs with the lock released, so it may post
      // further tasks; those are taken in the same pass.
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    task();
  }
}

// The shown top-level windows of the screen with their titles (empty for a window with none).
std::vector<std::pair<Window, std::string>> topLevels(::Display* d) {
  std::vector<std::pair<Window, std::string>> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, children[i], &name) && name) {
      title = name;
      XFree(name);
    }
    out.push_back({children[i], title});
  }
  if (children) XFree(children);
  return out;
}

// The key of a keysym and whether Shift makes it, read from the server's keyboard map.
std::pair<KeyCode, bool> keyOf(::Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  int perCode = 0;
  KeySym* syms = XGetKeyboardMapping(d, code, 1, &perCode);
  // With a key whose map starts a, A, the keysym A (0x41) is second and needs Shift, while a
  // (0x61) is first and does not.
  const bool shift = syms && perCode > 1 && syms[0] != sym && syms[1] == sym;
  if (syms) XFree(syms);
  return {code, shift};
}

}  // namespace

ProgramFolders::ProgramFolders(const std::string& name) : scratch_(name) {
  for (const char* folder : {"prefs", "logs"}) std::filesystem::create_directory(scratch_.File(folder));
  WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", scratch_.File("prefs").c_str(), "Morvenhale.ini");
  WritePrivateProfileString("Morvenhale Locations", "LogFile", (scratch_.File("logs") + "/").c_str(), "Morvenhale.ini");
}

std::string ProgramFolders::CopyExample(const std::string& name) const {
  const std::string copy = scratch_.File(name);
  // copy_file throws when the target is there already, so each example can be copied once per
  // object.
  std::filesystem::copy_file(std::string(SOLVARINE_EXAMPLES_DIR) + "/" + name, copy);
  return copy;
}

std::string ProgramFolders::LogText() const { return testkit::ReadWhole(scratch_.File("logs/Log.txt")); }

UiDriver::UiDriver(testkit::XServer& server) {
  // Two threads speak to the server: Xlib must know before its first call.
  XInitThreads();
  if (!server.Available()) {
    reason_ = server.Reason();
    return;
  }
  if (!server.Select()) {
    reason_ = server.Reason();
    return;
  }
  display_ = XOpenDisplay(server.Name().c_str());
  ready_ = display_ != nullptr;
  if (!display_) reason_ = "the driver's connection to " + server.Name() + " did not open";
}

// Opens no X connection: for scripts that use only Run and the task queue.
UiDriver::UiDriver() : ready_(true) {}

UiDriver::~UiDriver() {
  if (display_) XCloseDisplay(of(display_));
}

// The limit counts from the end of the script, not from the start of the program. The script is
// expected to close the program; if it still runs when the limit passes, the test fails and a quit
// message is posted to end its loop. The result is the program's own exit status.
int UiDriver::Run(const std::vector<std::string>& operands, const std::function<void(UiDriver&)>& script,
                  std::chrono::milliseconds limit) {
  std::vector<std::string> texts = {SOLVARINE_PROGRAM};
  texts.insert(texts.end(), operands.begin(), operands.end());
  std::vector<char*> argv;
  // The pointers refer into texts, which therefore must not grow after this point.
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  // Taken here, on the program's thread; inside the lambda it would name the driver's.
  const DWORD ui = GetCurrentThreadId();
  // No window owns the timer, so its ticks come through this thread's message queue, about every
  // 20 ms while the program pumps messages.
  const UINT_PTR timer = SetTimer(0, 0, 20, takeTasks);
  std::atomic<bool> ended{false};
  std::thread driver([&] {
    script(*this);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ended && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) {
      ADD_FAILURE() << "the program still ran after the script";
      PostThreadMessage(ui, WM_QUIT, 0, 0);
    }
  });
  const int status = OwlMain(static_cast<int>(texts.size()), argv.data());
  ended = true;
  // Waits for the script also when the program ended early, since the thread uses locals of this
  // call.
  driver.join();
  KillTimer(0, timer);
  std::lock_guard<std::mutex> lock(tasksLock);
  // Tasks not taken would otherwise run in the next program started, perhaps with their captures
  // gone.
  tasks.clear();
  return status;
}

XWindowId UiDriver::WaitForWindow(const std::string& part, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    for (const auto& [window, title] : topLevels(of(display_)))
      if (title.find(part) != std::string::npos) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < until);
  return 0;
}

bool UiDriver::WaitUntilGone(const std::string& part, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Every matching window must be gone, and the look comes before the clock, so a zero limit
    // still gets one look.
    bool there = false;
    for (const auto& [window, title] : topLevels(of(display_))) there = there || title.find(part) != std::string::npos;
    if (!there) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string UiDriver::TitleOf(XWindowId window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(of(display_), window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

std::vector<std::string> UiDriver::Titles() {
  std::vector<std::string> out;
  for (const auto& [window, title] : topLevels(of(display_))) out.push_back(title.empty() ? "(no title)" : title);
  return out;
}

void UiDriver::Focus(XWindowId window) {
  XSetInputFocus(of(display_), window, RevertToParent, CurrentTime);
  // XSync returns once the server has handled the request, so keys sent next come after the change
  // of focus.
  XSync(of(display_), False);
}

void UiDriver::Key(unsigned long keysym, unsigned modifiers) {
  ::Display* d = of(display_);
  auto [code, shift] = keyOf(d, keysym);
  std::vector<KeyCode> held;
  if (modifiers & ControlMask) held.push_back(XKeysymToKeycode(d, XK_Control_L));
  if ((modifiers & ShiftMask) || shift) held.push_back(XKeysymToKeycode(d, XK_Shift_L));
  for (KeyCode h : held) XTestFakeKeyEvent(d, h, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  // Released in reverse: for Control with A, Control and Shift go down, A is struck, and Shift
  // comes up before Control.
  for (auto h = held.rbegin(); h != held.rend(); ++h) XTestFakeKeyEvent(d, *h, False, CurrentTime);
  XSync(d, False);
}

void UiDriver::Type(const std::string& text) {
  // Printable ASCII keysyms are the characters' own codes.
  for (char c : text) Key(static_cast<unsigned char>(c));
}

std::vector<unsigned> UiDriver::ScreenImage(int x, int y, int width, int height) {
  std::vector<unsigned> out;
  ::Display* d = of(display_);
  XSync(d, False);
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return out;
  // Row by row, so the pixel at column c and row r of the area is element r * width + c; the mask
  // keeps the low 24 bits.
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) out.push_back(unsigned(XGetPixel(image, column, row)) & 0xFFFFFFu);
  XDestroyImage(image);
  return out;
}

void UiDriver::Click(int x, int y) {
  ::Display* d = of(display_);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

// Both clicks go in one request stream, so a busy machine cannot part them by more than the
// double-click time.
void UiDriver::DoubleClick(int x, int y) {
  ::Display* d = of(display_);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  for (int k = 0; k < 2; ++k) {
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
  }
  XSync(d, False);
}

void UiDriver::Drag(int fromX, int fromY, int toX, int toY) {
  ::Display* d = of(display_);
  const int screen = DefaultScreen(d);
  XTestFakeMotionEvent(d, screen, fromX, fromY, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  constexpr int kSteps = 8;
  for (int k = 1; k <= kSteps; ++k) {
    // Multiplying before dividing makes the last step land exactly on the target: from 10 to 30
    // the steps are at 12, 15, 17, 20, 22, 25, 27 and 30.
    XTestFakeMotionEvent(d, screen, fromX + (toX - fromX) * k / kSteps, fromY + (toY - fromY) * k / kSteps, CurrentTime);
    XSync(d, False);
    // Each step seen on its own, as a hand moves: motion folded into one would skip the drag.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

void UiDriver::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(tasksLock);
  tasks.push_back(std::move(task));
}

// Must be called from the script's thread: on the program's own thread the wait would hold up the
// very timer that takes the task. False means the check had not finished in time; it may still run
// later, so its captures must outlive the call.
bool UiDriver::OnUiThread(const std::function<void()>& check, std::chrono::milliseconds limit) {
  // Shared with the queued task, which may set the promise after a timed-out call has returned.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> taken = done->get_future();
  {
    std::lock_guard<std::mutex> lock(tasksLock);
    tasks.push_back([check, done] {
      check();
      done->set_value();
    });
  }
  return taken.wait_for(limit) == std::future_status::ready;
}

}  // namespace uitest
