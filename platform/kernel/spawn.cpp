/*
 * Starts programs from an argument vector. _spawnv checks its arguments, settles the path with
 * SpawnTarget and hands both to the hook, or to start when no hook is installed. start launches
 * the program with this process's environment, then either waits for its exit status or leaves the
 * waiting to a detached thread.
 */
#include "platform/kernel/spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <thread>

extern char** environ;

namespace {

std::atomic<platform::SpawnHook> spawnHook{nullptr};

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool endsInExe(const std::string& name) {
  // For a shorter name, size() - 4 would wrap and substr would throw.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".exe";
}

intptr_t start(int mode, const std::string& program, const char* const* argv) {
  pid_t pid = 0;
  // posix_spawn takes the vector as char* const*; it does not change the strings.
  const int failed = posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (failed) {
    // posix_spawn returns its error instead of setting errno, which callers of _spawnv read.
    errno = failed;
    return -1;
  }
  if (mode == _P_WAIT) {
    int status = 0;
    // A signal handler can interrupt the wait, so EINTR waits again; other errors give up.
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return -1;
    // A program ended by a signal has no exit status and answers -1, the same as a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The program runs on its own; its end is collected so it leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace

namespace platform {

std::string SpawnTarget(const char* cmdname) {
  std::string path = cmdname ? cmdname : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!endsInExe(path) || exists(path)) return path;
  const size_t slash = path.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  // The extension holds no slash, so the length cannot wrap: "bin/Tool.EXE" has 12 characters and
  // its name starts at 4, which leaves the 4 of "Tool" and gives "bin/tool". The folder keeps its
  // case.
  std::string name = path.substr(nameAt, path.size() - nameAt - 4);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return path.substr(0, nameAt) + name;
}

SpawnHook SetSpawnHook(SpawnHook hook) { return spawnHook.exchange(hook); }

}  // namespace platform

intptr_t _spawnv(int mode, const char* cmdname, const char* const* argv) {
  if (!cmdname || !argv || !argv[0] || (mode != _P_WAIT && mode != _P_NOWAIT)) {
    errno = EINVAL;
    return -1;
  }
  const std::string program = platform::SpawnTarget(cmdname);
  if (platform::SpawnHook hook = spawnHook.load()) {
    std::vector<std::string> args;
    // The hook gets copies of the arguments, argv[0] included, up to the null pointer.
    for (const char* const* a = argv; *a; ++a) args.emplace_back(*a);
    return hook(mode, program, args);
  }
  return start(mode, program, argv);
}
