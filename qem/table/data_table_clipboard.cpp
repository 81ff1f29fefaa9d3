// Cutting, copying and pasting cells.
#include "qem/table/data_table.h"

// Least forms until the clipboard is built: nothing moves and every state is off.
void DataTable::Copy(MvDC&) {}
void DataTable::Cut(MvDC&) {}
void DataTable::Paste(MvDC&) {}
void DataTable::MarkTick(MvDC&) {}
bool DataTable::CanCopy() const { return false; }
bool DataTable::CanCut() const { return false; }
bool DataTable::CanPaste() const { return false; }
