/*
 * Runs the regression and classification forms of a mask check over small hand-built data sets and
 * compares the outcome with the error records declared. An Inputs value describes a data set,
 * Objects turns it into the counted objects a check takes, and declared() reads the shared error
 * store back into comparable values. The tests that read masked blocks, classes or counts call
 * CheckData first, since it finds the columns and the Y order that those calls rely on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qem/algorithms/toc_check_patrec.h"
#include "qem/algorithms/toc_check_regress.h"
#include "qem/tests/test_model.h"
#include "testing/declared_error_test.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Given to the checks as their missing-value marker and written into the cells that must count as
// missing.
constexpr float kMissing = 1e38f;
using qemtest::TestModel;

// One error record cut down to what the cases compare. Severity is not part of it, as it is
// expected to be the same for each record and is tested on its own.
struct Declared {
  ULONG code;
  std::string source;
  std::vector<std::string> texts;
  bool operator==(const Declared& o) const { return code == o.code && source == o.source && texts == o.texts; }
};

// Lets a failed comparison print the records in readable form.
std::ostream& operator<<(std::ostream& os, const Declared& d) {
  os << d.code << " " << d.source;
  for (const std::string& t : d.texts) os << " [" << t << "]";
  return os;
}

// Every record of the store, oldest first, with its string parameters.
std::vector<Declared> declared() {
  std::vector<Declared> out;
  for (void* e = err_IsError(); e; e = err_NextError(e)) {
    Declared d{0, "", {}};
    err_GetCode(e, d.code);
    char* source = nullptr;
    if (err_GetSource(e, source) && source) d.source = source;
    ULONG n = 0;
    err_GetNumParams(e, n);
    for (ULONG k = 0; k < n; ++k) {
      void* value = nullptr;
      ULONG kind = 0;
      // The value is read as text only when its kind says it is text, because the cast below would
      // misread another kind. Parameters of other kinds are left out.
      if (err_GetParamType(e, k, kind) && kind == ERR_PARAM_STRING && err_GetParam(e, k, value))
        d.texts.push_back(static_cast<const char*>(value));
    }
    // The walk goes from the newest record to older ones, so each record is put in front to end
    // with the oldest first.
    out.insert(out.begin(), d);
  }
  return out;
}

Matrix* Columns(std::vector<std::vector<float>> cols) {
  // The first column sets the row count, so cols must not be empty and no column may be longer
  // than the first. Cells are addressed by column, then row, both counted from 1.
  Matrix* m = new Matrix(ULONG(cols.size()), ULONG(cols[0].size()));
  for (ULONG c = 0; c < cols.size(); ++c)
    for (ULONG r = 0; r < cols[c].size(); ++r) m->Set(c + 1, r + 1, cols[c][r]);
  return m;
}

MvNames* Names(std::vector<const char*> texts) {
  // Names are set from index 1, so a name's index equals the number of its column in a matrix made
  // by Columns.
  MvNames* n = new MvNames(ULONG(texts.size()), 1);
  for (ULONG k = 0; k < texts.size(); ++k) n->Set(k + 1, texts[k]);
  return n;
}

// Six included samples; the mask marks samples 1, 3 and 4; the data's Y variables are Fat and
// Water, the model's Water and Fat.
struct Inputs {
  std::vector<float> mask = {1, 0, 1, 1, 0, 0};
  // Under the default mask the samples 1, 3 and 4 remain, with classes 1, 1 and 2.
  std::vector<float> grade = {1, 2, 1, 2, 2, 1};
  const char* maskName = "Mask";
  // Type 5 serves the regression cases; the classification cases set 2, 3 or 4, which their labels
  // call PCA, KNN and SIMCA.
  ULONG modelType = 5;
  // Any case that needs a model which cannot be adjusted sets this to 0.
  ULONG adjustSig = 7;
  const char* classVar = "Grade";
  std::vector<std::string> modelY = {"Water", "Fat"};
};

struct Objects {
  Matrix* classBlock;
  MvNames* classNames;
  MvNames* yNames;
  Matrix* yBlock;
  TestModel* model;
  MvName* xcl;
  MvName* mask;
  explicit Objects(const Inputs& in)
      : classBlock(Columns({in.mask, in.grade})),
        classNames(Names({"Mask", "Grade"})),
        yNames(Names({"Fat", "Water"})),
        yBlock(Columns({{11, 12, 13, 14, 15, 16}, {21, 22, 23, 24, 25, 26}})),
        model(new TestModel(in.modelType, in.adjustSig, in.classVar, in.modelY)),
        xcl(new MvName("Calib", 0)),
        mask(new MvName(in.maskName, 0)) {
    // One hold per object keeps the data alive after a check lets go, and gives the count tests a
    // known starting value of 1.
    for (RefClass* r : std::initializer_list<RefClass*>{classBlock, classNames, yNames, yBlock, model, xcl, mask})
      r->AddRef();
  }
  ~Objects() {
    for (RefClass* r : std::initializer_list<RefClass*>{classBlock, classNames, yNames, yBlock, model, xcl, mask})
      r->Release();
  }
};

class TocCheckTest : public testkit::DeclaredErrorTest {};

TEST_F(TocCheckTest, RulesInOrderWithTheirNumbersAndSources) {
  const Declared cannot{20986, "TOCcheck_base::ModCanAdjust", {}};
  // A mask variable that is present but wholly missing counts as absent and gives this record,
  // while a single missing cell gives badMask.
  auto absentMask = [](const char* name) { return Declared{20983, "TOCcheck_base::MaskClassVarMatch", {name}}; };
  const Declared badMask{20984, "TOCcheck_base::IsMaskOK", {"Mask"}};
  // One record is declared for each missing name, in the model's order: for Protein, Fat and Ash
  // the check goes on after Protein and also reports Ash.
  auto absentY = [](const char* name) {
    return Declared{20981, "TOCcheck_regress::MatchOnAllModelYNames", {name, "Calib"}};
  };
  // The code is the same 20983 as for an absent mask variable; the source tells the two apart.
  auto absentClass = [](const char* name) { return Declared{20983, "TOCcheck_patrec::ModClassVarMatch", {name}}; };
  struct Case {
    const char* what;
    bool regression;
    std::function<void(Inputs&)> change;
    std::vector<Declared> want;
  } cases[] = {
      {"a sound regression check", true, [](Inputs&) {}, {}},
      {"no adjustment signature", true, [](Inputs& i) { i.adjustSig = 0; }, {cannot}},
      {"mask variable absent", true, [](Inputs& i) { i.maskName = "Transfer"; }, {absentMask("Transfer")}},
      {"mask present but entirely missing", true, [](Inputs& i) { i.mask.assign(6, kMissing); }, {absentMask("Mask")}},
      {"two model Y names absent", true, [](Inputs& i) { i.modelY = {"Protein", "Fat", "Ash"}; },
       {absentY("Protein"), absentY("Ash")}},
      {"a mask holding 2", true, [](Inputs& i) { i.mask[1] = 2; }, {badMask}},
      {"a mask holding 0.9999", true, [](Inputs& i) { i.mask[0] = 0.9999f; }, {badMask}},
      {"a mask holding a missing value", true, [](Inputs& i) { i.mask[5] = kMissing; }, {badMask}},
      {"a mask of only zeros", true, [](Inputs& i) { i.mask.assign(6, 0); }, {badMask}},
      {"a sound classification check", false, [](Inputs& i) { i.modelType = 3; }, {}},
      {"classification without a signature", false, [](Inputs& i) { i.modelType = 3, i.adjustSig = 0; }, {cannot}},
      {"a PCA model needs no class variable", false, [](Inputs& i) { i.modelType = 2, i.classVar = "Origin"; }, {}},
      {"a KNN model whose class is absent", false, [](Inputs& i) { i.modelType = 3, i.classVar = "Origin"; },
       {absentClass("Origin")}},
      {"a SIMCA model whose class is absent", false, [](Inputs& i) { i.modelType = 4, i.classVar = "Origin"; },
       {absentClass("Origin")}},
      {"a SIMCA class entirely missing", false,
       [](Inputs& i) { i.modelType = 4, i.grade.assign(6, kMissing); }, {absentClass("Grade")}},
      {"classification with a mask of zeros", false, [](Inputs& i) { i.modelType = 4, i.mask.assign(6, 0); },
       {badMask}},
  };
  for (const Case& c : cases) {
    while (void* e = err_IsError()) err_Clear(e);
    Inputs in;
    // The change must come before Objects is built, because Objects copies the values into its
    // matrices.
    c.change(in);
    Objects o(in);
    bool ok;
    if (c.regression) {
      TOCcheck_regress check(o.xcl, o.mask, kMissing);
      ok = check.CheckData(o.classNames, o.classBlock, o.yNames, o.yBlock, o.model);
    } else {
      TOCcheck_patrec check(o.xcl, o.mask, kMissing);
      ok = check.CheckData(o.classNames, o.classBlock, o.model);
    }
    // The check succeeds exactly when the case expects no record.
    EXPECT_EQ(ok, c.want.empty()) << c.what;
    EXPECT_EQ(declared(), c.want) << c.what;
    for (void* e = err_IsError(); e; e = err_NextError(e)) {
      ULONG severity = 0;
      err_GetSeverity(e, severity);
      EXPECT_EQ(severity, ULONG(ERR_ERROR)) << c.what;
    }
  }
}

TEST_F(TocCheckTest, IsMaskOKWithoutAMaskColumnNamesTheMask) {
  Objects o{Inputs{}};
  TOCcheck_regress check(o.xcl, o.mask, kMissing);
  // Just the class block is set and CheckData has not run, so no mask column is known. The record
  // then carries the fixed text "TOC Mask", not the variable's name "Mask".
  check.SetClassBlock(o.classBlock);
  EXPECT_FALSE(check.IsMaskOK());
  EXPECT_EQ(declared(), (std::vector<Declared>{{20050, "TOCcheck_base::IsMaskOK", {"TOC Mask"}}}));
}

TEST_F(TocCheckTest, MaskedBlocksFollowTheMaskAndTheModelsYOrder) {
  Objects o{Inputs{}};
  TOCcheck_regress check(o.xcl, o.mask, kMissing);
  ASSERT_TRUE(check.CheckData(o.classNames, o.classBlock, o.yNames, o.yBlock, o.model));
  EXPECT_EQ(check.MaskColumn(), 1u);

  Matrix* x = Columns({{1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}});
  x->AddRef();
  Matrix* mx = check.GenMaskedX(x);
  ASSERT_NE(mx, nullptr);
  mx->AddRef();
  ASSERT_EQ(mx->GetCols(), 2u);
  ASSERT_EQ(mx->GetRows(), 3u);
  // The mask {1, 0, 1, 1, 0, 0} keeps samples 1, 3 and 4, which close up to rows 1 to 3; both
  // columns stay.
  const float wantX[3] = {1, 3, 4};
  for (ULONG r = 1; r <= 3; ++r) {
    EXPECT_EQ(mx->Get(1, r), wantX[r - 1]);
    EXPECT_EQ(mx->Get(2, r), 10 * wantX[r - 1]);
  }
  mx->Release();

  // The model asks for Water then Fat: the data's columns 2 and 1, masked rows only.
  Matrix* my = check.GenMaskedY();
  ASSERT_NE(my, nullptr);
  my->AddRef();
  ASSERT_EQ(my->GetCols(), 2u);
  ASSERT_EQ(my->GetRows(), 3u);
  const float wantRows[3] = {1, 3, 4};
  for (ULONG r = 1; r <= 3; ++r) {
    // Water holds 21 to 26, so its masked rows are 21, 23 and 24; Fat gives 11, 13 and 14.
    EXPECT_EQ(my->Get(1, r), 20 + wantRows[r - 1]);
    EXPECT_EQ(my->Get(2, r), 10 + wantRows[r - 1]);
  }
  my->Release();

  // An X of other sample count than the class block is not cut.
  Matrix* wrong = Columns({{1, 2, 3}});
  wrong->AddRef();
  EXPECT_EQ(check.GenMaskedX(wrong), nullptr);
  wrong->Release();
  x->Release();
}

TEST_F(TocCheckTest, SmallestClassCountTakesTheSmallerOfBothTablesOnce) {
  Inputs in;
  in.modelType = 3;
  in.mask = {1, 1, 1, 1, 1, 0};
  in.grade = {1, 2, 1, 2, 2, 1};  // masked: class 1 twice, class 2 three times
  Objects o(in);
  // Pairs of class and count. Class 1 has 5 here against 2 masked samples, class 2 has 2 against
  // 3, so the smaller figure is 2 for both. Class 9 would bring the answer down to 1 if it were
  // counted.
  o.model->adjustClassInfo = {{1, 5}, {2, 2}, {9, 1}};  // class 9 is not among the masked
  TOCcheck_patrec check(o.xcl, o.mask, kMissing);
  ASSERT_TRUE(check.CheckData(o.classNames, o.classBlock, o.model));
  EXPECT_EQ(check.ClassColumn(), 2u);

  Vector* classes = check.GenMaskedClasses();
  ASSERT_NE(classes, nullptr);
  classes->AddRef();
  ASSERT_EQ(classes->Size(), 5u);
  const float wantClasses[5] = {1, 2, 1, 2, 2};
  for (ULONG i = 1; i <= 5; ++i) EXPECT_EQ(classes->Get(i), wantClasses[i - 1]);
  classes->Release();

  EXPECT_EQ(check.SmallestClassCount(), 2u);  // the model's 2 of class 2 against the table's 2
  ASSERT_NE(check.ClassTable(), nullptr);
  EXPECT_EQ(check.ClassTable()->GetRows(), 2u);
  EXPECT_EQ(o.model->adjustClassInfoAsked, 1);

  // This table would give 1 if the count were worked out again; the answer stays 2 and the model
  // is not asked a second time.
  o.model->adjustClassInfo = {{1, 1}};
  EXPECT_EQ(check.SmallestClassCount(), 2u) << "computed once";
  EXPECT_EQ(o.model->adjustClassInfoAsked, 1);

  // Without a model table, the masked table alone.
  Objects plain(in);
  TOCcheck_patrec alone(plain.xcl, plain.mask, kMissing);
  ASSERT_TRUE(alone.CheckData(plain.classNames, plain.classBlock, plain.model));
  EXPECT_EQ(alone.SmallestClassCount(), 2u);
  plain.model->adjustClassInfo = {{2, 1}};
  // The check named alone has already fixed its answer, so a new one is needed to see the changed
  // table: class 2 now has 1 in the model against 3 masked samples.
  TOCcheck_patrec lowered(plain.xcl, plain.mask, kMissing);
  ASSERT_TRUE(lowered.CheckData(plain.classNames, plain.classBlock, plain.model));
  EXPECT_EQ(lowered.SmallestClassCount(), 1u);
}

TEST_F(TocCheckTest, SettersHoldTheNewObjectAndLetTheOldOneGo) {
  Objects o{Inputs{}};
  const LONG before = o.classBlock->GetRefCount();
  {
    TOCcheck_regress check(o.xcl, o.mask, kMissing);
    check.SetClassBlock(o.classBlock);
    // The same matrix serves as class block and Y block to show that each setter takes its own
    // hold.
    check.SetYBlock(o.classBlock);
    EXPECT_EQ(o.classBlock->GetRefCount(), before + 2);
    // Replacing the class block gives back one hold; the one taken for the Y block stays until the
    // check is destroyed.
    check.SetClassBlock(o.yBlock);
    EXPECT_EQ(o.classBlock->GetRefCount(), before + 1);
    EXPECT_EQ(o.xcl->GetRefCount(), 2);
  }
  EXPECT_EQ(o.classBlock->GetRefCount(), before);
  EXPECT_EQ(o.xcl->GetRefCount(), 1);
}

}  // namespace
