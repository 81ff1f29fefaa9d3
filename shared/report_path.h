#pragma once
// Where the debug and report files that carry a fixed name ("TagReport.txt", "BogusTR.txt") go.
#include <string>

#include "velmar/velmar_api.h"

// The full path for a report file of that bare name: in $MORVENHALE_LOG_FOLDER when it is set,
// else in the current folder.
VELMAR_API std::string ReportFilePath(const char* name);
