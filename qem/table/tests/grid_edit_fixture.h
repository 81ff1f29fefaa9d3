#pragma once
// A grid over the main data in a plain window, with helpers to fill the cells, read them back and
// select whole columns, whole rows or cell blocks, as the clipboard, edit and fill tests need.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "qem/library/library_functions.h"
#include "qem/table/data_table.h"
#include "qem/tests/table_fixture.h"
#include "qem/workspace/block_functions.h"
#include "velmar/containers/list.h"
#include "velmar/numerics/matrix.h"

namespace qemtest {

constexpr float kMiss = DataTable::kMissing;

inline LRESULT gridEditProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class GridEditFixture : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    WNDCLASS wc{0, gridEditProc, 0, 0, 0, "GridEditWindow"};
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "GridEditWindow", "", WS_VISIBLE, 0, 0, 640, 400, 0, 0, 0, nullptr);
    dc.Set(hwnd, 0, 0);
  }
  void TearDown() override {
    grid_.reset();
    DestroyWindow(hwnd);
    UnregisterClass("GridEditWindow", 0);
    TableFixture::TearDown();
  }
  // The main data of x, c and y columns with rows[r][c] as its cells, and the grid over it.
  DataTable& open(ULONG x, ULONG c, ULONG y, const std::vector<std::vector<float>>& rows) {
    makeTable(x, c, y, static_cast<ULONG>(rows.size()));
    Matrix* m = qemGetMainDataMatrix();
    for (ULONG r = 1; r <= rows.size(); ++r)
      for (ULONG col = 1; col <= rows[r - 1].size(); ++col) m->Set(col, r, rows[r - 1][col - 1]);
    grid_.reset(new DataTable(0, 0, 640, 400, nullptr, 0, nullptr));
    grid_->SetData(nullptr, nullptr, nullptr, LNT_Variables, LNT_Samples, nullptr, nullptr, true, false);
    return *grid_;
  }
  std::vector<float> column(ULONG c) const {
    std::vector<float> out;
    for (ULONG r = 1; r <= grid_->Rows(); ++r) out.push_back(grid_->Data().GetValue(c, r));
    return out;
  }
  std::vector<float> row(ULONG r) const {
    std::vector<float> out;
    for (ULONG c = 1; c <= grid_->Columns(); ++c) out.push_back(grid_->Data().GetValue(c, r));
    return out;
  }
  // Selections replace the grid's; several runs make several ranges of one kind.
  void selectColumns(std::vector<std::pair<ULONG, ULONG>> runs) {
    grid_->ClearSelection(nullptr, false);
    for (auto [first, last] : runs) {
      grid_->SelectColumnHeader(nullptr, first);
      if (last != first) grid_->ExtendColumns(nullptr, last);
    }
  }
  void selectRows(std::vector<std::pair<ULONG, ULONG>> runs) {
    grid_->ClearSelection(nullptr, false);
    for (auto [first, last] : runs) {
      grid_->SelectRowHeader(nullptr, first);
      if (last != first) grid_->ExtendRows(nullptr, last);
    }
  }
  // Cell blocks as (first column, first row, last column, last row).
  void selectBlocks(std::vector<TableRange> blocks) {
    grid_->ClearSelection(nullptr, false);
    for (TableRange b : blocks) {
      b.kind = 3;
      grid_->Ranges()->Add(new TableRange(b), [](void* p) { delete static_cast<TableRange*>(p); });
    }
  }
  // The last box: its caption and text by language number.
  void expectBox(ULONG shownBefore, ULONG caption, const std::string& text, UINT style) {
    ASSERT_EQ(boxesShown(), shownBefore + 1);
    EXPECT_EQ(lastBox().caption, qemLangStr(caption));
    EXPECT_EQ(lastBox().text, text);
    EXPECT_EQ(styleOf(lastBox()), style);
  }

  std::unique_ptr<DataTable> grid_;
  HWND hwnd = 0;
  MvDC dc;
};

}  // namespace qemtest
