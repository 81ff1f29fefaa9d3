/*
 * Checks how MvAxisInfo keeps its data in a node of the store: the record appears on first access,
 * moves along when the node goes under a parent, and is given up when the store refuses the write.
 * The fixture's helpers read the node tree straight from the store, so the expectations compare
 * what was stored with what the axis object reports. The last test follows the index map, names
 * and exclusions into the log text.
 */
#include "qem/views/axis_info.h"

#include <gtest/gtest.h>

#include <string>

#include "qem/tests/qem_fixture.h"
#include "shared/axis_info_tr.h"
#include "shared/type_id_registry.h"
#include "velmar/com/com_access.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_names.h"

namespace {

class AxisInfoTest : public qemtest::QemFixture {
 protected:
  // The recording store has to be switched on before GetSvInterface, because that call makes the
  // library's store. Only the creation is wanted, so the interface is released at once.
  void SetUp() override {
    QemFixture::SetUp();
    useRecordingStore();
    // The library's store is made on first use; make it now so the front can be steered.
    auto* sv = static_cast<IShareData*>(GetSvInterface(IID_IShareDataViews));
    ASSERT_NE(sv, nullptr);
    sv->Release();
    ASSERT_NE(store(), nullptr);
  }
  IShareData* sv() const { return realStore(); }
  ULONG typeOf(STOR_VANE_ID node) const {
    ULONG type = 0;
    sv()->GetNodeType(node, &type);
    return type;
  }
  // The buffer starts as an empty string, so a lookup that writes nothing gives an empty label
  // rather than stray characters.
  std::string labelOf(STOR_VANE_ID node) const {
    char label[32] = "";
    sv()->GetLabel(node, sizeof label, label);
    return label;
  }
  // Node 0 ends the sibling walk. It is also the starting value, so a search that finds nothing
  // counts as none.
  ULONG viewSets() const {
    STOR_VANE_ID node = 0;
    ULONG count = 0;
    sv()->FindChildByType(kSvNodeViewSet, 0, &node);
    while (node) {
      ++count;
      sv()->NextSiblingByType(kSvNodeViewSet, node, &node);
    }
    return count;
  }
  STOR_VANE_ID viewSet() const {
    STOR_VANE_ID node = 0;
    sv()->FindChildByType(kSvNodeViewSet, 0, &node);
    return node;
  }
  ULONG children(STOR_VANE_ID node) const {
    ULONG count = 0;
    sv()->CountChildren(node, &count);
    return count;
  }
};

TEST_F(AxisInfoTest, TheFirstRecordMakesTheViewSetOnceAndAnAxisNodeUnderIt) {
  ASSERT_EQ(viewSets(), 0u);
  MvAxisInfo first;
  AxisInfoTR* record = first.AxisInfo();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetType(), kTypeAxisInfoTR);
  STOR_VANE_ID node = first.SvCore();
  ASSERT_NE(node, 0u);
  EXPECT_EQ(typeOf(node), kSvNodeAxisInfo);
  STOR_VANE_ID parent = 0;
  sv()->GetParent(node, &parent);
  EXPECT_EQ(parent, viewSet());
  EXPECT_EQ(typeOf(parent), kSvNodeViewSet);
  EXPECT_EQ(first.AxisInfo(), record) << "the held node's record";
  EXPECT_EQ(first.Archive(), node);

  // A second axis must reuse the existing view set: still one set, now with two axis nodes under
  // it.
  MvAxisInfo second;
  ASSERT_NE(second.AxisInfo(), nullptr);
  EXPECT_EQ(viewSets(), 1u);
  EXPECT_EQ(children(viewSet()), 2u);
  EXPECT_EQ(second.SvNodeName(), ANN_None);

  // Restore puts the given node's record into the held one; without one it holds the node.
  EXPECT_EQ(second.Restore(node), S_OK);
  EXPECT_EQ(second.AxisInfo(), record);
  MvAxisInfo third;
  EXPECT_EQ(third.Restore(node), S_OK);
  EXPECT_EQ(third.SvCore(), node);
}

TEST_F(AxisInfoTest, MovingUnderAParentLabelsTheSelectorChildOnce) {
  STOR_VANE_ID parent = 0;
  ASSERT_EQ(sv()->CreateNode(0, 3, &parent), S_OK);
  MvAxisInfo axis;
  // The relation 2 serves as a tag: reading it back after the move shows that the record followed
  // the node.
  axis.AxisRelationSet(2);
  // Parent 0 is refused with node 0, and the axis can still be moved afterwards.
  EXPECT_EQ(axis.SvParentReset(0, true), 0u);
  STOR_VANE_ID curve = axis.SvParentReset(parent, true);
  ASSERT_NE(curve, 0u);
  EXPECT_EQ(labelOf(curve), "CurveAxis");
  EXPECT_EQ(typeOf(curve), kSvNodeAxisInfo);
  EXPECT_EQ(axis.SvNodeName(), ANN_CurveAxis);
  EXPECT_EQ(axis.AxisRelation(), 2u) << "the record went along";
  // Naming the held node as the parent must not nest it under itself.
  EXPECT_EQ(axis.SvParentReset(curve, true), curve) << "the held node itself";

  MvAxisInfo other;
  EXPECT_EQ(other.SvParentReset(parent, true), curve) << "the child is found again";
  EXPECT_EQ(children(parent), 1u);
  // The flag picks the child: true stands for CurveAxis and false for DataAxis, so the same parent
  // ends with two children.
  STOR_VANE_ID data = other.SvParentReset(parent, false);
  ASSERT_NE(data, 0u);
  EXPECT_EQ(labelOf(data), "DataAxis");
  EXPECT_EQ(other.SvNodeName(), ANN_DataAxis);
  EXPECT_EQ(children(parent), 2u);
}

TEST_F(AxisInfoTest, ARefusedRecordDeletesTheNodeAndIsLogged) {
  MvAxisInfo held;
  ASSERT_NE(held.AxisInfo(), nullptr) << "makes the view set";
  // Set only after the view set and one axis node exist, so that the failing axis has a parent and
  // the child count has a known start of 1.
  store()->failPuts = true;
  MvAxisInfo axis;
  EXPECT_EQ(axis.AxisInfo(), nullptr);
  EXPECT_EQ(axis.SvCore(), 0u);
  EXPECT_EQ(children(viewSet()), 1u) << "only the first axis node is left";
  EXPECT_NE(logText().find("MvAxisInfo::AxisInfo failed to set AxisInfo data"), std::string::npos) << logText();
  // Without a record the accessors answer their nothing values.
  EXPECT_EQ(axis.IndexMapNumElements(), -1);
  EXPECT_EQ(axis.IndexMapGet(1), -1);
  EXPECT_FALSE(axis.IndexMapResizeInitIdx(3));
  EXPECT_EQ(axis.AxisRelation(), 0u);
  EXPECT_EQ(axis.AxisDimensionFull(), 0u);
  EXPECT_EQ(axis.UserExclusionsGenRef(), nullptr);
  EXPECT_EQ(axis.NamesGenRef(), nullptr);
  EXPECT_EQ(axis.IndexMapNameRef(1), nullptr);
  EXPECT_EQ(children(viewSet()), 1u);
}

TEST_F(AxisInfoTest, TheLogShowsAtMostFifteenItemsAndNames) {
  MvAxisInfo axis;
  // Twenty entries, five more than the log shows. Each index starts out mapped to itself, which
  // the expected items rely on.
  ASSERT_TRUE(axis.IndexMapResizeInitIdx(20));
  MvNames* names = new MvNames(20, 1);
  names->AddRef();
  names->SetSerialNames("v", 0, 1);
  ASSERT_TRUE(axis.NamesShareContents(names));
  axis.AxisRelationSet(1);
  axis.LogAxisInfo("Scores");
  std::string items;
  for (unsigned k = 1; k <= 15; ++k) items += std::to_string(k) + ":" + std::to_string(k) + " ";
  std::string log = logText();
  EXPECT_NE(log.find("Scores No Axis found #MapItems:20  " + items + "  AR=1"), std::string::npos) << log;
  EXPECT_EQ(log.find("16:16"), std::string::npos);
  EXPECT_NE(log.find("#axNames:15  1:v1 2:v2 "), std::string::npos) << log;
  EXPECT_EQ(log.find("16:v16"), std::string::npos);
  EXPECT_NE(log.find("NULL UserExclusionsGenRef in AxInfo"), std::string::npos);

  DataBitmap* user = new DataBitmap(4, false, 1);
  user->AddRef();
  ASSERT_TRUE(axis.UserExclusionsShareContents(user));
  // The returned bitmap shares its bits with user, as the equal Store pointers show, and carries a
  // reference that the caller has to release.
  DataBitmap* back = axis.UserExclusionsGenRef();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Store(), user->Store());
  EXPECT_EQ(back->GetBaseIndex(), 1u);
  back->Release();
  axis.LogAxisInfo(nullptr);
  log = logText();
  EXPECT_NE(log.find("No Axis found #MapItems:20  "), std::string::npos);
  EXPECT_NE(log.find("UserExclusionsGenRef in AxInfo"), std::string::npos);
  user->Release();
  names->Release();
}

}  // namespace
