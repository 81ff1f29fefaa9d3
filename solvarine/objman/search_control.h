#pragma once
// Search targets over the shared settings: the find dialog asks one to find, select or replace;
// the object manager's target passes find and select to the manager the program holds.
#include "solvarine/objman/find_pack.h"

class ObjectManager;

class SearchControl {
 public:
  explicit SearchControl(FindPack* pack) : pack_(pack) {}
  virtual ~SearchControl() = default;
  virtual void Select(FindPack& pack) = 0;
  virtual void Find(FindPack& pack) = 0;
  virtual void Replace(FindPack& pack) = 0;
  FindPack* GetSearchInfo() const { return pack_; }

 private:
  FindPack* pack_;
};

// The manager the find target reaches; set when the find dialog opens.
extern ObjectManager* g_pObjMan;
void OmSelect(FindPack& pack);
void OmFind(FindPack& pack);

class ObjFind : public SearchControl {
 public:
  using SearchControl::SearchControl;
  void Select(FindPack& pack) override { OmSelect(pack); }
  void Find(FindPack& pack) override { OmFind(pack); }
  void Replace(FindPack&) override {}
};
