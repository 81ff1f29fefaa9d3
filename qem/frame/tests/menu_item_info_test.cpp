/*
 * Exercises single menu descriptions before they reach a real menu. An item is an entry, a popup
 * holding a list of further items, or a separator, and questions such as the search, the grayed
 * state and the accelerators are answered by walking down those lists. Items and lists are
 * reference counted, and texts are handed out through shared buffers, so the tests also pin down
 * how long a pointer stays good.
 */
#include "qem/frame/menu_item_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qem/frame/tests/menu_test_support.h"
#include "qem/library/library_functions.h"
#include "testing/declared_error_test.h"

namespace {

class MenuItemInfoTest : public testkit::DeclaredErrorTest {};

TEST_F(MenuItemInfoTest, ConstructorsSetKindIdsAndDefaults) {
  // The arguments are text, verb, order, id, state, accelerator flags and key. The position stays
  // -1 until the item has been placed in a menu.
  MenuItemInfo entry("Open", "FileOpen", 10, 101, 1, FCONTROL | FVIRTKEY, 'O');
  EXPECT_EQ(entry.GetKind(), MIK_Entry);
  EXPECT_EQ(entry.GetMenuID(), 101);
  EXPECT_EQ(entry.GetMenuPos(), -1);
  EXPECT_STREQ(entry.GetCmdID(), "FileOpen");
  EXPECT_FALSE(entry.isDynamic());
  // A number in place of the text names a language string. An item made with kMenuDynamicId
  // reports -1 as its id until one is assigned.
  MenuItemInfo dynamic(10601u, "Find", 20, kMenuDynamicId, 0, 0, 0);
  EXPECT_EQ(dynamic.GetMenuID(), -1);
  EXPECT_TRUE(dynamic.isDynamic());
  EXPECT_FALSE(dynamic.isEnabled());
  MenuItemInfo popup("Edit", 200, 1);
  EXPECT_EQ(popup.GetKind(), MIK_Popup);
  EXPECT_EQ(popup.GetPopupMenu(), nullptr);
  EXPECT_TRUE(popup.isEnabled());
  MenuItemInfo separator(30u);
  EXPECT_EQ(separator.GetKind(), MIK_Sep);
  EXPECT_EQ(separator.GetOrder(), 30u);
  EXPECT_EQ(separator.GetState(), 1);
}

TEST_F(MenuItemInfoTest, TextsComeFromTheItemOrTheLanguageAndAreCutToTheSharedBuffer) {
  MenuItemInfo byNumber(10601u, "Find", 20, 5, 1, 0, 0);
  const char* language = qemLangStr(10601);
  // The language may have no string for the number, and the item then answers an empty text, not
  // null.
  EXPECT_STREQ(byNumber.GetItemText(nullptr), language ? language : "");
  MenuItemInfo none(0u, "Find", 20, 5, 1, 0, 0);
  EXPECT_STREQ(none.GetItemText(nullptr), "");
  EXPECT_STREQ(none.GetItemHintText(nullptr), "");

  std::string longText(300, 'x');
  MenuItemInfo longOne(longText.c_str(), "Long", 1, 2, 1, 0, 0);
  longOne.SetHintText(longText.c_str());
  // The 300 characters are cut to 255. Text and hint have separate buffers, so one can be fetched
  // without spoiling the other, but a caller that needs two item texts at once must copy the
  // first.
  char* text = longOne.GetItemText(nullptr);
  char* hint = longOne.GetItemHintText(nullptr);
  EXPECT_EQ(std::strlen(text), 255u);
  EXPECT_EQ(std::strlen(hint), 255u);
  EXPECT_NE(text, hint);
  // One buffer for every item's text: the next call overwrites it.
  MenuItemInfo other("Other", "Other", 1, 3, 1, 0, 0);
  EXPECT_EQ(other.GetItemText(nullptr), text);
  EXPECT_STREQ(text, "Other");
  other.SetHintText("first");
  other.SetHintText("second");
  EXPECT_STREQ(other.GetItemHintText(nullptr), "second");
  testkit::TakeError();
}

TEST_F(MenuItemInfoTest, SearchesGoDepthFirstInOrder) {
  MenuItemInfo* inner = entryItem("Deep", 10, 301, 1, "Same");
  MenuItemInfo* later = entryItem("Later", 20, 301, 1, "Same");
  // Both entries carry id 301 and the verb "Same". The search goes down into Sub before it looks
  // at its sibling Later, so the deeper entry wins.
  MenuItemInfo* root = popupItem("Root", 1, {popupItem("Sub", 5, {inner}), later});
  EXPECT_EQ(root->FindMenuID(301), inner);
  EXPECT_EQ(root->FindCmdID("Same"), inner);
  EXPECT_EQ(root->FindCmdID("same"), nullptr);  // verbs compare case-sensitively
  EXPECT_EQ(root->FindMenuID(999), nullptr);
  EXPECT_EQ(root->FindCmdID(nullptr), nullptr);
  delete root;
}

TEST_F(MenuItemInfoTest, GrayedAndNoEnabledChildren) {
  struct Case {
    const char* what;
    MenuItemInfo* item;
    bool grayed;
    bool noEnabledChildren;
  };
  // A popup's grayed answer comes from its children as well as its own state: the empty popup has
  // state 1 and is still grayed. The last case separates the two questions, since state 0 grays
  // the popup although its child is enabled. A plain entry never counts as a popup without enabled
  // children, even when it is grayed.
  std::vector<Case> cases = {
      {"entry enabled", entryItem("e", 1), false, false},
      {"entry grayed", entryItem("e", 1, 7, 0), true, false},
      {"empty popup", popupItem("p", 1, {}), true, true},
      {"separators and grayed", popupItem("p", 1, {new MenuItemInfo(1u), entryItem("e", 2, 7, 0)}), true, true},
      {"one enabled child", popupItem("p", 1, {entryItem("g", 1, 7, 0), entryItem("e", 2)}), false, false},
      {"nested all grayed", popupItem("p", 1, {popupItem("q", 1, {entryItem("g", 1, 7, 0)})}), true, true},
      {"grayed popup", popupItem("p", 1, {entryItem("e", 1)}, 0), true, false},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.item->isGrayed(), c.grayed) << c.what;
    EXPECT_EQ(c.item->isPopupWithNoEnabledChildren(), c.noEnabledChildren) << c.what;
    delete c.item;
  }
}

TEST_F(MenuItemInfoTest, APopupAddsItsChildrensAcceleratorsAndNoneOfItsOwn) {
  // The middle child has neither flags nor a key and adds no row, so three children give two rows,
  // in child order.
  MenuItemInfo* popup = popupItem("p", 1, {entryItem("a", 1, 101, 1, "a", FVIRTKEY | FCONTROL, 'A'),
                                           entryItem("none", 2, 102), entryItem("b", 3, 103, 1, "b", FVIRTKEY, 0x74)});
  MenuItemInfo own("own", "own", 1, 104, 1, FVIRTKEY, 'Z');
  AccelBuf table(0, 0, 1);
  // An entry given children counts as a popup: its own key adds nothing.
  MenuItemInfo* keyed = entryItem("keyed", 1, 105, 1, "keyed", FVIRTKEY, 'K');
  keyed->SetPopupMenu(menuList({}));
  keyed->AddAccelerators(&table);
  EXPECT_EQ(table.Size(), 0u);
  delete keyed;
  popup->AddAccelerators(&table);
  ASSERT_EQ(table.Size(), 2u);
  EXPECT_EQ(table[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(table[0].key, 'A');
  EXPECT_EQ(table[0].cmd, 101);
  EXPECT_EQ(table[1].cmd, 103);
  own.AddAccelerators(&table);
  EXPECT_EQ(table.Size(), 3u);
  delete popup;
}

TEST_F(MenuItemInfoTest, AListLetsGoOfItsItemsOnlyWhenNobodyElseHoldsThem) {
  MenuItemInfo* kept = entryItem("kept", 1);
  // This reference belongs to the test and is what keeps the item alive after the list has gone.
  kept->AddRef();
  MenuItemInfoBuf* list = menuList({kept, entryItem("dropped", 2)});
  list->AddRef();
  list->AddRef();
  ReleaseMenuList(list);  // another holder remains: the items stay
  EXPECT_EQ(MenuItemCount(list), 2u);
  // The second release matches the second AddRef, so the list now lets go of its items: kept falls
  // to the test's own reference, which the last line gives up.
  ReleaseMenuList(list);
  EXPECT_EQ(kept->GetRefCount(), 1);
  EXPECT_STREQ(kept->GetItemText(nullptr), "kept");
  kept->Release();
}

}  // namespace
