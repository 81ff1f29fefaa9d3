/*
 * Checks the initial state of a drag pack and that it gives up its reference to the lines when it
 * goes out of scope.
 */
#include "ondrel/views/drag_info_pack.h"

#include <gtest/gtest.h>

namespace ondrel {
namespace {

TEST(DragInfoPack, StartsEmptyAndGivesBackWhatItHolds) {
  auto* lines = new MvNames(2u, 0u);
  // The test's own reference keeps the list alive for the count after the scope.
  lines->IncRef();
  {
    _DragStructTag pack(nullptr, MvPoint(3, 4));
    EXPECT_FALSE(pack.show);
    EXPECT_EQ(pack.point, MvPoint(3, 4));
    EXPECT_EQ(pack.lines, nullptr);
    EXPECT_EQ(pack.font, nullptr);
    EXPECT_EQ(pack.brush, nullptr);
    EXPECT_TRUE(pack.box.IsRectNull());
    pack.SetLines(lines);
    pack.SetLines(lines);  // the same list again keeps it
    // One reference is the test's and one the pack's.
    EXPECT_EQ(lines->GetRefCount(), 2);
    pack.font = new MvFont(0, 0, 12, 0, 0);
    pack.brush = new MvBrush(0x00FF00);
  }
  EXPECT_EQ(lines->GetRefCount(), 1) << "the pack releases its lines";
  lines->Release();
}

}  // namespace
}  // namespace ondrel
