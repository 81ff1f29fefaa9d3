/*
 * Checks merging one data set into another inside the shared store. A data set is a tree: a root,
 * a child with the sample names, and a child for each block (X, class, Y), which may have its own
 * child with column names. By rows, the source's samples go below the target's; by columns, its
 * columns go to the right. Each block grows to cover both sides, and cells that neither side fills
 * become kMissingFloat. The tests build both trees, merge them and read the target back from the
 * store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/library/library_functions.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/file_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_double.h"
#include "shared/n_vector_float.h"
#include "testing/declared_errors.h"

namespace {

// Cell (c, r) of a test block holds first + 10 c + r, so every value tells where it came from.
float cell(float first, ULONG c, ULONG r) { return first + 10.0f * static_cast<float>(c) + static_cast<float>(r); }

template <class Block>
Block* block(ULONG cols, ULONG rows, float first) {
  // Two dimensions, columns first: c picks the column and r the row. sizes() reports them in the
  // same order.
  auto* b = new Block(2, cols, rows);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) b->Set(cell(first, c, r), c, r);
  return b;
}

NStringChar* texts(const std::vector<std::string>& items) {
  auto* t = new NStringChar(1, static_cast<ULONG>(items.size()));
  for (ULONG k = 0; k < items.size(); ++k) t->Set(items[k].c_str(), k);
  return t;
}

NStringWChar* wideTexts(const std::vector<std::u16string>& items) {
  auto* t = new NStringWChar(1, static_cast<ULONG>(items.size()));
  for (ULONG k = 0; k < items.size(); ++k) t->Set(items[k].c_str(), k);
  return t;
}

class SvDataSetMergeTest : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    useRecordingStore();
    sv_ = qemSvInterface();
    ASSERT_NE(sv_, nullptr);
  }
  void TearDown() override {
    for (STOR_VANE_ID node : made_) sv_->DeleteNode(node);
    WorkspaceFixture::TearDown();
  }

  STOR_VANE_ID node(STOR_VANE_ID parent, ULONG type, TagRef* record = nullptr) {
    STOR_VANE_ID n = 0;
    EXPECT_EQ(sv_->CreateNode(parent, 0, &n), S_OK);
    sv_->SetNodeType(n, type);
    if (record) {
      EXPECT_EQ(sv_->PutRecord(n, record), S_OK);
    }
    // Only nodes without a parent are listed, so TearDown makes one delete call per tree.
    if (!parent) made_.push_back(n);
    return n;
  }
  // A data set of the given sample names; blocks are added with addBlock.
  STOR_VANE_ID dataSet(TagRef* samples, ULONG type = kSvDataSet) {
    // Null samples leaves out the names node, and type may be a label other than kSvDataSet; the
    // refusal tests use both.
    STOR_VANE_ID set = node(0, type);
    if (samples) node(set, kSvSampleNames, samples);
    return set;
  }
  STOR_VANE_ID addBlock(STOR_VANE_ID set, ULONG type, TagRef* data, TagRef* names) {
    STOR_VANE_ID b = node(set, type, data);
    if (names) node(b, kSvColumnNames, names);
    return b;
  }
  STOR_VANE_ID child(STOR_VANE_ID parent, ULONG type) const {
    STOR_VANE_ID c = 0;
    // A parent of 0 gives 0, so lookups can be nested: when a block is missing, its column names
    // come out as missing too.
    return parent && SUCCEEDED(sv_->FindChildByType(type, parent, &c)) ? c : 0;
  }
  TagRef* record(STOR_VANE_ID n) const {
    TagRef* r = nullptr;
    return n && SUCCEEDED(sv_->GetRecord(n, &r)) ? r : nullptr;
  }
  NVectorFloat* floats(STOR_VANE_ID set, ULONG type) const {
    TagRef* r = record(child(set, type));
    // The type is checked before the cast, so a block still held as doubles or text comes back as
    // null and fails the size comparison.
    return r && r->GetType() == kTypeNVectorFloat ? static_cast<NVectorFloat*>(r) : nullptr;
  }
  std::vector<std::string> textsAt(STOR_VANE_ID n) const {
    std::vector<std::string> out;
    TagRef* r = record(n);
    // The marker makes a missing or wide record show up in the failed comparison, where an empty
    // list could pass for a record without names.
    if (!r || r->GetType() != kTypeNStringChar) return {"<not NStringChar>"};
    auto* t = static_cast<NStringChar*>(r);
    for (ULONG k = 0; k < t->DimensionSize(0); ++k) out.push_back(t->Ref(k) ? t->Ref(k) : "");
    return out;
  }
  std::vector<std::string> columnNames(STOR_VANE_ID set, ULONG type) const {
    return textsAt(child(child(set, type), kSvColumnNames));
  }
  ULONG childCount(STOR_VANE_ID n) const {
    ULONG count = 0;
    sv_->CountChildren(n, &count);
    return count;
  }
  static std::vector<ULONG> sizes(NVectorFloat* b) {
    return b ? std::vector<ULONG>{b->DimensionSize(0), b->DimensionSize(1)} : std::vector<ULONG>{};
  }

  IShareData* sv_ = nullptr;
  std::vector<STOR_VANE_ID> made_;
};

TEST_F(SvDataSetMergeTest, ByRowsTheSourceFollowsTheTargetsLastRow) {
  STOR_VANE_ID target = dataSet(texts({"t1", "t2", "t3"}));
  addBlock(target, kSvXBlock, block<NVectorFloat>(2, 3, 100), texts({"a", "b"}));
  node(target, 7, texts({"a label the merge has no use for"}));
  // The source's block is of doubles and its names are wide: both come to the standard records.
  STOR_VANE_ID source = dataSet(wideTexts({u"s1", u"s2"}));
  addBlock(source, kSvXBlock, block<NVectorDouble>(3, 2, 200), wideTexts({u"p", u"q", u"r"}));

  ASSERT_TRUE(qemSvMergeDataSets(target, source, true));
  EXPECT_EQ(testkit::NewestError(), 0u);
  EXPECT_EQ(child(target, 7), 0u);  // pruned
  EXPECT_EQ(childCount(target), 2u);
  NVectorFloat* x = floats(target, kSvXBlock);
  // The columns take the larger count, 3, and the rows add up, 3 + 2. Source cell (2, 1) holds 200
  // + 20 + 1 = 221 and ends up at (2, 4).
  ASSERT_EQ(sizes(x), (std::vector<ULONG>{3, 5}));
  for (ULONG r = 0; r < 3; ++r) {
    EXPECT_FLOAT_EQ(x->Get(0, r), cell(100, 0, r));
    EXPECT_FLOAT_EQ(x->Get(1, r), cell(100, 1, r));
    EXPECT_FLOAT_EQ(x->Get(2, r), kMissingFloat) << r;  // the source's extra column was not theirs
  }
  for (ULONG c = 0; c < 3; ++c)
    for (ULONG r = 0; r < 2; ++r) EXPECT_FLOAT_EQ(x->Get(c, 3 + r), cell(200, c, r)) << c << "," << r;
  EXPECT_EQ(textsAt(child(target, kSvSampleNames)), (std::vector<std::string>{"t1", "t2", "t3", "s1", "s2"}));
  // Variables are matched by position, so the source's names lie over the target's.
  EXPECT_EQ(columnNames(target, kSvXBlock), (std::vector<std::string>{"p", "q", "r"}));
  // The merge changes the source as well: its block of doubles has been replaced by floats of the
  // same size, or floats() would give null here.
  EXPECT_EQ(sizes(floats(source, kSvXBlock)), (std::vector<ULONG>{3, 2}));  // standardised in place
}

TEST_F(SvDataSetMergeTest, ByColumnsTheSourceFollowsTheTargetsLastColumn) {
  STOR_VANE_ID target = dataSet(texts({"t1", "t2"}));
  addBlock(target, kSvXBlock, block<NVectorFloat>(2, 2, 100), texts({"a", "b"}));
  STOR_VANE_ID source = dataSet(texts({"s1", "s2", "s3"}));
  addBlock(source, kSvXBlock, block<NVectorFloat>(1, 3, 200), texts({"p"}));
  addBlock(source, kSvClassBlock, block<NVectorFloat>(1, 3, 300), texts({"k"}));

  ASSERT_TRUE(qemSvMergeDataSets(target, source, false));
  NVectorFloat* x = floats(target, kSvXBlock);
  // Now the columns add up, 2 + 1, and the rows take the larger count, 3. The target had two
  // samples, so its own columns are missing in row 2; the source's column becomes column 2 with
  // 200, 201, 202.
  ASSERT_EQ(sizes(x), (std::vector<ULONG>{3, 3}));
  EXPECT_FLOAT_EQ(x->Get(1, 1), cell(100, 1, 1));
  EXPECT_FLOAT_EQ(x->Get(0, 2), kMissingFloat);
  for (ULONG r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(x->Get(2, r), cell(200, 0, r));
  EXPECT_EQ(columnNames(target, kSvXBlock), (std::vector<std::string>{"a", "b", "p"}));
  // A block only the source had becomes the target's, with its names.
  EXPECT_EQ(sizes(floats(target, kSvClassBlock)), (std::vector<ULONG>{1, 3}));
  EXPECT_EQ(columnNames(target, kSvClassBlock), (std::vector<std::string>{"k"}));
  // Samples are matched by position here, so the source's names lie over the target's, as the
  // variable names do in a merge by rows.
  EXPECT_EQ(textsAt(child(target, kSvSampleNames)), (std::vector<std::string>{"s1", "s2", "s3"}));
}

// Samples stay in step across blocks: a block only one side has is laid at that side's rows, and
// the rows the other side does not fill are missing.
TEST_F(SvDataSetMergeTest, ByRowsABlockOnOneSideOnlyKeepsItsRowsWithTheirSamples) {
  STOR_VANE_ID target = dataSet(texts({"t1", "t2", "t3"}));
  addBlock(target, kSvXBlock, block<NVectorFloat>(1, 3, 100), nullptr);
  addBlock(target, kSvClassBlock, block<NVectorFloat>(1, 3, 150), texts({"k"}));
  STOR_VANE_ID source = dataSet(texts({"s1", "s2"}));
  addBlock(source, kSvXBlock, block<NVectorFloat>(1, 2, 200), nullptr);
  addBlock(source, kSvYBlock, block<NVectorFloat>(2, 2, 300), texts({"y1", "y2"}));

  ASSERT_TRUE(qemSvMergeDataSets(target, source, true));
  NVectorFloat* y = floats(target, kSvYBlock);
  // There are 3 + 2 rows although the target had no Y block, because the source's rows start after
  // the target's samples. Source cell (1, 1), 300 + 10 + 1 = 311, ends up at (1, 4), in step with
  // sample s2.
  ASSERT_EQ(sizes(y), (std::vector<ULONG>{2, 5}));
  for (ULONG r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(y->Get(0, r), kMissingFloat) << r;
  EXPECT_FLOAT_EQ(y->Get(0, 3), cell(300, 0, 0));
  EXPECT_FLOAT_EQ(y->Get(1, 4), cell(300, 1, 1));
  EXPECT_EQ(columnNames(target, kSvYBlock), (std::vector<std::string>{"y1", "y2"}));
  NVectorFloat* k = floats(target, kSvClassBlock);
  ASSERT_EQ(sizes(k), (std::vector<ULONG>{1, 5}));
  // The reverse case: the target's class values stay in rows 0 to 2, the last being 150 + 2 = 152,
  // and rows 3 and 4, which belong to the source's samples, are missing.
  EXPECT_FLOAT_EQ(k->Get(0, 2), cell(150, 0, 2));
  EXPECT_FLOAT_EQ(k->Get(0, 3), kMissingFloat);
  EXPECT_EQ(sizes(floats(target, kSvXBlock)), (std::vector<ULONG>{1, 5}));
}

TEST_F(SvDataSetMergeTest, RefusalsNameTheStepAndLeaveTheTargetAlone) {
  // Each entry gives one reason to refuse, and the declared error must carry both the code and the
  // name of the step that met it.
  struct Case {
    const char* what;
    ULONG targetType, sourceType;
    bool targetNames, sourceNames;
    ULONG code;
    const char* source;
  } cases[] = {
      {"target of another label", 7, kSvDataSet, true, true, kMergeErrNotDataSet, "qemSvPruneDataSet"},
      {"source of another label", kSvDataSet, 7, true, true, kMergeErrNotDataSet, "qemSvStandardizeDataSet"},
      {"target without sample names", kSvDataSet, kSvDataSet, false, true, kMergeErrNoNames, "qemSvMergeNames 1"},
      {"source without sample names", kSvDataSet, kSvDataSet, true, false, kMergeErrNoNames, "qemSvMergeNames 2"},
  };
  for (const Case& c : cases) {
    STOR_VANE_ID target = dataSet(c.targetNames ? texts({"t1"}) : nullptr, c.targetType);
    // Pruning would remove this child, so the unchanged count below also shows that the target was
    // not pruned before a label refusal.
    node(target, 7, nullptr);
    addBlock(target, kSvXBlock, block<NVectorFloat>(1, 1, 100), nullptr);
    STOR_VANE_ID source = dataSet(c.sourceNames ? texts({"s1"}) : nullptr, c.sourceType);
    addBlock(source, kSvXBlock, block<NVectorFloat>(1, 1, 200), nullptr);
    ULONG before = childCount(target);
    EXPECT_FALSE(qemSvMergeDataSets(target, source, true)) << c.what;
    std::string from;
    EXPECT_EQ(testkit::TakeError(&from), c.code) << c.what;
    EXPECT_EQ(from, c.source) << c.what;
    // The one error has already been taken, so 0 here shows that the refusal declared no second
    // one.
    EXPECT_EQ(testkit::NewestError(), 0u) << c.what;
    // The untouched target is checked for the label refusals; the cases without sample names check
    // the error alone.
    if (c.code == kMergeErrNotDataSet) {
      EXPECT_EQ(childCount(target), before) << c.what;
      EXPECT_EQ(sizes(floats(target, kSvXBlock)), (std::vector<ULONG>{1, 1})) << c.what;
    }
  }
}

TEST_F(SvDataSetMergeTest, ABlockWithoutAFloatFormIsRefused) {
  // The three refusals below all use this one target, so the size and child checks at the end
  // cover them together.
  STOR_VANE_ID target = dataSet(texts({"t1"}));
  addBlock(target, kSvXBlock, block<NVectorFloat>(1, 1, 100), nullptr);
  STOR_VANE_ID source = dataSet(texts({"s1"}));
  addBlock(source, kSvXBlock, texts({"not", "numbers"}), nullptr);
  EXPECT_FALSE(qemSvMergeDataSets(target, source, true));
  std::string from;
  EXPECT_EQ(testkit::TakeError(&from), kMergeErrNotDataSet);
  EXPECT_EQ(from, "qemSvStandardizeDataSet");

  // A float block of three dimensions has no place in a table.
  STOR_VANE_ID cube = dataSet(texts({"s1"}));
  addBlock(cube, kSvXBlock, new NVectorFloat(3, 1, 1, 1), nullptr);
  EXPECT_FALSE(qemSvMergeDataSets(target, cube, true));
  EXPECT_EQ(testkit::TakeError(), kMergeErrNotDataSet);

  // Blocks that disagree on the samples they hold: no table can be made of them.
  STOR_VANE_ID ragged = dataSet(texts({"s1"}));
  addBlock(ragged, kSvXBlock, block<NVectorFloat>(1, 1, 200), nullptr);
  addBlock(ragged, kSvYBlock, block<NVectorFloat>(1, 4, 300), nullptr);
  EXPECT_FALSE(qemSvMergeDataSets(target, ragged, true));
  EXPECT_EQ(testkit::TakeError(), kMergeErrNotDataSet);
  EXPECT_EQ(sizes(floats(target, kSvXBlock)), (std::vector<ULONG>{1, 1}));
  EXPECT_EQ(child(target, kSvYBlock), 0u);
}

}  // namespace
