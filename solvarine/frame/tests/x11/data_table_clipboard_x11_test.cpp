// The data table's copy and paste between the program and another X client on a server of the
// test's own: a copied block reads back from the other client byte for byte, and that client's
// text pastes into the grid.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/user/clipboard.h"
#include "platform/user/window.h"
#include "qem/table/data_table.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
// Last: the X headers' macros would meet our names, and their Font type our class of that name.
#define Font XServerFont
#include "platform/user/x11/selection.h"
#include "platform/user/x11/tests/x11_child.h"
#undef Font

namespace {

using x11test::Child;
using x11test::Ours;

// The window only has to exist, to give the grid's device context a handle, so each message gets
// the default treatment.
LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

std::vector<std::string> xclip(std::initializer_list<const char*> more) {
  std::vector<std::string> args{"xclip", "-selection", "clipboard"};
  for (const char* m : more) args.emplace_back(m);
  return args;
}

// Builds a fresh window, data set and grid for each test on the shared X server.
class DataTableClipboardOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    if (!Child({"xclip", "-version"}).Started()) GTEST_SKIP() << "xclip is not installed";
    WNDCLASS wc{0, plainProc, 0, 0, 0, "TableClipboardX11"};
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "TableClipboardX11", "grid", 0, 0, 0, 640, 400, 0, 0, 0, nullptr);
    dc.Set(hwnd, 0, 0);
    matrix = new Matrix(2, 2);
    colNames = new MvNames;
    rowNames = new MvNames;
    // The fixture's own references keep the three objects alive past the grid's deletion, until
    // TearDown releases them.
    for (RefClass* r : {static_cast<RefClass*>(matrix), static_cast<RefClass*>(colNames),
                        static_cast<RefClass*>(rowNames)})
      r->AddRef();
    // The array is written row by row while Set takes the column first: values[0][1], which is 2,
    // goes to column 2, row 1.
    float values[2][2] = {{1.5f, 2}, {-3, 40}};
    for (ULONG c = 1; c <= 2; ++c)
      for (ULONG r = 1; r <= 2; ++r) matrix->Set(c, r, values[r - 1][c - 1]);
    for (const char* n : {"A", "B"}) colNames->Add(n);
    for (const char* n : {"S1", "S2"}) rowNames->Add(n);
    grid = new DataTable(0, 0, 640, 400, nullptr, 0, nullptr);
    grid->SetData(matrix, colNames, rowNames, LNT_Own, LNT_Own, nullptr, nullptr, false, false);
  }
  void TearDown() override {
    // TearDown also runs after SetUp has skipped the test, and then there is no grid or window to
    // undo.
    if (!grid) return;
    delete grid;
    for (RefClass* r : {static_cast<RefClass*>(matrix), static_cast<RefClass*>(colNames),
                        static_cast<RefClass*>(rowNames)})
      r->Release();
    DestroyWindow(hwnd);
    x11test::Settle();
  }
  void selectBlock(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    grid->ClearSelection(nullptr, false);
    // The list takes its items as void*, so the deleter that knows the real type goes in with the
    // range.
    grid->Ranges()->Add(new TableRange{c0, r0, c1, r1, 3}, [](void* p) { delete static_cast<TableRange*>(p); });
  }
  // Polls for up to five seconds, because xclip takes the selection in its own time. None means
  // that nobody owns it yet, and our own selection window does not count as another client.
  static bool othersOwn() {
    Atom clipboard = XInternAtom(Ours(), "CLIPBOARD", False);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      Child::Serve();
      ::Window w = XGetSelectionOwner(Ours(), clipboard);
      if (w != None && w != platform::x11::SelectionWindow()) return true;
      usleep(5000);
    }
    return false;
  }
  HWND hwnd = 0;
  MvDC dc;
  Matrix* matrix = nullptr;
  MvNames* colNames = nullptr;
  MvNames* rowNames = nullptr;
  DataTable* grid = nullptr;
};

TEST_F(DataTableClipboardOnX11, CopiedBlockReadsBackByteForByte) {
  selectBlock(1, 1, 2, 2);
  grid->Copy(dc);
  Child c(xclip({"-o", "-t", "UTF8_STRING"}));
  int status = -1;
  // Values come with six decimals, tabs between columns and CRLF after every row, the last
  // included. The column and row names are not part of the text.
  EXPECT_EQ(c.Output(&status), "1.500000\t2.000000\r\n-3.000000\t40.000000\r\n");
  EXPECT_EQ(status, 0);
}

TEST_F(DataTableClipboardOnX11, TextOfAnotherClientPastes) {
  // With -quiet xclip stays in the foreground, so the child started here is the process that owns
  // the selection.
  Child c(xclip({"-i", "-quiet"}));
  c.Feed("1\t2\n3\t4\n");
  // A paste before xclip owns the clipboard would not get its text.
  ASSERT_TRUE(othersOwn());
  // One selected cell is enough for a two by two paste: it marks the top left corner, and the
  // block spreads right and down from there.
  selectBlock(1, 1, 1, 1);
  grid->Paste(dc);
  EXPECT_EQ(matrix->Get(1, 1), 1.0f);
  EXPECT_EQ(matrix->Get(2, 1), 2.0f);
  EXPECT_EQ(matrix->Get(1, 2), 3.0f);
  EXPECT_EQ(matrix->Get(2, 2), 4.0f);
}

}  // namespace
