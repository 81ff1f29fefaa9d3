/*
 * Stages each output as an empty temporary in its target's own folder, so that Commit needs only
 * renames, and keeps in one list the files still awaiting a rename or a removal.
 */
#include "qem/models/staged_files.h"

#include <cstddef>
#include <cstdio>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/file_search.h"
#include "platform/kernel/temp_file.h"

namespace {

std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

}  // namespace

StagedFiles::~StagedFiles() { Abandon(); }

std::string StagedFiles::Stage(const std::string& target) {
  char temporary[MAX_PATH + 1] = "";
  if (!GetTempFileNameA(folderOf(target).c_str(), "SLV", 0, temporary)) return std::string();
  entries_.push_back({platform::NativePath(temporary), platform::NativePath(target.c_str())});
  return entries_.back().temporary;
}

bool StagedFiles::Commit(size_t* failed) {
  for (size_t k = 0; k < entries_.size(); ++k)
    if (std::rename(entries_[k].temporary.c_str(), entries_[k].target.c_str()) != 0) {
      if (failed) *failed = k;
      // Entries before k have already been renamed, so they leave the list first and Abandon
      // removes just the temporaries from k on.
      entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(k));
      Abandon();
      return false;
    }
  entries_.clear();
  return true;
}

void StagedFiles::Abandon() {
  for (const Entry& e : entries_) std::remove(e.temporary.c_str());
  entries_.clear();
}
