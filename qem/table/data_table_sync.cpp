// Keeping other views and the active class in step with the grid.
#include "qem/table/data_table.h"

// Least forms until the synchronisation is built.
void DataTable::RedrawSelection(MvDC&) {}
bool DataTable::CanActivateClass() const { return false; }
