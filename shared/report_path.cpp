#include "shared/report_path.h"

#include "velmar/errors/log_file.h"

// Report files stand beside the log; with no log folder configured, in the current folder.
std::string ReportFilePath(const char* name) {
  std::string file = name ? name : "";
  const char* folder = log_GetFolder();
  if (!folder || !*folder) return file;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + file;
}
