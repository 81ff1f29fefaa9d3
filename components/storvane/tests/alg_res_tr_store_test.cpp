// Result and cluster records in a store file: the store knows them only by their type ids.
#include "components/storvane/store_file.h"
#include "components/storvane/tests/store_test_support.h"
#include "platform/kernel/local_time.h"
#include "shared/alg_res_tr.h"
#include "shared/cluster_tr.h"
#include "shared/n_string.h"
#include "shared/user_ids.h"
#include "testing/fixed_clock.h"

namespace {

ULONG fixedSeed() { return 5; }

// Certificates pack with a seed: a fixed one lets the trees compare byte for byte.
class ResultRecordStoreTest : public StoreTest {
 protected:
  // The base fixture is set up first and torn down last, so the fixed clock and seed are in force
  // only while the store exists.
  void SetUp() override {
    StoreTest::SetUp();
    platform::SetLocalTimeSource(testkit::FixedTime);
    SetRandomSeedSource(fixedSeed);
  }
  void TearDown() override {
    // Both sources are process-wide settings, so they are cleared to keep later tests from running
    // with the fixed values.
    SetRandomSeedSource(nullptr);
    platform::SetLocalTimeSource(nullptr);
    StoreTest::TearDown();
  }
};

// Writes both records through one store and reads them through another, comparing first the whole
// trees and then single fields through the typed classes.
TEST_F(ResultRecordStoreTest, ResultAndClusterRecordsComeBackEqualInAFreshStore) {
  STOR_VANE_ID root = Node(0, 8, "results");
  // The flag passed here is what IsPrediction() must still report after loading.
  auto* pca = new PCAResTR(true);
  pca->SetComponents(4);
  pca->SetRotateNum(3);
  auto* folder = new NStringChar(1, 1);
  folder->Set("PCA", 0);
  ASSERT_TRUE(pca->OMFolderName_Share(folder));
  ASSERT_EQ(sv_->PutRecord(Node(root, 11, "pca"), pca), S_OK);
  auto* tree = new ClusterTR;
  ASSERT_TRUE(tree->InitForMerges(3));
  tree->SetDistMax(0.75f);
  // Gives the three merges different values, so a swapped or shifted entry would show. The
  // distances are 0.25, 0.5 and 0.75, the last equal to the maximum set above.
  for (ULONG i = 0; i < 3; ++i) {
    tree->SetIndex(ClusterTR::kHigh, i, LONG(i + 3));
    tree->SetIndex(ClusterTR::kLow, i, LONG(i));
    tree->SetIndex(ClusterTR::kJoined, i, LONG(i + 2));
    tree->SetDistance(i, 0.25f * float(i + 1));
  }
  ASSERT_EQ(sv_->PutRecord(Node(root, 12, "tree"), tree), S_OK);

  std::string path = Path("results.slm");
  STOR_VANE_ID file = 0;
  ASSERT_EQ(sv_->CreateFile(root, path.c_str(), kSvFileNative, &file), S_OK);
  ASSERT_EQ(sv_->PrepareWrite(file, 0), S_OK);
  ASSERT_EQ(sv_->WriteFile(file, 1), S_OK);
  sv_->CloseFile(file);

  // A second store shares no nodes with the first, so what it returns must come from the file.
  IShareData* fresh = NewShareData();
  STOR_VANE_ID loaded = 0;
  // The node must exist before the file is opened, as the tree is loaded into it.
  ASSERT_EQ(fresh->CreateNode(0, 0, &loaded), S_OK);
  ULONG kind = kSvFileRecognise;
  ASSERT_EQ(fresh->OpenFile(loaded, path.c_str(), 0, &kind, &file), S_OK);
  ASSERT_EQ(fresh->ReadFile(file, 0), S_OK);
  fresh->CloseFile(file);
  ExpectSameTree(sv_, root, fresh, loaded);

  STOR_VANE_ID node = 0;
  TagRef* record = nullptr;
  ASSERT_EQ(fresh->FindChildByLabel("pca", loaded, &node), S_OK);
  ASSERT_EQ(fresh->GetRecord(node, &record), S_OK);
  ASSERT_NE(record, nullptr);
  // The static_cast below is valid only for this type, so a mismatch must end the test here.
  ASSERT_EQ(record->GetType(), PCAResTR::kType);
  auto* back = static_cast<PCAResTR*>(record);
  EXPECT_TRUE(back->IsPrediction());
  EXPECT_EQ(back->GetRotateNum(), 3);
  ASSERT_NE(back->OMFolderNameRef(), nullptr);
  EXPECT_STREQ(back->OMFolderNameRef()->Ref(0), "PCA");
  ASSERT_EQ(fresh->FindChildByLabel("tree", loaded, &node), S_OK);
  ASSERT_EQ(fresh->GetRecord(node, &record), S_OK);
  ASSERT_NE(record, nullptr);
  // Merge 2 was given i + 2 = 4 as its joined index.
  EXPECT_EQ(static_cast<ClusterTR*>(record)->GetIndex(ClusterTR::kJoined, 2), 4);
  fresh->Release();
}

}  // namespace
