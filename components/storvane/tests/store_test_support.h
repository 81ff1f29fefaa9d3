/*
 * Gives each store test a new store and checks at its end that no probe record outlived it.
 * ProbeRecord plugs into the record system through function pointers set in its constructor, and
 * its blocks and sub-record go through the same streaming as other records. ExpectSameTree walks
 * two trees in step and compares their records through ArchiveOf, so equality means equal streamed
 * bytes.
 */
#pragma once
// Helpers for the data-store tests: an error store and a scratch folder per test, a record type
// of the tests' own that the store knows only by its type id, and tree comparison.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "components/storvane/share_data.h"
#include "shared/block_io.h"
#include "shared/record_streamer.h"
#include "shared/type_id_registry.h"
#include "testing/declared_error_test.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"

// Two blocks and one sub-record, counted while alive, and able to refuse writing itself.
class ProbeRecord : public TagRef {
 public:
  static constexpr ULONG kType = 60001;
  // Raised in the constructor and lowered in destroy, not in a C++ destructor, so it follows the
  // release of tags.
  static inline int live = 0;

  ULONG values[3] = {0, 0, 0};
  TagRef* child = nullptr;
  // The value Tag returned for child, which UnTag needs back; 0 means that tagging failed.
  ULONG childTag = 0;
  bool refuseWrite = false;

  ProbeRecord() {
    ++live;
    m_uType = kType;
    m_uVersion = 1;
    Destructor = destroy;
    NumberOfBlocks = [](TagRef*) -> ULONG { return 2; };
    // Each block is two 32-bit words: the version and values[0], then values[1] and values[2].
    SizeOfBlock = [](TagRef*, ULONG block) -> ULONG { return block < 2 ? 8 : 0; };
    ReadBlock = readBlock;
    WriteBlock = writeBlock;
    // One slot is reported even while child is null; GetSubTagRef then answers null for it.
    NumberOfSubTagRefs = [](TagRef*) -> ULONG { return 1; };
    GetSubTagRef = [](TagRef* r, ULONG i) -> TagRef* { return i == 0 ? self(r)->child : nullptr; };
    SetSubTagRef = setChild;
  }
  static void Register() {
    RegisterTagRefType(kType, []() -> TagRef* { return new ProbeRecord; });
  }
  bool AdoptChild(TagRef* r) { return setChild(this, 0, r); }

 private:
  static ProbeRecord* self(TagRef* r) { return static_cast<ProbeRecord*>(r); }
  // When the base refuses the destruction, the child keeps its tag and the count stays as it is.
  static bool destroy(TagRef* r) {
    if (!r->TagRefDestructor()) return false;
    ProbeRecord* p = self(r);
    if (p->child) p->child->UnTag(p->childTag);
    --live;
    return true;
  }
  static bool readBlock(TagRef* r, ULONG block, ULONG size, StreamProxy* proxy) {
    ProbeRecord* p = self(r);
    if (size != 8) return false;
    // The conditional binds more loosely than &&, so block 0 needs both words read, and a block
    // above 1 fails.
    return block == 0 ? ReadWord(proxy, p->m_uVersion) && ReadWord(proxy, p->values[0])
                      : block == 1 && ReadItems(proxy, p->values + 1, 4, 2);
  }
  static bool writeBlock(TagRef* r, ULONG block, StreamProxy* proxy) {
    ProbeRecord* p = self(r);
    if (p->refuseWrite) return false;
    return block == 0 ? WriteWord(proxy, p->m_uVersion) && WriteWord(proxy, p->values[0])
                      : block == 1 && WriteItems(proxy, p->values + 1, 4, 2);
  }
  static bool setChild(TagRef* r, ULONG i, TagRef* c) {
    ProbeRecord* p = self(r);
    if (i != 0 || !c) return false;
    // The new child is tagged before the old one is let go, so setting the same child again never
    // drops its last tag.
    ULONG tag = c->Tag();
    if (!tag) return false;
    if (p->child) p->child->UnTag(p->childTag);
    p->child = c;
    p->childTag = tag;
    return true;
  }
};

class StoreTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    DeclaredErrorTest::SetUp();
    ProbeRecord::Register();
    // Counting from here keeps probes left by an earlier test from failing this one.
    liveAtStart_ = ProbeRecord::live;
    sv_ = NewShareData();
  }
  void TearDown() override {
    // The store must go before the count is compared, because releasing it is what frees the
    // records it holds.
    if (sv_) sv_->Release();
    EXPECT_EQ(ProbeRecord::live, liveAtStart_) << "records left tagged";
    DeclaredErrorTest::TearDown();
  }

  std::string Path(const char* name) const { return scratch_.File(name); }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(scratch_.Path().c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  // A parent of 0 makes a root. Failures are reported without stopping, since ASSERT macros cannot
  // be used in a function that returns a value.
  STOR_VANE_ID Node(STOR_VANE_ID parent, ULONG type, const char* label) {
    STOR_VANE_ID node = 0;
    EXPECT_EQ(sv_->CreateNode(parent, 3, &node), S_OK);
    EXPECT_EQ(sv_->SetNodeType(node, type), S_OK);
    EXPECT_EQ(sv_->SetLabel(node, label), S_OK);
    return node;
  }

  IShareData* sv_ = nullptr;
  testkit::ScratchFolder scratch_{"storvane"};

 private:
  int liveAtStart_ = 0;
};

// The record with its sub-records as the record streamer frames them.
inline std::string ArchiveOf(TagRef* r) {
  FILE* f = std::tmpfile();
  {
    // The inner scope ends the proxy before the file is read back.
    StreamProxy proxy(f);
    EXPECT_TRUE(RecordStreamWrite(r, &proxy));
  }
  std::string bytes;
  std::fflush(f);
  std::rewind(f);
  // c is an int so that a byte of 0xFF is not taken for EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
  std::fclose(f);
  return bytes;
}

// Same type, kind-independent fields, label, record bytes and children, all the way down.
inline void ExpectSameTree(IShareData* a, STOR_VANE_ID na, IShareData* b, STOR_VANE_ID nb) {
  ULONG ta = 0, tb = 0, ca = 0, cb = 0;
  char la[1024], lb[1024];
  ASSERT_EQ(a->GetNodeType(na, &ta), S_OK);
  ASSERT_EQ(b->GetNodeType(nb, &tb), S_OK);
  ASSERT_EQ(a->GetLabel(na, sizeof la, la), S_OK);
  ASSERT_EQ(b->GetLabel(nb, sizeof lb, lb), S_OK);
  EXPECT_EQ(ta, tb);
  EXPECT_STREQ(la, lb);
  TagRef *ra = nullptr, *rb = nullptr;
  ASSERT_EQ(a->GetRecord(na, &ra), S_OK);
  ASSERT_EQ(b->GetRecord(nb, &rb), S_OK);
  ASSERT_EQ(ra == nullptr, rb == nullptr) << la;
  if (ra) {
    // The two must be separate objects, so a tree cannot be compared with itself.
    EXPECT_NE(ra, rb);
    EXPECT_EQ(ArchiveOf(ra), ArchiveOf(rb)) << la;
  }
  ASSERT_EQ(a->CountChildren(na, &ca), S_OK);
  ASSERT_EQ(b->CountChildren(nb, &cb), S_OK);
  // The loop below steps both sibling chains by one count. A failed ASSERT leaves only the current
  // call, so the caller goes on with the next sibling.
  ASSERT_EQ(ca, cb) << la;
  STOR_VANE_ID xa = 0, xb = 0;
  a->FirstChild(na, &xa);
  b->FirstChild(nb, &xb);
  for (ULONG i = 0; i < ca; ++i) {
    ExpectSameTree(a, xa, b, xb);
    a->NextSibling(xa, &xa);
    b->NextSibling(xb, &xb);
  }
}
