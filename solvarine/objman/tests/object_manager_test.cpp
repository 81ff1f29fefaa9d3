#include "solvarine/objman/object_manager.h"

#include <gtest/gtest.h>

#include "grafon/drawing/font.h"

namespace {

// Until the window is built the manager is asked and offers nothing.
TEST(ObjectManagerLeastForm, OffersNoMenuItemsAndEnablesNothing) {
  TModule module("solvarine");
  ObjectManager manager(nullptr, &module, 0, 0, 360, 400);
  EXPECT_EQ(manager.GetModule(), &module);
  EXPECT_EQ(manager.GetMenuEnabled(25301), 0);
  MenuItemInfoBuf* items = manager.EnumMenuItems();
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(MenuItemCount(items), 0u);
  ReleaseMenuList(items);
  manager.SetResModule(&module);
  EXPECT_EQ(manager.GetResModule(), &module);
  manager.SetInfoFont(new Font);  // taken over and let go
  EXPECT_EQ(manager.GetInfoFont(), nullptr);
}

}  // namespace
