/*
 * Tests the store through its COM interface, IShareData. One test fixes the position of operations
 * in the virtual table; the others call them on a small tree that the fixture builds afresh, and
 * check the result code, the value handed out and the error left behind. Nodes and files are both
 * reached by numeric ids, so much of the work is showing that stale, foreign or zero ids are
 * refused and change nothing. The format tests walk a type's formats from first to last until the
 * id 999.
 */
#include "components/storvane/share_data.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "components/storvane/tests/store_test_support.h"
#include "platform/com/error_info.h"
#include "shared/n_vector_float.h"
#include "velmar/com/com_access.h"

namespace {

// The slot a virtual operation occupies: under the Itanium ABI a pointer to a virtual member
// holds 1 + its byte offset in the table.
template <class F>
size_t SlotOf(F member) {
  // This mirrors the two words of a member pointer. For slot 5 with 8-byte pointers, ptr holds 1 +
  // 40 = 41, and (41 - 1) / 8 gives 5 again. A non-virtual member would hold a plain code address
  // here and give a meaningless slot.
  struct {
    uintptr_t ptr;
    ptrdiff_t adj;
  } rep;
  static_assert(sizeof(F) == sizeof rep, "a member pointer is two words");
  // A member pointer cannot be cast to an integer, so its bytes are copied.
  std::memcpy(&rep, &member, sizeof rep);
  return (rep.ptr - 1) / sizeof(void*);
}

TEST(ShareDataSlots, EveryOperationSitsInItsSlot) {
  // COM callers reach an operation by its position, so inserting or reordering declarations breaks
  // callers built against the old layout. Slots 0 to 2 belong to IUnknown, which is why Connect is
  // 3. A slot absent from this list is not checked.
  const std::pair<size_t, size_t> slots[] = {
      {SlotOf(&IShareData::Connect), 3},          {SlotOf(&IShareData::CreateNode), 5},
      {SlotOf(&IShareData::AddSibling), 6},       {SlotOf(&IShareData::DeleteNode), 7},
      {SlotOf(&IShareData::GetRecord), 9},        {SlotOf(&IShareData::GetNodeType), 12},
      {SlotOf(&IShareData::SetNodeType), 13},     {SlotOf(&IShareData::GetLabel), 14},
      {SlotOf(&IShareData::SetLabel), 15},        {SlotOf(&IShareData::PutRecord), 16},
      {SlotOf(&IShareData::FirstChild), 17},      {SlotOf(&IShareData::GetParent), 18},
      {SlotOf(&IShareData::NextSibling), 20},     {SlotOf(&IShareData::FindChildByType), 22},
      {SlotOf(&IShareData::NextSiblingByType), 26}, {SlotOf(&IShareData::FindChildByLabel), 28},
      {SlotOf(&IShareData::FindSiblingByLabel), 30}, {SlotOf(&IShareData::CloseFile), 33},
      {SlotOf(&IShareData::GetFormatCount), 34},  {SlotOf(&IShareData::CreateFile), 35},
      {SlotOf(&IShareData::GetFormatCode), 36},   {SlotOf(&IShareData::GetFormatExtension), 37},
      {SlotOf(&IShareData::GetFormatTextNumber), 38}, {SlotOf(&IShareData::GetFirstFormat), 39},
      {SlotOf(&IShareData::GetFormatFlags), 40},  {SlotOf(&IShareData::GetFormatLoadFlag), 41},
      {SlotOf(&IShareData::GetFormatThirdFlag), 42}, {SlotOf(&IShareData::GetFormatSaveFlag), 43},
      {SlotOf(&IShareData::GetNextFormat), 44},   {SlotOf(&IShareData::OpenFile), 45},
      {SlotOf(&IShareData::ReadFile), 46},        {SlotOf(&IShareData::PrepareWrite), 47},
      {SlotOf(&IShareData::WriteFile), 48},       {SlotOf(&IShareData::CountChildren), 72},
  };
  for (const auto& s : slots) EXPECT_EQ(s.first, s.second);
}

// run (type 1) with children X (2), Y (3), X2 (2); X holds a record.
class ShareDataTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    run = Node(0, 1, "run");
    x = Node(run, 2, "X");
    y = Node(run, 3, "Y");
    x2 = Node(run, 2, "X2");
  }
  // X and X2 share type 2, so a search by type has a second match to find, and one label begins
  // with the other, so a match on the beginning alone would show up.
  STOR_VANE_ID run = 0, x = 0, y = 0, x2 = 0;
};

TEST_F(ShareDataTest, NodeOperationsAnswerByTheirSlots) {
  struct Case {
    // Used only to name the failing row; the call itself goes through the interface by name.
    int slot;
    std::function<HRESULT(STOR_VANE_ID&)> call;
    STOR_VANE_ID expected;
  };
  IShareData* s = sv_;
  // As a parent, 0 stands for the list of roots; as an answer, 0 means there is no such node, and
  // the call still succeeds. Sibling searches look only forward and skip the node they start from:
  // X is not found from Y because it comes earlier, and type 3 from Y does not give Y itself.
  // Labels match by exact case.
  const Case cases[] = {
      {12, [&](STOR_VANE_ID& o) { return s->GetNodeType(y, &o); }, 3},
      {17, [&](STOR_VANE_ID& o) { return s->FirstChild(run, &o); }, x},
      {17, [&](STOR_VANE_ID& o) { return s->FirstChild(0, &o); }, run},
      {17, [&](STOR_VANE_ID& o) { return s->FirstChild(y, &o); }, 0},
      {18, [&](STOR_VANE_ID& o) { return s->GetParent(y, &o); }, run},
      {18, [&](STOR_VANE_ID& o) { return s->GetParent(run, &o); }, 0},
      {20, [&](STOR_VANE_ID& o) { return s->NextSibling(x, &o); }, y},
      {20, [&](STOR_VANE_ID& o) { return s->NextSibling(x2, &o); }, 0},
      {22, [&](STOR_VANE_ID& o) { return s->FindChildByType(2, run, &o); }, x},
      {22, [&](STOR_VANE_ID& o) { return s->FindChildByType(1, 0, &o); }, run},
      {22, [&](STOR_VANE_ID& o) { return s->FindChildByType(7, run, &o); }, 0},
      {26, [&](STOR_VANE_ID& o) { return s->NextSiblingByType(2, x, &o); }, x2},
      {26, [&](STOR_VANE_ID& o) { return s->NextSiblingByType(3, y, &o); }, 0},
      {28, [&](STOR_VANE_ID& o) { return s->FindChildByLabel("Y", run, &o); }, y},
      {28, [&](STOR_VANE_ID& o) { return s->FindChildByLabel("y", run, &o); }, 0},
      {30, [&](STOR_VANE_ID& o) { return s->FindSiblingByLabel("X2", x, &o); }, x2},
      {30, [&](STOR_VANE_ID& o) { return s->FindSiblingByLabel("X", y, &o); }, 0},
      {72, [&](STOR_VANE_ID& o) { return s->CountChildren(run, &o); }, 3},
      {72, [&](STOR_VANE_ID& o) { return s->CountChildren(0, &o); }, 1},
  };
  for (const Case& c : cases) {
    // A value that is no expected answer, so a call that returns S_OK without writing its result
    // fails even where 0 is expected.
    STOR_VANE_ID out = 0xDEAD;
    EXPECT_EQ(c.call(out), S_OK) << "slot " << c.slot;
    EXPECT_EQ(out, c.expected) << "slot " << c.slot;
  }
}

TEST_F(ShareDataTest, ChangingSlotsShapeTheTree) {
  STOR_VANE_ID between = 0, next = 0, parent = 0, lastRoot = 0;
  // The new node goes directly after x, not at the end, so run now holds x, between, y, x2.
  ASSERT_EQ(sv_->AddSibling(x, 3, &between), S_OK);  // 6
  EXPECT_EQ(sv_->NextSibling(x, &next), S_OK);
  EXPECT_EQ(next, between);
  EXPECT_EQ(sv_->GetParent(between, &parent), S_OK);
  EXPECT_EQ(parent, run);
  ASSERT_EQ(sv_->AddSibling(run, 0, &lastRoot), S_OK);  // a root's sibling is a root
  EXPECT_EQ(sv_->NextSibling(run, &next), S_OK);
  EXPECT_EQ(next, lastRoot);

  // Room for three characters and the terminator: X2 fits, while longer comes back as lon with
  // S_FALSE.
  char label[4];  // 14 cuts to the buffer and says so
  EXPECT_EQ(sv_->GetLabel(x2, sizeof label, label), S_OK);
  EXPECT_STREQ(label, "X2");
  EXPECT_EQ(sv_->SetLabel(x2, "longer"), S_OK);
  EXPECT_EQ(sv_->GetLabel(x2, sizeof label, label), S_FALSE);
  EXPECT_STREQ(label, "lon");

  // The test takes no tag of its own on this record, so neither record nor got may be used once y
  // is deleted below.
  TagRef* record = new NVectorFloat(2, 2, 2);
  TagRef* got = nullptr;
  EXPECT_EQ(sv_->GetRecord(y, &got), S_OK);  // 9 before 16: none
  EXPECT_EQ(got, nullptr);
  ASSERT_EQ(sv_->PutRecord(y, record), S_OK);
  EXPECT_EQ(sv_->GetRecord(y, &got), S_OK);
  EXPECT_EQ(got, record);
  EXPECT_TRUE(record->IsReferenced());

  ASSERT_EQ(sv_->DeleteNode(y), S_OK);  // 7
  // With y gone, between links straight to x2, and run is left with x, between and x2.
  EXPECT_EQ(sv_->NextSibling(between, &next), S_OK);
  EXPECT_EQ(next, x2);
  ULONG count = 0;
  EXPECT_EQ(sv_->CountChildren(run, &count), S_OK);
  EXPECT_EQ(count, 3u);
}

TEST_F(ShareDataTest, EveryNodeSlotRefusesANodeThatIsNotThere) {
  // Deleting gone takes its child with it, which gives two stale ids: one deleted directly and one
  // through its parent.
  STOR_VANE_ID gone = Node(run, 9, "gone"), goneChild = Node(gone, 9, "under gone");
  ASSERT_EQ(sv_->DeleteNode(gone), S_OK);
  STOR_VANE_ID file = 0;
  // This only issues a handle; nothing appears on disk before WriteFile, which is why the folder
  // can still be empty at the end of the test.
  ASSERT_EQ(sv_->CreateFile(run, Path("f").c_str(), kSvFileNative, &file), S_OK);

  struct Case {
    int slot;
    // For these operations 0 is a valid parent, so the loop leaves it out; CreateNode with 0, for
    // one, would succeed and add a root.
    bool zeroMeansRoots;
    std::function<HRESULT(STOR_VANE_ID)> call;
  };
  IShareData* s = sv_;
  STOR_VANE_ID o = 0;
  ULONG u = 0;
  TagRef* r = nullptr;
  char text[8];
  // The test's own tag keeps spare alive while PutRecord is called with it for each wrong id,
  // whatever a refused call does with the record.
  TagRef* spare = new NVectorFloat(1, 1);
  ULONG spareTag = spare->Tag();
  const Case cases[] = {
      {5, true, [&](STOR_VANE_ID n) { return s->CreateNode(n, 3, &o); }},
      {6, false, [&](STOR_VANE_ID n) { return s->AddSibling(n, 3, &o); }},
      {7, false, [&](STOR_VANE_ID n) { return s->DeleteNode(n); }},
      {9, false, [&](STOR_VANE_ID n) { return s->GetRecord(n, &r); }},
      {12, false, [&](STOR_VANE_ID n) { return s->GetNodeType(n, &u); }},
      {13, false, [&](STOR_VANE_ID n) { return s->SetNodeType(n, 4); }},
      {14, false, [&](STOR_VANE_ID n) { return s->GetLabel(n, sizeof text, text); }},
      {15, false, [&](STOR_VANE_ID n) { return s->SetLabel(n, "z"); }},
      {16, false, [&](STOR_VANE_ID n) { return s->PutRecord(n, spare); }},
      {17, true, [&](STOR_VANE_ID n) { return s->FirstChild(n, &o); }},
      {18, false, [&](STOR_VANE_ID n) { return s->GetParent(n, &o); }},
      {20, false, [&](STOR_VANE_ID n) { return s->NextSibling(n, &o); }},
      {22, true, [&](STOR_VANE_ID n) { return s->FindChildByType(2, n, &o); }},
      {26, false, [&](STOR_VANE_ID n) { return s->NextSiblingByType(2, n, &o); }},
      {28, true, [&](STOR_VANE_ID n) { return s->FindChildByLabel("X", n, &o); }},
      {30, false, [&](STOR_VANE_ID n) { return s->FindSiblingByLabel("X", n, &o); }},
      {35, false, [&](STOR_VANE_ID n) { return s->CreateFile(n, Path("g").c_str(), kSvFileNative, &o); }},
      {45, false, [&](STOR_VANE_ID n) {
         ULONG kind = 0;
         // No file f exists on disk, so the expected SV_E_NO_NODE also shows that the node is
         // checked before the file is looked for.
         return s->OpenFile(n, Path("f").c_str(), 0, &kind, &o);
       }},
      {72, true, [&](STOR_VANE_ID n) { return s->CountChildren(n, &u); }},
  };
  // Never issued, deleted, deleted with its parent, a file handle in a node's place, and 0
  // where 0 does not stand for the roots.
  const STOR_VANE_ID wrong[] = {0xFFFFFF00u, gone, goneChild, file, 0};
  for (const Case& c : cases)
    for (STOR_VANE_ID id : wrong) {
      if (id == 0 && c.zeroMeansRoots) continue;
      EXPECT_EQ(c.call(id), SV_E_NO_NODE) << "slot " << c.slot << " node " << id;
    }
  // Still x, y and x2: no refused call added or removed a child of run.
  ULONG count = 0;
  EXPECT_EQ(sv_->CountChildren(run, &count), S_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(FolderEntries().empty());  // no refused call made a file
  EXPECT_EQ(sv_->CloseFile(file), S_OK);
  spare->UnTag(spareTag);
}

TEST_F(ShareDataTest, MisusedArgumentsAndHandlesAreRefused) {
  STOR_VANE_ID o = 0;
  char text[4];
  EXPECT_EQ(sv_->CreateNode(run, 3, nullptr), E_POINTER);
  EXPECT_EQ(sv_->SetLabel(x, nullptr), E_POINTER);
  EXPECT_EQ(sv_->PutRecord(x, nullptr), E_POINTER);
  EXPECT_EQ(sv_->FindChildByLabel(nullptr, run, &o), E_POINTER);
  EXPECT_EQ(sv_->GetLabel(x, 0, text), E_INVALIDARG);
  // A deleted id stays refused, so a second delete fails instead of hitting another node.
  EXPECT_EQ(sv_->DeleteNode(x), S_OK);
  EXPECT_EQ(sv_->DeleteNode(x), SV_E_NO_NODE);

  STOR_VANE_ID writing = 0, reading = 0;
  // The kind 6 is supported neither for creating nor for opening here. Opening with it gives
  // SV_E_NOT_SUPPORTED although the file is missing too, so the kind is checked first; with 0 the
  // missing file is reported.
  ULONG kind = 6;
  EXPECT_EQ(sv_->CreateFile(run, Path("a").c_str(), 6, &o), SV_E_NOT_SUPPORTED);
  // The folder has to exist when the handle is made, even though the file itself is written later.
  EXPECT_EQ(sv_->CreateFile(run, Path("missing/a").c_str(), kSvFileNative, &o), SV_E_WRITE);
  EXPECT_EQ(sv_->OpenFile(run, Path("a").c_str(), 0, &kind, &o), SV_E_NOT_SUPPORTED);
  kind = 0;
  EXPECT_EQ(sv_->OpenFile(run, Path("a").c_str(), 0, &kind, &o), SV_E_FILE_MISSING);
  EXPECT_EQ(err_IsError(), nullptr);  // a missing file is the caller's to report

  ASSERT_EQ(sv_->CreateFile(run, Path("a").c_str(), kSvFileNative, &writing), S_OK);
  // A handle works in one direction. One from CreateFile refuses ReadFile, and one from OpenFile
  // refuses PrepareWrite and WriteFile, with SV_E_WRONG_HANDLE; after closing, the same id gives
  // SV_E_NO_FILE instead.
  EXPECT_EQ(sv_->ReadFile(writing, 0), SV_E_WRONG_HANDLE);
  EXPECT_EQ(sv_->PrepareWrite(writing, 0), S_OK);
  ASSERT_EQ(sv_->WriteFile(writing, 0), S_OK);
  // An empty root of its own receives the file, so the reading does not touch run.
  STOR_VANE_ID target = Node(0, 0, "");
  ASSERT_EQ(sv_->OpenFile(target, Path("a").c_str(), 0, &kind, &reading), S_OK);
  EXPECT_EQ(sv_->ReadFile(reading, 0), S_OK);
  EXPECT_EQ(sv_->PrepareWrite(reading, 0), SV_E_WRONG_HANDLE);
  EXPECT_EQ(sv_->WriteFile(reading, 0), SV_E_WRONG_HANDLE);
  EXPECT_EQ(sv_->CloseFile(reading), S_OK);
  EXPECT_EQ(sv_->CloseFile(reading), SV_E_NO_FILE);
  EXPECT_EQ(sv_->ReadFile(reading, 0), SV_E_NO_FILE);

  // The handle outlives its node: writing then reports the missing node, but the handle must still
  // be closed and closes normally.
  ASSERT_EQ(sv_->DeleteNode(run), S_OK);  // the tree goes before its file is written
  EXPECT_EQ(sv_->WriteFile(writing, 0), SV_E_NO_NODE);
  EXPECT_EQ(sv_->CloseFile(writing), S_OK);
}

TEST_F(ShareDataTest, ReservedSlotsSayNotSupported) {
  EXPECT_EQ(sv_->Reserved4(), SV_E_NOT_SUPPORTED);
  EXPECT_EQ(sv_->Reserved71(), SV_E_NOT_SUPPORTED);
}

// Every field of every format of a type, walked as the file objects walk it.
struct WalkedFormat {
  ULONG id, text, code, flags;
  std::string extension;
  // The order load, save, third is the one the expected rows below use; in the interface the third
  // flag's slot lies between the other two.
  BYTE load, save, third;
  // Vectors of formats are compared through this, so a field added to the struct goes unchecked
  // until it is added here.
  bool operator==(const WalkedFormat& o) const {
    return id == o.id && text == o.text && code == o.code && flags == o.flags && extension == o.extension &&
           load == o.load && save == o.save && third == o.third;
  }
};

// Hands back the id it stopped at, so a caller can tell a walk that reached 999 from one the guard
// broke off.
std::vector<WalkedFormat> walk(IShareData* sv, ULONG type, ULONG* end) {
  std::vector<WalkedFormat> out;
  ULONG id = 0;
  EXPECT_EQ(sv->GetFirstFormat(type, &id), S_OK);
  // A type without formats gives 999 at once and skips the loop. The guard ends the walk after 20
  // formats if a faulty chain never reaches 999.
  for (int guard = 0; id != 999 && guard < 20; ++guard) {
    WalkedFormat f{id, 0, 0, 0, "", 0, 0, 0};
    char ext[128];
    EXPECT_EQ(sv->GetFormatTextNumber(type, id, &f.text), S_OK);
    EXPECT_EQ(sv->GetFormatCode(type, id, &f.code), S_OK);
    // The flags are asked for by id alone, without the type, so a format id must be unique across
    // types.
    EXPECT_EQ(sv->GetFormatFlags(id, &f.flags), S_OK);
    EXPECT_EQ(sv->GetFormatExtension(type, id, sizeof ext, ext), S_OK);
    f.extension = ext;
    EXPECT_EQ(sv->GetFormatLoadFlag(type, id, &f.load), S_OK);
    EXPECT_EQ(sv->GetFormatSaveFlag(type, id, &f.save), S_OK);
    EXPECT_EQ(sv->GetFormatThirdFlag(type, id, &f.third), S_OK);
    out.push_back(f);
    EXPECT_EQ(sv->GetNextFormat(type, id, &id), S_OK);  // after the last one too
  }
  *end = id;
  return out;
}

TEST_F(ShareDataTest, FormatWalkOfTheProjectTreeAndTextTypes) {
  ULONG end = 0, count = 0;
  EXPECT_EQ(walk(sv_, 19, &end), (std::vector<WalkedFormat>{{1, 10860, 100, 0x101, "slv", 1, 0, 0}}));
  EXPECT_EQ(end, 999u);
  EXPECT_EQ(walk(sv_, 1, &end), (std::vector<WalkedFormat>{{2, 10861, 900, 0x102, "svt", 1, 1, 0}}));
  EXPECT_EQ(walk(sv_, 2, &end), (std::vector<WalkedFormat>{{3, 10862, 200, 0x103, "csv", 1, 1, 1},
                                                           {4, 10863, 210, 0x104, "tsv", 1, 1, 1}}));
  ASSERT_EQ(sv_->GetFormatCount(19, &count), S_OK);
  EXPECT_EQ(count, 1u);
  // A type without formats has a count of 0 and a walk that ends at once.
  ASSERT_EQ(sv_->GetFormatCount(7, &count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(walk(sv_, 7, &end).empty());
  // A format asked of a type it does not belong to, or an id nobody has, is refused.
  ULONG u = 0;
  char small[3];
  // Format 1 belongs to type 19, not to type 1.
  EXPECT_EQ(sv_->GetFormatCode(1, 1, &u), E_INVALIDARG);
  EXPECT_EQ(sv_->GetFormatFlags(998, &u), E_INVALIDARG);
  // Three bytes hold two characters and the terminator, so slv becomes sl. Unlike GetLabel, this
  // call reports a cut with plain S_OK.
  EXPECT_EQ(sv_->GetFormatExtension(19, 1, sizeof small, small), S_OK);
  EXPECT_STREQ(small, "sl");
}

TEST_F(ShareDataTest, FailuresLeaveTheirDescriptionForTheCaller) {
  ISupportErrorInfo* support = nullptr;
  // A COM caller asks this interface whether errors are described before it relies on the
  // description. The query adds a reference, which the Release below gives back.
  ASSERT_EQ(sv_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IShareData), S_OK);
  support->Release();
  ASSERT_EQ(sv_->DeleteNode(0xFFFFFF00u), SV_E_NO_NODE);
  // Turns the COM error description left by the failed call into an entry of the error list. It
  // has to follow that call directly, since another call on the same thread may replace the
  // description.
  EXPECT_EQ(ProcessCOMErrorBSTR(sv_, IID_IShareData), S_OK);
  EXPECT_EQ(testkit::NewestError(), kComponentErrorMessage);
  void* text = nullptr;
  ASSERT_TRUE(err_GetParam(err_IsError(), 0, text));
  EXPECT_STREQ(static_cast<const char*>(text), "Storvane DeleteNode: no such node");
}

TEST_F(ShareDataTest, ConnectKeepsTheFirstApplication) {
  EXPECT_EQ(sv_->Connect("Solvarine{5.0}"), S_OK);
  EXPECT_EQ(sv_->Connect("Solvarine{5.0}"), S_OK);
  EXPECT_EQ(err_IsError(), nullptr);
  // S_FALSE counts as success in COM, so a caller that tests only with FAILED will not notice that
  // another application is already connected.
  EXPECT_EQ(sv_->Connect("Other{1.0}"), S_FALSE);
  EXPECT_EQ(testkit::NewestError(), 10802u);
  // The message is cleared here because the last check of this test expects an empty error list.
  err_ClearAll(err_IsError());
  // A null name ends the connection, after which a different application is accepted.
  EXPECT_EQ(sv_->Connect(nullptr), S_OK);  // at exit
  EXPECT_EQ(sv_->Connect("Other{1.0}"), S_OK);
  EXPECT_EQ(err_IsError(), nullptr);
}

}  // namespace
