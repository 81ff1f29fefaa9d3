/*
 * Checks how file lists and window placements, which are kept in child nodes under their entry,
 * are stored and read. Healthy entries go through the preference object; damaged ones are built
 * node by node in the underlying store, because the setters would refuse them. Readers are then
 * expected to post a message and keep bad data away from the caller.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qem/prefs/user_pref.h"
#include "qem/tests/prefs_fixture.h"
#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "shared/n_vector_integer.h"
#include "testing/declared_errors.h"

namespace {

class UserPrefNodesTest : public qemtest::PrefsFixture {
 protected:
  // A child node with a record, written past the preference layer as a damaged file would hold it.
  STOR_VANE_ID Child(STOR_VANE_ID parent, const char* name, TagRef* record) {
    // EXPECT is used rather than ASSERT because ASSERT returns without a value, which does not
    // compile in a function with a result. A failed step is reported but the node is still
    // returned.
    STOR_VANE_ID node = 0;
    EXPECT_EQ(realStore()->CreateNode(parent, 0, &node), S_OK);
    EXPECT_EQ(realStore()->SetLabel(node, name), S_OK);
    if (record) {
      EXPECT_EQ(realStore()->PutRecord(node, record), S_OK);
    }
    return node;
  }
};

TEST_F(UserPrefNodesTest, ANewFileListIsEmptyAndCreatesNothingUnderTheEntry) {
  UserPref& p = makePrefs();
  // Junk start values show that the reader itself sets both outputs to null.
  NStringChar* paths = reinterpret_cast<NStringChar*>(1);
  NVectorUInt* types = reinterpret_cast<NVectorUInt*>(1);
  EXPECT_TRUE(p.GetPrefFileList("MRU List", "MRUs", paths, types));
  EXPECT_EQ(paths, nullptr);
  EXPECT_EQ(types, nullptr);
  // Starts at 9 so that a count of 0 can only come from the store.
  ULONG children = 9;
  ASSERT_EQ(realStore()->CountChildren(p.GetPrefEntry("MRU List", "MRUs"), &children), S_OK);
  EXPECT_EQ(children, 0u);
  EXPECT_EQ(err_IsError(), nullptr);
}

TEST_F(UserPrefNodesTest, FileListsOfMismatchedShapesAreRefused) {
  UserPref& p = makePrefs();
  auto* paths = new NStringChar(1, 2);
  // Three rows of types against two paths gives the count mismatch; flat has the right count of
  // two but only one dimension, so it reaches the other refusal.
  auto* types = new NVectorUInt(2, 3, 2);
  auto* flat = new NVectorUInt(1, 2);
  // The records are used in several calls and then put in the store, so each is held by a tag
  // until the end. UnTag needs the value its own Tag call gave.
  ULONG tags[] = {paths->Tag(), types->Tag(), flat->Tag()};
  EXPECT_FALSE(p.SetPrefFileList("L", "k", paths, types));
  EXPECT_TRUE(Posted("UserPref::SetPrefFileList pPaths and pTypes have mismatching sizes."));
  EXPECT_FALSE(p.SetPrefFileList("L", "k", paths, flat));
  EXPECT_TRUE(Posted("UserPref::SetPrefFileList pTypes has wrong dimensionality."));

  // The same shapes stored in a set file read as damaged, and nothing is handed out.
  STOR_VANE_ID entry = p.GetPrefEntry("L", "stored");
  Child(entry, "FilePaths", paths);
  Child(entry, "FileTypes", types);
  NStringChar* gotPaths = nullptr;
  NVectorUInt* gotTypes = nullptr;
  EXPECT_FALSE(p.GetPrefFileList("L", "stored", gotPaths, gotTypes));
  EXPECT_TRUE(Posted("UserPref::GetPrefFileList damaged sub-data.  FilePaths and Types don't match count."));
  EXPECT_EQ(gotPaths, nullptr);
  EXPECT_EQ(gotTypes, nullptr);

  STOR_VANE_ID other = p.GetPrefEntry("L", "wrongTypes");
  Child(other, "FilePaths", paths);
  Child(other, "FileTypes", new NStringChar(1, 2));
  // A types record of the wrong kind costs only the types: the call succeeds, posts a message and
  // still hands out the paths.
  EXPECT_TRUE(p.GetPrefFileList("L", "wrongTypes", gotPaths, gotTypes));
  EXPECT_TRUE(Posted("UserPref::GetPrefFileList Type sub-data wrong format."));
  // The same pointer comes back, so the store hands out the record itself and not a copy.
  EXPECT_EQ(gotPaths, paths);
  EXPECT_EQ(gotTypes, nullptr);
  paths->UnTag(tags[0]);
  types->UnTag(tags[1]);
  flat->UnTag(tags[2]);
}

TEST_F(UserPrefNodesTest, AWindowPlacementIsStoredFromTheFirstReadersDefault) {
  UserPref& p = makePrefs();
  WINDOWPLACEMENT def{};
  def.length = 0;
  def.flags = 1;
  def.showCmd = SW_SHOWNORMAL;
  def.ptMinPosition = {-1, -2};
  def.ptMaxPosition = {3, 4};
  def.rcNormalPosition = {10, 20, 300, 200};
  // The call gets a copy, so def stays untouched for the comparison.
  WINDOWPLACEMENT first = def;
  ASSERT_TRUE(p.GetPrefWinPlace("Windows", "Main", &first));
  EXPECT_EQ(std::memcmp(&first, &def, sizeof def), 0) << "the caller's placement is left as it was";

  WINDOWPLACEMENT later{};
  ASSERT_TRUE(p.GetPrefWinPlace("Windows", "Main", &later));
  // The stored length is 44, the size of the structure (three 4-byte fields and eight 4-byte
  // coordinates), even though the default said 0. The remaining fields come back as given.
  def.length = 44;
  EXPECT_EQ(std::memcmp(&later, &def, sizeof def), 0);
  EXPECT_EQ(p.GetPrefSvType(p.GetPrefEntry("Windows", "Main")), 0u) << "placements have no value text";
  EXPECT_TRUE(Posted("UserPref::GetPrefSvType svhEntry unrecognized type."));
}

TEST_F(UserPrefNodesTest, ADamagedWindowPlacementLeavesTheCallersPlacement) {
  UserPref& p = makePrefs();
  STOR_VANE_ID entry = p.GetPrefEntry("Windows", "Bad");
  STOR_VANE_ID win = Child(entry, "WinParams", new NVectorUInt(1, 2));
  STOR_VANE_ID pos = 0;
  // The position record sits beside the window record under the same entry, so it is added as a
  // sibling and not through Child.
  ASSERT_EQ(realStore()->AddSibling(win, 0, &pos), S_OK);
  ASSERT_EQ(realStore()->SetLabel(pos, "PosParams"), S_OK);
  // Seven numbers cannot fill two points and a rectangle, which take eight.
  ASSERT_EQ(realStore()->PutRecord(pos, new NVectorInt(1, 7)), S_OK);
  WINDOWPLACEMENT mine{};
  // The marker would be lost if the reader filled in the caller's structure before checking all of
  // the stored data.
  mine.showCmd = 77;
  EXPECT_FALSE(p.GetPrefWinPlace("Windows", "Bad", &mine));
  EXPECT_TRUE(Posted("UserPref::GetPrefWinPlace improper PosParams size."));
  EXPECT_EQ(mine.showCmd, 77u);
}

}  // namespace
