#pragma once
// The whole program in a test on an X server of the test's own: the start-up of solvarine_app
// runs on the test's thread as the program runs it, while a driver thread works the program as a
// user does, with input injected through XTest on a connection of its own, waits (with a limit)
// for windows by their titles, and runs checks on the program's own thread. Made without a
// server, it runs the program on the headless back end: only Run, OnUiThread and Post work then.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"
#include "testing/x_server.h"

namespace uitest {

using XWindowId = unsigned long;
constexpr std::chrono::milliseconds kWaitLimit{20000};

// The folders a program started in a test writes to, in a scratch folder of their own: its
// preferences ("prefs") and its log ("logs"), named in Morvenhale.ini. Made once the scratch
// configuration is there, so the user's own settings are never written.
class ProgramFolders {
 public:
  explicit ProgramFolders(const std::string& name);
  std::string File(const std::string& name) const { return scratch_.File(name); }
  const std::filesystem::path& Path() const { return scratch_.Path(); }
  // A data set of the examples copied in; its path.
  std::string CopyExample(const std::string& name) const;
  std::string LogText() const;

 private:
  testkit::ScratchFolder scratch_;
};

class UiDriver {
 public:
  // Selects the server for the process (once) and opens the driver's own connection.
  explicit UiDriver(testkit::XServer& server);
  // The headless back end, the process's default: no window shows and no input is injected.
  UiDriver();
  ~UiDriver();
  UiDriver(const UiDriver&) = delete;
  UiDriver& operator=(const UiDriver&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Reason() const { return reason_; }

  // Runs the program's start-up with the operands on the calling thread and script on the driver
  // thread; the start-up's status. A program still running once the script returned and limit
  // passed has its loop ended, so a lost window fails the test instead of hanging it.
  int Run(const std::vector<std::string>& operands, const std::function<void(UiDriver&)>& script,
          std::chrono::milliseconds limit = kWaitLimit);

  // For the script, on the driver thread.
  // The top-level window whose title holds part; 0 when none came within limit.
  XWindowId WaitForWindow(const std::string& part, std::chrono::milliseconds limit = kWaitLimit);
  // Waits until no top-level window has a title holding part; false when one still does.
  bool WaitUntilGone(const std::string& part, std::chrono::milliseconds limit = kWaitLimit);
  std::string TitleOf(XWindowId window);
  // The titles of the shown top-level windows, for a failure's message.
  std::vector<std::string> Titles();
  // Gives the window the keyboard, as a window manager does when it is clicked.
  void Focus(XWindowId window);
  // A key pressed and let go with the modifiers held (ControlMask, ShiftMask of X).
  void Key(unsigned long keysym, unsigned modifiers = 0);
  // Each character typed as its key, with Shift where the character needs it.
  void Type(const std::string& text);
  // The screen's pixels in the rectangle as the server shows them, 0x00RRGGBB, row by row.
  std::vector<unsigned> ScreenImage(int x, int y, int width, int height);
  // A left click at a point of the screen.
  void Click(int x, int y);
  // Two left clicks at the point, close enough in time to make a double click.
  void DoubleClick(int x, int y);
  // The left button pressed at one point of the screen, moved in steps to the other and let go
  // there, as a rubber-band drag is made.
  void Drag(int fromX, int fromY, int toX, int toY);
  // Runs check on the program's thread between two of its messages and waits for it; false when
  // the thread did not take it within limit.
  bool OnUiThread(const std::function<void()>& check, std::chrono::milliseconds limit = kWaitLimit);
  // Hands the task to the program's thread without waiting for it: a task that opens a modal
  // window runs on inside that window's loop, where further tasks still reach the thread.
  void Post(std::function<void()> task);

 private:
  void* display_ = nullptr;  // the driver's ::Display
  bool ready_ = false;
  std::string reason_;
};

}  // namespace uitest
