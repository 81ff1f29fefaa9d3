/*
 * Runs the workspace's load, save, merge, temporary-name and data-type functions against scripted
 * file objects, so loads and saves touch no real data file. The fixture puts a native and a text
 * file object into a file set and hangs it on the global library state, where the functions find
 * them. A test sets what the objects accept, declare or return, makes the call, then reads the
 * shared table, the recorded message boxes and the log. Merge broadcasts reach a receptor that
 * keeps their counts. TearDown has to clear the global state again, because it outlives the test.
 */
#include "qem/workspace/file_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "qem/files/file_set_manager.h"
#include "qem/files/io_descriptor.h"
#include "qem/files/slv_data.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/declared_errors.h"
#include "testing/fixed_clock.h"
#include "testing/scratch_folder.h"
#include "velmar/data/merging.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

using qemtest::WorkspaceFixture;

MvNames* namesOf(const std::vector<std::string>& texts) {
  auto* names = new MvNames(static_cast<ULONG>(texts.size()), 1);
  for (ULONG k = 0; k < texts.size(); ++k) names->Set(k + 1, texts[k].c_str());
  return names;
}

// A data set of the given columns (each a vector of rows), all X.
SlvData* dataSet(const std::vector<std::vector<float>>& cols, const std::string& prefix) {
  // The first column's length sets the row count and the number of sample names, so cols must not
  // be empty and no column may be longer. Columns come before rows, both counted from 1: {{1, 2,
  // 3}, {4, 5, 6}} gives 2 columns by 3 rows, with 4 at column 2, row 1.
  auto* d = new SlvData;
  auto* m = new Matrix(static_cast<ULONG>(cols.size()), static_cast<ULONG>(cols[0].size()));
  std::vector<std::string> vars, samples;
  for (ULONG c = 0; c < cols.size(); ++c) {
    vars.push_back(prefix + "v" + std::to_string(c + 1));
    for (ULONG r = 0; r < cols[c].size(); ++r) m->Set(c + 1, r + 1, cols[c][r]);
  }
  for (ULONG r = 0; r < cols[0].size(); ++r) samples.push_back(prefix + "s" + std::to_string(r + 1));
  d->SetData(m, false);
  d->SetVariableNames(namesOf(vars), false);
  d->SetSampleNames(namesOf(samples), false);
  return d;
}

// A file object whose operations the test scripts.
class ScriptedFile : public File {
 public:
  explicit ScriptedFile(FILE_TYPE_TAG type) : File(type, nullptr) {}
  // Records the call first, so refused loads are counted too, and notes -1 when no descriptor
  // came. The error is declared before the accept check, which lets a test combine an error with
  // success or with refusal.
  ULONG Load(const char* name, IoDescriptor* io) override {
    loads.push_back(name);
    subTypes.push_back(io ? static_cast<LONG>(io->GetSubType()) : -1);
    if (declare) err_Declare("ScriptedFile::Load", declare, 20000, 1, ERR_PARAM_STRING, "scripted");
    // A refusal returns before the reset, so the table that was open keeps its contents.
    if (!accept) return 0;
    CentralData* t = qemLibraryState().centralData;
    t->Reset();
    t->SetMatrix(new Matrix(2, 3));
    return 1;
  }
  // Runs makeData anew on each call, so a merge of two files gets two separate sets; with no
  // function set, nothing loads.
  SlvData* LoadData(MvName*, IoDescriptor*) override { return makeData ? makeData() : nullptr; }
  STOR_VANE_ID LoadToSv(const char*, IoDescriptor*) override { return 0; }
  bool Save(const char* name, ULONG) override {
    saves.push_back(name);
    return saveResult;
  }
  bool accept = true;
  ULONG declare = 0;
  bool saveResult = true;
  std::function<SlvData*()> makeData;
  std::vector<std::string> loads, saves;
  std::vector<LONG> subTypes;
};

// Keeps the merge packets of verb 9 with the old counts they carried.
class MergeReceptor : public BroadcastReceptor {
 public:
  // Subscribing to this one verb is what makes the unchecked cast to Merging in Receive valid.
  void Subscribe(CentralBroadcastFacility* hub) override { hub->Subscribe(BCV_DATA_MERGED, this); }
  ULONG Receive(BROADCAST_VERB, RefClass* payload) override {
    auto* m = static_cast<Merging*>(payload);
    ULONG x, c, y, s;
    // The counts are X, class and Y columns, then samples, as they were before the merge: 2 X
    // columns with 3 rows give 2, 0, 0, 3.
    m->GetOldDataParams(x, c, y, s);
    old.push_back({x, c, y, s});
    directions.push_back(m->GetDirection());
    return 1;
  }
  std::vector<std::vector<ULONG>> old;
  std::vector<MergeDir> directions;
};

class FileFunctionsTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    useRecordingStore();
    qemSlvHomeDirPathSet(home_.Path().string().c_str());
    // The fixture holds one reference on the set and releases it in TearDown; native_ and ascii_
    // are plain pointers for which it takes no reference.
    auto* set = new FileSetManager(nullptr);
    set->AddRef();
    native_ = new ScriptedFile(kFileTypeNative);
    ascii_ = new ScriptedFile(kFileTypeAscii);
    set->Add(native_);
    set->Add(ascii_);
    qemLibraryState().fileSet = set;
    receptor_ = new MergeReceptor;
    receptor_->AddRef();
    receptor_->Subscribe(qemLibraryState().hub);
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    s.fileSet->Release();
    s.fileSet = nullptr;
    // Loads store folder strings in the global state; freeing and clearing them keeps one test's
    // folder from showing up in the next.
    for (char** kept : {&s.dataFileFolder, &s.modelFileFolder}) {
      if (*kept) i_free(*kept);
      *kept = nullptr;
    }
    s.tempUnique = 0;
    WorkspaceFixture::TearDown();
    receptor_->Release();
  }
  // Makes all columns X, named m1, m2 and so on, with samples ms1, ms2. A failed ASSERT leaves
  // just this helper, and the calling test runs on with a half-filled table.
  void fillTable(ULONG cols, ULONG rows) {
    table()->Reset();
    auto* m = new Matrix(cols, rows);
    std::vector<std::string> vars, samples;
    for (ULONG c = 1; c <= cols; ++c) vars.push_back("m" + std::to_string(c));
    for (ULONG r = 1; r <= rows; ++r) samples.push_back("ms" + std::to_string(r));
    ASSERT_TRUE(table()->SetMatrix(m));
    ASSERT_TRUE(table()->SetVarNames(namesOf(vars)));
    ASSERT_TRUE(table()->SetSampleNames(namesOf(samples)));
    ASSERT_TRUE(table()->SetVarCounts(cols, 0, 0));
  }
  ULONG rows() const { return table()->GetMatrix() ? table()->GetMatrix()->GetRows() : 0; }
  ULONG cols() const { return table()->GetMatrix() ? table()->GetMatrix()->GetCols() : 0; }
  // Building a std::string from a null pointer is undefined, so an absent text becomes an empty
  // one.
  static std::string lang(ULONG n) { return qemLangStr(n) ? qemLangStr(n) : ""; }

  testkit::ScratchFolder home_{"home"};
  ScriptedFile* native_ = nullptr;
  ScriptedFile* ascii_ = nullptr;
  MergeReceptor* receptor_ = nullptr;
};

TEST_F(FileFunctionsTest, TypeZeroLoadRecognisesTheProjectFileOrFallsBackToText) {
  // Type 0 asks the load to find the type itself and write it back. Once the native object accepts
  // the file, the text object is not called.
  FILE_TYPE_TAG type = 0;
  ULONG sub = 0;
  EXPECT_EQ(qemLoadFile("/d/p.slv", &type, &sub, false), 1u);
  EXPECT_EQ(type, kFileTypeNative);
  EXPECT_FALSE(qemFileSaveAsForced());
  EXPECT_EQ(ascii_->loads.size(), 0u);

  // The project probe's refusal is not the load's: plain text loads, and nothing is reported.
  native_->accept = false;
  native_->declare = ERR_ERROR;
  type = 0;
  ULONG before = boxesShown();
  EXPECT_EQ(qemLoadFile("/d/a.txt", &type, &sub, false), 1u);
  // The text fallback reports the type as unknown and forces save-as, while the native object's
  // declared error is dropped without a box.
  EXPECT_EQ(type, kFileTypeUnknown);
  EXPECT_TRUE(qemFileSaveAsForced());
  EXPECT_EQ(boxesShown(), before);
  EXPECT_EQ(err_IsError(), nullptr);
  EXPECT_EQ(rows(), 3u);
}

TEST_F(FileFunctionsTest, KnownTypeLoadPassesTheSubtypeAndStoresTheFolder) {
  FILE_TYPE_TAG type = kFileTypeAscii;
  ULONG sub = 4;
  std::string folder = home_.Path().string() + "/";
  EXPECT_EQ(qemLoadFile((folder + "b.txt").c_str(), &type, &sub, false), 1u);
  ASSERT_EQ(ascii_->subTypes.size(), 1u);
  EXPECT_EQ(ascii_->subTypes[0], 4);
  ASSERT_NE(qemLibraryState().dataFileFolder, nullptr);
  EXPECT_EQ(std::string(qemLibraryState().dataFileFolder), folder);
  EXPECT_FALSE(qemDataChanged());
}

TEST_F(FileFunctionsTest, LoadEndingWithAnErrorIsUndoneAndAQuietFailureLeavesNoError) {
  ascii_->declare = ERR_ERROR;
  FILE_TYPE_TAG type = kFileTypeAscii;
  ULONG sub = 0;
  // The object declares an error yet accepts the file and stores a matrix: the result is 100, and
  // the null matrix shows that the load was rolled back.
  EXPECT_EQ(qemLoadFile("/d/a.txt", &type, &sub, false), 100u);
  EXPECT_EQ(table()->GetMatrix(), nullptr);
  EXPECT_EQ(lastBox().caption, lang(10009));

  ascii_->accept = false;
  ascii_->declare = ERR_WARNING;
  EXPECT_EQ(qemLoadFile("/d/a.txt", &type, &sub, true), 0u);
  EXPECT_EQ(err_IsError(), nullptr);
  EXPECT_EQ(ascii_->subTypes.back(), -1);  // a quiet load carries no descriptor
}

// A refused file never reached the workspace: the open table, its name and its save-as flag stay,
// and a project refused without a word of its own is still reported.
TEST_F(FileFunctionsTest, ARefusedFileLeavesTheOpenTableAndSaysWhy) {
  const struct {
    FILE_TYPE_TAG type;
    ScriptedFile* file;
    ULONG declared;
    const char* says;
  } cases[] = {{kFileTypeAscii, ascii_, ERR_ERROR, "scripted"}, {kFileTypeNative, native_, 0, "/d/cut.slv"}};
  for (const auto& c : cases) {
    // 4 by 5 differs from the 2 by 3 matrix of a scripted load, so a replaced table would show in
    // the counts.
    fillTable(4, 5);
    auto* name = new MvName("kept.csv", 0);
    name->AddRef();
    qemFSMDataFileNameSet(name);
    name->Release();
    qemFileForceSaveAs(true);
    c.file->accept = false;
    c.file->declare = c.declared;
    FILE_TYPE_TAG type = c.type;
    ULONG sub = 0;
    const ULONG boxes = boxesShown();
    EXPECT_EQ(qemLoadFile(c.type == kFileTypeNative ? "/d/cut.slv" : "/d/a.txt", &type, &sub, false), 0u) << c.type;
    EXPECT_EQ(cols(), 4u) << c.type;
    EXPECT_EQ(rows(), 5u) << c.type;
    EXPECT_TRUE(qemFileSaveAsForced()) << c.type;
    MvName* kept = qemFSMDataFileName();
    ASSERT_NE(kept, nullptr) << c.type;
    EXPECT_STREQ(kept->Text(), "kept.csv") << c.type;
    kept->Release();
    EXPECT_EQ(boxesShown(), boxes + 1) << c.type;
    // The first case must show the declared text; the second declared nothing, so the box has to
    // name the path.
    EXPECT_NE(lastBox().text.find(c.says), std::string::npos) << c.type << ": " << lastBox().text;
  }
}

TEST_F(FileFunctionsTest, ProjectFilesAreNotSavedAndAFailedSaveSaysSo) {
  native_->saveResult = true;
  // The save is refused before the file object is asked: the object would have succeeded, yet it
  // recorded no call.
  EXPECT_FALSE(qemSaveFile("/d/p.slv", kFileTypeNative, 0, true));
  EXPECT_TRUE(native_->saves.empty());

  ascii_->saveResult = false;
  ULONG before = boxesShown();
  EXPECT_FALSE(qemSaveFile("/d/out.txt", kFileTypeAscii, 0, true));
  ASSERT_EQ(boxesShown(), before + 1);
  EXPECT_EQ(lastBox().caption, lang(10008));
  EXPECT_EQ(lastBox().text, "'/d/out.txt" + lang(10014));
  EXPECT_EQ(styleOf(lastBox()), 48u);

  // Without a path the current file is saved.
  ascii_->saveResult = true;
  MvName* current = new MvName("/d/current.txt", 0);
  current->AddRef();
  qemFSMDataFileNameSet(current);
  current->Release();
  EXPECT_TRUE(qemSaveFile(nullptr, kFileTypeAscii, 0, true));
  EXPECT_EQ(ascii_->saves.back(), "/d/current.txt");
}

TEST_F(FileFunctionsTest, MergedFilesAsSamplesAndAsVariables) {
  fillTable(2, 3);
  int n = 0;
  ascii_->makeData = [&n] {
    // n runs on through both merges, so the sets have separate values: the first merge's files
    // start at 11 and 21, the second's at 31 and 41.
    float base = 10.0f * static_cast<float>(++n);
    return dataSet({{base + 1, base + 2, base + 3}, {base + 4, base + 5, base + 6}}, "f" + std::to_string(n));
  };
  MvNames* paths = namesOf({"/d/one.txt", "/d/two.txt"});
  paths->AddRef();
  ASSERT_TRUE(qemMergeFiles(paths, kFileTypeAscii, 0, true));
  EXPECT_EQ(rows(), 9u);  // the main table's 3 rows, then the two files' 3 each
  // Two files still send one merge packet, with the counts from before either was added.
  ASSERT_EQ(receptor_->old.size(), 1u);
  EXPECT_EQ(receptor_->old[0], (std::vector<ULONG>{2, 0, 0, 3}));
  EXPECT_EQ(receptor_->directions[0], MergeSamples);
  // Rows 4 to 6 come from the first file and 7 to 9 from the second, so row 6 holds 10 + 3 and row
  // 9 holds 20 + 3.
  EXPECT_FLOAT_EQ(table()->GetMatrix()->Get(1, 6), 13.0f);
  EXPECT_FLOAT_EQ(table()->GetMatrix()->Get(1, 9), 23.0f);
  EXPECT_TRUE(qemDataChanged());

  fillTable(2, 3);
  ASSERT_TRUE(qemMergeFiles(paths, kFileTypeAscii, 0, false));
  EXPECT_EQ(receptor_->directions[1], MergeVariables);
  EXPECT_EQ(rows(), 3u);
  EXPECT_EQ(cols(), 6u);  // the main table's 2 columns, then the two files' 2 each
  paths->Release();
}

TEST_F(FileFunctionsTest, InMemoryMergeLaysOutBlocksNamesAndMissingCells) {
  SlvData* a = dataSet({{1, 2, 3}, {4, 5, 6}}, "a");
  SlvData* b = dataSet({{7, 8, 9}, {10, 11, 12}}, "b");
  a->AddRef();
  b->AddRef();
  ASSERT_TRUE(qemMergeDataSets(a, b, false));
  EXPECT_EQ(a->GetNumRows(), 3u);
  EXPECT_EQ(a->GetNumColumns(), 4u);
  EXPECT_EQ(a->GetNumIndepVars(), 4u);
  EXPECT_FLOAT_EQ(a->GetData()->Get(3, 1), 7.0f);
  EXPECT_STREQ(a->GetVariableNames()->Ref(3), "bv1");

  // As samples, a narrower second set leaves its missing columns empty.
  SlvData* c = dataSet({{20, 21}}, "c");
  c->AddRef();
  ASSERT_TRUE(qemMergeDataSets(a, c, true));
  EXPECT_EQ(a->GetNumRows(), 5u);
  EXPECT_EQ(a->GetNumColumns(), 4u);
  // c has one column of two rows, which become rows 4 and 5; 21 is its second row, and columns 2
  // to 4 have no source there.
  EXPECT_FLOAT_EQ(a->GetData()->Get(1, 5), 21.0f);
  EXPECT_FLOAT_EQ(a->GetData()->Get(2, 5), kMissingValue);
  EXPECT_STREQ(a->GetSampleNames()->Ref(4), "cs1");
  for (SlvData* d : {a, b, c}) d->Release();
}

TEST_F(FileFunctionsTest, MergeReplacesNotANumberAndRefusesWhenNothingLoads) {
  fillTable(2, 3);
  ascii_->makeData = [] { return dataSet({{1, std::nanf(""), 3}}, "n"); };
  MvNames* paths = namesOf({"/d/one.txt"});
  paths->AddRef();
  ASSERT_TRUE(qemMergeFiles(paths, kFileTypeAscii, 0, true));
  // The NaN is in row 2 of the file, below 3 main rows, hence row 5.
  EXPECT_FLOAT_EQ(table()->GetMatrix()->Get(1, 5), kMissingValue);
  EXPECT_EQ(lastBox().text, lang(10188) + "\r\n");
  EXPECT_NE(logText().find("qemMergeWithMainData"), std::string::npos);

  fillTable(2, 3);
  ascii_->makeData = nullptr;
  EXPECT_FALSE(qemMergeFiles(paths, kFileTypeAscii, 0, true));
  EXPECT_EQ(lastBox().text, lang(10126) + "\r\n");
  EXPECT_NE(logText().find("QEMProt qemMergeFiles 0"), std::string::npos);
  EXPECT_EQ(rows(), 3u);
  EXPECT_EQ(cols(), 2u);
  paths->Release();
}

TEST_F(FileFunctionsTest, TempNamesAskAboutExistingFilesAndMoveOnFromTheLastNumber) {
  // The first number comes from the time, so the clock is fixed to make the names predictable.
  testkit::FixedClock clock(SYSTEMTIME{2020, 1, 3, 1, 0, 0, 10, 0});
  UINT unique = static_cast<UINT>(platform::CurrentTime() % 65535);
  std::filesystem::path temp = home_.Path() / "TEMP";
  auto nameOf = [&](UINT n) {
    char text[16];
    std::snprintf(text, sizeof text, "SLV%04X.TMP", n);
    return std::string(text);
  };
  MvName* first = qemGenTempFileName();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(temp));  // made when missing
  EXPECT_EQ(std::string(first->Text()), home_.Path().string() + "\\TEMP\\" + nameOf(unique));
  first->Shake();
  MvName* again = qemGenTempFileName();  // the same number twice moves on by one
  ASSERT_NE(again, nullptr);
  EXPECT_NE(std::string(again->Text()).find(nameOf(unique + 1)), std::string::npos);
  again->Shake();

  // Setting the last number to 0 makes the search start from the clock's number again, here on
  // names whose files exist.
  qemLibraryState().tempUnique = 0;
  for (UINT k = 0; k < 3; ++k) std::ofstream(temp / nameOf(unique + k)) << "x";
  // Three answers of 7 turn down the three existing names. No file was written for unique + 3, so
  // the null result shows that the search gives up after three.
  for (int k = 0; k < 3; ++k) platform::QueueMessageBoxAnswer(7);
  EXPECT_EQ(qemGenTempFileName(), nullptr);
  EXPECT_EQ(lastBox().caption, lang(10202));
  EXPECT_EQ(styleOf(lastBox()), 35u);
  qemLibraryState().tempUnique = 0;
  // An answer of 6 accepts the existing name as it is; below, a single 2 ends the search with
  // null.
  platform::QueueMessageBoxAnswer(6);
  MvName* yes = qemGenTempFileName();
  ASSERT_NE(yes, nullptr);
  EXPECT_NE(std::string(yes->Text()).find(nameOf(unique)), std::string::npos);
  yes->Shake();
  qemLibraryState().tempUnique = 0;
  platform::QueueMessageBoxAnswer(2);
  EXPECT_EQ(qemGenTempFileName(), nullptr);
}

TEST_F(FileFunctionsTest, DataTypesOfTheProjectReader) {
  struct Case {
    VarType type;
    bool made;
  } cases[] = {{DT_Vector, true},  {DT_Matrix, true}, {DT_ClusterDataSet, true}, {DT_TextString, true},
               {DT_Names, true},   {DT_BitMap, true}, {DT_XFormOpts, true},      {DT_MvName, true},
               {DT_Scalar, false}, {DT_Plot, false},  {DT_AlgResults, false}};
  for (const Case& c : cases) {
    // A type that cannot be made yields null, and a made object must report the type asked for.
    DataType* made = qemGenDataType(c.type, "NoSuchAlgorithm");
    EXPECT_EQ(made != nullptr, c.made) << c.type;
    if (made) {
      EXPECT_EQ(made->GetType(), c.type);
      made->Shake();
    }
  }
}

}  // namespace
