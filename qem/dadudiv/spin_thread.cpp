#include "qem/dadudiv/spin_thread.h"

#include <algorithm>
#include <chrono>

#include "platform/kernel/local_time.h"
#include "platform/user/window.h"
#include "qem/dadudiv/spin_cloud.h"

namespace {

// A thread held up for longer than this many periods turns once, not in a burst.
constexpr DWORD kMostPeriods = 30;

}  // namespace

void SpinThread::Resume() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (state_ == kRunning) return;
  last_ = GetTickCount();
  if (state_ == kPaused) {
    state_ = kRunning;
    lock.unlock();
    wake_.notify_all();
    return;
  }
  state_ = kRunning;
  thread_ = std::thread(&SpinThread::Run, this);
}

// Returns once no step is under way, so that nothing turns after it.
void SpinThread::Suspend() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (state_ != kRunning) return;
  state_ = kPaused;
  wake_.notify_all();
  wake_.wait(lock, [this] { return !stepping_; });
}

void SpinThread::Terminate() {
  std::thread ending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    state_ = kStopping;
    ending = std::move(thread_);
  }
  wake_.notify_all();
  ending.join();
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = kIdle;
}

bool SpinThread::Alive() {
  std::lock_guard<std::mutex> lock(mutex_);
  return thread_.joinable();
}

bool SpinThread::Running() {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ == kRunning;
}

void SpinThread::Poke() { wake_.notify_all(); }

void SpinThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (state_ == kStopping) return;
    if (state_ == kPaused) {
      // Resume restarts the count from its own moment, so no period of the pause is made up.
      wake_.wait(lock, [this] { return state_ != kPaused; });
      continue;
    }
    DWORD elapsed = GetTickCount() - last_;
    DWORD periods = elapsed / SpinCloud::kPeriodMs;
    if (periods == 0) {
      // The tick source may be replaced, so it is looked at again at least once a period.
      wake_.wait_for(lock, std::chrono::milliseconds(SpinCloud::kPeriodMs - elapsed));
      continue;
    }
    last_ += periods * SpinCloud::kPeriodMs;
    if (periods > kMostPeriods) periods = 1;
    stepping_ = true;
    lock.unlock();
    for (DWORD k = 0; k < periods; ++k) cloud_.Step();
    HWND window = cloud_.GetWindow();
    tagRECT box = cloud_.GetPlotRect();
    if (window) InvalidateRect(window, &box, FALSE);
    lock.lock();
    stepping_ = false;
    wake_.notify_all();
  }
}
