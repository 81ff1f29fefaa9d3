/*
 * Compares the enhanced text files of KNN and SIMCA models, line by line, with expected text
 * worked out by hand. Each test builds its model through setters, with no result set behind it,
 * saves it with qemSaveModel into a scratch folder and reads the whole file back. The inputs are
 * small enough that every derived number can be checked on paper. Objects handed to the setters
 * pass through Given, which holds a reference on them until TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/models/knn_model.h"
#include "qem/models/simca_model.h"
#include "qem/models/tests/classification_fixture.h"
#include "qem/workspace/file_functions.h"
#include "shared/n_mark.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"

namespace {

using clstest::Rows;
using clstest::Values;

// Lines joined by the CR LF that the text mode writes for "\n".
std::string Crlf(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too, and an empty string in the list becomes a blank line, so the
  // lists below spell out each blank line of the file.
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

class ClassificationTextTest : public clstest::ClassificationFixture {
 protected:
  std::string Saved(MvModel* m, const char* name) {
    std::string path = folder_.File(name);
    // A failed save is reported under the file's name but does not stop the test; the comparison
    // that follows then fails as well.
    EXPECT_TRUE(qemSaveModel(path.c_str(), m, MST_EnhancedASCII)) << name;
    return testkit::ReadWhole(path);
  }

  // Hands the objects to a setter and lets them go; the model keeps its own references.
  template <class T>
  static T* Given(T* object) {
    // The extra reference keeps the object alive whatever the setter does with its own, and the
    // list is what later gives that reference back.
    object->AddRef();
    given_.push_back(object);
    return object;
  }
  void TearDown() override {
    // The held references go before the base fixture tears the workspace down, and the list is
    // cleared so that the next test does not release the same objects again.
    for (DataType* d : given_) d->Release();
    given_.clear();
    ClassificationFixture::TearDown();
  }

  testkit::ScratchFolder folder_{"classtext"};
  // Static because Given is a static member; the list therefore outlives each fixture object and
  // has to be emptied after every test.
  static std::vector<DataType*> given_;
};

std::vector<DataType*> ClassificationTextTest::given_;

// Three classes over 3 X variables with column 2 excluded, autoscaled, k = 2, four training
// samples, with class-fit vectors.
TEST_F(ClassificationTextTest, KnnEnhancedFile) {
  KnnModel* m = new KnnModel("Text", nullptr);
  m->AddRef();
  m->SetAlgResultSource(0);
  ModelKNN* r = m->GetRecord();
  r->SetSourceFile("corn.csv");
  r->SetClassVarName("Type");
  r->SetXVarsTotal(3);
  r->SetXVarsIncl(2);
  r->SetNumSamples(4);
  r->SetScaling(SCALING_AUTOSCALE);
  // Three columns with the second one marked as excluded. The file writes the inverse as an
  // inclusion bitmap, 1 0 1.
  NMark* excluded = new NMark(1, 1, 3);
  excluded->Set(1, 1);
  r->SetColumnBitmap(excluded);
  m->Set_kBest(2);
  // Offsets and factors are given for the two included variables only. The file spreads them over
  // all three columns and fills the excluded one with offset 0 and factor 1, which gives 1, 0, 3
  // and 2, 1, 4.
  m->SetOffset(Given(Values({1, 3})));
  m->SetFactor(Given(Values({2, 4})));
  m->SetNearDistMean(Given(Values({0.5f, 0.25f, 1})));
  m->SetNearDistStdDev(Given(Values({0.125f, 0.5f, 2})));
  // Each row pairs a class value with its sample count: class 1 has one sample, class 2 has two
  // and class 5 has one, four in all.
  m->SetModClassInfo(Given(Rows(2, {1, 1, 2, 2, 5, 1})));
  // One entry per training sample, pointing at a row of the class table above. Indices 1, 2, 2, 3
  // are written as the class values 1, 2, 2, 5, so the third class appears as 5 and not as 3.
  m->SetClassIndices(Given(Rows(1, {1, 2, 2, 3})));
  // Four samples of the two included variables; the excluded column has no place in the matrix,
  // and each sample takes one line in the file.
  m->SetTrainSet(Given(Rows(2, {1, 2, 3, 4, 5, 6, 7, 8})));
  const std::string golden = Crlf({"Calibration Method: KNN",
                                   "Original data file: corn.csv",
                                   "Class variable: Type",
                                   "Number of categories: 3",
                                   "Number of variables: 3",
                                   "Number of included x variables: 2",
                                   "Number of model samples: 4",
                                   "Transforms: None",
                                   "Preprocessing: Autoscale",
                                   "Validation: None",
                                   "Optimal neighbors: 2",
                                   "",
                                   "Inclusion bitmap: 1\t0\t1\t",
                                   "X-Offset: 1.00000e+00\t0.00000e+00\t3.00000e+00\t",
                                   "X-Factor: 2.00000e+00\t1.00000e+00\t4.00000e+00\t",
                                   "",
                                   "Class Names: 1\t2\t2\t5\t",
                                   "Included X matrix: 1.00000e+00\t2.00000e+00\t",
                                   "3.00000e+00\t4.00000e+00\t",
                                   "5.00000e+00\t6.00000e+00\t",
                                   "7.00000e+00\t8.00000e+00\t",
                                   "",
                                   "Near dist mean: 5.00000e-01\t2.50000e-01\t1.00000e+00\t",
                                   "Near dist stddev: 1.25000e-01\t5.00000e-01\t2.00000e+00\t"});
  EXPECT_EQ(Saved(m, "knn.md2"), golden);
  m->Release();
}

// Two classes over 3 X variables, mean-centred, local scope: class 1 at k = 2 (3 samples),
// class 2 at k = 1 (4 samples, U and S of two factors of which one is used).
TEST_F(ClassificationTextTest, SimcaEnhancedFileOfLocalScope) {
  SimcaModel* m = new SimcaModel("Text", nullptr);
  m->AddRef();
  m->SetAlgResultSource(0);
  ModelSIMCA* r = m->GetRecord();
  r->SetSourceFile("wheat.csv");
  r->SetClassVarName("Grade");
  r->SetXVarsTotal(3);
  r->SetXVarsIncl(3);
  r->SetScaling(SCALING_MEAN_CENTER);
  m->CreateClassArray(2);
  ASSERT_EQ(m->GetClassCount(), 2u);
  // The 20 is the total from which the residual subtracts the squared singular values in use. For
  // class 1 these are 3 and 2, so 9 + 4 = 13 goes off and 7 / 3 remains under the root, giving
  // 1.527525.
  r->GetClass(0)->SetFields(1, 3, 3, 2, 3, 1.0f, 20.0f, 0, 2);
  r->GetClass(1)->SetFields(2, 3, 4, 1, 3, 2.0f, 10.0f, 0, 2);
  SimcaClass* one = m->GetClass(0);
  // The loadings are the columns of the second matrix: (0.6, 0.8, 0) and (0, 0, 1). The scores
  // come from scaling the columns of the first by 3 and 2, so factor 1 runs from -3 to 3 and
  // factor 2 from -2 to 2.
  one->SetSVD(Given(Rows(2, {1, 0, 0, 1, -1, -1})), Given(Rows(2, {0.6f, 0, 0.8f, 0, 0, 1})), Given(Rows(2, {3, 0, 0, 2})));
  one->SetOffset(Given(Values({1, 2, 3})));
  one->SetFactor(Given(Values({1, 1, 2})));
  SimcaClass* two = m->GetClass(1);
  // The second singular value, 1, must not count, because this class uses one factor. Just 2
  // squared goes off the total of 10, leaving 6 / 8 under the root, or 0.866025, and a single
  // loading line is written.
  two->SetSVD(Given(Rows(2, {1, 1, -1, 0, 0, -1, 0, 0})), Given(Rows(2, {1, 0, 0, 1, 0, 0})), Given(Rows(2, {2, 0, 0, 1})));
  two->SetOffset(Given(Values({0.5f, 0.5f, 0.5f})));
  two->SetFactor(Given(Values({2, 2, 2})));
  // Residuals sqrt((20 - 13) / (3 (3 - 2))) and sqrt((10 - 4) / (4 (3 - 1))); scores U S: class 1
  // (3, 0), (0, 2), (-3, -2); class 2 (2, -2, 0, 0), whose deviation is sqrt(8 / 3).
  const std::string golden = Crlf({"Calibration Method: SIMCA",
                                   "Original data file: wheat.csv",
                                   "Class variable: Grade",
                                   "Number of categories: 2",
                                   "Number of variables: 3",
                                   "Number of included x variables: 3",
                                   "Transforms: None",
                                   "Preprocessing: Mean-center",
                                   "Validation: None",
                                   "Inclusion bitmap: 1\t1\t1\t",
                                   "",
                                   "Class Name: 1",
                                   "Number of model samples: 3",
                                   "Optimal number of factors: 2",
                                   "Model residual: 1.527525",
                                   "X-Offset: 1.00000e+00\t2.00000e+00\t3.00000e+00\t",
                                   "X-Factor: 1.00000e+00\t1.00000e+00\t2.00000e+00\t",
                                   "Loading1: 6.00000e-01\t8.00000e-01\t0.00000e+00\t",
                                   "Loading2: 0.00000e+00\t0.00000e+00\t1.00000e+00\t",
                                   "Model scores min: -3.00000e+00\t-2.00000e+00\t",
                                   "Model scores max: 3.00000e+00\t2.00000e+00\t",
                                   "Model scores std dev: 3.00000e+00\t2.00000e+00\t",
                                   "",
                                   "Class Name: 2",
                                   "Number of model samples: 4",
                                   "Optimal number of factors: 1",
                                   "Model residual: 0.866025",
                                   "X-Offset: 5.00000e-01\t5.00000e-01\t5.00000e-01\t",
                                   "X-Factor: 2.00000e+00\t2.00000e+00\t2.00000e+00\t",
                                   "Loading1: 1.00000e+00\t0.00000e+00\t0.00000e+00\t",
                                   "Model scores min: -2.00000e+00\t",
                                   "Model scores max: 2.00000e+00\t",
                                   "Model scores std dev: 1.63299e+00\t",
                                   ""});
  EXPECT_EQ(Saved(m, "simca.md2"), golden);
  // Plain ASCII is refused for this model. The refusal leaves an error behind, which is cleared so
  // that it does not carry over into the save below.
  EXPECT_FALSE(qemSaveModel(folder_.File("simca.mdl").c_str(), m, MST_ASCII));
  err_ClearAll(err_IsError());

  // Global scope: the model's vectors under every class.
  r->SetScope(1);
  // The classes keep the vectors set earlier, and the values 7 and 9 occur in none of them, so the
  // text shows which source was written.
  m->SetOffset(Given(Values({7, 7, 7})));
  m->SetFactor(Given(Values({9, 9, 9})));
  std::string global = Saved(m, "global.md2");
  // The pattern spans the line break, so it also proves that the factor line directly follows the
  // offset line.
  size_t first = global.find("X-Offset: 7.00000e+00\t7.00000e+00\t7.00000e+00\t\r\nX-Factor: 9.00000e+00");
  ASSERT_NE(first, std::string::npos);
  // Searching on from just past the first match demands a second one, for class 2; the check after
  // it makes sure that class 1's own offsets are gone.
  EXPECT_NE(global.find("X-Offset: 7.00000e+00", first + 1), std::string::npos);
  EXPECT_EQ(global.find("X-Offset: 1.00000e+00"), std::string::npos);
  m->Release();
}

}  // namespace
