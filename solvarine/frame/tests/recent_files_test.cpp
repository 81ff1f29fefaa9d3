// The recent-file popup's items and which entry each opens, and the frame's title.
#include "solvarine/frame/recent_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/frame/mv_mru.h"
#include "solvarine/frame/tests/app_fixture.h"

namespace {

// Checks how a recent list stored oldest first becomes a popup shown newest first, and how a
// chosen command id leads back to a list entry. Names(3) gives f1.csv, f2.csv and f3.csv, so the
// number in a name is also its entry counted from 1, and the item texts can be compared with what
// RecentEntryForCommand answers. The title tests at the end stand apart and call FrameTitle alone.
std::vector<std::string> Names(unsigned count) {
  std::vector<std::string> names;  // oldest first
  for (unsigned i = 1; i <= count; ++i) names.push_back("f" + std::to_string(i) + ".csv");
  return names;
}

TEST(RecentFilesTest, ItemsRunNewestFirstWithTheirMnemonics) {
  // An empty list still yields one item, with an id just below the first file's; that id opens no
  // entry.
  std::vector<RecentItem> none = RecentFileItems({});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].id, 25150u);
  EXPECT_EQ(none[0].order, 100u);
  EXPECT_EQ(none[0].text, "<none>");

  std::vector<RecentItem> one = RecentFileItems(Names(1));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].id, 25151u);
  EXPECT_EQ(one[0].text, "&1 f1.csv");

  for (unsigned count : {10u, 11u}) {
    std::vector<RecentItem> items = RecentFileItems(Names(count));
    ASSERT_EQ(items.size(), count);
    // The item at index i shows entry count - i: with 11 files, index 8 is f3.csv and index 9 is
    // f2.csv.
    EXPECT_EQ(items[0].text, "&1 f" + std::to_string(count) + ".csv");  // the newest
    EXPECT_EQ(items[8].text, "&9 f" + std::to_string(count - 8) + ".csv");
    EXPECT_EQ(items[9].text, "1&0 f" + std::to_string(count - 9) + ".csv");
    EXPECT_EQ(items[9].id, 25160u);
    EXPECT_EQ(items[9].order, 110u);
    if (count == 11) {
      EXPECT_EQ(items[10].text, "f1.csv");  // the eleventh is bare
    }
  }
}

TEST(RecentFilesTest, NoItemGetsAnIdPastTheRecentFileRange) {
  std::vector<RecentItem> items = RecentFileItems(Names(60));
  // Ids 25151 to 25199 leave room for 49 items, so of 60 files the oldest 11 are dropped and the
  // last item is entry 60 - 48 = 12.
  ASSERT_EQ(items.size(), 49u);
  EXPECT_EQ(items.back().id, 25199u);
  EXPECT_EQ(items.back().text, "f12.csv");
  EXPECT_EQ(RecentEntryForCommand(60, 25199), 12u);
  EXPECT_EQ(RecentEntryForCommand(60, 25200), 0u);
}

TEST(RecentFilesTest, ItemOneOpensTheNewestAndItemNTheOldest) {
  struct Case {
    unsigned long entries;
    unsigned id;
    unsigned long entry;
  };
  // The entry is entries - (id - 25151), so 10 files and id 25160 give 1. Zero means nothing to
  // open: an id past the oldest file, an empty list or the 25150 placeholder.
  for (Case c : {Case{10, 25151, 10}, Case{10, 25160, 1}, Case{10, 25161, 0}, Case{1, 25151, 1}, Case{0, 25151, 0},
                 Case{5, 25150, 0}}) {
    EXPECT_EQ(RecentEntryForCommand(c.entries, c.id), c.entry) << c.entries << " " << c.id;
  }
}

class RecentListTest : public slvtest::AppFixture {};

TEST_F(RecentListTest, ThePopupGetsTheListsFilesNewestFirst) {
  MvMRU mru;
  mru.AddFileSelection("C:\\data\\old.csv", 1, 0);
  mru.AddFileSelection("C:\\data\\new.csv", 1, 0);
  MenuItemInfoBuf* popup = new MenuItemInfoBuf(0, 0, 1);
  // The same popup is used again below, where a count of 2 shows that the refused call added
  // nothing.
  EXPECT_FALSE(SubstituteMRU(popup, nullptr));
  ASSERT_TRUE(SubstituteMRU(popup, &mru));
  ASSERT_EQ(MenuItemCount(popup), 2u);
  EXPECT_STREQ(MenuItemAt(popup, 0)->GetItemText(nullptr), "&1 C:\\data\\new.csv");
  EXPECT_EQ(MenuItemAt(popup, 0)->GetOrder(), 101u);
  EXPECT_STREQ(MenuItemAt(popup, 1)->GetItemText(nullptr), "&2 C:\\data\\old.csv");
  ReleaseMenuList(popup);
}

TEST(FrameTitleTest, TheTitleNamesTheProductAndTheDataFile) {
  EXPECT_EQ(FrameTitle(nullptr, nullptr, "%s - [%s]"), "<No Title>");
  EXPECT_EQ(FrameTitle("", "C:\\data\\iris.csv", "%s - [%s]"), "<No Title>");
  EXPECT_EQ(FrameTitle("Solvarine", nullptr, "%s - [%s]"), "Solvarine");
  EXPECT_EQ(FrameTitle("Solvarine", "C:\\data\\iris.csv", "%s - [%s]"), "Solvarine - [iris.csv]");
  EXPECT_EQ(FrameTitle("Solvarine", "/home/u/iris.csv", "%s - [%s]"), "Solvarine - [iris.csv]");
  // A conversion in the text is shown as it is, never read.
  EXPECT_EQ(FrameTitle("Solvarine", "100%d.csv", "%s %n %s"), "Solvarine %n 100%d.csv");
}

TEST(FrameTitleTest, ALongTitleIsCutTo255BytesAtACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\xC3\xA9";  // two bytes each
  // The prefix takes 10 bytes, leaving 245; 122 whole characters fill 244 of them, so the title
  // ends at 254 bytes.
  std::string title = FrameTitle("Solvarine", name.c_str(), "%s %s");
  EXPECT_LE(title.size(), 255u);
  EXPECT_GE(title.size(), 254u);
  EXPECT_EQ(title.substr(0, 10), "Solvarine ");
  EXPECT_EQ((title.size() - 10) % 2, 0u);  // no half character at the end
}

}  // namespace
