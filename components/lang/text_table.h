#pragma once
// The server's texts, read from the "number<TAB>text" table built into the library. Lines starting
// with '#' and empty lines are skipped; in a text, \n, \t and \\ stand for a line break, a tab and
// a backslash. A later line for the same number wins.
#include <map>
#include <string>

#include "platform/kernel/types.h"

class TextTable {
 public:
  explicit TextTable(const char* source);
  // Null when the number has no text.
  const char* Find(ULONG number) const;
  size_t Size() const { return texts_.size(); }

 private:
  std::map<ULONG, std::string> texts_;
};
