// The program on a real X server, as a user starts it: a child process on the test's own Xvfb,
// seen from the test's own X connection, and closed as a window manager closes a window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "testing/child_program.h"
#include "testing/x_server.h"
// After gtest, whose None and Bool the X headers' macros would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A top-level window of the server whose name holds part, waited for up to limit; 0 when none.
Window windowTitled(::Display* d, const std::string& part, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
          if (std::string(name).find(part) != std::string::npos) found = children[i];
          XFree(name);
        }
      }
      if (children) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// What a window manager sends when the user clicks a window's close button.
void askToClose(::Display* d, Window w) {
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

TEST(ProgramOnXTest, TheFrameShowsItsFileAndEndsWhenClosed) {
  testkit::XServer server;
  SKIP_WITHOUT_X_SERVER(server);
  testkit::ScratchFolder scratch("program-on-x");
  std::filesystem::create_directory(scratch.File("config"));
  const std::string iris = scratch.File("iris.csv");
  std::filesystem::copy_file(std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv", iris);
  testkit::ChildProgram program({SOLVARINE_PROGRAM, "--display", server.Name(), iris}, "",
                                {{"MORVENHALE_CONFIG", scratch.File("config")}, {"DISPLAY", ""}});
  ASSERT_TRUE(program.Start());
  ::Display* d = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(d, nullptr);
  const Window frame = windowTitled(d, "iris.csv", std::chrono::seconds(60));
  ASSERT_NE(frame, 0u) << program.Wait(std::chrono::seconds(1)).err;
  char* name = nullptr;
  XFetchName(d, frame, &name);
  EXPECT_NE(std::string(name ? name : "").find("Solvarine"), std::string::npos) << (name ? name : "");
  if (name) XFree(name);
  askToClose(d, frame);
  testkit::ChildOutcome outcome = program.Wait(std::chrono::seconds(60));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  XCloseDisplay(d);
}

// A display number with no server and no socket.
std::string unservedDisplay() {
  int m = 400;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(m)) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(m) + "-lock"))
    ++m;
  return ":" + std::to_string(m);
}

// Without an option, $DISPLAY chooses: the frame goes to its server when it answers; a script
// still ends by itself; a server that does not answer leaves the start headless, not failed.
TEST(ProgramOnXTest, TheEnvironmentsDisplayIsUsedWhenItAnswers) {
  testkit::XServer server;
  SKIP_WITHOUT_X_SERVER(server);
  testkit::ScratchFolder scratch("program-env-x");
  std::filesystem::create_directory(scratch.File("config"));
  const std::string iris = std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv";
  const std::string script = scratch.File("load.sscript");
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "L %s\nX now\n", iris.c_str());
    std::fclose(f);
  }
  const std::string config = scratch.File("config");
  {
    testkit::ChildProgram program({SOLVARINE_PROGRAM, iris}, "", {{"MORVENHALE_CONFIG", config}, {"DISPLAY", server.Name()}});
    ASSERT_TRUE(program.Start());
    ::Display* d = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(d, nullptr);
    const Window frame = windowTitled(d, "iris.csv", std::chrono::seconds(60));
    EXPECT_NE(frame, 0u) << "the frame is on $DISPLAY";
    if (frame) askToClose(d, frame);
    EXPECT_EQ(program.Wait(std::chrono::seconds(60)).status, 0);
    XCloseDisplay(d);
  }
  testkit::ChildOutcome batch =
      testkit::RunChild({SOLVARINE_PROGRAM, script}, "", {{"MORVENHALE_CONFIG", config}, {"DISPLAY", server.Name()}});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(batch.err, "") << "a script ends by itself, with no window waiting";
  testkit::ChildOutcome unserved =
      testkit::RunChild({SOLVARINE_PROGRAM, iris}, "", {{"MORVENHALE_CONFIG", config}, {"DISPLAY", unservedDisplay()}});
  EXPECT_EQ(unserved.status, 0) << unserved.err;
  EXPECT_EQ(unserved.err, "");
}

TEST(ProgramOnXTest, ADisplayNobodyServesEndsTheStartWithOne) {
  const std::string name = unservedDisplay();
  testkit::ScratchFolder scratch("program-no-x");
  std::filesystem::create_directory(scratch.File("config"));
  testkit::ChildOutcome outcome =
      testkit::RunChild({SOLVARINE_PROGRAM, "--display", name, std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv"}, "",
                        {{"MORVENHALE_CONFIG", scratch.File("config")}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "solvarine: Cannot open X display \"" + name + "\"\n");
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
