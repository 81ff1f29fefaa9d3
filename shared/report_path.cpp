#include "shared/report_path.h"

#include <cstdlib>

std::string ReportFilePath(const char* name) {
  std::string file = name ? name : "";
  const char* folder = std::getenv("MORVENHALE_LOG_FOLDER");
  if (!folder || !*folder) return file;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + file;
}
