// The SIMCA result set and class results: their archives field by field, the one-byte maximum
// factors, the class value through its f32, and refused blocks withdrawing the record.
#include "qem/drivers/simca/simca_results.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "qem/tests/qem_fixture.h"
#include "shared/alg_res_tr.h"
#include "testing/archive_bytes.h"
#include "testing/declared_errors.h"
#include "testing/fixed_clock.h"
#include "velmar/data/mv_name.h"

namespace {

using testkit::Bytes;
using testkit::At;
using testkit::ArchiveOf;
using testkit::RestoredTo;

ULONG BaseSize(BaseRes& res) {
  ULONG size = 0;
  unsigned char* base = res.BaseRes::Archive(size);
  res.FreeArchive(base);
  return size;
}

std::string Text(MvName* name) {
  std::string text = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return text;
}

class SimcaResTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
  }
  void TearDown() override {
    platform::SetLocalTimeSource(nullptr);
    QemFixture::TearDown();
  }
  static void Fill(SIMSETRes& set, ULONG factors) {
    SIMResTR* r = set.GetAlgResTR();
    r->SetCalibTransfer(1);
    r->SetNumClasses(3);
    r->SetScope(SCOPE_GLOBAL);
    r->SetScaling(SCALING_AUTOSCALE);
    r->SetValidation(VALIDATING_NONE);
    r->SetComponents(factors);
    r->SetClassVarIndex(2);
    r->SetProbThreshold(0.9f);
    set.OMFolderName_Share(new MvName("SIMCA 1", 0));
  }
  static void Fill(SIMRes& cls) {
    SIMSubResTR* r = cls.GetAlgResTR();
    r->SetClassIndex(2);
    r->SetClassValue(3);
    r->SetClassSize(71);
    r->SetThingySetting(4);
    r->SetClassStat(910.25);
    r->SetScaling(SCALING_MEAN_CENTER);
  }
};

TEST_F(SimcaResTest, SetArchiveIsItsHeadTheFolderNameAndTheBaseFieldByField) {
  SIMSETRes set;
  ASSERT_NE(set.GetAlgResTR(), nullptr);
  EXPECT_EQ(set.GetType(), DT_AlgResults);
  Fill(set, 300);
  const Bytes a = ArchiveOf(set);
  const size_t n = std::strlen("SIMCA 1") + 1;
  ASSERT_EQ(a.size(), 41 + n + BaseSize(set));
  EXPECT_EQ(At<ULONG>(a, 0), a.size());
  EXPECT_EQ(At<ULONG>(a, 4), 1u);
  EXPECT_EQ(At<ULONG>(a, 8), 3u);
  EXPECT_EQ(At<ULONG>(a, 16), ULONG(SCOPE_GLOBAL));
  EXPECT_EQ(At<ULONG>(a, 20), ULONG(SCALING_AUTOSCALE));
  EXPECT_EQ(At<ULONG>(a, 24), ULONG(VALIDATING_NONE));
  EXPECT_EQ(a[32], 44) << "300 kept in one byte";
  EXPECT_EQ(At<ULONG>(a, 33), 2u);
  EXPECT_EQ(At<float>(a, 37), 0.9f);
  EXPECT_STREQ(reinterpret_cast<const char*>(&a[41]), "SIMCA 1");
  EXPECT_EQ(At<ULONG>(a, 41 + n), BaseSize(set)) << "the BaseRes archive follows the name";
  EXPECT_EQ(SimcaArchivedMaxFactors(), 44);

  SIMSETRes back;
  ASSERT_EQ(RestoredTo(back, a), long(a.size()));
  SIMResTR* r = back.GetAlgResTR();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->GetCalibTransfer());
  EXPECT_EQ(r->GetNumClasses(), 3u);
  EXPECT_EQ(r->GetScope(), SCOPE_GLOBAL);
  EXPECT_EQ(r->GetScaling(), SCALING_AUTOSCALE);
  EXPECT_EQ(r->GetComponents(), 44u);
  EXPECT_EQ(r->GetClassVarIndex(), 2u);
  EXPECT_EQ(r->GetProbThreshold(), 0.9f);
  EXPECT_EQ(Text(back.OMFolderName_GenRef()), "SIMCA 1");
  EXPECT_EQ(ArchiveOf(back).size(), a.size());
}

TEST_F(SimcaResTest, ClassArchiveCarriesTheSetsByteAndItsValueAsAFloat) {
  SIMSETRes set;
  Fill(set, 7);
  ArchiveOf(set);
  SIMRes cls;
  EXPECT_EQ(cls.GetType(), DT_SubAlgResults);
  Fill(cls);
  const Bytes a = ArchiveOf(cls);
  ASSERT_EQ(a.size(), 39 + BaseSize(cls));
  EXPECT_EQ(At<ULONG>(a, 0), a.size());
  EXPECT_EQ(At<ULONG>(a, 4), 2u);
  EXPECT_EQ(At<float>(a, 8), 3.0f);
  EXPECT_EQ(At<ULONG>(a, 12), 71u);
  EXPECT_EQ(At<ULONG>(a, 16), 0u);
  EXPECT_EQ(a[20], 7) << "the maximum factors of the set archived last";
  EXPECT_EQ(a[21], 4);
  EXPECT_EQ(a[22], 0);
  EXPECT_EQ(At<double>(a, 23), 910.25);
  EXPECT_EQ(At<ULONG>(a, 31), 2u);
  EXPECT_EQ(At<ULONG>(a, 35), ULONG(SCALING_MEAN_CENTER));
  EXPECT_EQ(At<ULONG>(a, 39), BaseSize(cls));

  Bytes changed = a;
  changed[20] = 99;  // ignored on the way back
  SIMRes back;
  ASSERT_EQ(RestoredTo(back, changed), long(a.size()));
  SIMSubResTR* r = back.GetAlgResTR();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetClassIndex(), 2u);
  EXPECT_EQ(r->GetClassValue(), 3u);
  EXPECT_EQ(r->GetClassSize(), 71u);
  EXPECT_EQ(r->GetThingySetting(), 4);
  EXPECT_EQ(r->GetClassStat(), 910.25);
}

TEST_F(SimcaResTest, ClassVariableNameIsSharedIntoTheRecord) {
  SIMSETRes set;
  EXPECT_EQ(set.GenClassVarName(), nullptr);
  set.SetClassVarName(new MvName("Cultivar", 0));
  EXPECT_EQ(Text(set.GenClassVarName()), "Cultivar");
  set.SetClassVarName(nullptr);
  EXPECT_EQ(set.GenClassVarName(), nullptr);
}

void DrainErrors() {
  while (testkit::TakeError()) {
  }
}

// Truncated heads and folder names are declared; a base that does not restore posts its text. The
// record is withdrawn either way.
TEST_F(SimcaResTest, RefusedBlocksWithdrawTheRecord) {
  SIMSETRes set;
  Fill(set, 5);
  const Bytes good = ArchiveOf(set);
  const size_t base = 41 + std::strlen("SIMCA 1") + 1;
  Bytes badBase = good;
  std::memcpy(&badBase[base + 12], "\xff\xff\xff\x7f", 4);  // an identity block far longer than there is
  Bytes unterminated = good;
  std::memset(&unterminated[41], 'x', good.size() - 41);
  Bytes longer = good;
  const ULONG tooLong = ULONG(good.size() + 1);
  std::memcpy(longer.data(), &tooLong, 4);
  {
    SIMSETRes back;
    EXPECT_EQ(RestoredTo(back, badBase), -1);
    EXPECT_NE(logText().find("SIMRes BaseRes Restore failure."), std::string::npos);
    EXPECT_EQ(back.GetAlgResTR(), nullptr);
    DrainErrors();
  }
  for (const Bytes& bytes : {unterminated, longer}) {
    SIMSETRes back;
    EXPECT_EQ(RestoredTo(back, bytes), -1);
    EXPECT_NE(testkit::TakeError(), 0u) << "a declared refusal";
    EXPECT_FALSE(back.isValid());
    DrainErrors();
  }
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SIMSETRes back;
    EXPECT_EQ(RestoredTo(back, Bytes(good.begin(), good.begin() + cut)), -1) << cut;
    EXPECT_FALSE(back.isValid()) << cut;
    DrainErrors();
  }

  SIMRes cls;
  Fill(cls);
  const Bytes a = ArchiveOf(cls);
  Bytes broken = a;
  std::memcpy(&broken[39 + 12], "\xff\xff\xff\x7f", 4);
  {
    SIMRes back;
    EXPECT_EQ(RestoredTo(back, broken), -1);
    EXPECT_NE(logText().find("SIMSubRes BaseRes Restore failure."), std::string::npos);
    EXPECT_EQ(back.GetAlgResTR(), nullptr);
    DrainErrors();
  }
  for (size_t cut = 0; cut < a.size(); ++cut) {
    SIMRes back;
    EXPECT_EQ(RestoredTo(back, Bytes(a.begin(), a.begin() + cut)), -1) << cut;
    EXPECT_FALSE(back.isValid()) << cut;
    DrainErrors();
  }
}

}  // namespace
