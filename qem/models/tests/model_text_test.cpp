/*
 * Compares the text model files of PCR and PLS models with complete expected texts, and checks
 * single writers line by line. A template helper builds one small two-Y model whose numbers are
 * simple enough to work out by hand; the tests then alter its transforms, validation or matrices.
 * Whole files go through the save function and are read back from a scratch folder, while single
 * writers print to a temporary file. The plain form refuses newer transforms, and the enhanced
 * form adds masks, loadings, score statistics and OSC vectors. Regression vectors are also checked
 * directly, including the inputs for which none can be computed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qem/models/pcr_model.h"
#include "qem/models/pls_model.h"
#include "qem/models/tests/regression_fixture.h"
#include "qem/workspace/file_functions.h"
#include "shared/n_mark.h"
#include "shared/transform_options_tr.h"
#include "testing/whole_file.h"
#include "testing/scratch_folder.h"
#include "velmar/data/mv_names.h"

namespace {

using regtest::Rows;
using regtest::Values;

// Lines joined by the CR LF that the text mode writes for "\n".
std::string Crlf(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too, and an empty entry stands for a blank line.
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class ModelTextTest : public regtest::RegressionFixture {
 protected:
  // 2 Ys over 5 X variables with column 4 excluded, Derivative1(5) and Subtraction(Var 3),
  // mean-centred, cross-validated with 2 left out; Y 1 at 2 factors, Y 2 at 1.
  template <class M>
  M* Filled(ULONG osc) {
    // Returns a model on which the test holds one reference and which it must release. No run is
    // behind it: the result source is 0 and the record is filled field by field.
    M* m = new M("Text", nullptr);
    m->AddRef();
    m->SetAlgResultSource(0);
    ModelFBReg* r = m->GetRecord();
    r->SetSourceFile("corn.csv");
    r->SetXVarsTotal(5);
    r->SetXVarsIncl(4);
    r->SetNumSamples(6);
    r->SetScaling(SCALING_MEAN_CENTER);
    r->SetValidation(VALIDATING_CROSS);
    r->SetLeaveOutNumber(2);
    r->SetNumOSCComponents(osc);
    // Bits count from 0, so bit 3 marks the fourth of five X variables as excluded. Vectors below
    // have four values, one per included variable, and the files show a filler in the fourth
    // place.
    NMark* excluded = new NMark(1, 1, 5);
    excluded->Set(1, 3);
    r->SetColumnBitmap(excluded);
    TransformOptionsTR* o = new TransformOptionsTR;
    const ULONG methods[] = {XFM_FirstDerivative, XFM_Subtract};
    o->SetUsedMethods(2, methods);
    // The derivative setting appears in brackets after the method's name, as Derivative1(5).
    o->SetDerivative(5);
    // The second button selects subtraction of a variable, the first subtraction of a fixed value.
    // Variable 3 is therefore what the files show.
    o->SetSubButton1(false);
    o->SetSubButton2(true);
    o->SetSubVar(3);
    r->SetXFOptions(o);
    // The per-Y result slots are created before the indexed setters below fill them.
    EXPECT_TRUE(m->CreateResArray(2));
    // The test's own reference is dropped once the model has been given the names.
    MvNames* names = new MvNames(0, 1);
    names->AddRef();
    names->Add("Moisture");
    names->Add("Oil");
    m->SetDpVarNames(names);
    names->Release();
    m->SetMeans(Values({1, 2, 3, 4}), Values({10, 20}));
    m->SetNorms(Values({1, 1, 1, 2}), Values({1, 1}));
    // The regression vector is V times the inverse of S times UY, over the leading factors. With S
    // = diag(2, 4), Moisture has weights 2/2 = 1 and 8/4 = 2, so V's columns (1,0,1,2) and
    // (0,1,1,0) give (1,2,3,2). Oil uses one factor of weight 4/2 = 2 and gets (2,0,2,4).
    const float uy[2][2] = {{2, 8}, {4, 4}};
    for (ULONG i = 0; i < 2; ++i) {
      // Y 0 gets 2 components and Y 1 gets 1, so the files show which values depend on the chosen
      // number.
      m->SetBestComponent(i, 2 - i);
      m->SetDpVarData(i, Rows(2, {1, 0, 0, 1, 1, 1, 2, 0}), Rows(2, {2, 0, 0, 4}), Rows(1, {uy[i][0], uy[i][1]}));
      // The first score column is 2, 0, 2, 0 with mean 1, the second 1, 1, -1, -1 with mean 0.
      // Both have variance 4/3 over n - 1 = 3, and their covariance is 0, so the inverse
      // covariance has 0.75 on its diagonal.
      m->SetTrainingSetScores(Rows(2, {2, 1, 0, 1, 2, -1, 0, -1}), i);
    }
    m->SetLimits(0, -1.5f, 4.0f);
    m->SetLimits(1, 0.0f, 2.5f);
    // One value per number of components; the file shows the one at the chosen number. Moisture at
    // 2 gives 0.25, and Oil at 1 gives 0.75 from the next line.
    m->SetStdErrorVec(0, Rows(1, {0.5f, 0.25f}));
    m->SetStdErrorVec(1, Rows(1, {0.75f, 0.125f}));
    // Picked in the same way: 4 for Moisture at 2 components, 3 for Oil at 1.
    m->SetModResVec(0, Rows(1, {9, 4}));
    m->SetModResVec(1, Rows(1, {3, 1}));
    // With osc at 0 the loop does not run and no OSC vectors are stored. The index here starts at
    // 1, unlike that of the setters above.
    for (ULONG i = 1; osc && i <= 2; ++i) m->SetOSCproducts(i, Temp(Rows(1, {1, 2, 3, 4})), Temp(Rows(1, {0.5f, 0.5f, 0.5f, 0.5f})));
    return m;
  }

  // Goes through the public save function, so the type chosen here decides which writer runs, and
  // the result is compared as the bytes on disk.
  std::string Saved(MvModel* m, ModelSaveType type, const char* name) {
    std::string path = folder_.File(name);
    EXPECT_TRUE(qemSaveModel(path.c_str(), m, type)) << name;
    return testkit::ReadWhole(path);
  }

  testkit::ScratchFolder folder_{"text"};
};

// Four included values are spread over five columns. The excluded fourth column gets offset 0 and
// factor 1, the values that would leave it unchanged.
const std::vector<std::string> kOffsets = {
    "X-Offset: 1.00000e+00\t2.00000e+00\t3.00000e+00\t0.00000e+00\t4.00000e+00\t",
    "X-Factor: 1.00000e+00\t1.00000e+00\t1.00000e+00\t1.00000e+00\t2.00000e+00\t",
    "Y-Offset: 1.00000e+01\t2.00000e+01\t",
    "Y-Factor: 1.00000e+00\t1.00000e+00\t",
};
// The computed vector (1,2,3,2) with a 0 put in for excluded column 4.
const char kMoistureVector[] = "Regression vector: 1.00000e+00\t2.00000e+00\t3.00000e+00\t0.00000e+00\t2.00000e+00\t";
const char kOilVector[] = "Regression vector: 2.00000e+00\t0.00000e+00\t2.00000e+00\t0.00000e+00\t4.00000e+00\t";

TEST_F(ModelTextTest, PcrFilesOfBothKinds) {
  PcrModel* m = Filled<PcrModel>(0);
  // The whole file is compared, so line order, number format and the tab after each last value are
  // fixed as well. PCR has no blank line between the validation line and the offsets, where PLS
  // has one.
  const std::string golden = Crlf({"Calibration Method: PCR",
                                   "Original data file: corn.csv",
                                   "Number of dependent variables: 2",
                                   "Number of variables: 5",
                                   "Transforms: Derivative1(5), Subtraction(Var 3)",
                                   "Preprocessing: Mean-center",
                                   "Validation: Cross(2)",
                                   kOffsets[0], kOffsets[1], kOffsets[2], kOffsets[3],
                                   "Dependent variable: Moisture",
                                   "Range:  -1.50000e+00 to 4.00000e+00",
                                   "Optimal number of components: 2",
                                   "Standard error: 2.50000e-01",
                                   kMoistureVector,
                                   "",
                                   "Dependent variable: Oil",
                                   "Range:  0.00000e+00 to 2.50000e+00",
                                   "Optimal number of components: 1",
                                   "Standard error: 7.50000e-01",
                                   kOilVector,
                                   ""});
  EXPECT_EQ(Saved(m, MST_ASCII, "pcr.mdl"), golden);
  // Neither transform has masks or vectors of its own: the enhanced file is the same.
  EXPECT_EQ(Saved(m, MST_EnhancedASCII, "pcr.md2"), golden);
  m->Release();
}

TEST_F(ModelTextTest, PlsFilesOfBothKinds) {
  PlsModel* m = Filled<PlsModel>(1);
  // The model has an OSC component, but the plain form does not mention it.
  const std::string plain = Crlf({"Calibration Method: PLS",
                                  "Original data file: corn.csv",
                                  "Number of dependent variables: 2",
                                  "Number of variables: 5",
                                  "Transforms: Derivative1(5), Subtraction(Var 3)",
                                  "Preprocessing: Mean-center",
                                  "Validation: Cross(2)",
                                  "",
                                  kOffsets[0], kOffsets[1], kOffsets[2], kOffsets[3],
                                  "Dependent variable: Moisture",
                                  "Range:  -1.50000e+00 to 4.00000e+00",
                                  "Optimal number of components: 2",
                                  "Standard error: 2.50000e-01",
                                  kMoistureVector,
                                  "",
                                  "Dependent variable: Oil",
                                  "Range:  0.00000e+00 to 2.50000e+00",
                                  "Optimal number of components: 1",
                                  "Standard error: 7.50000e-01",
                                  kOilVector,
                                  ""});
  EXPECT_EQ(Saved(m, MST_ASCII, "pls.mdl"), plain);

  // Loadings come from the columns of V, again with 0 in the excluded place; the first column
  // (1,0,1,2) becomes 1, 0, 1, 0, 2. Both Ys were given the same V, so they share this line.
  const char kLoading1[] = "Loading1: 1.00000e+00\t0.00000e+00\t1.00000e+00\t0.00000e+00\t2.00000e+00\t";
  const char kWeight[] = "OSC Weight1: 1.00000e+00\t2.00000e+00\t3.00000e+00\t0.00000e+00\t4.00000e+00\t";
  const char kLoading[] = "OSC Loading1: 5.00000e-01\t5.00000e-01\t5.00000e-01\t0.00000e+00\t5.00000e-01\t";
  // The number of loadings and the size of the score statistics follow the chosen components.
  // Moisture with 2 has two loadings, two means and a 2 by 2 inverse covariance; Oil with 1 has
  // one of each. The bitmap line shows 0 for the excluded variable.
  const std::string enhanced =
      Crlf({"Calibration Method: PLS",
            "Original data file: corn.csv",
            "Number of dependent variables: 2",
            "Number of variables: 5",
            "Number of model samples: 6",
            "Transforms: Derivative1(5), Subtraction(Var 3)",
            "Preprocessing: Mean-center",
            "Validation: Cross(2)",
            "Number of OSC components: 1",
            "",
            "Inclusion bitmap: 1\t1\t1\t0\t1\t",
            kOffsets[0], kOffsets[1], kOffsets[2], kOffsets[3],
            "",
            "Dependent variable: Moisture",
            "Range:  -1.50000e+00 to 4.00000e+00",
            "Optimal number of components: 2",
            "Standard error: 2.50000e-01",
            "Model residual: 4.00000e+00",
            kMoistureVector,
            kLoading1,
            "Loading2: 0.00000e+00\t1.00000e+00\t1.00000e+00\t0.00000e+00\t0.00000e+00\t",
            "Model scores mean:  1.00000e+00\t 0.00000e+00\t",
            "Scores covariance inverse:  7.50000e-01\t 0.00000e+00\t 0.00000e+00\t 7.50000e-01\t",
            kWeight,
            kLoading,
            "",
            "Dependent variable: Oil",
            "Range:  0.00000e+00 to 2.50000e+00",
            "Optimal number of components: 1",
            "Standard error: 7.50000e-01",
            "Model residual: 3.00000e+00",
            kOilVector,
            kLoading1,
            "Model scores mean:  1.00000e+00\t",
            "Scores covariance inverse:  7.50000e-01\t",
            kWeight,
            kLoading,
            ""});
  EXPECT_EQ(Saved(m, MST_EnhancedASCII, "pls.md2"), enhanced);
  m->Release();
}

TEST_F(ModelTextTest, NewTransformsOnlyInTheEnhancedFile) {
  PlsModel* m = Filled<PlsModel>(0);
  // MSC is the method the plain form has no place for. The other two are those of the base model,
  // which the plain form accepts.
  const ULONG methods[] = {XFM_FirstDerivative, XFM_Subtract, XFM_MSC};
  m->GetXFOptions()->SetUsedMethods(3, methods);
  FILE* f = std::tmpfile();
  EXPECT_FALSE(m->WriteAsciiModel(f));
  // Refused before the first byte, so no partial text is left in the file.
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
  std::string source, text;
  // NewestError leaves the error in place, so its parameter can still be read below; TakeError
  // then removes it.
  EXPECT_EQ(testkit::NewestError(&source), 20000u);
  EXPECT_EQ(source, "PlsModel::WriteAsciiModel");
  void* value = nullptr;
  ASSERT_TRUE(err_GetParam(err_IsError(), 0, value));
  EXPECT_STREQ(static_cast<const char*>(value), "Model not saved. It contains new transforms.");
  testkit::TakeError();
  // Through the save function the refusal must also leave no file behind under the requested name.
  EXPECT_FALSE(qemSaveModel(folder_.File("msc.mdl").c_str(), m, MST_ASCII));
  EXPECT_FALSE(std::filesystem::exists(folder_.File("msc.mdl")));
  std::string msc = TransformOptionsTR::MethodName(XFM_MSC);
  std::string written = Saved(m, MST_EnhancedASCII, "msc.md2");
  EXPECT_NE(written.find("Transforms: Derivative1(5), Subtraction(Var 3), " + msc + "\r\n"), std::string::npos);
  EXPECT_NE(written.find(msc + " Ideal: \r\n"), std::string::npos);  // no stored ideal vector
  m->Release();

  PcrModel* pcr = Filled<PcrModel>(0);
  // For PCR, Multiply with the by-sample choice is refused as well, and the error names the PCR
  // writer as its source.
  pcr->GetXFOptions()->SetMultChoice(MULT_BySample);
  const ULONG multiply[] = {XFM_Multiply};
  pcr->GetXFOptions()->SetUsedMethods(1, multiply);
  f = std::tmpfile();
  EXPECT_FALSE(pcr->WriteAsciiModel(f));
  std::fclose(f);
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "PcrModel::WriteAsciiModel");
  pcr->Release();
}

// The enhanced form prints a subtracted value without decimals, as files written before show it.
TEST_F(ModelTextTest, ASubtractedValueInBothForms) {
  PcrModel* m = Filled<PcrModel>(0);
  TransformOptionsTR* o = m->GetXFOptions();
  // Switches the subtraction from variable 3 to the fixed value 2.5. That value is a tie between 2
  // and 3, and the enhanced form shows it as 2.
  o->SetSubButton1(true);
  o->SetSubButton2(false);
  o->SetSubValue(2.5f);
  EXPECT_NE(Saved(m, MST_ASCII, "value.mdl").find("Transforms: Derivative1(5), Subtraction(2.50)\r\n"), std::string::npos);
  EXPECT_NE(Saved(m, MST_EnhancedASCII, "value.md2").find("Transforms: Derivative1(5), Subtraction(2)\r\n"),
            std::string::npos);
  m->Release();
}

// What one writer puts in a file of its own.
template <class Write>
std::string Written(Write write) {
  // The temporary file is opened in binary mode, so "\n" stays a single character here, while
  // files from the save function have CR LF.
  FILE* f = std::tmpfile();
  write(f);
  // The position after writing is the length of the text, so it has to be read before the rewind.
  std::string text(size_t(std::ftell(f)), '\0');
  std::rewind(f);
  // Shrinks the string to what was really read, so a short read shows up as a difference in the
  // comparison.
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

TEST_F(ModelTextTest, EnhancedTransformLinesOfTheNewMethods) {
  // A choice with an argument of its own prints it in round brackets. A row mask is named when its
  // flag is set, as in (row mask = 4), and a choice with neither ends at the square bracket. The
  // calibration-transfer case sets nothing, so its window of 5 is the default.
  struct Case {
    std::vector<ULONG> methods;
    std::function<void(TransformOptionsTR*)> set;
    const char* line;
  } cases[] = {
      {{XFM_DivideBy}, [](TransformOptionsTR* o) { o->SetDivChoice(DIV_ValueAtVariable), o->SetDivVar(3); },
       "Transforms: Divide By [Value at variable](3)\n"},
      {{XFM_DivideBy}, [](TransformOptionsTR* o) { o->SetDivChoice(DIV_SampleVector), o->SetDivSmp(2); },
       "Transforms: Divide By [Sample vector](2)\n"},
      {{XFM_DivideBy},
       [](TransformOptionsTR* o) { o->SetDivChoice(DIV_Sample1Norm), o->SetDivSmpMaskFlag(true), o->SetDivMaskSmp(4); },
       "Transforms: Divide By [Sample 1-norm](row mask = 4)\n"},
      {{XFM_DivideBy}, [](TransformOptionsTR* o) { o->SetDivChoice(DIV_SampleMax); },
       "Transforms: Divide By [Sample max]\n"},
      {{XFM_BaselineCorrect}, [](TransformOptionsTR* o) { o->SetBLChoice(BL_SubtractSample), o->SetBLSmpToSub(6); },
       "Transforms: Baseline Correct [Subtract sample](6)\n"},
      {{XFM_BaselineCorrect},
       [](TransformOptionsTR* o) { o->SetBLChoice(BL_LinearFit), o->SetBLSmpMaskFlag(true), o->SetBLMaskSmp(2); },
       "Transforms: Baseline Correct [Linear fit](row mask = 2)\n"},
      {{XFM_BaselineCorrect}, [](TransformOptionsTR* o) { o->SetBLChoice(BL_CubicFit); },
       "Transforms: Baseline Correct [Cubic fit]\n"},
      {{XFM_CalTransfer}, [](TransformOptionsTR*) {}, "Transforms: Was Cal Transfer; now reserved (window = 5)\n"},
      {{XFM_Align}, [](TransformOptionsTR* o) { o->SetAlignSmp(3), o->SetAlignWindowSize(7); },
       "Transforms: Align [3](window = 7)\n"},
      {{XFM_MSC, XFM_SNV, XFM_Smooth},
       [](TransformOptionsTR* o) { o->SetMSCSmpMaskFlag(true), o->SetMSCMaskSmp(5), o->SetSmooth(7); },
       "Transforms: MSC (row mask = 5), SNV, Smoothing(7)\n"},
  };
  PlsModel* m = Filled<PlsModel>(0);
  for (const Case& c : cases) {
    // A fresh options object per case keeps one case's choices and mask flags out of the next.
    auto* o = new TransformOptionsTR;
    o->SetUsedMethods(ULONG(c.methods.size()), c.methods.data());
    c.set(o);
    // The options go to the record and are not deleted here.
    m->GetRecord()->SetXFOptions(o);
    EXPECT_EQ(Written([&](FILE* f) { m->WriteAsciiEnhancedTransforms(f); }), c.line);
  }
  m->Release();
}

TEST_F(ModelTextTest, ValidationLinesOfEveryMethod) {
  // The number in brackets is the leave-out count for cross and step validation; class validation
  // prints the class variable's name instead, and no validation prints no brackets.
  struct Case {
    ULONG method, leaveOut;
    const char* classVar;
    const char* line;
  } cases[] = {
      {VALIDATING_NONE, 0, nullptr, "Validation: None\n"},
      {VALIDATING_CROSS, 3, nullptr, "Validation: Cross(3)\n"},
      {VALIDATING_STEP, 4, nullptr, "Validation: Step(4)\n"},
      {VALIDATING_CLASS, 0, "Batch", "Validation: Class(Batch)\n"},
  };
  PcrModel* m = Filled<PcrModel>(0);
  for (const Case& c : cases) {
    ModelFBReg* r = m->GetRecord();
    r->SetValidation(c.method);
    r->SetLeaveOutNumber(c.leaveOut);
    // The name is set just for the class case, which comes last, so the earlier lines are written
    // without one.
    if (c.classVar) r->SetClassVarName(c.classVar);
    EXPECT_EQ(Written([&](FILE* f) { m->WriteAsciiValidation(f); }), c.line);
  }
  m->Release();
}

// Each masked method's stored row mask, in the order of the methods, one bit per sample; a
// method without a mask writes no line.
TEST_F(ModelTextTest, TransformMaskLinesInMethodOrder) {
  PlsModel* m = Filled<PlsModel>(0);
  auto* o = new TransformOptionsTR;
  // First derivative has no row mask, so it leaves no line between the baseline and MSC lines.
  const ULONG methods[] = {XFM_BaselineCorrect, XFM_FirstDerivative, XFM_MSC, XFM_DivideBy};
  o->SetUsedMethods(4, methods);
  o->SetBLChoice(BL_LinearFit);
  o->SetBLSmpMaskFlag(true);
  o->SetMSCSmpMaskFlag(true);
  o->SetDivChoice(DIV_SampleMax);  // no mask
  m->GetRecord()->SetXFOptions(o);
  // Builds one row of four bits, with positions counted from 0: {0, 3} prints as 1, 0, 0, 1.
  auto mask = [](std::initializer_list<ULONG> set) {
    NMark* mark = new NMark(1, 1, 4);
    for (ULONG k : set) mark->Set(1, k);
    return mark;
  };
  // Masks are stored under a key for their method, separate from the options; the options' flag
  // decides whether a line is written.
  ASSERT_TRUE(m->GetRecord()->SetTransformHelperTR(mask({1}), XFM_RES_BaselineRowMask));
  ASSERT_TRUE(m->GetRecord()->SetTransformHelperTR(mask({0, 3}), XFM_RES_MSCRowMask));
  EXPECT_EQ(Written([&](FILE* f) { m->WriteAsciiEnhancedTransformMasks(f); }),
            "Baseline Correct Mask: 0\t1\t0\t0\t\nMSC Mask: 1\t0\t0\t1\t\n");
  // The record uses this same options object, so a change made after SetXFOptions still reaches
  // the writer.
  o->SetDivSmpMaskFlag(true);  // masked, with no mask stored: the line without bits
  EXPECT_EQ(Written([&](FILE* f) { m->WriteAsciiEnhancedTransformMasks(f); }),
            "Baseline Correct Mask: 0\t1\t0\t0\t\nMSC Mask: 1\t0\t0\t1\t\nDivide By Mask: \n");
  m->Release();
}

TEST_F(ModelTextTest, AnUninvertibleFactorMatrixStopsTheFile) {
  PcrModel* m = Filled<PcrModel>(0);
  // The second matrix is singular, since 1 * 4 - 2 * 2 = 0. Oil uses one factor, and the leading 1
  // by 1 block alone could be inverted, yet the file still stops: the whole matrix has to be
  // invertible. V and UY are passed back unchanged.
  m->SetDpVarData(1, m->GetV(1), Temp(Rows(2, {1, 2, 2, 4})), m->GetUY(1));
  FILE* f = std::tmpfile();
  EXPECT_FALSE(m->WriteAsciiModel(f));
  EXPECT_GT(std::ftell(f), 0);  // the first Y was written
  std::fclose(f);
  err_ClearAll(err_IsError());
  m->Release();
}

TEST_F(ModelTextTest, RegressionVectorOverTheLeadingFactors) {
  // Three variables and two factors, with V's columns (1,0,1) and (0,1,1). The factor weights are
  // 2/2 = 1 and 8/4 = 2: two factors give (1,2,3), and the first alone gives (1,0,1).
  Matrix* v = Temp(Rows(2, {1, 0, 0, 1, 1, 1}));
  Matrix* s = Temp(Rows(2, {2, 0, 0, 4}));
  Matrix* uy = Temp(Rows(1, {2, 8}));
  struct Case {
    ULONG k;
    float b[3];
  } cases[] = {{2, {1, 2, 3}}, {1, {1, 0, 1}}};
  for (const Case& c : cases) {
    Matrix* b = MvModel::CalcRegression(c.k, s, v, uy);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetCols(), 1u);
    ASSERT_EQ(b->GetRows(), 3u);
    for (ULONG r = 1; r <= 3; ++r) EXPECT_FLOAT_EQ(b->Get(1, r), c.b[r - 1]) << c.k << " " << r;
    // The result arrives already held for the caller, so it is released with no AddRef before it.
    b->Release();
  }
  // A singular S gives null and leaves an error, which is cleared before the next call.
  EXPECT_EQ(MvModel::CalcRegression(2, Temp(Rows(2, {1, 2, 2, 4})), v, uy), nullptr);
  err_ClearAll(err_IsError());
  EXPECT_EQ(MvModel::CalcRegression(3, s, v, uy), nullptr);  // more factors than S has
}

}  // namespace
