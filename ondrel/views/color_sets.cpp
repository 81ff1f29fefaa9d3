/*
 * Turns a member-to-set assignment around once, at construction, into a list of members for each
 * set; the queries after that only read those lists.
 */
#include "ondrel/views/color_sets.h"

#include <algorithm>

namespace ondrel {

ColorSets::ColorSets(unsigned sets, const CUIntArray* assignment) : members_(sets) {
  if (!assignment || assignment->GetSize() == 0) return;
  // The count is cut to the entries present: with two sets, {5, 1, 0, 1} gives n = 3, set 0 member
  // 2 and set 1 members 1 and 3.
  unsigned n = std::min<unsigned>(assignment->GetAt(0), static_cast<unsigned>(assignment->GetSize() - 1));
  for (unsigned i = 1; i <= n; ++i) {
    unsigned set = assignment->GetAt(static_cast<int>(i));
    if (set < sets) members_[set].push_back(i);
  }
}

unsigned ColorSets::GetSetMemberTotal(unsigned set) const {
  return set < members_.size() ? static_cast<unsigned>(members_[set].size()) : 0;
}

unsigned ColorSets::GetSetMember(unsigned set, unsigned k) const {
  return set < members_.size() && k < members_[set].size() ? members_[set][k] : 0;
}

unsigned ColorSets::GetMemberBinIndex(unsigned member) const {
  unsigned found = 0;
  for (unsigned set = 0; set < members_.size(); ++set)
    if (std::find(members_[set].begin(), members_[set].end(), member) != members_[set].end()) found = set;
  return found;
}

}  // namespace ondrel
