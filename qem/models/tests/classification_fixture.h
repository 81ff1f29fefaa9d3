#pragma once
// A workspace of 4 X variables, one class variable and 6 samples with a "Full Data" set, result
// sets built by hand with the items the SIMCA, KNN, ALS and MCR models read, and a model file of
// kind 4 written with the data store and read back by a store of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/storvane.h"
#include "qem/algorithms/base_res.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/model_base.h"
#include "shared/transform_options_tr.h"
#include "velmar/data/transform_options.h"
#include "shared/record_streamer.h"
#include "testing/scratch_folder.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace clstest {

constexpr ULONG kXVars = 4, kSamples = 6;

// A matrix of cols columns given row by row.
inline Matrix* Rows(ULONG cols, std::initializer_list<float> values) {
  ULONG rows = static_cast<ULONG>(values.size()) / cols;
  Matrix* m = new Matrix(cols, rows);
  ULONG at = 0;
  for (float x : values) {
    m->Set(at % cols + 1, at / cols + 1, x);
    ++at;
  }
  return m;
}

inline Vector* Values(std::initializer_list<float> values) {
  Vector* v = new Vector(static_cast<ULONG>(values.size()), 0);
  ULONG i = 1;
  for (float x : values) v->Set(i++, x);
  return v;
}

// A record with its members, framed by the record streamer.
inline std::string RecordBytes(TagRef* r) {
  FILE* f = std::tmpfile();
  {
    StreamProxy proxy(f);
    RecordStreamWrite(r, &proxy);
  }
  std::string out;
  std::fflush(f);
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(f);
  return out;
}

class ClassificationFixture : public qemtest::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    DataInfo* info = new DataInfo(kXVars, 1, 0, kSamples);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    xcl_ = qemXSMNew("Full Data", nullptr, nullptr);
    ASSERT_NE(xcl_, kNoHandle);
  }

  // A result set around the run record, committed under "Full Data", with the run's item under
  // its own name unless told otherwise (a driver's run registers only the root); answers its
  // handle.
  ULONG MakeResult(AlgResTR* run, const char* item, bool namedItem = true) {
    BaseRes* root = new BaseRes(run);
    root->SetHXcl(xcl_);
    std::string name = std::string(item) + std::to_string(++results_);
    ULONG h = qemCreateDatum(name.c_str(), root);
    EXPECT_NE(h, kNoHandle);
    EXPECT_TRUE(qemXSMAddAlgResultRoot(xcl_, h));
    if (namedItem) {
      BaseRes* described = new BaseRes(run);
      described->SetHXcl(xcl_);
      Add(h, item, described);
    }
    return h;
  }

  void Add(ULONG h, const char* name, DataType* data, const std::string& sub = "") {
    EXPECT_TRUE(qemAddDatum(h, name, data, sub.empty() ? nullptr : sub.c_str(), true)) << name;
  }

  // A linked model filled from the result set.
  template <class M>
  M* Linked(ULONG h) {
    M* m = new M("Full Data:Run1", nullptr);
    m->AddRef();
    m->SetAlgResultSource(h);
    EXPECT_EQ(m->PrepareAlgLinkedMod(), 1u);
    return m;
  }

  // The record written into a kind-4 file and read back by a store of its own; the caller holds
  // the tag it gets.
  TagRef* ThroughModelFile(TagRef* record, ULONG& tag) {
    if (!storeMade_) useRecordingStore();
    storeMade_ = true;
    IShareData* sv = realStore();
    testkit::ScratchFolder folder("classes");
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
    tag = got ? got->Tag() : 0;  // kept past the store's node
    fresh->DeleteNode(back);
    fresh->Release();
    return got;
  }

  // Written to a kind-4 file and read back: the same bytes once allowed to write again.
  void ExpectSameThroughModelFile(ModelBase* record) {
    std::string bytes = RecordBytes(record);
    ULONG tag = 0;
    TagRef* back = ThroughModelFile(record, tag);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetType(), record->GetType());
    ModelBase* read = static_cast<ModelBase*>(back);
    EXPECT_FALSE(read->GetFromAlgResult());
    read->SetFromAlgResult(true);
    EXPECT_EQ(RecordBytes(read), bytes);
    read->SetFromAlgResult(false);
    back->UnTag(tag);
  }

  ULONG xcl_ = kNoHandle;
  int results_ = 0;
  bool storeMade_ = false;
};

}  // namespace clstest
