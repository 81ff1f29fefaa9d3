/*
 * Lets plot builders run without any calculation: a concrete subclass fills the engine's pure
 * slots, and the fixture makes result trees by hand. A test calls result for the set record and
 * its Y folders, add for the items a builder reads, then the builder on driver_, and reads the
 * plots back from the tree. Free helpers turn reference lines and name lists into plain values
 * that can be compared. The results gathered in ids_ are released before the base fixture takes
 * the workspace down.
 */
#pragma once
// A factor regression whose engine slots are stand-ins, over a table of ten samples (three X
// variables, one class variable unless asked otherwise, two Y variables; cell (c, r) holds
// 10 c + r), with result sets built the way the drivers build theirs: a set record, sub-results
// "1" ... "n" with their Y names and limits, and items under the root or a Y's folder.
#include <string>
#include <vector>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/tests/selection_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace qemtest {

// The pure slots answer nothing; the threshold lines come from a vector the test sets.
struct TestReg : FactorBasedReg {
  TestReg() : FactorBasedReg(33) {}
  bool BuildPdtItems(AlgResultID*) override { return false; }
  bool CompareOptions(Options*, AlgContext*) override { return false; }
  DataType* InstVar(VarType) override { return nullptr; }
  Options* CopyOptions(bool) override { return nullptr; }
  MvModel* CreateModel(MvName*, ModelBase*) override { return nullptr; }
  bool MakeAlgPlots(AlgResultID*) override { return false; }
  bool SetOptions(Options*) override { return false; }
  bool CanSaveObject() override { return false; }
  const char* GetOptionsDlgName() override { return "PLS_OPTIONS_DLG"; }
  DataType* DoAlgVerb(ULONG, AlgResultID*, ULONG, ULONG) override { return nullptr; }
  AlgResultID* Run(AlgContext*) override { return nullptr; }
  AlgResultID* ExtractResults(AlgResultID*, AlgContext*) override { return nullptr; }
  AlgResultID* Predict(AlgContext*) override { return nullptr; }
  // The name follows algoId, so setting that one field turns the same driver into a PLS-DA driver
  // for a test.
  const char* ShortName() override { return algoId == kPLSDAAlgoID ? "PLS-DA" : "PLS"; }
  ALGO_ID GetAlgoID() override { return algoId; }
  bool CompleteLoading(AlgResultID*, AlgContext*) override { return false; }
  MvNames* GetAlgInfo(AlgContext*) override { return nullptr; }
  void LoadDefaultOptions() override {
    auto* o = new CALOptions;
    o->Init();
    SetCurrentOptions(o);
  }
  // Ignores the result and the Y and feeds the test's numbers to the base class, which places the
  // lines. With no thresholds it returns null. The caller owns the table it gets; the vector is
  // released here once the lines are made.
  RefLineTable* GenOutlierThresholdLines(AlgResultID*, ULONG, bool prediction) override {
    if (thresholds.empty()) return nullptr;
    auto* v = new Vector(ULONG(thresholds.size()), 0);
    v->AddRef();
    // The vector counts from 1 and the std::vector from 0, hence the shift.
    for (ULONG k = 1; k <= v->Size(); ++k) v->Set(k, thresholds[k - 1]);
    auto* lines = new RefLineTable;
    AddOutlierThresholdLines(lines, v, prediction);
    v->Release();
    return lines;
  }

  ALGO_ID algoId = 5;
  std::vector<float> thresholds;
};

// A reference line as point, angle and the two columns it belongs to. {0, 0, 45, 1, 2} is the
// diagonal through the origin when column 1 is on X and column 2 on Y. Comparison is exact, which
// suits the small whole numbers the tests use.
struct Line {
  float x, y, angle;
  UINT xColumn, yColumn;
  bool operator==(const Line& o) const {
    return x == o.x && y == o.y && angle == o.angle && xColumn == o.xColumn && yColumn == o.yColumn;
  }
};
constexpr UINT kAny = kAnyColumn;

// A null table gives an empty list, the same as a table without lines; a test that cares about the
// difference must check the pointer itself.
inline std::vector<Line> linesOf(const RefLineTable* table) {
  std::vector<Line> out;
  for (UINT i = 0; table && i < table->Count(); ++i) {
    RefLine* l = table->At(i);
    Line line{};
    l->GetRefPoint(line.x, line.y);
    line.angle = l->GetRefAngle();
    line.xColumn = l->GetXColumn();
    line.yColumn = l->GetYColumn();
    out.push_back(line);
  }
  return out;
}

// Releases the list by default, which fits getters that hand over a reference. Pass false when
// something else holds it, or it would be released twice. Missing texts become empty strings, so
// positions are kept.
inline std::vector<std::string> textsOf(MvNames* names, bool release = true) {
  std::vector<std::string> out;
  for (ULONG i = 0; names && i < names->Size(); ++i) {
    // A list may start at an index other than 0, so the position is added to its base.
    const char* t = names->Ref(names->GetBaseIndex() + i);
    out.push_back(t ? t : "");
  }
  if (names && release) names->Release();
  return out;
}

class FactorBasedRegFixture : public SelectionFixture {
 protected:
  static constexpr ULONG kSamples = 10, kXVars = 3, kYs = 2;

  // Read in SetUp, after construction, so an override in a derived fixture takes effect. With one
  // class variable the columns are X 1 to 3, class 4 and Y 5 and 6.
  virtual ULONG classVars() const { return 1; }

  void SetUp() override {
    SelectionFixture::SetUp();
    makeTable(kXVars, classVars(), kYs, kSamples);
    xcl_ = makeSet("Full Data", {}, {});
    // The driver is a member, not a heap object. This reference isn't given back in TearDown, so
    // one count stays outstanding whatever the builders take and release.
    driver_.AddRef();
    driver_.LoadDefaultOptions();
  }
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    ids_.clear();
    SelectionFixture::TearDown();
  }

  CALOptions* options() { return driver_.Current(); }

  struct Settings {
    bool prediction = false;
    ULONG factors = 3;
    VALIDATING validation = VALIDATING_NONE;
    ULONG ys = kYs;
    ULONG osc = 0;
    float tolerance = 0.001f;
  };

  // A registered result set of the settings with sub-results "1" ... "ys" named "Y<i> name",
  // their model range [i, 10 i].
  AlgResultID* result(const Settings& s, ULONG xcl = 0) {
    // An xcl of 0 stands for the fixture's own set. If no id can be made, null is returned before
    // anything is registered or any Y folder is added.
    auto* set = new PLSRes(s.prediction);
    CalibResTR* r = set->GetAlgResTR();
    r->SetComponents(s.factors);
    r->SetValidation(s.validation);
    r->SetNumYs(s.ys);
    r->SetLeaveOut(1);
    r->SetOSCComponents(s.osc);
    r->SetOSCTolerance(s.tolerance);
    r->SetProbThreshold(0.95f);
    AlgResultID* id = driver_.CreateAlgResultID(set, xcl ? xcl : xcl_);
    if (!id) return nullptr;
    ids_.push_back(id);
    sets()->AddAlgResultRoot(xcl ? xcl : xcl_, id->GetAlgResRootHDtm());
    for (ULONG i = 1; i <= s.ys; ++i) {
      auto* sub = new CALIBRes(s.prediction);
      sub->GetAlgResTR()->SetYMin(float(i));
      sub->GetAlgResTR()->SetYMax(float(10 * i));
      // The local reference covers the call that shares the name, then is given up. For i = 2 the
      // folder is "2", the name "Y2 name" and the range 2 to 20.
      MvName* name = new MvName(("Y" + std::to_string(i) + " name").c_str(), 0);
      name->AddRef();
      sub->YName_Share(name);
      name->Release();
      qemAddDatum(id->GetAlgResRootHDtm(), std::to_string(i).c_str(), sub, nullptr, true);
    }
    return id;
  }
  // Adds an item under the root (y 0) or under Y y's folder.
  static void add(AlgResultID* id, const char* name, DataType* item, ULONG y = 0) {
    const std::string sub = std::to_string(y);
    qemAddDatum(id->GetAlgResRootHDtm(), name, item, y ? sub.c_str() : nullptr, true);
  }
  // Filler without meaning but repeatable: start + (7c mod 5) + r * r / 2. With the default start,
  // cell (1, 2) is 1 + 2 + 2 = 5.
  static Matrix* matrix(ULONG cols, ULONG rows, float start = 1.0f) {
    auto* m = new Matrix(cols, rows);
    for (ULONG c = 1; c <= cols; ++c)
      for (ULONG r = 1; r <= rows; ++r) m->Set(c, r, start + float(c * 7 % 5) + float(r * r) * 0.5f);
    return m;
  }

  // Lists a parent before its children and siblings in tree order, which is what lets the tests
  // compare titles as a sequence.
  static void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      Datum* child = node->Child(k);
      if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
      descriptors(child, out);
    }
  }
  static std::vector<PlotDescriptor*> plots(AlgResultID* id) {
    std::vector<PlotDescriptor*> all;
    descriptors(id->GetAlgResRootDatum(), all);
    return all;
  }
  static std::vector<std::string> titles(AlgResultID* id) {
    std::vector<std::string> out;
    for (PlotDescriptor* p : plots(id)) out.push_back(p->GetDisplayName());
    return out;
  }
  // Returns the first match in tree order, or null, so with repeated names the later plots can't
  // be reached this way.
  static PlotDescriptor* plot(AlgResultID* id, const std::string& name) {
    for (PlotDescriptor* p : plots(id))
      if (name == p->GetDisplayName()) return p;
    return nullptr;
  }
  // The number of plot folders still open; a builder that closes what it opens leaves it at 0.
  static ULONG stackDepth() { return qemLibraryState().plotStackCount; }

  TestReg driver_;
  ULONG xcl_ = 0;
  std::vector<AlgResultID*> ids_;
};

}  // namespace qemtest
