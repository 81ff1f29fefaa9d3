/*
 * Checks that a packet keeps its reference counts right while its two names are set, replaced and
 * finally destroyed with it.
 */
#include "qem/workspace/broadcast_packet.h"

#include <gtest/gtest.h>

#include "testing/declared_error_test.h"
#include "velmar/data/mv_name.h"

namespace {

class BroadcastPacketTest : public testkit::DeclaredErrorTest {};

TEST_F(BroadcastPacketTest, SettingTheNameItHoldsKeepsItAlive) {
  BroadcastPacket packet;
  EXPECT_EQ(packet.GetText(), nullptr);
  EXPECT_EQ(packet.GetPrevText(), nullptr);
  packet.SetText("Full Data");
  MvName* held = packet.GetText();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetRefCount(), 1);  // the packet's only
  // The packet owns the last reference, so letting go of the old name before taking the new one
  // would destroy the very object being set.
  packet.SetText(held);
  ASSERT_EQ(packet.GetText(), held);
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_STREQ(held->Text(), "Full Data");
}

TEST_F(BroadcastPacketTest, HoldsWhatItIsGivenAndLetsGoOfWhatItReplaces) {
  auto* shared = new MvName("old", 0);
  shared->AddRef();
  {
    BroadcastPacket packet;
    packet.SetPrevText(shared);
    packet.SetText(shared);
    // One reference from the test and one for each of the two names.
    EXPECT_EQ(shared->GetRefCount(), 3);
    packet.SetText("new");
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_STREQ(packet.GetText()->Text(), "new");
  }
  EXPECT_EQ(shared->GetRefCount(), 1);  // the packet went and took its reference along
  shared->Release();
}

}  // namespace
