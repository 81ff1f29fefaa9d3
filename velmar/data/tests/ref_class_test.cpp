/*
 * Fixes the counting rules of RefClass with an object that reports its own destruction. A new
 * object starts at 0, a release that brings the count to exactly 0 destroys it, and Shake destroys
 * an object nobody holds.
 */
#include "velmar/data/ref_class.h"

#include <gtest/gtest.h>

namespace {

class Probe : public RefClass {
 public:
  explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
  ~Probe() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

}  // namespace

TEST(RefClass, LastReleaseDestroys) {
  bool destroyed = false;
  Probe* p = new Probe(&destroyed);
  EXPECT_EQ(p->AddRef(), 1);
  EXPECT_EQ(p->IncRef(), 2);
  EXPECT_EQ(p->Release(), 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(p->Release(), 0);
  EXPECT_TRUE(destroyed);
}

TEST(RefClass, ShakeDestroysOnlyAnUnheldObject) {
  bool fresh = false, held = false;
  (new Probe(&fresh))->Shake();
  EXPECT_TRUE(fresh);
  Probe* p = new Probe(&held);
  p->AddRef();
  p->Shake();
  EXPECT_FALSE(held);
  EXPECT_EQ(p->GetRefCount(), 1);
  p->Release();
  EXPECT_TRUE(held);
}

TEST(RefClass, AdjustRefCountAddsOrReleases) {
  bool destroyed = false;
  Probe* p = new Probe(&destroyed);
  EXPECT_EQ(p->AdjustRefCount(2), 2);
  EXPECT_EQ(p->GetRefCount(), 2);
  EXPECT_EQ(p->AdjustRefCount(-2), 0);
  EXPECT_TRUE(destroyed);
}

TEST(RefClass, ReleaseBelowZeroLeavesTheObjectAlive) {
  bool destroyed = false;
  // This object may live on the stack because the count goes from 0 to -1 without arriving at 0,
  // so nothing deletes it.
  Probe p(&destroyed);
  EXPECT_EQ(p.Release(), -1);
  EXPECT_FALSE(destroyed);
}
