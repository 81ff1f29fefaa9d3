// Clearing, inserting, deleting, sorting and re-typing columns.
#include "qem/table/data_table.h"

// Least forms until the edits are built: nothing changes and every state is off.
void DataTable::Clear(MvDC&) {}
void DataTable::Insert(MvDC&) {}
void DataTable::Delete(MvDC&) {}
void DataTable::Sort(MvDC&, ULONG) {}
void DataTable::ToClass(MvDC&) {}
void DataTable::ToIndependent(MvDC&) {}
void DataTable::ToDependent(MvDC&) {}
ULONG DataTable::GetAllowedSorts() const { return 0; }
bool DataTable::EditEnabled(const char*) const { return false; }
