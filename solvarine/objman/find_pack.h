#pragma once
// The search settings the find dialog, its target and the repeat search share.
#include <string>

enum FindAction : int { FA_None = 0, FA_Find = 1, FA_Select = 2, FA_Replace = 3 };

struct FindPack {
  std::string findText;
  std::string replaceText;
  bool searched = false;
  int lastAction = FA_None;
  bool allOccurrences = false;
  bool rows = false;
  bool columns = true;
  bool cells = false;
  bool scopeEntire = true;
  bool forward = true;

  // The settings every opening of the find dialog starts from.
  void Reset() { *this = FindPack(); }
};
