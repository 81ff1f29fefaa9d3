// Typing into the grid: cell texts and the checks before an edit.
#include "qem/table/data_table.h"

// Least forms until typing is built: the checks pass without asking.
bool DataTable::ConfirmExclude() { return true; }
bool DataTable::ConfirmInclude() { return true; }
