#pragma once
// Files of one export written to temporaries beside their targets and put in place together:
// either every target is replaced by a complete file, or none is touched and no temporary stays.
#include <string>
#include <vector>

class StagedFiles {
 public:
  StagedFiles() = default;
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // A new empty temporary in the target's folder for the target; empty when none can be made.
  std::string Stage(const std::string& target);
  // Renames every temporary onto its target in staging order; a failed rename stops there,
  // removes the temporaries left, gives the failed one's position and answers false.
  bool Commit(size_t* failed = nullptr);
  // Removes every temporary not yet committed.
  void Abandon();

 private:
  struct Entry {
    std::string temporary, target;
  };
  std::vector<Entry> entries_;
};
