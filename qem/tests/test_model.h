#pragma once
// A model for the tests of the prediction drivers' support: a PCA record whose model type,
// adjustment signature and class variable the test chooses, with Y names and an adjustment
// class table of its own.
#include <string>
#include <utility>
#include <vector>

#include "qem/models/mv_model.h"
#include "shared/model_pca.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/matrix.h"

namespace qemtest {

class TestModel : public MvModel {
 public:
  TestModel(ULONG type, ULONG adjustSig, const char* classVar, std::vector<std::string> yNames)
      : MvModel("Calib:PCA", type), yNames_(std::move(yNames)) {
    ModelPCA* record = new ModelPCA("Calib:PCA");
    record->m_uModelType = type;
    record->SetAdjustSig(adjustSig);
    record->SetClassVarName(classVar);
    AdoptRecord(record);
  }
  ULONG GetDpVarTotal() override { return ULONG(yNames_.size()); }
  MvName* GenYVarName(ULONG i) override {
    return i >= 1 && i <= yNames_.size() ? new MvName(yNames_[i - 1].c_str(), 0) : nullptr;
  }
  // Rows of (class value, count); none when empty.
  DataType* GenAdjustClassInfo() override {
    ++adjustClassInfoAsked;
    if (adjustClassInfo.empty()) return nullptr;
    Matrix* m = new Matrix(2, ULONG(adjustClassInfo.size()));
    for (ULONG r = 0; r < adjustClassInfo.size(); ++r) {
      m->Set(1, r + 1, adjustClassInfo[r].first);
      m->Set(2, r + 1, adjustClassInfo[r].second);
    }
    return m;
  }

  std::vector<std::pair<float, float>> adjustClassInfo;
  int adjustClassInfoAsked = 0;

 private:
  std::vector<std::string> yNames_;
};

}  // namespace qemtest
