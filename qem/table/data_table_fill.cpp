// Filling missing values.
#include "qem/table/data_table.h"

// Least forms until the fills are built: nothing is written and every state is off.
void DataTable::FillZero(MvDC&) {}
void DataTable::FillMean(MvDC&) {}
void DataTable::FillMedian(MvDC&) {}
void DataTable::FillInterpolated(MvDC&) {}
bool DataTable::FillSVD(MvDC&) { return true; }
void DataTable::FillWithValue(MvDC&, float) {}
void DataTable::FillAsMask(MvDC&) {}
bool DataTable::FillEnabled(const char*) const { return false; }
