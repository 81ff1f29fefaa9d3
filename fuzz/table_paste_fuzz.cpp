// Text another program put on the clipboard, pasted into the data table. The first byte chooses
// where (a column, a row, everything, a cell, a block of cells or a column's name) and, by its top
// bit, whether the text brings a description of a copy or cut (up to its first zero byte); the
// rest is the text. A paste that changes nothing leaves every cell and name as it was; one that
// lands leaves the grid as large as the table beneath it, and the whole table copied, pasted over
// itself and copied again gives the same text.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/table_paste_support.h"
#include "platform/user/clipboard.h"
#include "platform/user/message_box.h"
#include "qem/workspace/block_functions.h"
#include "velmar/numerics/matrix.h"

namespace {

// Beyond this many pasted cells the grown table alone passes the fuzzer's memory limit.
constexpr uint64_t kMostCells = 1 << 16;

uint64_t cellsOf(const std::string& text) {
  const uint64_t lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
  const auto lineEnd = std::find(text.begin(), text.end(), '\n');
  return lines * (static_cast<uint64_t>(std::count(text.begin(), lineEnd, '\t')) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const bool described = choice & 0x80;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1), desc;
  if (described) {
    const size_t zero = rest.find('\0');
    desc = rest.substr(0, zero);
    rest = zero == std::string::npos ? std::string() : rest.substr(zero + 1);
  }
  const std::string text = rest.substr(0, rest.find('\0'));
  if (cellsOf(text) > kMostCells) return 0;

  const HWND window = fuzz::PasteWindow();
  fuzz::ErrorScope errors;
  platform::ClearMessageBoxAnswers();
  auto grid = fuzz::FreshPasteGrid();
  MvDC dc;
  dc.Set(window, 0, 0);
  const std::string before = fuzz::WholeTableText(*grid, dc);

  fuzz::SelectPasteTarget(*grid, choice & 0x7F);
  fuzz::PutClipboard(window, described ? &desc : nullptr, text);
  grid->SetDataChanged(false);
  grid->Paste(dc);

  Matrix* m = qemGetMainDataMatrix();
  fuzz::Require(m && grid->Columns() == m->GetCols() && grid->Rows() == m->GetRows(),
                "the grid is as large as the table beneath it");
  const std::string after = fuzz::WholeTableText(*grid, dc);
  if (!grid->IsDataChanged()) {
    fuzz::Require(after == before, "a paste that changed nothing left every cell as it was");
  } else {
    grid->Paste(dc);
    fuzz::Require(fuzz::WholeTableText(*grid, dc) == after, "the table pasted over itself copies back the same");
  }
  return 0;
}
