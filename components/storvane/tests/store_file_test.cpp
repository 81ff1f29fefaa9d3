/*
 * Checks that a node tree saved in the store's own file kinds loads back equal, and that a bad
 * file or a failed save changes nothing. Save and Load take a tree through the store's file calls
 * in the order those tests use. Damage is tried in two ways: through OpenFile with the checksum
 * left as it was, and directly on DecodeStoreFile with the checksum made anew, so that the checks
 * behind it are reached.
 */
#include "components/storvane/store_file.h"

#include "components/storvane/tests/store_test_support.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/transform_options_tr.h"

namespace {

class StoreFileTest : public StoreTest {
 protected:
  // A model-file root over a data set: a block, its column names, transform settings, and a
  // record type the store knows only by its registered id, with a sub-record of its own.
  STOR_VANE_ID BuildTree() {
    // The tree mixes the cases a file has to carry: nested nodes, nodes with and without a record,
    // an empty label and a record inside a record.
    STOR_VANE_ID root = Node(0, 8, "models");
    STOR_VANE_ID set = Node(root, 1, "set");
    STOR_VANE_ID block = Node(set, 2, "X");
    auto* values = new NVectorFloat(2, 2, 3);
    // The six values are all different, so exchanged indices would show. They are also exact in a
    // float: element (1, 2) is 0.5 - 2 = -1.5.
    for (ULONG i = 0; i < 2; ++i)
      for (ULONG j = 0; j < 3; ++j) values->Set(0.25f * (i + 1) - j, i, j);
    EXPECT_EQ(sv_->PutRecord(block, values), S_OK);
    auto* names = new NStringChar(1, 3);
    names->Set("first", 0);
    // An empty name between two others must keep its place, or the third name would move up.
    names->Set("", 1);
    names->Set("third name", 2);
    EXPECT_EQ(sv_->PutRecord(Node(block, 5, "columns"), names), S_OK);
    auto* probe = new ProbeRecord;
    probe->values[0] = 7;
    // All 32 bits set, in the probe's second block, while values[0] travels in the first.
    probe->values[2] = 0xFFFFFFFFu;
    EXPECT_TRUE(probe->AdoptChild(new NVectorFloat(1, 4)));
    EXPECT_EQ(sv_->PutRecord(Node(set, 11, "options"), probe), S_OK);
    auto* transforms = new TransformOptionsTR;
    const ULONG methods[] = {7, 1, 3};
    EXPECT_TRUE(transforms->SetUsedMethods(3, methods));
    transforms->SetBLChoice(2);
    EXPECT_EQ(sv_->PutRecord(Node(set, 21, "transforms"), transforms), S_OK);
    Node(root, 9, "");  // no record, no label
    return root;
  }

  // Returns the first failure. WriteFile is skipped when PrepareWrite fails, but the file is
  // closed in both cases; only a failed CreateFile leaves nothing to close.
  HRESULT Save(STOR_VANE_ID root, const std::string& path, ULONG kind) {
    STOR_VANE_ID file = 0;
    HRESULT hr = sv_->CreateFile(root, path.c_str(), kind, &file);
    if (FAILED(hr)) return hr;
    if (SUCCEEDED(hr = sv_->PrepareWrite(file, 0))) hr = sv_->WriteFile(file, 1);
    sv_->CloseFile(file);
    return hr;
  }

  // kind goes in as the kind asked for and comes out as the kind found. The store is a parameter
  // so that a tree can be loaded into a store other than the one that saved it.
  HRESULT Load(IShareData* into, STOR_VANE_ID root, const std::string& path, ULONG& kind) {
    STOR_VANE_ID file = 0;
    HRESULT hr = into->OpenFile(root, path.c_str(), 0, &kind, &file);
    if (FAILED(hr)) return hr;
    hr = into->ReadFile(file, 0);
    into->CloseFile(file);
    return hr;
  }
};

TEST_F(StoreFileTest, ATreeComesBackEqualInAFreshStore) {
  ASSERT_FALSE(TypeIdInUse(ProbeRecord::kType));
  STOR_VANE_ID root = BuildTree();
  const struct {
    ULONG written, expected;
  } kinds[] = {{kSvFileNative, kSvFileRecognise}, {kSvFileBinaryModel, kSvFileBinaryModel},
               {kSvFileNative, kSvFileBinaryModel}};  // the kind found is what is answered
  for (const auto& k : kinds) {
    ASSERT_EQ(Save(root, Path("tree.slm"), k.written), S_OK);
    IShareData* fresh = NewShareData();
    STOR_VANE_ID loaded = 0;
    // This node gets no type or label here, so the comparison of the two roots below also shows
    // that loading takes both from the file.
    ASSERT_EQ(fresh->CreateNode(0, 0, &loaded), S_OK);
    ULONG kind = k.expected;
    ASSERT_EQ(Load(fresh, loaded, Path("tree.slm"), kind), S_OK);
    EXPECT_EQ(kind, k.written);
    ExpectSameTree(sv_, root, fresh, loaded);

    // Beyond equal bytes, the look-ups check that the records come back under the expected nodes
    // and as their own classes, the probe with its sub-record.
    STOR_VANE_ID set = 0, block = 0, options = 0;
    TagRef* record = nullptr;
    fresh->FindChildByType(1, loaded, &set);
    fresh->FindChildByLabel("X", set, &block);
    ASSERT_EQ(fresh->GetRecord(block, &record), S_OK);
    ASSERT_EQ(record->GetType(), kTypeNVectorFloat);
    EXPECT_EQ(static_cast<NVectorFloat*>(record)->Get(1, 2), 0.5f - 2);
    fresh->FindChildByType(11, set, &options);
    ASSERT_EQ(fresh->GetRecord(options, &record), S_OK);
    ASSERT_EQ(record->GetType(), ProbeRecord::kType);
    EXPECT_EQ(static_cast<ProbeRecord*>(record)->values[2], 0xFFFFFFFFu);
    ASSERT_NE(static_cast<ProbeRecord*>(record)->child, nullptr);
    fresh->Release();  // its records go with it
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"tree.slm"});
}

TEST_F(StoreFileTest, LoadingAddsTheFileRootsChildrenAfterTheNodesOwn) {
  STOR_VANE_ID root = Node(0, 40, "");
  Node(root, 41, "first");
  ASSERT_EQ(Save(root, Path("prefs.prf"), kSvFileNative), S_OK);
  STOR_VANE_ID target = Node(0, 0, "target"), kept = Node(target, 7, "kept");
  auto* record = new NVectorFloat(1, 1);
  ASSERT_EQ(sv_->PutRecord(target, record), S_OK);
  ULONG kind = 0, count = 0, type = 0;
  ASSERT_EQ(Load(sv_, target, Path("prefs.prf"), kind), S_OK);
  STOR_VANE_ID first = 0, second = 0;
  TagRef* held = nullptr;
  sv_->FirstChild(target, &first);
  sv_->NextSibling(first, &second);
  EXPECT_EQ(first, kept);
  EXPECT_EQ(sv_->CountChildren(target, &count), S_OK);
  EXPECT_EQ(count, 2u);
  // The search by label replaces first, so the next check compares the loaded child with the
  // sibling that follows kept.
  EXPECT_EQ(sv_->FindChildByLabel("first", target, &first), S_OK);
  EXPECT_EQ(first, second);
  EXPECT_EQ(sv_->GetNodeType(target, &type), S_OK);
  // The target began with type 0; 40 is the type of the file's root.
  EXPECT_EQ(type, 40u);
  EXPECT_EQ(sv_->GetRecord(target, &held), S_OK);
  EXPECT_EQ(held, record);  // the file root had none to give
}

TEST_F(StoreFileTest, ATruncatedOrDamagedFileIsRefusedAndChangesNothing) {
  ASSERT_EQ(Save(BuildTree(), Path("good"), kSvFileNative), S_OK);
  const std::string good = testkit::ReadWhole(Path("good"));
  // The target's type differs from the saved root's 8, so a load that stopped halfway would show
  // in the type as well as in the children.
  STOR_VANE_ID target = Node(0, 40, "prefs");
  std::vector<std::string> damaged;
  for (size_t n = 0; n < good.size(); ++n) damaged.push_back(good.substr(0, n));
  for (size_t at = 0; at < good.size(); ++at) {
    std::string flipped = good;
    // One bit is changed in each byte in turn, header and checksum included.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    damaged.push_back(flipped);
  }
  // A complete file with one byte too many must be refused as well.
  damaged.push_back(good + '\0');
  for (const std::string& bytes : damaged) {
    testkit::WriteWhole(Path("bad"), bytes);
    // count starts at 1 so that the 0 expected below has to come from CountChildren.
    ULONG kind = 0, count = 1, type = 0;
    STOR_VANE_ID file = 0;
    // The refusal must come from OpenFile itself; ReadFile is not reached.
    ASSERT_EQ(sv_->OpenFile(target, Path("bad").c_str(), 0, &kind, &file), SV_E_BAD_FILE) << bytes.size();
    EXPECT_EQ(file, 0u);
    EXPECT_EQ(testkit::NewestError(), kMsgStoreFileRefused);
    err_ClearAll(err_IsError());
    EXPECT_EQ(sv_->CountChildren(target, &count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sv_->GetNodeType(target, &type), S_OK);
    EXPECT_EQ(type, 40u);
  }
}

// Damage the checksum cannot see, because it was made anew over the changed bytes: each count
// and length is still checked against what the file holds.
TEST_F(StoreFileTest, CountsAndLengthsAreCheckedBehindAGoodChecksum) {
  // Payload words: 24 type, 28 kind, 32 label length, 36 "root", 40 hasRecord, 44 children;
  // then the child: 48 type, 52 kind, 56 label length, 60 hasRecord, 64 record type.
  NodeStore store;
  STOR_VANE_ID r = 0, c = 0;
  ASSERT_EQ(store.Create(0, 0, &r), S_OK);
  ASSERT_EQ(store.SetLabel(r, "root"), S_OK);
  ASSERT_EQ(store.Create(r, 0, &c), S_OK);
  ASSERT_EQ(store.PutRecord(c, new NVectorFloat(1, 2)), S_OK);
  std::vector<BYTE> good;
  ASSERT_TRUE(EncodeStoreFile(store, r, kSvFileNative, good));
  auto word = [&](size_t at) {
    return ULONG(good[at]) | ULONG(good[at + 1]) << 8 | ULONG(good[at + 2]) << 16 | ULONG(good[at + 3]) << 24;
  };
  // These three checks tie the offsets listed above to the real layout. If the format moves, they
  // fail before the cases change the wrong words.
  ASSERT_EQ(word(32), 4u);
  ASSERT_EQ(word(44), 1u);
  ASSERT_EQ(word(64), kTypeNVectorFloat);
  // A label length of 5 is one more than "root" has, and 2 children is one more than the file
  // holds. The huge lengths test for wrap-around: 36 + 0xFFFFFFF0 is 20 in 32 bits, which would
  // seem to lie inside the file.
  const struct {
    size_t at;
    ULONG value;
  } cases[] = {
      {0, 0x52545654u}, {4, 2}, {8, 2}, {8, 0}, {12, 1}, {12, 3}, {12, 0xFFFFFFFFu}, {16, 0xFFFFFFF0u},
      {32, 0xFFFFFFF0u}, {32, 5}, {40, 2}, {44, 2}, {44, 0x40000000u}, {64, 0xEEEEu},
  };
  ULONG kind = 0;
  DetachedNode tree;
  // The unchanged bytes must decode, or the refusals below would prove nothing.
  ASSERT_TRUE(DecodeStoreFile(good.data(), good.size(), &kind, &tree));
  for (const auto& k : cases) {
    std::vector<BYTE> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[k.at + i] = static_cast<BYTE>(k.value >> (8 * i));
    // The checksum covers only what follows the header, so for the words at 0 to 16 it comes out
    // the same as before.
    ULONG crc = SvCrc32(bytes.data() + kSvFileHeaderSize, bytes.size() - kSvFileHeaderSize);
    for (int i = 0; i < 4; ++i) bytes[20 + i] = static_cast<BYTE>(crc >> (8 * i));
    // A new node for each case, so that nothing left by an earlier one can affect the check that a
    // refusal leaves the output empty.
    DetachedNode refused;
    EXPECT_FALSE(DecodeStoreFile(bytes.data(), bytes.size(), &kind, &refused)) << "word at " << k.at;
    EXPECT_TRUE(refused.children.empty());
    EXPECT_EQ(refused.record, nullptr);
  }
  err_ClearAll(err_IsError());
}

TEST_F(StoreFileTest, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  testkit::WriteWhole(Path("prefs.prf"), "old contents");
  STOR_VANE_ID root = Node(0, 40, "");
  // The pointer is kept after PutRecord so that the same stored record can be made to write again
  // later.
  auto* refusing = new ProbeRecord;
  refusing->refuseWrite = true;
  ASSERT_EQ(sv_->PutRecord(Node(root, 43, "entry"), refusing), S_OK);
  EXPECT_EQ(Save(root, Path("prefs.prf"), kSvFileNative), SV_E_WRITE);
  EXPECT_EQ(testkit::ReadWhole(Path("prefs.prf")), "old contents");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prefs.prf"});
  err_ClearAll(err_IsError());

  // The same tree now saves, which shows that the record alone caused the failure and that a
  // failed save does not block the next one.
  refusing->refuseWrite = false;
  EXPECT_EQ(Save(root, Path("prefs.prf"), kSvFileNative), S_OK);
  EXPECT_NE(testkit::ReadWhole(Path("prefs.prf")), "old contents");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prefs.prf"});
}

}  // namespace
