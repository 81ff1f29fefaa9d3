// The tag report: which tags of a record are still live, for finding the holder that forgot one.
#include <cstdio>
#include <string>

#include "platform/kernel/text_file.h"
#include "shared/report_path.h"
#include "shared/tag_ref.h"

void TagRef::ReportTags(const char* path) const {
  std::string file = path ? std::string(path) : ReportFilePath("TagReport.txt");
  FILE* f = platform::OpenFile(file.c_str(), "w+t");
  if (!f) return;
  std::fprintf(f, "Unreleased Tags:\n");
  std::fprintf(f, "m_uRefCount =%u\n", m_uRefCount);
  if (m_pTagBits) {
    for (ULONG t = 1; t <= m_uRefCount; ++t)
      if (m_pTagBits[(t - 1) / 32] & (1u << ((t - 1) % 32))) std::fprintf(f, "%u   ", t);
  } else {
    std::fprintf(f, "Never tagged\n");
  }
  std::fclose(f);
}
