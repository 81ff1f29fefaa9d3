#pragma once
// A SIMCA driver in a registry of its own over a small table of three classes (values 1, 2 and
// 5, interleaved in sample order) with structure of their own, its run server, and runs of it.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <string>
#include <vector>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/simca/simca_options.h"
#include "qem/library/library_state.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace qemtest {

class SimcaPlotsFixture : public qemtest::ChartFixture {
 public:
  // Autoscaled by the means and standard deviations (divisor n - 1) of the block by.
  static Eigen::MatrixXd autoscaled(const Eigen::MatrixXd& x, const Eigen::MatrixXd& by) {
    const Eigen::RowVectorXd mean = by.colwise().mean();
    const Eigen::RowVectorXd sd = ((by.rowwise() - mean).colwise().squaredNorm() / double(by.rows() - 1)).cwiseSqrt();
    return (x.rowwise() - mean).array().rowwise() / sd.array();
  }

 protected:
  static constexpr ULONG kVars = 6, kSamples = 25;
  // Sample r (from 1) belongs to class 1, 2 or 5 by r mod 3: sizes 9, 8 and 8.
  static float classOf(ULONG r) { return r % 3 == 1 ? 1.0f : r % 3 == 2 ? 2.0f : 5.0f; }

  void SetUp() override {
    ChartFixture::SetUp();
    // The chosen counts live in the selection sets.
    LibraryState& s = qemLibraryState();
    s.selections = new SelectionSetManager;
    s.selections->AddRef();
    s.selectionReceptor = new SSMReceptor(s.selections);
    s.selectionReceptor->AddRef();
    s.selectionReceptor->Subscribe(s.hub);
    useRecordingStore();
    makeTable(kVars, 1, 0, kSamples);
    Matrix* m = table()->GetMatrix();
    for (ULONG r = 1; r <= kSamples; ++r) {
      const float c = classOf(r);
      for (ULONG v = 1; v <= kVars; ++v) {
        const double wave = std::sin(0.9 * double(r * v) + c) + 0.5 * std::cos(1.7 * double(r) - double(v) * c);
        m->Set(v, r, float(3.0 * c + double(v) + wave * (1.0 + 0.3 * double(v))));
      }
      m->Set(kVars + 1, r, c);
    }
    ASSERT_TRUE(qemACActivate(1));
    set_ = makeSet("s", {}, {});
    driver_ = new SIMCAAlg;
    name_ = new MvName("SIMCA", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(SIMCAAlg::kAlgoID, name_, driver_, 1), 0);
    entry_ = state.algorithms->Get(ALGO_ID(SIMCAAlg::kAlgoID));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    name_->Release();
    state.selectionReceptor->Release();
    state.selectionReceptor = nullptr;
    state.selections->Release();
    state.selections = nullptr;
    ChartFixture::TearDown();
  }
  // Sets the class variable of the samples (1-based) to the value.
  void relabel(const std::vector<ULONG>& samples, float value) {
    for (ULONG r : samples) table()->GetMatrix()->Set(kVars + 1, r, value);
  }
  AlgResultID* run(ULONG factors, SCOPE scope = SCOPE_LOCAL) {
    auto* o = new SIMCAOptions;
    o->AddRef();
    o->SetScaling(SCALING_AUTOSCALE);
    o->SetScope(scope);
    o->SetComponents(factors);
    o->SetModPro(0.95f);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  // The chosen count of class i, as a user's pick sets it.
  void choose(AlgResultID* id, ULONG i, ULONG count) {
    const std::string index = std::to_string(i);
    driver_->SetBestI(id, count, index.c_str());
  }

  // The samples (1-based, in sample order) of a class value, and their X block as doubles.
  static std::vector<ULONG> members(float value) {
    std::vector<ULONG> rows;
    for (ULONG r = 1; r <= kSamples; ++r)
      if (classOf(r) == value) rows.push_back(r);
    return rows;
  }
  Eigen::MatrixXd block(float value) {
    const std::vector<ULONG> rows = members(value);
    Eigen::MatrixXd x(Eigen::Index(rows.size()), Eigen::Index(kVars));
    for (size_t i = 0; i < rows.size(); ++i)
      for (ULONG v = 1; v <= kVars; ++v)
        x(Eigen::Index(i), Eigen::Index(v - 1)) = table()->GetMatrix()->Get(v, rows[i]);
    return x;
  }
  // Every plot descriptor at or below the node, depth first.
  static void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      Datum* child = node->Child(k);
      if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
      descriptors(child, out);
    }
  }
  static std::vector<std::string> names(MvNames* list) {
    std::vector<std::string> out;
    for (ULONG i = 1; list && i <= list->Size(); ++i) out.push_back(list->Ref(i));
    if (list) list->Release();
    return out;
  }

  SIMCAAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  ULONG set_ = 0;
  std::vector<AlgResultID*> ids_;
};

}  // namespace qemtest
