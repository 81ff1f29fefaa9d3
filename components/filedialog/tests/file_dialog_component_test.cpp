// The parameter records on a data-store node, and the component as callers reach it: created by
// class id, reading the record of the node and writing the answer back into it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "interfaces/filedialog.h"
#include "platform/com/error_info.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/file_dialog.h"
#include "shared/file_dlg_records.h"
#include "shared/n_vector_float.h"
#include "testing/scratch_folder.h"
#include "velmar/com/com_access.h"

namespace {

using platform::DialogStep;

// Tags given out on a record and not yet given back.
int liveTags(const TagRef* record) {
  // Tags are bits in 32-bit words, so 33 of them need (33 + 31) / 32 = 2 words. Each set bit is a
  // tag still held.
  int live = 0;
  for (ULONG w = 0; w < (record->m_uRefCount + 31) / 32; ++w) live += __builtin_popcount(record->m_pTagBits[w]);
  return live;
}

// Builds a table of one row per filter, with the description in column 0 and the pattern in column
// 1, as the component expects it.
NStringChar* filterTable(const std::vector<std::pair<const char*, const char*>>& rows) {
  auto* table = new NStringChar(2, static_cast<ULONG>(rows.size()), 2u);
  for (ULONG r = 0; r < rows.size(); ++r) {
    table->Set(rows[r].first, r, 0u);
    table->Set(rows[r].second, r, 1u);
  }
  return table;
}

// Returns the description of the current error object, or an empty string when there is none. The
// BSTR, its plain copy and the error object are each released here.
std::string errorText() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "";
  BSTR text = nullptr;
  info->GetDescription(&text);
  char* plain = GenCharPtrFromBSTR(text);
  std::string out = plain ? plain : "";
  delete[] plain;
  SysFreeString(text);
  info->Release();
  return out;
}

// Gives each test the data store and helpers to put a record on a node and fetch it again.
class FileDialogRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(store_, nullptr);
  }
  void TearDown() override { store_->Release(); }

  // A node of the dialogs' type holding the record; 0 when the store refused.
  STOR_VANE_ID place(TagRef* record) {
    STOR_VANE_ID node = 0;
    // The steps stop at the first refusal, and the type is set before the record is put in.
    if (store_->CreateNode(0, 3, &node) != S_OK || store_->SetNodeType(node, kFileDlgNodeType) != S_OK ||
        store_->PutRecord(node, record) != S_OK)
      return 0;
    return node;
  }
  template <class R>
  R* recordOf(STOR_VANE_ID node) {
    TagRef* found = nullptr;
    EXPECT_EQ(store_->GetRecord(node, &found), S_OK);
    // The cast is unchecked, so R must be the record's own class or a base of it.
    return static_cast<R*>(found);
  }

  IShareData* store_ = nullptr;
};

// Runs the same round for the three record kinds: check the empty state, fill the fields, place
// the record on a node and read it all back.
TEST_F(FileDialogRecords, EachRecordComesBackFromItsNodeFieldByField) {
  const struct {
    ULONG type;
  } kinds[] = {{kFileDlgLoadDataType}, {kFileDlgSaveType}, {kFileDlgLoadMultiType}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.type);
    auto* record = static_cast<FileDlgBase*>(CreateTagRefByType(kind.type));
    ASSERT_NE(record, nullptr) << "the type-id table makes it";
    EXPECT_EQ(record->GetType(), kind.type);
    EXPECT_EQ(record->GetFilters(), nullptr);
    EXPECT_EQ(record->GetFilterIdxInBase1(), 0u);
    EXPECT_EQ(record->GetFilterIdxOutBase1(), 0u);
    EXPECT_EQ(record->GetHWND(), HWND(0));
    NStringChar* filters = filterTable({{"Text (*.TXT)", "*.TXT"}, {"All (*.*)", "*.*"}});
    ASSERT_TRUE(record->SetFilters(filters));
    ASSERT_TRUE(record->SetDlgTitle(GenOneTextTable("Open Data")));
    ASSERT_TRUE(record->SetDlgStartFolder(GenOneTextTable("/data")));
    record->SetFilterIdxInBase1(2);
    record->SetFilterIdxOutBase1(1);
    // An arbitrary handle value that is only stored and compared; no window is behind it.
    record->SetHWND(static_cast<HWND>(0x1234));
    // Each kind keeps its answer under a setter of its own, so one of the branches below takes
    // this table.
    NStringChar* answer = GenOneTextTable("/data/a.txt");
    if (kind.type == kFileDlgLoadDataType) {
      ASSERT_TRUE(static_cast<FileDlgLoadData*>(record)->SetFQFN(answer));
    }
    if (kind.type == kFileDlgSaveType) {
      ASSERT_TRUE(static_cast<FileDlgSave*>(record)->SetNoPathFN_ToDLG(GenOneTextTable("a.txt")));
      ASSERT_TRUE(static_cast<FileDlgSave*>(record)->SetFQFN_FromDLG(answer));
    }
    if (kind.type == kFileDlgLoadMultiType) {
      ASSERT_TRUE(static_cast<FileDlgLoadMulti*>(record)->SetFQFNarray_FromDlg(answer));
    }

    STOR_VANE_ID node = place(record);
    ASSERT_NE(node, 0u);
    ULONG nodeType = 0;
    store_->GetNodeType(node, &nodeType);
    EXPECT_EQ(nodeType, kFileDlgNodeType);
    auto* back = recordOf<FileDlgBase>(node);
    // The store hands back the very record that was put in, not a copy, so the filter table
    // further down can be compared by pointer too.
    ASSERT_EQ(back, record);
    EXPECT_EQ(back->GetType(), kind.type);
    EXPECT_EQ(back->GetFilters(), filters);
    // Indices are 0-based: row 1, column 1 is the pattern of the second filter.
    EXPECT_STREQ(back->GetFilters()->Ref(1u, 1u), "*.*");
    EXPECT_STREQ(FirstTextOf(back->GetDlgTitle()), "Open Data");
    EXPECT_STREQ(FirstTextOf(back->GetDlgStartFolder()), "/data");
    EXPECT_EQ(back->GetFilterIdxInBase1(), 2u);
    EXPECT_EQ(back->GetFilterIdxOutBase1(), 1u);
    EXPECT_EQ(back->GetHWND(), static_cast<HWND>(0x1234));
    NStringChar* chosen = kind.type == kFileDlgLoadDataType ? static_cast<FileDlgLoadData*>(back)->GetFQFN()
                          : kind.type == kFileDlgSaveType  ? static_cast<FileDlgSave*>(back)->GetFQFN_FromDLG()
                                                           : static_cast<FileDlgLoadMulti*>(back)->GetFQFNarray_FromDlg();
    EXPECT_STREQ(FirstTextOf(chosen), "/data/a.txt");
    if (kind.type == kFileDlgSaveType) {
      EXPECT_STREQ(FirstTextOf(static_cast<FileDlgSave*>(back)->GetNoPathFN_ToDLG()), "a.txt");
    }
    EXPECT_EQ(store_->DeleteNode(node), S_OK);
  }
}

// Follows tag counts through setting, replacing and releasing, to show that a record holds exactly
// one tag on each table it keeps.
TEST_F(FileDialogRecords, AReplacedTableIsGivenBackAndReleaseLeavesNoTag) {
  auto* record = new FileDlgLoadData;
  const ULONG recordTag = record->Tag();
  NStringChar* first = GenOneTextTable("first");
  NStringChar* second = GenOneTextTable("second");
  // The test's own tags keep both tables alive after the record has gone, so their counts can
  // still be read.
  const ULONG keepFirst = first->Tag(), keepSecond = second->Tag();
  ASSERT_TRUE(record->SetFQFN(first));
  // One tag is the test's, the other the record's.
  EXPECT_EQ(liveTags(first), 2);
  ASSERT_TRUE(record->SetFQFN(second));
  EXPECT_EQ(liveTags(first), 1) << "the old table's tag is given back";
  EXPECT_EQ(liveTags(second), 2);
  // The count must stay at 2: a new tag without giving back the old one would make it 3.
  ASSERT_TRUE(record->SetFQFN(second)) << "replacing a table by itself keeps it";
  EXPECT_EQ(liveTags(second), 2);
  auto* numbers = new NVectorFloat(1, 1u);
  // The cast gets a table of numbers past the compiler to show that the setter checks the real
  // type. Being refused, the table still belongs to the test, which deletes it.
  EXPECT_FALSE(record->SetFQFN(reinterpret_cast<NStringChar*>(numbers))) << "not a text table";
  delete numbers;
  EXPECT_STREQ(FirstTextOf(record->GetFQFN()), "second");
  // The first table is held again, now as the title, so releasing the record has to give back two
  // different members.
  ASSERT_TRUE(record->SetDlgTitle(first));
  record->UnTag(recordTag);  // the last tag: the record is released
  // Only the test's tag is left on each table. The record must not be used from here on.
  EXPECT_EQ(liveTags(first), 1);
  EXPECT_EQ(liveTags(second), 1);
  first->UnTag(keepFirst);
  second->UnTag(keepSecond);
}

// Adds the component itself, created by class id, and a scratch folder with two files to choose
// from.
class FileDialogComponent : public FileDialogRecords {
 protected:
  void SetUp() override {
    FileDialogRecords::SetUp();
    // Queued answers and scripts are shared by the whole process, so they are cleared before and
    // after each test to keep one from feeding the next.
    platform::ClearFileDialogAnswers();
    platform::ClearDialogScripts();
    dialogs_ = static_cast<IOpenDataFile_1*>(GetCOMInterface(CLSID_FileDialogs, IID_IOpenDataFile_1, false));
    ASSERT_NE(dialogs_, nullptr) << "found by class id";
    // The files must really exist, as the open dialogs ask for existing files. Each stream is a
    // temporary that closes at the end of its statement.
    std::ofstream(dir_ + "/a.csv") << "1";
    std::ofstream(dir_ + "/b.csv") << "2";
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when no component may have been obtained.
    if (dialogs_) dialogs_->Release();
    platform::ClearFileDialogAnswers();
    platform::ClearDialogScripts();
    // The base part goes last because it releases the store.
    FileDialogRecords::TearDown();
  }
  template <class R>
  R* described(NStringChar* filters, ULONG indexIn) {
    // The record is not on a node yet; the test passes it to place() before calling the component.
    auto* record = new R;
    record->SetFilters(filters);
    record->SetDlgTitle(GenOneTextTable("Pick"));
    record->SetDlgStartFolder(GenOneTextTable(dir_.c_str()));
    record->SetFilterIdxInBase1(indexIn);
    return record;
  }
  // The order sets the 1-based indices used in the tests: 1 is *.SLV, 2 is *.CSV and 3 is *.*.
  NStringChar* threeFilters() {
    return filterTable({{"Solvarine (*.SLV)", "*.SLV"}, {"Text (*.CSV)", "*.CSV"}, {"All (*.*)", "*.*"}});
  }

  testkit::ScratchFolder scratch_{"filedlg_component"};
  // Initialised from scratch_, so it must stay declared after it.
  const std::string dir_ = scratch_.Path().string();
  IOpenDataFile_1* dialogs_ = nullptr;
};

TEST_F(FileDialogComponent, AConfirmedOpenLeavesTheNameAndFilterInTheRecord) {
  auto* record = described<FileDlgLoadData>(threeFilters(), 2);
  STOR_VANE_ID node = place(record);
  // Filter 3 is answered though 2 was proposed, so a mix-up of the index going in with the one
  // coming out would show.
  platform::QueueFileDialogAnswer({true, dir_ + "/a.csv", 3});
  ASSERT_EQ(dialogs_->OpenFile(store_, node), S_OK);
  EXPECT_STREQ(FirstTextOf(recordOf<FileDlgLoadData>(node)->GetFQFN()), (dir_ + "/a.csv").c_str());
  EXPECT_EQ(recordOf<FileDlgLoadData>(node)->GetFilterIdxOutBase1(), 3u);
  platform::FileDialogRequest asked = platform::LastFileDialogRequest();
  EXPECT_EQ(asked.title, "Pick");
  EXPECT_EQ(asked.initialDir, dir_);
  EXPECT_EQ(asked.filterIndex, 2u);
  EXPECT_TRUE(asked.flags & OFN_FILEMUSTEXIST);

  // The same node is asked again, this time with an answer that declines the dialog.
  platform::QueueFileDialogAnswer({false, "", 0});
  EXPECT_EQ(dialogs_->OpenFile(store_, node), S_FALSE) << "cancelled";
  store_->DeleteNode(node);
}

TEST_F(FileDialogComponent, RecordsItCannotServeFailWithADescription) {
  // The slot selects the method: 3 is OpenFile, 4 is SaveFile and 5 is OpenFiles. The first record
  // is of the wrong kind for its method, and the others carry filter tables of a wrong shape.
  struct Case {
    const char* what;
    TagRef* record;
    int slot;
  } cases[] = {
      {"a save record at the open slot", described<FileDlgSave>(threeFilters(), 1), 3},
      {"an empty filter table", described<FileDlgLoadData>(new NStringChar(2, 0u, 2u), 1), 3},
      {"a filter table of three columns", described<FileDlgLoadMulti>(new NStringChar(2, 1u, 3u), 1), 5},
      {"a filter list of odd length", described<FileDlgSave>(new NStringChar(1, 3u), 1), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    STOR_VANE_ID node = place(c.record);
    // A confirmed answer stands ready, so a component that went on to show the dialog would return
    // S_OK and fail the check.
    platform::QueueFileDialogAnswer({true, dir_ + "/a.csv", 1});
    HRESULT hr = c.slot == 3 ? dialogs_->OpenFile(store_, node)
                 : c.slot == 4 ? dialogs_->SaveFile(store_, node)
                               : dialogs_->OpenFiles(store_, node);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_FALSE(errorText().empty());
    // The refused call leaves its answer in the queue, where the next case would otherwise find
    // it.
    platform::ClearFileDialogAnswers();
    store_->DeleteNode(node);
  }
}

TEST_F(FileDialogComponent, SeveralFilesComeBackOneFullNameEach) {
  auto* record = described<FileDlgLoadMulti>(threeFilters(), 2);
  STOR_VANE_ID node = place(record);
  // The two files share a folder; the component must join that folder to each name, and the checks
  // below expect full names in the order chosen.
  platform::QueueFileDialogAnswer({true, "", 2, {dir_ + "/a.csv", dir_ + "/b.csv"}});
  ASSERT_EQ(dialogs_->OpenFiles(store_, node), S_OK);
  NStringChar* names = recordOf<FileDlgLoadMulti>(node)->GetFQFNarray_FromDlg();
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->DimensionSize(0), 2u);
  EXPECT_STREQ(names->Ref(0u), (dir_ + "/a.csv").c_str());
  EXPECT_STREQ(names->Ref(1u), (dir_ + "/b.csv").c_str());
  EXPECT_TRUE(platform::LastFileDialogRequest().flags & OFN_ALLOWMULTISELECT);
  store_->DeleteNode(node);
}

// The save dialog proposes the record's name and takes the chosen filter's extension.
TEST_F(FileDialogComponent, ASaveTypedWithoutExtensionTakesTheFilters) {
  auto* record = described<FileDlgSave>(threeFilters(), 1);
  record->SetNoPathFN_ToDLG(GenOneTextTable("iris.SLV"));
  STOR_VANE_ID node = place(record);
  std::string proposed;
  // A script drives the dialog's own controls here instead of queueing a finished answer, so the
  // default extension is applied to what is typed.
  platform::QueueDialogScript(platform::kFileSaveTemplate,
                              {DialogStep::Inspect([&](HWND d) {
                                 char text[64] = {};
                                 GetDlgItemText(d, platform::kFileDlgName, text, sizeof text);
                                 // Copied out while the dialog is open, as its controls can't be
                                 // read after SaveFile returns.
                                 proposed = text;
                                 // Emptied first, so that the typed name stands alone and has no
                                 // extension.
                                 SetDlgItemText(d, platform::kFileDlgName, "");
                               }),
                               DialogStep::Type(platform::kFileDlgName, "out"), DialogStep::Click(IDOK)});
  ASSERT_EQ(dialogs_->SaveFile(store_, node), S_OK);
  EXPECT_EQ(proposed, "iris.SLV");
  // Filter 1 is *.SLV, so the default extension is SLV and "out" becomes out.SLV. The folder holds
  // only a.csv and b.csv, so there is nothing to overwrite.
  EXPECT_STREQ(FirstTextOf(recordOf<FileDlgSave>(node)->GetFQFN_FromDLG()), (dir_ + "/out.SLV").c_str());
  EXPECT_EQ(recordOf<FileDlgSave>(node)->GetFilterIdxOutBase1(), 1u);
  store_->DeleteNode(node);
}

}  // namespace
