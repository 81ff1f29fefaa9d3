#pragma once
// The curves of a view grouped by the colour set each is given, so they can be drawn set by set.
// Members are numbered from 1; sets from 0.
#include <vector>

#include "ondrel/ondrel_api.h"
#include "platform/mfc/arrays.h"

namespace ondrel {

class ONDREL_API ColorSets {
 public:
  // assignment[0] is the member count n and assignment[i] the set of member i (1 to n). A set at
  // or beyond the number of sets, or a member past the array's end, joins no set.
  ColorSets(unsigned sets, const CUIntArray* assignment);

  unsigned GetTotalSets() const { return static_cast<unsigned>(members_.size()); }
  // 0 for a set outside.
  unsigned GetSetMemberTotal(unsigned set) const;
  // The k-th member (from 0) of the set, in ascending order; 0 outside.
  unsigned GetSetMember(unsigned set, unsigned k) const;
  // The last set holding the member, or 0 when none does.
  unsigned GetMemberBinIndex(unsigned member) const;

 private:
  std::vector<std::vector<unsigned>> members_;
};

}  // namespace ondrel
