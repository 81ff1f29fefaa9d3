/*
 * Checks that the stored selections follow the table when a merge is broadcast. A helper builds
 * the merge payload and sends it, and the tests then read the bitmaps back: merged samples or
 * variables come in selected, while the old ones keep their bits at the positions they move to.
 */
#include "qem/workspace/ssm_receptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/tests/selection_fixture.h"
#include "testing/declared_errors.h"
#include "velmar/data/merging.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

using Bits = std::vector<int>;

class SSMReceptorTest : public qemtest::SelectionFixture {
 protected:
  static Bits stored(const char* name) {
    DataBitmap* b = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name));
    Bits out;
    for (ULONG k = 0; b && k < b->NumBits(); ++k) out.push_back(b->TestBit(b->GetBaseIndex() + k) ? 1 : 0);
    return out;
  }
  static MvNames* names(ULONG n, const char* stem) {
    MvNames* list = new MvNames(0u, 0u);
    for (ULONG k = 1; k <= n; ++k) list->Add((stem + std::to_string(k)).c_str());
    return list;
  }
  // Merges a file of the given blocks and samples into the table.
  void merge(ULONG x, ULONG c, ULONG y, ULONG samples, MergeDir direction) {
    Matrix* data = new Matrix(x + c + y, samples);
    data->AddRef();
    MvNames* s = names(samples, "m"), *v = names(x + c + y, "v");
    s->AddRef();
    v->AddRef();
    Merging* m = new Merging(data, s, v, x, c, y, direction);
    m->AddRef();
    // The old sizes are taken before the broadcast, during which the table grows; read afterwards,
    // they would already count the merged data.
    m->SetOldDataParams(table()->GetNumIndepVars(), table()->GetNumClassVars(), table()->GetNumDepVars(),
                        table()->GetNumSamples());
    qemCBFBroadcast(BCV_DATA_MERGED, m);
    m->Release();
    s->Release();
    v->Release();
    data->Release();
  }
};

TEST_F(SSMReceptorTest, MergedSamplesArriveSelected) {
  makeTable(2, 1, 1, 3);
  qemSSMUnmarshalledSelSet("Sample", bitmap(3, {1}));
  qemSSMUnmarshalledSelSet("Other", bitmap(3, {1}));
  merge(2, 1, 1, 2, MergeSamples);
  ASSERT_EQ(table()->GetNumSamples(), 5u);
  EXPECT_EQ(stored("Sample"), (Bits{0, 1, 0, 1, 1}));
  EXPECT_EQ(stored("Other"), (Bits{0, 1, 0})) << "only the two named selections follow the table";
}

TEST_F(SSMReceptorTest, MergedVariablesSlideTheClassAndYBits) {
  // X a b | class k | Y y; one X, one class and two Y columns merged in: a b X' | k K' | y Y' Y'.
  makeTable(2, 1, 1, 2);
  qemSSMUnmarshalledSelSet("Variable", bitmap(4, {0}));
  // Counting from 0, k moves from bit 2 to 3 and y from 3 to 5, and the merged columns set bits 2,
  // 4, 6 and 7.
  merge(1, 1, 2, 2, MergeVariables);
  ASSERT_EQ(table()->GetNumVars(), 8u);
  EXPECT_EQ(stored("Variable"), (Bits{1, 0, 1, 0, 1, 0, 1, 1})) << "k and y keep their clear bits";

  qemSSMUnmarshalledSelSet("Variable", bitmap(8, {1, 3}));
  // The ninth column lands behind all the others, so bits 1 and 3 stay where they are and bit 8 is
  // set.
  merge(0, 0, 1, 2, MergeVariables);  // only Y grows: nothing slides
  EXPECT_EQ(stored("Variable"), (Bits{0, 1, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(SSMReceptorTest, AMergeWithoutPayloadIsDeclared) {
  SSMReceptor* r = qemLibraryState().selectionReceptor;
  // Without a payload, the merge and column-delete verbs answer 0, while BCV_GENERAL answers 1.
  EXPECT_EQ(r->Receive(BCV_DATA_MERGED, nullptr), 0u);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 10175u);
  EXPECT_EQ(source, "SSMReceptor::MergeData {missing pInfo}");
  EXPECT_EQ(r->Receive(BCV_GENERAL, nullptr), 1u);
  EXPECT_EQ(r->Receive(BCV_COLUMNS_DELETED, nullptr), 0u);
}

}  // namespace
