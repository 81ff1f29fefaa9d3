/*
 * Writes an unsigned chart entry as a single text, so 5 with limits 1 and 10 becomes "5/1/10"; the
 * value is not checked against its limits here.
 */
#include "solvarine/dialogs/chart_attrib_common.h"

#include <cstdio>

#include "qem/prefs/pref_functions.h"

bool StoreChartUInt(const char* key, unsigned value, unsigned least, unsigned most) {
  char text[64];
  std::snprintf(text, sizeof text, "%u/%u/%u", value, least, most);
  return qemUserPrefUIntSet(kChartsSection, key, text);
}
