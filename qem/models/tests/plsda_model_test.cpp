#include "qem/models/plsda_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "qem/models/tests/regression_fixture.h"
#include "qem/workspace/file_functions.h"
#include "testing/scratch_folder.h"

namespace {

class PlsDAModelTest : public regtest::RegressionFixture {};

TEST_F(PlsDAModelTest, AClassModelRefusesTextFilesInsteadOfWritingNothing) {
  regtest::ResultShape shape;
  shape.algorithm = kAlgoPLSDA;
  PlsDAModel* m = Linked<PlsDAModel>(MakeResult(shape));
  FILE* f = std::tmpfile();
  EXPECT_FALSE(m->WriteAsciiModel(f));
  EXPECT_FALSE(m->WriteAsciiEnhancedModel(f));
  std::fclose(f);
  std::string source;
  void* value = nullptr;
  ASSERT_TRUE(err_GetParam(err_IsError(), 0, value));
  EXPECT_STREQ(static_cast<const char*>(value), "Model not saved. This model has no text file form.");
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "PlsDAModel::WriteAsciiEnhancedModel");
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "PlsDAModel::WriteAsciiModel");

  testkit::ScratchFolder folder("plsda");
  std::string path = folder.File("classes.mdl");
  EXPECT_FALSE(qemSaveModel(path.c_str(), m, MST_ASCII));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  m->Release();
}

}  // namespace
