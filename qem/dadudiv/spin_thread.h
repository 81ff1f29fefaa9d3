#pragma once
// The rotation thread: while running it applies one spin step to the cloud for every period of
// the tick source and invalidates the cloud's rectangle of the kept window. It never draws and
// never touches a DC or the settings record; the next draw on the window's thread shows the turn.
// Idle -> running (Resume) <-> paused (Suspend); Terminate from any state joins it, and a later
// Resume starts a new one.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/kernel/types.h"

class SpinCloud;

class SpinThread {
 public:
  explicit SpinThread(SpinCloud& cloud) : cloud_(cloud) {}
  ~SpinThread() { Terminate(); }
  SpinThread(const SpinThread&) = delete;
  SpinThread& operator=(const SpinThread&) = delete;

  void Resume();
  void Suspend();
  void Terminate();
  // Whether a thread exists, and whether it is turning.
  bool Alive();
  bool Running();
  // Makes the thread look at the tick source now, as a test does after moving it.
  void Poke();

 private:
  enum State { kIdle, kRunning, kPaused, kStopping };
  void Run();

  SpinCloud& cloud_;
  std::mutex mutex_;
  std::condition_variable wake_;
  State state_ = kIdle;
  DWORD last_ = 0;
  bool stepping_ = false;
  std::thread thread_;
};
