// A paste of a 1,000 x 100 cell text (about 1 MB) that xclip holds: our open, CF_TEXT read and
// close beside xclip -o of the same text into a pipe that we read.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/selection.h"
#include "testing/x_server.h"

extern char** environ;

namespace {

testkit::XServer& server() {
  static testkit::XServer s;
  return s;
}

std::string cells() {
  std::string out;
  for (int row = 0; row < 1000; ++row)
    for (int col = 0; col < 100; ++col) out += std::to_string(row * 0.001 + col) + (col == 99 ? "\r\n" : "\t");
  return out;
}

// xclip with its input and output as given (-1: none), the pipe end shut gone from it; its
// process id.
pid_t xclip(std::vector<std::string> args, int in, int out, int shut) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, shut);
  std::vector<std::string> env{"DISPLAY=" + server().Name()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
  args.insert(args.begin(), {"xclip", "-selection", "clipboard"});
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ended, by its id, before the server goes.
struct Holder {
  pid_t pid = -1;
  ~Holder() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// xclip holds the text for the whole program; false when there is no server or no xclip.
bool held(size_t* size) {
  static std::string text = cells();
  static bool ok = [] {
    if (!server().Available() || !server().Select()) return false;
    int p[2];
    if (pipe(p) != 0) return false;
    // Its output goes nowhere, so that it keeps no reader of ours waiting.
    int none = open("/dev/null", O_WRONLY);
    static Holder holder;
    pid_t pid = holder.pid = xclip({"-i", "-quiet"}, p[0], none, p[1]);
    close(none);
    close(p[0]);
    bool written = pid > 0 && write(p[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(p[1]);
    ::Display* d = platform::x11::Conn().display;
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    for (int i = 0; written && i < 500; ++i) {
      if (XGetSelectionOwner(d, clipboard) != None) return true;
      usleep(10000);
    }
    return false;
  }();
  *size = text.size();
  return ok;
}

void BM_PasteOfAMegabyteFromXclip(benchmark::State& state) {
  size_t size = 0;
  if (!held(&size)) {
    state.SkipWithError("Xvfb or xclip is not installed");
    return;
  }
  for (auto _ : state) {
    OpenClipboard(0);
    HANDLE h = GetClipboardData(CF_TEXT);
    if (GlobalSize(h) != size + 1) state.SkipWithError("the paste was not whole");
    CloseClipboard();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PasteOfAMegabyteFromXclip)->Unit(benchmark::kMillisecond);

void BM_XclipOutIntoAPipe(benchmark::State& state) {
  size_t size = 0;
  if (!held(&size)) {
    state.SkipWithError("Xvfb or xclip is not installed");
    return;
  }
  std::vector<char> buf(1 << 16);
  for (auto _ : state) {
    int p[2];
    if (pipe(p) != 0) break;
    pid_t pid = xclip({"-o", "-t", "UTF8_STRING"}, -1, p[1], p[0]);
    close(p[1]);
    size_t got = 0;
    for (ssize_t n; (n = read(p[0], buf.data(), buf.size())) > 0;) got += static_cast<size_t>(n);
    close(p[0]);
    waitpid(pid, nullptr, 0);
    if (got != size) state.SkipWithError("xclip's output was not whole");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_XclipOutIntoAPipe)->Unit(benchmark::kMillisecond);

}  // namespace
