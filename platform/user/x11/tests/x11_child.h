#pragma once
// Another X client as a child process: started from an argument vector on the test server's
// display, fed on its input, its output collected while our own events are served, ended by its
// process id.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/user/x11/tests/x11_test_support.h"

extern char** environ;

namespace x11test {

class Child {
 public:
  // Fails (Started false) when the program cannot be run.
  explicit Child(std::vector<std::string> args) {
    signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> env{"DISPLAY=" + Server().Name()};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    CloseInput();
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  // Writes all of it and closes the child's input.
  void Feed(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = write(in_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    CloseInput();
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Its output until it ends (at most the time given), our events served meanwhile; its exit
  // status in status, -1 when it did not end.
  std::string Output(int* status = nullptr, int seconds = 20) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool open = true;
    while (std::chrono::steady_clock::now() < until) {
      Serve();
      pollfd p{out_, POLLIN, 0};
      poll(&p, 1, 5);
      char buf[65536];
      ssize_t n;
      while ((n = read(out_, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
      if (n == 0) open = false;
      int s = 0;
      if (!open && waitpid(pid_, &s, WNOHANG) == pid_) {
        ended_ = true;
        if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        return got;
      }
    }
    if (status) *status = -1;
    return got;
  }

  // Our events and messages, once.
  static void Serve() {
    platform::x11::ReadEvents();
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    XFlush(Ours());
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool ended_ = false;
};

}  // namespace x11test
