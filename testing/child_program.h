#pragma once
// A program run as a child process, as a user runs it: an argument vector, a working folder, the
// environment with some variables replaced or removed, and what it wrote to stdout and stderr.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/scratch_folder.h"
#include "testing/whole_file.h"

extern char** environ;

namespace testkit {

struct ChildOutcome {
  int status = -1;  // the exit status; -1 when it did not start or did not end by itself
  std::string out;
  std::string err;
};

class ChildProgram {
 public:
  // Variables given an empty value are removed from the child's environment.
  ChildProgram(std::vector<std::string> argv, std::string folder, std::map<std::string, std::string> variables)
      : argv_(std::move(argv)), folder_(std::move(folder)), variables_(std::move(variables)) {}
  ~ChildProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool Start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (!variables_.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : variables_)
      if (!value.empty()) env.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (std::string& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder_.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawn(&pid_, argv_[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = -1;
    return pid_ > 0;
  }
  // Waits up to limit for the child to end; a child still running is killed.
  ChildOutcome Wait(std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    ChildOutcome outcome;
    if (pid_ <= 0) return outcome;
    const auto until = std::chrono::steady_clock::now() + limit;
    int wstatus = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &wstatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
    }
    outcome.out = ReadWhole(out_);
    outcome.err = ReadWhole(err_);
    return outcome;
  }

 private:
  std::vector<std::string> argv_;
  std::string folder_;
  std::map<std::string, std::string> variables_;
  ScratchFolder streams_{"child-streams"};
  std::string out_ = streams_.File("out.txt"), err_ = streams_.File("err.txt");
  pid_t pid_ = -1;
};

// Runs the program to its end.
inline ChildOutcome RunChild(std::vector<std::string> argv, std::string folder,
                             std::map<std::string, std::string> variables) {
  ChildProgram child(std::move(argv), std::move(folder), std::move(variables));
  if (!child.Start()) return {-1, "", "could not start"};
  return child.Wait();
}

}  // namespace testkit
