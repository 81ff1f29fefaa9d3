/*
 * Checks the regression models from three sides: filled from a result set, filled by hand through
 * setters, and read back from a model file. The tests compare what a model answers with what its
 * record holds, and compare records by the bytes the record streamer writes for them. The tests
 * call many zero-based accessors and a few one-based ones, so an index has to be read together
 * with the call it goes to. A model made here is referenced by its test and released at the end of
 * it.
 */
#include "qem/models/cal_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "interfaces/storvane.h"
#include "qem/models/pls_model.h"
#include "qem/models/plsda_model.h"
#include "qem/models/tests/regression_fixture.h"
#include "shared/char_buff.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_streamer.h"
#include "testing/declared_errors.h"
#include "testing/scratch_folder.h"
#include "velmar/system/mvhl_file.h"

namespace {

using regtest::Rows;

std::string Bytes(TagRef* r) {
  FILE* f = std::tmpfile();
  {
    // The inner scope destroys the proxy before the file is flushed and rewound, so nothing is
    // read while the proxy still stands over the stream.
    StreamProxy proxy(f);
    RecordStreamWrite(r, &proxy);
  }
  std::string out;
  std::fflush(f);
  std::rewind(f);
  // The character stays an int until it is compared with EOF; as a char, a 0xFF byte of the record
  // could pass for the end of the file.
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(f);
  return out;
}

class CalModelTest : public regtest::RegressionFixture {
 protected:
  // The record written into a kind-4 file and read back by a store of its own.
  ModelFBReg* ThroughModelFile(ModelBase* record, ULONG& tag) {
    // The record goes under a node of type 9 below a root of type 8, and the reading store finds
    // it again by that type 9. Saving and loading both have to keep the node types for the lookup
    // to work.
    useRecordingStore();
    IShareData* sv = realStore();
    testkit::ScratchFolder folder("fbreg");
    std::string path = folder.File("model.slm");
    STOR_VANE_ID root = 0, node = 0, file = 0;
    EXPECT_EQ(sv->CreateNode(0, 0, &root), S_OK);
    sv->SetNodeType(root, 8);
    EXPECT_EQ(sv->CreateNode(root, 3, &node), S_OK);
    sv->SetNodeType(node, 9);
    EXPECT_EQ(sv->PutRecord(node, record), S_OK);
    EXPECT_EQ(sv->CreateFile(root, path.c_str(), kSvFileBinaryModel, &file), S_OK);
    EXPECT_EQ(sv->WriteFile(file, 0), S_OK);
    sv->CloseFile(file);
    // The writing side closes the file and drops its nodes before the second store opens the path,
    // so the record that comes back is built from the file's contents.
    sv->DeleteNode(root);

    IShareData* fresh = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Storvane, nullptr, CLSCTX_INPROC_SERVER, IID_IShareData,
                               reinterpret_cast<void**>(&fresh)),
              S_OK);
    STOR_VANE_ID back = 0, read = 0;
    ULONG kind = kSvFileBinaryModel;
    fresh->CreateNode(0, 0, &back);
    EXPECT_EQ(fresh->OpenFile(back, path.c_str(), 0, &kind, &file), S_OK);
    fresh->ReadFile(file, 0);
    fresh->CloseFile(file);
    EXPECT_EQ(fresh->FindChildByType(9, back, &read), S_OK);
    TagRef* got = nullptr;
    fresh->GetRecord(read, &got);
    // A record of another type gives null and a zero tag, so the caller's check for null fails the
    // test instead of a bad cast going unnoticed.
    ModelFBReg* loaded = got && got->GetType() == kTypeModelFBReg ? static_cast<ModelFBReg*>(got) : nullptr;
    tag = loaded ? loaded->Tag() : 0;  // kept past the store's node
    fresh->DeleteNode(back);
    fresh->Release();
    return loaded;
  }
};

TEST_F(CalModelTest, ModelVersionFollowsValidationAndValidatedResiduals) {
  struct Case {
    VALIDATING validation;
    bool ess;
    ULONG version;
  } cases[] = {{VALIDATING_NONE, false, 500}, {VALIDATING_CROSS, true, 500}, {VALIDATING_CROSS, false, 270}};
  // Version 270 is expected in just one of the three cases: cross-validated, but without validated
  // residuals. No validation gives 500, and so does cross-validation with validated residuals.
  for (const Case& c : cases) {
    regtest::ResultShape shape;
    shape.validation = c.validation;
    shape.essValidated = c.ess;
    PlsModel* m = Linked<PlsModel>(MakeResult(shape));
    EXPECT_EQ(m->GetModelVersion(), c.version) << c.validation << c.ess;
    m->Release();
  }
}

TEST_F(CalModelTest, FilledFromTheResultAndRecordMembersOncePresentAreKept) {
  PlsModel* m = Linked<PlsModel>(MakeResult({}));
  ModelFBReg* r = m->GetRecord();
  EXPECT_EQ(m->GetDpVarTotal(), 2u);
  EXPECT_EQ(r->GetNumSamples(), regtest::kSamples);
  EXPECT_EQ(r->GetXVarsIncl(), regtest::kXVars);
  EXPECT_EQ(r->GetProbability(), 0.95f);
  EXPECT_EQ(m->GetTotalSumOfSquares(), 42.0f);
  EXPECT_STREQ(m->GetSubResultName(2), "Oil");
  EXPECT_EQ(m->GetBestComponent(0), 2u);
  EXPECT_EQ(m->GetYMinLimit(1), -2.0f);
  EXPECT_EQ(m->GetYMaxLimit(1), 10.0f);
  // Validated with validated residuals: the column sums of "ESSValidated".
  EXPECT_EQ(m->GetModResVec(0)->Get(1, 2), 12.0f);
  // The single residual of Y 0 equals row 2 of its residual vector, in step with the best
  // component of 2 checked above.
  EXPECT_EQ(m->GetModRes(0), 12.0f);
  EXPECT_EQ(m->GetFactorSelect(1)->Get(1, 2), 0.25f);
  EXPECT_EQ(m->GetModelResidualESS(1), m->GetModResVec(1));
  EXPECT_NE(r->GetPerY(0)->GetEigenValues(), nullptr);

  // The model takes a replacement for its own use, while the record member that was already filled
  // stays at the fixture's 0.5.
  Matrix* second = Rows(1, {7, 7});
  second->AddRef();
  m->SetStdErrorVec(0, second);
  EXPECT_EQ(m->GetStdErrorVec(0), second);
  EXPECT_EQ(r->GetPerY(0)->GetMember(kPerYStdError)->Get(0, 0), 0.5f);  // the record keeps the first
  second->Release();

  Vector* eig = m->GenEigVals(1);
  ASSERT_NE(eig, nullptr);
  eig->AddRef();
  EXPECT_EQ(eig->Size(), 2u);
  eig->Release();
  m->Release();
}

TEST_F(CalModelTest, ThreeYsThroughAModelFileAndTheObjectsMadeOnDemand) {
  auto* m = new PlsModel("Three", nullptr);
  m->AddRef();
  m->SetAlgResultSource(0);  // may write itself
  ModelFBReg* r = m->GetRecord();
  r->SetNumOSCComponents(1);
  r->SetOSCTolerance(0.001f);
  ASSERT_TRUE(m->CreateResArray(3));
  for (ULONG i = 0; i < 3; ++i) {
    // These setters count the Ys from 0, whereas SetOSCproducts below counts them from 1, hence
    // its i + 1.
    m->SetDpVarData(i, Rows(2, {1, 0, 0, 1}), Rows(2, {2, 0, 0, 4}), Rows(1, {2, 8}));
    m->SetTrainingSetScores(Rows(2, {1, 2, 3, 4, 5, 6}), i);
    m->SetStdErrorVec(i, Rows(1, {0.5f, 0.25f}));
    m->SetModResVec(i, Rows(1, {9, 4}));
    m->SetEigenValsMat(i, Rows(3, {1, 2, 3}));
    m->SetOSCproducts(i + 1, Temp(Rows(1, {1, 2})), Temp(Rows(1, {3, 4})));
  }
  m->SetMeans(regtest::Values({1, 2}), regtest::Values({3, 4, 5}));
  EXPECT_EQ(r->SizeOfBlock(r, 4), 12u);
  EXPECT_EQ(r->NumberOfSubTagRefs(r), 3u + 8u + 3u);
  std::string written = Bytes(r);

  ULONG tag = 0;
  ModelFBReg* loaded = ThroughModelFile(r, tag);
  ASSERT_NE(loaded, nullptr);
  // The flag lets the loaded record write itself again, which the byte comparison needs; it is
  // switched back before the record is used as a source for the copy.
  loaded->SetFromAlgResult(true);
  EXPECT_EQ(Bytes(loaded), written);
  loaded->SetFromAlgResult(false);
  // The eigenvalues given to the first model do not come back from the file, so their loss must
  // not show up in the byte comparison above.
  for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(loaded->GetPerY(i)->GetEigenValues(), nullptr);

  auto* copy = new PlsModel("ignored", loaded);
  copy->AddRef();
  // The test gives up its own hold on the record here, so the reads below also prove that the copy
  // keeps the record alive by itself.
  loaded->UnTag(tag);
  EXPECT_EQ(copy->GetV(2)->Get(2, 2), 1.0f);
  // The six scores were given as two columns by three rows, so column 2 of row 3 is the last
  // value, 6.
  EXPECT_EQ(copy->GetTrainingSetScores(1)->Get(2, 3), 6.0f);
  EXPECT_EQ(copy->GetEigenValsMat(0), nullptr);
  Vector* means = copy->GetMeansX();
  ASSERT_NE(means, nullptr);
  EXPECT_EQ(copy->GetMeansX(), means);  // made once, then the same object
  EXPECT_EQ(means->Get(2), 2.0f);
  EXPECT_EQ(copy->GetNormsX(), nullptr);

  ModelFBReg* back = copy->GetRecord();
  std::string before = Bytes(back);
  // With three Ys the valid numbers are 1 to 3, so 0 and 4 probe both ends. Each call must leave
  // the record's bytes as they were.
  copy->SetOSCproducts(0, Temp(Rows(1, {9})), Temp(Rows(1, {9})));
  copy->SetOSCproducts(4, Temp(Rows(1, {9})), Temp(Rows(1, {9})));
  back->SetFromAlgResult(true);
  EXPECT_EQ(Bytes(back), written);  // nothing changed
  back->SetFromAlgResult(false);
  copy->Release();
  m->Release();
}

// A writer and a reader of the same version run against one file, once on each side of the
// boundary. At 311 both calls still succeed, but nothing is written and the reader ends up with no
// loadings.
TEST_F(CalModelTest, OSCProductsStreamFromVersion312) {
  testkit::ScratchFolder folder("osc");
  for (ULONG version : {312u, 311u}) {
    auto* m = new PlsModel("osc", nullptr);
    m->AddRef();
    m->GetRecord()->SetNumOSCComponents(1);
    m->SetModelVersion(version);
    m->CreateResArray(2);
    m->SetOSCproducts(1, Temp(Rows(1, {1, 2})), Temp(Rows(1, {3, 4})));
    m->SetOSCproducts(2, Temp(Rows(1, {5, 6})), Temp(Rows(1, {7, 8})));
    std::string path = folder.File("osc" + std::to_string(version));
    auto* out = new MvhlFile(path.c_str(), 0);
    out->AddRef();
    ASSERT_TRUE(out->Create());
    EXPECT_TRUE(m->SaveOSCproducts(out));
    // Compares two truths: the position must be 0 for version 311 and must not be 0 for version
    // 312.
    EXPECT_EQ(out->GetPosition() == 0, version == 311u) << version;
    out->Close();
    out->Release();

    auto* read = new PlsModel("read", nullptr);
    read->AddRef();
    read->GetRecord()->SetNumOSCComponents(1);
    // The reader is given the version, component count and number of Ys before loading, the same
    // state the writer had when it saved.
    read->SetModelVersion(version);
    read->CreateResArray(2);
    auto* in = new MvhlFile(path.c_str(), 0);
    in->AddRef();
    ASSERT_TRUE(in->Open(true));
    EXPECT_TRUE(read->LoadOSCproducts(in));
    in->Close();
    in->Release();
    Matrix* loadings = read->GenOSCLoadings(1);
    if (version == 312u) {
      ASSERT_NE(loadings, nullptr);
      loadings->AddRef();
      // GenOSCLoadings counts from 0, so 1 is the second Y, stored above under number 2. Row 2 of
      // its second matrix, {7, 8}, is 8.
      EXPECT_EQ(loadings->Get(1, 2), 8.0f);
      loadings->Release();
    } else {
      EXPECT_EQ(loadings, nullptr);
    }
    read->Release();
    m->Release();
  }
}

TEST_F(CalModelTest, AClassModelNamesItsYsByClassValue) {
  regtest::ResultShape shape;
  shape.algorithm = kAlgoPLSDA;
  PlsDAModel* m = Linked<PlsDAModel>(MakeResult(shape));
  EXPECT_STREQ(m->GetSubResultName(1), "4");
  EXPECT_STREQ(m->GetSubResultName(2), "8");
  // Index 1 here is the same class as sub-result 2 above, and as the class of size 4 below: one
  // call counts from 0, the others from 1.
  EXPECT_EQ(m->GetClassNameAsLong(1), 8);
  EXPECT_EQ(m->GetRecord()->GetCSize(2), 4);
  EXPECT_NE(m->GetClassVarName(), nullptr);
  char* count = m->GetNumSmpInfo();
  ASSERT_NE(count, nullptr);
  EXPECT_STREQ(count, "4(3), 8(4)");
  i_free(count);
  CharBuff* info = m->GenInfo();
  ASSERT_NE(info, nullptr);
  // The text is taken by its stored length, so the search does not depend on a terminating zero.
  std::string text(reinterpret_cast<const char*>(info->m_pData), info->m_uLength);
  EXPECT_NE(text.find("Sample count:\r\n4(3), 8(4)\r\n"), std::string::npos);
  EXPECT_NE(text.find("Optimal factors: 2, 1\r\n"), std::string::npos);
  info->ShakeTag();
  m->Release();
}

// Row j of the stored spectra is row order(j) of the transformed X; their Ys come with them.
TEST_F(CalModelTest, CalibrationTransferSpectraFollowTheBestOrder) {
  ULONG h = MakeResult({});
  auto* set = dynamic_cast<CALIBSETRes*>(qemGetAlgResult(h, nullptr, nullptr));
  ASSERT_NE(set, nullptr);
  // The transfer flag and the two items added below must be in the result set before the model is
  // linked, because linking is what fills the model from it.
  set->GetAlgResTR()->SetCalibTransfer(true);
  Matrix* x = regtest::Rows(5, {});
  x->Resize(5, regtest::kSamples);
  // Each cell encodes its place as 10 times the row plus the column, so a value tells which sample
  // it came from. With the order {4, 2}, stored row 1 is sample 4 and its column 3 reads 43;
  // stored row 2 is sample 2 and its column 5 reads 25.
  for (ULONG r = 1; r <= regtest::kSamples; ++r)
    for (ULONG c = 1; c <= 5; ++c) x->Set(c, r, static_cast<float>(10 * r + c));
  add(h, "TransformedXData", x);
  add(h, "BestOrderOfSamples", regtest::Values({4, 2}));
  PlsModel* m = Linked<PlsModel>(h);
  EXPECT_EQ(m->GetAdjustSig(), 1u);
  Matrix* spectra = m->GenAdjustmentSpectra(0);
  ASSERT_NE(spectra, nullptr);
  spectra->AddRef();
  EXPECT_EQ(spectra->GetRows(), 2u);
  EXPECT_EQ(spectra->GetCols(), 5u);
  EXPECT_EQ(spectra->Get(3, 1), 43.0f);
  EXPECT_EQ(spectra->Get(5, 2), 25.0f);
  spectra->Release();
  Matrix* ys = m->GetAdjustmentSpectraYs(0);
  ASSERT_NE(ys, nullptr);
  EXPECT_EQ(ys->GetRows(), 2u);
  EXPECT_EQ(ys->GetCols(), 2u);
  EXPECT_TRUE(m->GetRecord()->HasMember(kFBRegAdjustSpectraYs));
  m->Release();
}

// The workspace's X names are not wavelengths, so the exporter the model hands over to refuses.
TEST_F(CalModelTest, TheCalibrationFileExportGoesThroughTheExporter) {
  PlsModel* m = Linked<PlsModel>(MakeResult({}));
  testkit::ScratchFolder folder("cal");
  EXPECT_FALSE(m->WriteGalacticModel(folder.File("never.cal").c_str()));
  std::string source;
  // 20952 is SPC::kErrNotNumeric. Taking the error also yields its source, which shows that the
  // exporter raised it and not the model.
  EXPECT_EQ(testkit::TakeError(&source), 20952u);
  EXPECT_EQ(source, "SPC::SaveSPCModel");
  // The folder must hold neither the target nor a temporary, since a refused export leaves no file
  // behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  m->Release();
}

}  // namespace
