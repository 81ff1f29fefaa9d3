#pragma once
// What a ranking routine answers: 1-based positions in pick or rank order, or why it could not rank.
#include <string>
#include <utility>
#include <vector>

namespace ranking {

struct Ranking {
  std::vector<int> positions;
  std::string failure;  // empty when the ranking was made

  bool ok() const { return failure.empty(); }
  static Ranking Failed(std::string why) {
    Ranking r;
    r.failure = std::move(why);
    return r;
  }
};

}  // namespace ranking
