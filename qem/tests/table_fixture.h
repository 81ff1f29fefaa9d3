#pragma once
// The workspace with a main table of the given blocks, each cell (c, r) holding 10 c + r, and
// helpers to make exclusion sets from lists of left-out positions.
#include <vector>

#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/matrix.h"

namespace qemtest {

class TableFixture : public WorkspaceFixture {
 protected:
  void makeTable(ULONG x, ULONG c, ULONG y, ULONG samples) {
    DataInfo* info = new DataInfo(x, c, y, samples);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    Matrix* m = table()->GetMatrix();
    for (ULONG col = 1; col <= m->GetCols(); ++col)
      for (ULONG r = 1; r <= m->GetRows(); ++r) m->Set(col, r, static_cast<float>(10 * col + r));
  }
  static DataBitmap* bits(ULONG n, std::vector<ULONG> set) {
    DataBitmap* b = new DataBitmap(n, false, 1);
    for (ULONG i : set) b->SetBit(i, true);
    return b;
  }
  // A set leaving out those columns and rows (1-based).
  ULONG makeSet(const char* name, std::vector<ULONG> cols, std::vector<ULONG> rows) {
    DataBitmap* c = bits(table()->GetNumVars(), cols);
    DataBitmap* r = bits(table()->GetNumSamples(), rows);
    c->AddRef();
    r->AddRef();
    ULONG h = qemXSMNew(name, c, r);
    c->Release();
    r->Release();
    return h;
  }
};

}  // namespace qemtest
