#include "qem/algorithms/base_res.h"

#include <initializer_list>

#include "velmar/data/mv_name.h"

BaseRes::BaseRes(ULONG xclHandle)
    : DataType(DT_AlgResults),
      saveFlag_(0),
      xclHandle_(xclHandle),
      folderName_(nullptr),
      timeStamp_(nullptr),
      userID_(nullptr),
      userIDSource_(nullptr),
      userLogin_(nullptr) {}

BaseRes::~BaseRes() {
  for (MvName** slot : {&folderName_, &timeStamp_, &userID_, &userIDSource_, &userLogin_}) share(*slot, nullptr);
}

MvName* BaseRes::genRef(MvName* name) {
  if (!name) return nullptr;
  MvName* copy = new MvName(name->Text(), 0);
  copy->AddRef();
  return copy;
}

void BaseRes::share(MvName*& slot, MvName* name) {
  if (name) name->AddRef();
  if (slot) slot->Release();
  slot = name;
}
