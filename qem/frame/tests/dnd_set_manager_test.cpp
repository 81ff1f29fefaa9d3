/*
 * Checks the drop zone registry through its public calls: adding, changing, updating and removing
 * zones, looking them up by window and point, and walking them in order. The cases share a window
 * value and two overlapping rectangles that both start at the origin, so a point at x 10 lies in
 * both and one at x 100 only in the wide one. Order is compared through the target ids that the
 * walk helper gathers.
 */
#include "qem/frame/dnd_set_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr ULONG kWindow = 0x51000;
const RECT kLeft{0, 0, 50, 50};
const RECT kWide{0, 0, 200, 50};

// Uses the manager's own walking position, so it disturbs a walk already under way.
std::vector<ULONG> walk(DNDSetManager& zones) {
  std::vector<ULONG> ids;
  for (DropZone* z = zones.TrueBegin(); z; z = zones.TrueNext()) ids.push_back(z->GetDropID().targetId);
  return ids;
}

TEST(DNDSetManager, TheSameDropIDTwiceKeepsOneZoneWithTheSecondRectangle) {
  DNDSetManager zones;
  DropID id{100, kWindow, 1};
  EXPECT_GE(zones.AddDropTarget(id, kLeft), 0);
  EXPECT_EQ(zones.AddDropTarget(id, kWide), -1);
  EXPECT_EQ(zones.GetCount(), 1u);
  EXPECT_TRUE(zones.QueryOverDropZone(kWindow, POINT{150, 10})) << "the second rectangle holds";
  EXPECT_FALSE(zones.QueryOverDropZone(kWindow, POINT{200, 10})) << "right edge outside";
  DropZone* again = new DropZone(id, kLeft);
  EXPECT_EQ(zones.AddDropTarget(again), -1);
  EXPECT_FALSE(zones.QueryOverDropZone(kWindow, POINT{150, 10})) << "the zone's rectangle replaced it";
  // A zone answered with -1 is not taken over, only its rectangle is, so the test still owns it
  // and deletes it.
  delete again;
  EXPECT_EQ(zones.AddDropTarget(static_cast<DropZone*>(nullptr)), -1);
}

TEST(DNDSetManager, TheFirstZoneOfTheWindowDecidesAndClassZeroAcceptsNothing) {
  DNDSetManager zones;
  zones.AddDropTarget(DropID{101, kWindow + 1, 9}, kWide);  // another window
  zones.AddDropTarget(DropID{0, kWindow, 1}, kLeft);
  zones.AddDropTarget(DropID{100, kWindow, 2}, kWide);
  // Both zones of this window contain (10, 10), but the class 0 zone was registered first and
  // settles the answer.
  DropID over = zones.GetDropZone(kWindow, POINT{10, 10});
  EXPECT_EQ(over.dropClass, kNoDropClass);
  EXPECT_EQ(over.window, kNoDropClass);
  EXPECT_FALSE(zones.QueryOverDropZone(kWindow, POINT{10, 10}));
  EXPECT_EQ(zones.GetDropZone(kWindow, POINT{100, 10}), (DropID{100, kWindow, 2}));
  EXPECT_EQ(zones.GetDropZone(kWindow + 1, POINT{10, 10}), (DropID{101, kWindow + 1, 9}));
  EXPECT_EQ(zones.GetDropZone(kWindow + 2, POINT{10, 10}).dropClass, kNoDropClass);

  // The zone is found by window and target id alone, since the class in the argument is the new
  // one.
  EXPECT_GE(zones.ChangeDropTargetClass(DropID{102, kWindow, 1}), 0);
  EXPECT_EQ(zones.GetDropZone(kWindow, POINT{10, 10}), (DropID{102, kWindow, 1}));
  EXPECT_EQ(zones.ChangeDropTargetClass(DropID{102, kWindow, 7}), -1);
  EXPECT_GE(zones.UpdateDropTarget(DropID{102, kWindow, 1}, RECT{0, 0, 5, 5}), 0);
  // Zone 1 now ends at 5, so the same point falls through to zone 2.
  EXPECT_EQ(zones.GetDropZone(kWindow, POINT{10, 10}), (DropID{100, kWindow, 2}));
  EXPECT_EQ(zones.UpdateDropTarget(DropID{100, kWindow, 1}, kLeft), -1) << "the whole DropID must match";
}

TEST(DNDSetManager, TheOrderedWalkFollowsRegistrationAndNumbersAreNeverReused) {
  DNDSetManager zones;
  for (ULONG id = 1; id <= 3; ++id) zones.AddDropTarget(DropID{100, kWindow, id}, kLeft);
  zones.RemoveDropTarget(DropID{100, kWindow, 2});
  EXPECT_EQ(walk(zones), (std::vector<ULONG>{1, 3}));
  zones.AddDropTarget(DropID{100, kWindow, 4}, kLeft);  // may take zone 2's slot
  EXPECT_EQ(walk(zones), (std::vector<ULONG>{1, 3, 4}));
  zones.TrueBegin();
  // Starting from zone 1, a skip of one passes over 3 and lands on 4, which becomes the current
  // zone.
  EXPECT_EQ(zones.TrueSkip(1)->GetDropID().targetId, 4u);
  EXPECT_EQ(zones.TrueCurrent()->GetDropID().targetId, 4u);
  EXPECT_EQ(zones.TrueNext(), nullptr);
}

TEST(DNDSetManager, BuffersRegisterAndRemoveTheirZonesInOrder) {
  DNDSetManager zones;
  {
    DropZoneBuf buffer(0, 1, 1);
    for (ULONG id = 5; id <= 7; ++id) buffer.Add(new DropZone(DropID{100, kWindow, id}, kLeft));
    zones.AddDropTargets(&buffer);
    EXPECT_EQ(walk(zones), (std::vector<ULONG>{5, 6, 7}));
    EXPECT_EQ(buffer.GetRefCount(), 0) << "held only during the call";
  }
  EXPECT_EQ(walk(zones), (std::vector<ULONG>{5, 6, 7})) << "registered zones outlive the buffer";
  DropZoneBuf gone(0, 1, 1);
  // The rectangle differs from the registered kLeft, which shows that removal goes by the DropID.
  gone.Add(new DropZone(DropID{100, kWindow, 6}, kWide));
  zones.RemoveDropTargets(&gone);
  EXPECT_EQ(walk(zones), (std::vector<ULONG>{5, 7}));
}

}  // namespace
