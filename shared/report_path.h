#pragma once
// Where the debug and report files that carry a fixed name ("TagReport.txt", "BogusTR.txt") go.
#include <string>

#include "velmar/velmar_api.h"

// The full path for a report file of that bare name: in the log folder when one is configured,
// else in the current folder.
VELMAR_API std::string ReportFilePath(const char* name);
