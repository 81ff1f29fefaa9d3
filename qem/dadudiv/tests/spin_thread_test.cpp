/*
 * Runs the spin thread against a clock that stands still until the test moves it. advance() adds
 * whole periods to the clock, pokes the thread and waits for the cloud's step count, so the
 * outcome depends on the count and hardly on real time. The window's update region then shows
 * whether a step asked for a repaint of the rectangle kept by the cloud.
 */
#include "qem/dadudiv/spin_thread.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <atomic>
#include <thread>

#include "platform/kernel/local_time.h"
#include "platform/user/message.h"
#include "platform/user/window.h"
#include "qem/dadudiv/spin_cloud.h"

namespace {

// The test moves this value while the spin thread may be reading it, hence the atomic.
std::atomic<DWORD> ticks{0};
DWORD fakeTicks() { return ticks.load(); }

LRESULT plainProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) { return DefWindowProc(hwnd, message, w, l); }

// A cloud kept on a window of this thread, and its thread on a tick source the test moves.
class SpinThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ticks = 5000;
    platform::SetTickSource(fakeTicks);
    WNDCLASS wc{0, plainProc, 0, 0, 0, "SpinThreadTestClass"};
    RegisterClass(&wc);
    window = CreateWindowEx(0, "SpinThreadTestClass", "spin", WS_VISIBLE, 0, 0, 120, 100, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    // A new visible window still has to be painted. Clearing that here leaves only the spin's own
    // invalidations for updateBox() to find.
    ValidateRect(window, nullptr);
    cloud.SetSize(10, 20, 90, 80);
    cloud.SetStep(Vec3{0, 1, 0}, 0.05);
    MvDC dc;
    dc.Set(window, 0, 0);
    cloud.KeepWindow(&dc);
    dc.Clear();
  }
  void TearDown() override {
    // The thread ends first, as it uses both the window and the tick source that are taken away
    // next.
    thread.Terminate();
    DestroyWindow(window);
    platform::SetTickSource(nullptr);
  }
  // Moves the tick source on by periods and waits until the thread has taken that many steps.
  bool advance(unsigned periods, unsigned long expected) {
    ticks += periods * SpinCloud::kPeriodMs;
    // The wait gives up after 20000 rounds of at least 200 microseconds, some 4 seconds. Leaving
    // the loop is not yet success: the final comparison also rejects too many steps.
    for (int i = 0; i < 20000 && cloud.StepsTaken() < expected; ++i) {
      thread.Poke();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return cloud.StepsTaken() == expected;
  }
  // The window's update box once its thread has looked at the queue.
  tagRECT updateBox() {
    MSG m;
    PeekMessage(&m, window, WM_PAINT, WM_PAINT, PM_NOREMOVE);
    RECT r{0, 0, 0, 0};
    GetUpdateRect(window, &r, FALSE);
    return r;
  }

  HWND window = 0;
  SpinCloud cloud;
  // The thread refers to the cloud, so the cloud is declared first and destroyed last.
  SpinThread thread{cloud};
};

TEST_F(SpinThreadTest, EachPeriodTurnsOneStepAndInvalidatesTheKeptRectangle) {
  thread.Resume();
  // One period at a time, each waited for, gives ten single steps and a total turn of 10 * 0.05 =
  // 0.5 radians.
  for (unsigned long k = 1; k <= 10; ++k) ASSERT_TRUE(advance(1, k)) << "period " << k;
  Rotation r = cloud.GetRotation();
  Eigen::Matrix3d expected = Eigen::AngleAxisd(10 * 0.05, Eigen::Vector3d::UnitY()).toRotationMatrix();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], expected(i, j), 1e-12);
  tagRECT box = updateBox();
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{10, 20, 90, 80}));
  ValidateRect(window, nullptr);

  thread.Suspend();
  EXPECT_TRUE(thread.Alive());
  EXPECT_FALSE(thread.Running());
  // Twenty periods pass while the thread is paused. After the resume one more period must bring
  // the count to 11, not 31.
  ticks += 20 * SpinCloud::kPeriodMs;
  thread.Poke();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(cloud.StepsTaken(), 10u) << "a paused thread turns nothing";
  box = updateBox();
  EXPECT_EQ(box.right - box.left, 0) << "nor invalidates";

  thread.Resume();
  EXPECT_TRUE(advance(1, 11)) << "resumed from where the clock stands, not in a burst";
  thread.Terminate();
  EXPECT_FALSE(thread.Alive());
  ticks += 5 * SpinCloud::kPeriodMs;
  EXPECT_EQ(cloud.StepsTaken(), 11u);

  thread.Resume();
  EXPECT_TRUE(thread.Alive()) << "a resume after the end starts a new thread";
  EXPECT_TRUE(advance(1, 12));
}

TEST_F(SpinThreadTest, MissedPeriodsAreCaughtUpAndALongStallTurnsOnce) {
  thread.Resume();
  ASSERT_TRUE(advance(4, 4));
  // The four periods before were made up one by one, but 500 at once add a single step, from 4 to
  // 5.
  ASSERT_TRUE(advance(500, 5));
  thread.Terminate();
  thread.Terminate();
  EXPECT_FALSE(thread.Alive()) << "terminating twice is harmless";
}

}  // namespace
