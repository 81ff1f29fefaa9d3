/*
 * Checks how a ribbon turns a list of gadget descriptions into a control bar, and how the
 * containers behind it count and own their items. The fixture creates a frame, then a ribbon in
 * it, and moves the bar to a known place so that rectangles can be worked out by hand. A test
 * fills a RibbonGadgetInfoBuf, hands it to SetInfo and reads back ids, verbs, gadgets and drop
 * zones. Ids run from 2100 in precedence order, separators included. The last tests use the
 * containers without a ribbon.
 */
#include "qem/frame/mv_ribbon.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/owl/decorated_frame.h"
#include "qem/frame/mv_button_gadget.h"

namespace {

// Differs from the host module's 0x5151, and "BTN" is registered here only under this handle, so a
// button of the right width shows that its glyph was looked up in its own module.
constexpr HINSTANCE kViewModule = 0x5150;

class MvRibbonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint32_t> glyph(16 * 15, 0xC0C0C0);
    RegisterBitmapResource(kViewModule, "BTN", 16, 15, glyph.data());
    frame = new TDecoratedFrame(nullptr, "frame", nullptr, false, &module);
    frame->Attr.X = 100;
    frame->Attr.Y = 50;
    frame->Attr.W = 600;
    frame->Attr.H = 400;
    ASSERT_TRUE(frame->Create());
    // The frame must already be created: the bar's window handle is asserted just below and
    // MoveWindow needs it.
    ribbon = new MvRibbon(frame, MvRibbonHorizontal, &module);
    ribbon->AddRef();
    bar = ribbon->GetTControlBar();
    ASSERT_TRUE(bar->GetHandle());
    // With the frame at 100,50 this puts the bar at 105,57 to 405,87 on the screen, the numbers
    // the drop-zone test relies on.
    MoveWindow(bar->GetHandle(), 5, 7, 300, 30, FALSE);
  }
  void TearDown() override {
    // The ribbon's reference goes back while the frame, and with it the bar, still exists.
    ribbon->Release();
    delete frame;  // the bar goes with the frame
  }
  static RibbonGadgetInfo* button(const char* verb, unsigned dropClass = 100, int enabled = 1) {
    return new RibbonGadgetInfo(kViewModule, "BTN", verb, enabled, 0, dropClass);
  }

  TModule module{"host", 0x5151};
  TDecoratedFrame* frame = nullptr;
  MvRibbon* ribbon = nullptr;
  MvBaseRibbon* bar = nullptr;
};

TEST_F(MvRibbonTest, PrecedencesOrderTheGadgetsAndSeparatorsTakeAnId) {
  auto* info = new RibbonGadgetInfoBuf;
  // Added out of order on purpose: sorted by precedence, 50000 (separator), 50600 (First) and
  // 50650 (Second) become ids 2100, 2101 and 2102.
  info->Add(button("First", 100, 0), 50600);
  info->Add(new RibbonGadgetInfo(6), 50000);
  info->Add(button("Second"), 50650);
  ribbon->SetInfo(info);
  EXPECT_EQ(bar->GadgetCount(), 3);
  EXPECT_EQ(ribbon->GetVerb(2100), nullptr);  // the separator
  EXPECT_STREQ(ribbon->GetVerb(2101), "First");
  EXPECT_STREQ(ribbon->GetVerb(2102), "Second");
  EXPECT_EQ(ribbon->GetVerb(2099), nullptr);
  EXPECT_EQ(ribbon->GetVerb(2103), nullptr);
  EXPECT_EQ(ribbon->GetInfo(2103), nullptr);
  // An id past the last gadget counts as disabled, while 2101 is disabled because "First" was
  // built with enabled 0.
  EXPECT_FALSE(ribbon->isButtonEnabled(2103));
  EXPECT_FALSE(ribbon->isButtonEnabled(2101));
  EXPECT_TRUE(ribbon->isButtonEnabled(2102));
  EXPECT_EQ(ribbon->GetInfo(2102)->GetGadget(), bar->GadgetWithId(2102));
  EXPECT_EQ(bar->GadgetAt(0), ribbon->GetInfo(2100)->GetGadget());
  auto* b = dynamic_cast<TButtonGadget*>(bar->GadgetWithId(2101));
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->GetEnabled());
  EXPECT_EQ(b->GetButtonType(), TButtonGadget::Command);
  // Glyphs come from the button's module: 16 x 15 plus the border.
  EXPECT_EQ(b->GetBounds().right - b->GetBounds().left, 16 + TButtonGadget::kBorder);

  // A second SetInfo replaces the earlier gadgets instead of adding to them, and numbering starts
  // again at 2100.
  auto* next = new RibbonGadgetInfoBuf;
  next->Add(button("Only"), 1);
  ribbon->SetInfo(next);
  EXPECT_EQ(bar->GadgetCount(), 1);
  EXPECT_STREQ(ribbon->GetVerb(2100), "Only");
  EXPECT_EQ(ribbon->GetVerb(2101), nullptr);
  ribbon->ClearInfo();
  EXPECT_EQ(ribbon->GetVerb(2100), nullptr);
  EXPECT_EQ(ribbon->GetInfo(), nullptr);
}

TEST_F(MvRibbonTest, DropZonesForButtonsOfAnotherClassAndTheWholeBar) {
  RECT origin{100, 50, 700, 450};
  // The bar's 5,7 plus its size of 300 x 30 gives right 305 and bottom 37.
  const RECT wholeBar{5, 7, 305, 37};  // the bar's screen rectangle less the origin
  struct Case {
    const char* what;
    unsigned ribbonClass;
    unsigned buttonClass;
    size_t zones;
  };
  // Buttons of the ribbon's own class add no zone, so the first case yields just the whole bar.
  // Class 0 accepts nothing, so the second yields an empty buffer.
  const Case cases[] = {{"all of the ribbon's class", 100, 100, 1}, {"nothing accepted", 0, 0, 0}};
  for (const Case& c : cases) {
    ribbon->SetDropClass(c.ribbonClass);
    auto* info = new RibbonGadgetInfoBuf;
    info->Add(button("A", c.buttonClass), 1);
    info->Add(button("B", c.buttonClass), 2);
    ribbon->SetInfo(info);
    DropZoneBuf* zones = ribbon->EnumDropZones(&origin);
    ASSERT_EQ(zones->Size(), c.zones) << c.what;
    if (c.zones) {
      // Zones are indexed from 1, and target 11 stands for the whole bar where a button's zone
      // carries the gadget id.
      DropZone* z = (*zones)[1];
      EXPECT_EQ(z->GetDropID(), (DropID{100, bar->GetHandle(), 11}));
      EXPECT_EQ((std::vector<LONG>{z->GetRect().left, z->GetRect().top, z->GetRect().right, z->GetRect().bottom}),
                (std::vector<LONG>{wholeBar.left, wholeBar.top, wholeBar.right, wholeBar.bottom}));
    }
    // EnumDropZones hands over a new buffer that the caller deletes.
    delete zones;
  }

  ribbon->SetDropClass(100);
  auto* info = new RibbonGadgetInfoBuf;
  info->Add(button("Open"), 1);
  // "Open" shares the ribbon's class 100 and is covered by the bar's zone; "Delete" has class 101
  // and needs its own. That zone comes first and the whole bar second.
  info->Add(button("Delete", 101), 2);
  ribbon->SetInfo(info);
  DropZoneBuf* zones = ribbon->EnumDropZones(&origin);
  ASSERT_EQ(zones->Size(), 2u);
  DropZone* del = (*zones)[1];
  EXPECT_EQ(del->GetDropID(), (DropID{101, bar->GetHandle(), 2101}));
  RECT g = bar->GadgetWithId(2101)->GetBounds();
  // Gadget bounds are relative to the bar, so all four edges move by the bar's offset of 5,7 from
  // the origin.
  EXPECT_EQ(del->GetRect().left, g.left + wholeBar.left);
  EXPECT_EQ(del->GetRect().top, g.top + wholeBar.top);
  EXPECT_EQ(del->GetRect().right, g.right + wholeBar.left);
  EXPECT_EQ(del->GetRect().bottom, g.bottom + wholeBar.top);
  EXPECT_EQ(del->GetRegistration(), -1);
  EXPECT_EQ((*zones)[2]->GetDropID().targetId, 11u);
  delete zones;
  // Without an origin the zones are in screen coordinates.
  zones = ribbon->EnumDropZones(nullptr);
  EXPECT_EQ((*zones)[2]->GetRect().left, 105);
  delete zones;
}

TEST(RibbonGadgetInfoBufTest, RemoveSwapsWithTheLastAndSortKeepsEqualOrder) {
  auto* buf = new RibbonGadgetInfoBuf;
  buf->AddRef();
  RibbonGadgetInfo* held = new RibbonGadgetInfo(1);
  // The test's own reference, which lets the count be read after the buffer has dropped its share.
  held->AddRef();
  RibbonGadgetInfo* e[3] = {held, new RibbonGadgetInfo(2), new RibbonGadgetInfo(3)};
  for (int i = 0; i < 3; ++i) buf->Add(e[i], 10);
  // The last entry fills the hole: entries 1, 2, 3 become 3, 2.
  buf->Remove(0);
  ASSERT_EQ(buf->Size(), 2u);
  EXPECT_EQ(buf->Get(0), e[2]);
  EXPECT_EQ(buf->Get(1), e[1]);
  EXPECT_EQ(held->GetRefCount(), 1);  // the buffer let go of it
  // An index past the end changes nothing.
  buf->Remove(5);
  EXPECT_EQ(buf->Size(), 2u);
  // Precedence 5 sorts ahead of the two entries at 10, which keep the order that Remove left them
  // in.
  buf->Add(held, 5);
  buf->Sort();
  EXPECT_EQ(buf->Get(0), held);
  EXPECT_EQ(buf->Get(1), e[2]);  // equal precedences stay as they were
  EXPECT_EQ(buf->Get(2), e[1]);
  EXPECT_EQ(buf->Get(3), nullptr);
  buf->Release();
  EXPECT_EQ(held->GetRefCount(), 1);
  held->Release();
}

TEST(DataAccumulatorTest, PagesAreMadeWhenTouchedAndObjectsGoWithTheStore) {
  TDataAccumulator<int*> store(10);
  EXPECT_EQ(store.Size(), 0u);
  int a = 1, b = 2;
  // With ten slots a page, index 3 falls in page 0 and index 25 in page 2, slot 5. Index 24 shares
  // that page and reads null.
  store[3] = &a;
  store[25] = &b;
  EXPECT_EQ(store[3], &a);
  EXPECT_EQ(store[25], &b);
  EXPECT_EQ(store[24], nullptr);
  EXPECT_EQ(store.Size(), 20u);  // pages 0 and 2; page 1 was never touched
  EXPECT_GE(store.SizeOf(), 20u * sizeof(int*));

  TControlBar bar;
  {
    SepGadgetAccumulator separators(10);
    // Twelve items spill over a ten-slot page, so index 11 is read from the second one.
    for (int i = 0; i < 12; ++i) {
      auto* s = new TSeparatorGadget(i + 1);
      separators.Append(s);
      bar.Insert(*s);
    }
    EXPECT_EQ(separators.GetCount(), 12u);
    EXPECT_EQ(separators[11]->GetSize(), 12);
  }
  // Leaving the block destroyed the separators, and they left the bar as they went. The bar is
  // declared outside so that it outlives them.
  EXPECT_EQ(bar.GadgetCount(), 0);
}

TEST(DropZoneBufTest, DestroysOnlyTheZonesNothingElseHolds) {
  DropZone* held = new DropZone(DropID{100, 1, 2}, RECT{0, 0, 1, 1});
  held->AddRef();
  {
    DropZoneBuf zones;
    zones.Add(held);
    zones.Add(new DropZone(DropID{101, 1, 3}, RECT{0, 0, 1, 1}));
    EXPECT_EQ(zones.Begin(), 1);
    EXPECT_EQ(zones[2]->GetDropID().dropClass, 101u);
  }
  // The buffer gave back its own reference, leaving the one taken above.
  EXPECT_EQ(held->GetRefCount(), 1);
  held->Release();
}

}  // namespace
