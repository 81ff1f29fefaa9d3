#include "testing/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/user/display.h"

namespace testkit {
namespace {

constexpr int kStartMs = 15000;

bool installed(const char* program) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The display number Xvfb writes on the descriptor once it listens, or "" when it ends first.
std::string readDisplayNumber(int fd) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kStartMs) <= 0) return "";
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return "";
    if (c == '\n') return got;
    got += c;
  }
}

// Xvfb servers started side by side can pick the same free display; the loser ends at once and
// is started again.
constexpr int kStartAttempts = 5;

}  // namespace

// Starts one Xvfb and answers its display number, or "" (the child reaped) when it ends first.
std::string XServer::start(const std::string& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  std::string fd = std::to_string(fds[1]);
  pid_ = fork();
  if (pid_ == 0) {
    fcntl(fds[1], F_SETFD, 0);  // the one descriptor Xvfb keeps
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                                     "-nolisten", "tcp", "-noreset", nullptr};
    execvp("Xvfb", const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(fds[1]);
  std::string number = pid_ > 0 ? readDisplayNumber(fds[0]) : "";
  close(fds[0]);
  if (number.empty() && pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  return number;
}

XServer::XServer(int width, int height, int depth) {
  if (!installed("Xvfb")) {
    reason_ = "Xvfb is not installed: the X11 test is skipped";
    return;
  }
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  std::string number;
  for (int attempt = 0; attempt < kStartAttempts && number.empty(); ++attempt) number = start(screen);
  if (number.empty()) {
    reason_ = "Xvfb did not start";
    return;
  }
  name_ = ":" + number;
  available_ = true;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
}

bool XServer::Select() {
  if (!available_) return false;
  std::string error;
  if (platform::SelectDisplay(platform::DisplayKind::X11, name_.c_str(), &error)) return true;
  reason_ = error;
  return false;
}

}  // namespace testkit
