#pragma once
// An Xvfb of the test's own: started with -displayfd so it picks a free display, waited for,
// selected as the process's display (once per process) and killed by its process id at the end.
// Without Xvfb installed the fixture is not available and says why.
#include <sys/types.h>

#include <string>

namespace testkit {

class XServer {
 public:
  // A screen of width x height at depth 24 (or the depth asked).
  explicit XServer(int width = 1280, int height = 1024, int depth = 24);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Available() const { return available_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Name() const { return name_; }  // ":N"
  pid_t Pid() const { return pid_; }
  // Selects X11 on this server for the process; false (with Reason) when that fails.
  bool Select();

 private:
  std::string start(const std::string& screen);

  bool available_ = false;
  std::string reason_;
  std::string name_;
  pid_t pid_ = -1;
};

}  // namespace testkit

// Skips the test with the fixture's reason when its server is not there.
#define SKIP_WITHOUT_X_SERVER(server) \
  if (!(server).Available()) GTEST_SKIP() << (server).Reason()
