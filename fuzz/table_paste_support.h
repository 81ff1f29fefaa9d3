#pragma once
// The workspace, window and grid the table's paste needs, for the paste target and for the
// corpus writer that seeds it with the table's own copies and cuts.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/user/clipboard.h"
#include "qem/table/data_table.h"

namespace fuzz {

// Made once: the library state with a text for every number, the workspace and a window.
HWND PasteWindow();
// Two independent, one class and one dependent variable over four samples, each cell distinct,
// and a grid over it.
std::unique_ptr<DataTable> FreshPasteGrid();
// A whole column, a whole row, everything, one cell, a block of cells or one column's name.
void SelectPasteTarget(DataTable& grid, uint8_t choice);
constexpr uint8_t kPasteTargets = 6;
// The clipboard's block of that format up to its zero byte; empty when it has none.
std::string ClipboardBlock(UINT format);
void PutClipboard(HWND owner, const std::string* desc, const std::string& text);
// The whole table as its copy puts it on the clipboard.
std::string WholeTableText(DataTable& grid, MvDC& dc);

}  // namespace fuzz
