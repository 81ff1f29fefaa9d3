/*
 * Checks how a File moves a workspace between disk and memory, as comma- or tab-separated text and
 * as a store tree. Several tests flatten the table and its runs to strings, save, reset the
 * workspace, load and compare, so that a lost name, bit or item shows as a plain difference.
 * Others feed in bad files or force a save to fail, then look at the error and at the old table or
 * file, which must still be there. The fixture tests share library state that SetUp fills and
 * TearDown empties, and many also check that the store is left without roots.
 */
#include "qem/files/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/drivers/als/als_results.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/drivers/hca/hca_results.h"
#include "qem/drivers/knn/knn_results.h"
#include "qem/drivers/lwr/lwr_results.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/io_descriptor.h"
#include "qem/files/slv_data.h"
#include "qem/library/library_functions.h"
#include "qem/tests/table_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/object_ident.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "testing/scratch_folder.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Opens in binary so that line ends compare byte for byte; a file that cannot be opened gives an
// empty vector.
Bytes readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes by length, so a NUL inside the text reaches the file too. The unnamed stream closes at
// the end of the statement, so the bytes are on disk before a test loads them.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Counts from the list's own base index, so lists based at 0 and at 1 print alike. A null list
// gives an empty string, and each name ends in a bar, as in "x1|x2|".
std::string names(MvNames* n) {
  std::string s;
  for (ULONG k = 0; n && k < n->Size(); ++k) s += std::string(n->Ref(n->GetBaseIndex() + k)) + "|";
  return s;
}

// The order is independent, class, dependent, the same as the order of the column blocks: "2/1/1"
// stands for four columns.
std::string counts() {
  return std::to_string(qemGetNumIndepVars()) + "/" + std::to_string(qemGetNumClassVars()) + "/" +
         std::to_string(qemGetNumDepVars());
}

// The table's cells as their bits, then its names and block counts.
std::string tableText() {
  std::string s = counts() + ":";
  Matrix* m = qemGetMainDataMatrix();
  for (ULONG c = 1; m && c <= m->GetCols(); ++c)
    for (ULONG r = 1; r <= m->GetRows(); ++r) {
      float v = m->Get(c, r);
      // Bits rather than printed numbers: -0.0f and 0.0f would compare equal as floats, and
      // std::to_string would show 1.17549435e-38f as 0.000000.
      uint32_t bits = 0;
      std::memcpy(&bits, &v, 4);
      s += std::to_string(bits) + ",";
    }
  return s + names(qemGetMainVarNames()) + names(qemGetMainSmpNames());
}

// One character per bit from the bitmap's base index on; a null bitmap gives an empty string.
std::string bitsOf(DataBitmap* b) {
  std::string s;
  for (ULONG k = 0; b && k < b->NumBits(); ++k) s += b->TestBit(b->GetBaseIndex() + k) ? '1' : '0';
  return s;
}

// A dynamic_cast of null is null, so missing data falls through to an empty string. So does a type
// other than these three, such as a CALIBRes, of which the dump then shows only the name and kind.
std::string cellsOf(DataType* d) {
  std::string s;
  if (auto* m = dynamic_cast<Matrix*>(d))
    for (ULONG c = 1; c <= m->GetCols(); ++c)
      for (ULONG r = 1; r <= m->GetRows(); ++r) s += std::to_string(m->Get(c, r)) + ",";
  if (auto* v = dynamic_cast<Vector*>(d))
    for (ULONG i = 1; i <= v->Size(); ++i) s += std::to_string(v->Get(i)) + ",";
  if (auto* n = dynamic_cast<MvName*>(d)) s += n->Text() ? n->Text() : "";
  return s;
}

// Walks the tree depth first and adds one space of indent per level, so an item that comes back at
// another depth changes its line. The enumeration counts from 1 and belongs to the caller, hence
// the delete.
void dumpItems(DtObject* node, const std::string& indent, std::vector<std::string>& out) {
  DtObjectEnum* items = qemEnumerateObject(node);
  for (ULONG k = 1; items && k <= items->GetTotal(); ++k) {
    DtObject* item = (*items)[k];
    Datum* d = qemDSMGet(item->GetObjectID()->GetDataHandle());
    out.push_back(indent + item->NameText() + " kind " + std::to_string(d ? ULONG(d->GetDataType()) : 0u) + " " +
                  cellsOf(d ? d->GetData() : nullptr));
    dumpItems(item, indent + " ", out);
  }
  delete items;
}

// Subsets with their bitmaps in order; per run its name, record type and items, the items sorted
// (a round trip through the tree turns their order).
std::vector<std::string> workspaceDump() {
  std::vector<std::string> out;
  DtObjectEnum* top = qemEnumerateObject();
  // The first top-level object is the parent of the subsets. It is used after its enumeration has
  // been deleted, so this relies on objects outliving the enumeration that listed them.
  DtObject* main = top ? (*top)[1] : nullptr;
  DtObjectEnum* sets = main ? qemEnumerateObject(main) : nullptr;
  delete top;
  for (ULONG i = 1; sets && i <= sets->GetTotal(); ++i) {
    DtObject* set = (*sets)[i];
    ULONG h = set->GetObjectID()->GetDataHandle();
    out.push_back(std::string("set ") + set->NameText() + " " + bitsOf(qemXSMColBitmap(h)) + " " +
                  bitsOf(qemXSMRowBitmap(h)));
    DtObjectEnum* runs = qemEnumerateObject(set);
    std::vector<std::string> runLines;
    for (ULONG j = 1; runs && j <= runs->GetTotal(); ++j) {
      DtObject* run = (*runs)[j];
      Datum* d = qemDSMGet(run->GetObjectID()->GetDataHandle());
      auto* res = d ? dynamic_cast<BaseRes*>(d->GetData()) : nullptr;
      // This call hands over a reference, which is given back once the text has been copied into
      // the line.
      MvName* folder = res ? res->OMFolderName_GenRef() : nullptr;
      std::string line = std::string(" run ") + run->NameText() + " record " +
                         std::to_string(res && res->GetAlgResTR() ? res->GetAlgResTR()->GetType() : 0) + " folder " +
                         (folder && folder->Text() ? folder->Text() : "");
      if (folder) folder->Release();
      std::vector<std::string> items;
      dumpItems(run, "  ", items);
      // Sorts whole lines, indent included. A space sorts before a letter, so "   Detail" comes
      // ahead of "  Loadings": the dump keeps the depth of an item but not which item it hangs
      // under.
      std::sort(items.begin(), items.end());
      // The run's own line goes in ahead of its sorted items, and the runs keep their order, so a
      // swap of two runs still shows.
      runLines.push_back(line);
      for (auto& item : items) runLines.push_back(item);
    }
    delete runs;
    out.insert(out.end(), runLines.begin(), runLines.end());
  }
  delete sets;
  return out;
}

// A driver whose loaded results complete, noting the order in which runs were committed.
struct OrderDriver : AlgorithmServer {
  explicit OrderDriver(const char* n, std::vector<std::string>* log) : name(n), committed(log) {}
  // Gives a new PCA-typed result whatever variable is asked for; the tests look at the order of
  // commits, not at what a real driver would compute.
  DataType* InstVar(VarType) override { return new BaseRes(new PCAResTR); }
  // Returning true accepts the run; the name logged is the driver's, so the log reads as a list of
  // algorithms.
  bool CompleteLoading(AlgResultID*, AlgContext*) override {
    committed->push_back(name);
    return true;
  }
  std::string name;
  // Points at the fixture's vector, which outlives the algorithm set released in TearDown.
  std::vector<std::string>* committed;
};

// Puts a recording store and two algorithms, PCA and HCA, into the library state. Runs in these
// tests carry one of those two names, which is how a stored run finds its driver.
class FileTest : public qemtest::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    // Has to come before the store interface is asked for; tests later use store() to read the
    // write flags or to make writes fail.
    useRecordingStore();
    ASSERT_NE(qemSvInterface(), nullptr);
    LibraryState& s = qemLibraryState();
    s.algorithms = new AlgSetManager;
    s.algorithms->AddRef();
    addAlg(2, "PCA");
    addAlg(3, "HCA");
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    // The workspace goes first, while the algorithms its runs belong to are still there. The
    // pointer is then cleared so that the library state does not keep the address of a released
    // object.
    qemWorkspaceReset();
    s.algorithms->Release();
    s.algorithms = nullptr;
    TableFixture::TearDown();
  }
  void addAlg(ALGO_ID id, const char* name) {
    MvName* n = new MvName(name, 0);
    // Holds the name for the length of the Add call; afterwards the fixture keeps no reference of
    // its own.
    n->AddRef();
    qemLibraryState().algorithms->Add(id, n, new OrderDriver(name, &committed_), id);
    n->Release();
  }
  // The file object of the type over the library's store.
  File& file(FILE_TYPE_TAG type) {
    // Each call makes a new File and keeps it until the fixture goes. The vector holds pointers,
    // so references given out earlier stay valid when it grows.
    files_.push_back(std::make_unique<File>(type, qemSvInterface()));
    return *files_.back();
  }
  // The roots the store holds: a load or save leaves none behind.
  ULONG roots() {
    ULONG n = 0;
    STOR_VANE_ID node = 0;
    IShareData* sv = qemSvInterface();
    // Parent 0 stands for the top of the store, so its children are the roots. The walk ends when
    // the next sibling comes back as 0.
    sv->FirstChild(0, &node);
    while (node) {
      ++n;
      sv->NextSibling(node, &node);
    }
    return n;
  }
  static std::string newestText() {
    std::string text;
    testkit::NewestError(nullptr, &text);
    return text;
  }
  // Sets with items, like a workspace after two runs.
  void buildRuns() {
    // Five columns and four rows. Only B gets column and row lists, so the bitmaps of A and B
    // should differ and a load that mixed them up would show.
    makeTable(3, 1, 1, 4);
    ULONG a = makeSet("A", {}, {});
    ULONG b = makeSet("B", {2, 5}, {1, 4});
    (void)a;
    BaseRes* pcaRes = registered(new PCAResTR);
    pcaRes->OMFolderName_Share(new MvName("My PCA", 0));
    ULONG pca = qemCreateDatum("PCA", pcaRes);
    // Kept so that a test can hang further items on this run.
    pca_ = pca;
    auto* loadings = new Matrix(3, 2);
    // Every cell gets its own mix of column and row, for example 0.5 * 3 - 2 = -0.5 for column 3,
    // row 2, so a transposed matrix cannot pass.
    for (ULONG c = 1; c <= 3; ++c)
      for (ULONG r = 1; r <= 2; ++r) loadings->Set(c, r, 0.5f * c - r);
    ASSERT_TRUE(qemAddDatum(pca, "Loadings", loadings, nullptr, true));
    auto* detail = new Vector(3, 0);
    detail->Set(2, 7.25f);
    // Refers to Loadings by name, so Loadings has to be added before it. The last argument marks
    // the item as one to save.
    ASSERT_TRUE(qemAddDatum(pca, "Detail", detail, "Loadings", true));
    ASSERT_TRUE(qemAddDatum(pca, "Title", new MvName("first run", 0), nullptr, true));
    // PCA is attached to B before HCA; the tests on stored and committed order depend on this.
    ASSERT_TRUE(qemXSMAddAlgResultRoot(b, pca));
    ULONG hca = qemCreateDatum("HCA", registered(new HCAResTR));
    ASSERT_TRUE(qemAddDatum(hca, "Y1", new CALIBRes, nullptr, true));
    ASSERT_TRUE(qemAddDatum(hca, "Fit", new Vector(2, 0), "Y1", true));
    ASSERT_TRUE(qemXSMAddAlgResultRoot(b, hca));
  }
  static BaseRes* registered(AlgResTR* record) {
    auto* res = new BaseRes(record);
    res->MarkRegistered();
    return res;
  }

  testkit::ScratchFolder scratch_{"filetest"};
  // Set by buildRuns. After a workspace reset the handle is stale until buildRuns runs again.
  ULONG pca_ = kNoHandle;
  std::vector<std::unique_ptr<File>> files_;
  // Tests clear this before a load so that it lists only the runs which that load committed.
  std::vector<std::string> committed_;
};

TEST_F(FileTest, ANumericCsvLoadsAsXWithDefaultNamesAndFullData) {
  std::string path = scratch_.File("plain.csv");
  // Mixes CRLF and LF on purpose. The first line is all numbers, so it counts as data and not as a
  // header, which gives three rows.
  writeText(path, "1,2,3,4\r\n5,6,7,8\n9,10,11,12\n");
  ASSERT_EQ(file(kFileTypeAscii).Load(path.c_str(), nullptr), 1u);
  EXPECT_EQ(counts(), "4/0/0");
  EXPECT_EQ(qemGetMainDataMatrix()->GetRows(), 3u);
  EXPECT_EQ(qemGetMainDataMatrix()->Get(3, 2), 7.0f);
  EXPECT_EQ(names(qemGetMainVarNames()), "var1|var2|var3|var4|");
  EXPECT_EQ(names(qemGetMainSmpNames()), "smp1|smp2|smp3|");
  // A text file brings no subsets, so the load makes one called Full Data, with a clear bit for
  // each of the four columns and three rows.
  EXPECT_EQ(workspaceDump(), std::vector<std::string>{"set Full Data 0000 000"});
  EXPECT_EQ(roots(), 0u);
}

TEST_F(FileTest, AnRStyleFileLoadsItsBlocksInOrderAndSavesStably) {
  std::string path = scratch_.File("r.csv");
  // The blank first heading makes the first column the row names. A star marks a class column and
  // a dollar sign a dependent one; here they are mixed with plain columns so that the load has to
  // reorder them.
  writeText(path,
            "\"\",\"x1\",\"*Class\",\"x2\",\"$Octane\"\n"
            "\"s1\",1,2,3,4\n"
            "\"s2\",5,NA,7,8\n");
  ASSERT_EQ(file(kFileTypeAscii).Load(path.c_str(), nullptr), 1u);
  EXPECT_EQ(counts(), "2/1/1");
  // Plain columns come first, then class, then dependent, and the marks are gone from the names.
  EXPECT_EQ(names(qemGetMainVarNames()), "x1|x2|Class|Octane|");
  EXPECT_EQ(names(qemGetMainSmpNames()), "s1|s2|");
  Matrix* m = qemGetMainDataMatrix();
  // x2 was the third value of the s1 line and is now column 2, hence 3. The NA of s2 moves with
  // its Class column to column 3.
  EXPECT_EQ(m->Get(2, 1), 3.0f);
  EXPECT_EQ(m->Get(3, 2), kMissingFloat);
  EXPECT_EQ(m->Get(4, 2), 8.0f);

  std::string first = scratch_.File("first.csv"), second = scratch_.File("second.csv");
  ASSERT_TRUE(file(kFileTypeAscii).Save(first.c_str(), 0));
  ASSERT_EQ(file(kFileTypeAscii).Load(first.c_str(), nullptr), 1u);
  ASSERT_TRUE(file(kFileTypeAscii).Save(second.c_str(), 0));
  // The first save already has the block order, so loading and saving it once more must give the
  // same bytes.
  EXPECT_EQ(readAll(second), readAll(first));
  const Bytes saved = readAll(first);
  const std::string text(saved.begin(), saved.end());
  // The marks are back in the header, the missing cell is an empty field and lines end in CRLF.
  // The s1 line reads 1,3,2,4 because the values moved with their columns.
  EXPECT_EQ(text, ",\"x1\",\"x2\",\"*Class\",\"$Octane\"\r\n\"s1\",1,3,2,4\r\n\"s2\",5,7,,8\r\n");
  EXPECT_EQ(roots(), 0u);
}

TEST_F(FileTest, CsvToTsvAndBackKeepsNamesMissingCellsAndFloatBits) {
  makeTable(3, 0, 1, 3);
  Matrix* m = table()->GetMatrix();
  // Values at the edges of float: the smallest normal number, a negative zero, and 123456789,
  // which a float can only hold rounded. Text with too few digits would change their bits.
  const float cells[] = {1.17549435e-38f, 3.4e37f, -0.0f, 1e38f, -2.5e-7f, 123456789.0f};
  // Fills row by row over four columns: k = 5 lands in column 2, row 2. The remaining cells keep
  // what makeTable gave them.
  for (ULONG k = 0; k < 6; ++k) m->Set(k % 4 + 1, k / 4 + 1, cells[k]);
  MvNames* vars = qemGetMainVarNames();
  // A comma, a quote and, further down, a line break inside a name would be taken for structure if
  // the writer did not quote them.
  vars->Set(vars->GetBaseIndex() + 0, "a, b");
  vars->Set(vars->GetBaseIndex() + 1, "say \"hi\"");
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter e is one.
  vars->Set(vars->GetBaseIndex() + 2, "Gr\xC3\xB6\xC3\x9F" "e");
  MvNames* smps = qemGetMainSmpNames();
  smps->Set(smps->GetBaseIndex() + 1, "line\r\nbreak");
  smps->Set(smps->GetBaseIndex() + 2, "\xE6\x97\xA5\xE6\x9C\xAC");
  const std::string before = tableText();

  std::string csv = scratch_.File("t.csv"), tsv = scratch_.File("t.tsv");
  ASSERT_TRUE(file(kFileTypeAscii).Save(csv.c_str(), 0));
  ASSERT_EQ(file(kFileTypeAscii).Load(csv.c_str(), nullptr), 1u);
  EXPECT_EQ(tableText(), before);
  ASSERT_TRUE(file(kFileTypeAscii).Save(tsv.c_str(), 1));  // the second format: tab-separated
  const Bytes t = readAll(tsv);
  EXPECT_NE(std::find(t.begin(), t.end(), '\t'), t.end());
  // Empties the workspace so that the table compared below can only have come from the
  // tab-separated file.
  qemWorkspaceReset();
  IoDescriptor* io = new IoDescriptor(1);
  io->AddRef();
  // Selects the tab-separated format for reading, with the same index that Save was given above.
  io->SetSubType(1);
  ASSERT_EQ(file(kFileTypeAscii).Load(tsv.c_str(), io), 1u);
  io->Release();
  EXPECT_EQ(tableText(), before);
}

TEST_F(FileTest, RefusedTextLeavesTheStoreAndWorkspaceAsTheyWere) {
  makeTable(2, 0, 0, 2);
  const std::string before = tableText();
  // Lines and fields in the reasons count from 1, the byte offset from 0. In the NUL case "a,b"
  // and its line end take offsets 0 to 3 and "1,2" takes 4 to 6, so the NUL is at 7; the length 9
  // is given because a plain C string would stop there. An unclosed quote is reported where it
  // opens, not at the end of the file.
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"ragged line", "a,b,c\n1,2,3\n4,5\n", "line 3, field 3: the line has 2 fields"},
      {"not a number", ",a,b\nr1,1,12x\n", "line 2, field 3: \"12x\" is not a number"},
      {"unterminated quote", "a,b\n1,\"2\n3,4\n", "line 2, field 2: the quoted field is not closed"},
      {"NUL byte", std::string("a,b\n1,2\0\n", 9), "byte offset 7: the file holds a NUL byte"},
      {"truncated final line inside quotes", "a,b\n1,2\n\"x", "line 3, field 1: the quoted field is not closed"},
  };
  for (const Case& c : cases) {
    std::string path = scratch_.File("bad.csv");
    writeText(path, c.bytes);
    // Counted afresh for each case, so a root left by one case is not blamed on the next.
    ULONG rootsBefore = roots();
    EXPECT_EQ(file(kFileTypeAscii).Load(path.c_str(), nullptr), 0u) << c.what;
    std::string source;
    EXPECT_EQ(testkit::NewestError(&source), kSvMsgTextRefused) << c.what;
    const std::string text = newestText();
    // The message has to name the file, the format and the exact place, so that a user can find
    // the bad cell.
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(" as CSV: "), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(roots(), rootsBefore) << c.what;
    EXPECT_EQ(tableText(), before) << c.what;
    EXPECT_EQ(file(kFileTypeAscii).LoadData(nullptr, nullptr), nullptr);
  }
}

TEST_F(FileTest, AnItemAddedAsNotSavedStaysOutOfTheFile) {
  buildRuns();
  const std::vector<std::string> before = workspaceDump();
  // A run's engine object, say: the file has no form for it.
  ASSERT_TRUE(qemAddDatum(pca_, "Scratch", new Matrix(2, 2), nullptr, false));
  // Shows that the dump does see the extra item; without this the equality after the load would
  // prove nothing about the save.
  ASSERT_NE(workspaceDump(), before);
  std::string path = scratch_.File("ws.svt");
  ASSERT_TRUE(file(kFileTypeStoreTree).Save(path.c_str(), 0));
  qemWorkspaceReset();
  committed_.clear();
  ASSERT_EQ(file(kFileTypeStoreTree).Load(path.c_str(), nullptr), 1u);
  EXPECT_EQ(workspaceDump(), before);
  // What a load brings back is saved again.
  ASSERT_TRUE(file(kFileTypeStoreTree).Save(path.c_str(), 0));
  qemWorkspaceReset();
  committed_.clear();
  ASSERT_EQ(file(kFileTypeStoreTree).Load(path.c_str(), nullptr), 1u);
  EXPECT_EQ(workspaceDump(), before);
}

TEST_F(FileTest, StoreTreesKeepSubsetsBitmapsAndRuns) {
  buildRuns();
  const std::vector<std::string> before = workspaceDump();
  const std::string data = tableText();
  // Two subsets and two runs make four lines, PCA has Loadings, Detail and Title, and HCA has Y1
  // and Fit: nine in all. A dump that came out empty on both sides would otherwise pass.
  ASSERT_EQ(before.size(), 9u);
  std::string path = scratch_.File("ws.svt");
  ASSERT_TRUE(file(kFileTypeStoreTree).Save(path.c_str(), 0));
  EXPECT_EQ(roots(), 0u);

  // The tree holds the runs of B last-first: HCA, then PCA.
  STOR_VANE_ID root = file(kFileTypeStoreTree).LoadToSv(path.c_str(), nullptr);
  ASSERT_NE(root, 0u);
  IShareData* sv = qemSvInterface();
  STOR_VANE_ID set = 0, run = 0;
  sv->FindChildByType(File::kSubset, root, &set);
  // Moves on from the first subset, A, to the second, B, which holds the runs.
  sv->NextSiblingByType(File::kSubset, set, &set);
  sv->FindChildByType(File::kResultSet, set, &run);
  char label[64] = "";
  sv->GetLabel(run, sizeof label, label);
  EXPECT_STREQ(label, "HCA");
  // A tree from LoadToSv belongs to the caller; left in place it would be counted by the roots
  // check at the end.
  sv->DeleteNode(root);

  qemWorkspaceReset();
  committed_.clear();
  ASSERT_EQ(file(kFileTypeStoreTree).Load(path.c_str(), nullptr), 1u);
  EXPECT_EQ(tableText(), data);
  EXPECT_EQ(workspaceDump(), before);
  // Stored HCA, PCA: taken last-first.
  EXPECT_EQ(committed_, (std::vector<std::string>{"PCA", "HCA"}));
  EXPECT_EQ(roots(), 0u);
}

TEST_F(FileTest, ATreeWithAShortNameListOrAWrongBitmapLoadsDefaultsOrIsRefused) {
  IShareData* sv = qemSvInterface();
  // Builds a tree by hand with an X block of three columns and two rows, the given number of
  // column names and row bits, and on request a run with an ill-typed item. It writes the tree to
  // a file and returns the path. Inside the lambda the parameter hides the helper function of the
  // same name.
  auto tree = [&](ULONG names, ULONG rowBits, bool badItem = false) {
    STOR_VANE_ID root = 0, block = 0, list = 0, set = 0, rows = 0;
    sv->CreateNode(0, 0, &root);
    sv->SetNodeType(root, File::kRoot);
    sv->CreateNode(root, 0, &block);
    sv->SetNodeType(block, File::kXBlock);
    auto* values = new NVectorFloat(2, 3, 2);
    // Records count from 0, unlike the Matrix they become; the values are 0, 1, 10, 11, 20, 21 by
    // column.
    for (ULONG c = 0; c < 3; ++c)
      for (ULONG r = 0; r < 2; ++r) values->Set(float(10 * c + r), c, r);
    sv->PutRecord(block, values);
    sv->CreateNode(block, 0, &list);
    sv->SetNodeType(list, File::kColumnNames);
    auto* texts = new NStringChar(1, names);
    for (ULONG k = 0; k < names; ++k) texts->Set("v", k);
    sv->PutRecord(list, texts);
    sv->CreateNode(root, 0, &set);
    sv->SetNodeType(set, File::kSubset);
    sv->SetLabel(set, "Mine");
    sv->CreateNode(set, 0, &rows);
    sv->SetNodeType(rows, File::kRowBitmap);
    auto* bits = new DataBitmap(rowBits, false, 1);
    // The reference is needed only while the record is made from the bitmap; the record then goes
    // to the store.
    bits->AddRef();
    sv->PutRecord(rows, GenTagRefFromDatatype(bits));
    bits->Release();
    if (badItem) {
      STOR_VANE_ID run = 0, item = 0;
      sv->CreateNode(set, 0, &run);
      sv->SetNodeType(run, File::kResultSet);
      sv->SetLabel(run, "PCA");
      sv->CreateNode(run, 0, &item);
      sv->SetNodeType(item, File::kMatrix);
      sv->SetLabel(item, "Scores");
      sv->PutRecord(item, new NVectorFloat(1, 4));  // a vector where a matrix belongs
    }
    // The arguments are part of the name, so each tree has a file of its own: t22, t33 and t32b.
    std::string path =
        scratch_.File("t" + std::to_string(names) + std::to_string(rowBits) + (badItem ? "b" : "") + ".svt");
    STOR_VANE_ID handle = 0;
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this lambda
    // returns a path.
    EXPECT_EQ(sv->CreateFile(root, path.c_str(), kSvFileNative, &handle), S_OK);
    EXPECT_EQ(sv->WriteFile(handle, 0), S_OK);
    sv->CloseFile(handle);
    // Only the file is wanted; the hand-made root must be gone before roots are counted.
    sv->DeleteNode(root);
    return path;
  };
  // Two names for three columns: the load goes through, but the whole list is dropped for default
  // names. The tree has no column bitmap, which gives three clear bits.
  ASSERT_EQ(file(kFileTypeStoreTree).Load(tree(2, 2).c_str(), nullptr), 1u);
  EXPECT_EQ(names(qemGetMainVarNames()), "var1|var2|var3|");
  EXPECT_EQ(workspaceDump(), std::vector<std::string>{"set Mine 000 00"});

  const std::string loaded = tableText();
  // Three row bits for two rows is refused, unlike the short name list, and the error names the
  // function that read the subsets.
  EXPECT_EQ(file(kFileTypeStoreTree).Load(tree(3, 3).c_str(), nullptr), 0u);
  std::string source;
  EXPECT_EQ(testkit::NewestError(&source), kFileErrTree);
  EXPECT_EQ(source, "File::FetchXclSets");
  EXPECT_EQ(tableText(), loaded);
  // Names and bits now fit, so the item is the only thing wrong. The refusal comes late, while
  // runs are read, and still the table and subsets of the earlier load stay.
  EXPECT_EQ(file(kFileTypeStoreTree).Load(tree(3, 2, true).c_str(), nullptr), 0u);
  EXPECT_EQ(testkit::NewestError(&source), kFileErrTree);
  EXPECT_EQ(source, "File::FetchAlgResult");
  EXPECT_EQ(tableText(), loaded);
  EXPECT_EQ(workspaceDump(), std::vector<std::string>{"set Mine 000 00"});
  EXPECT_EQ(roots(), 0u);
}

// A run the tree cannot hold whole fails the save and leaves the old file, rather than writing the
// run without its items; a numbered folder of plots below a run is no such item.
TEST_F(FileTest, ARunTheTreeCannotHoldFailsTheSaveButAFolderOfPlotsDoesNot) {
  buildRuns();
  std::string path = scratch_.File("ws.svt");
  writeText(path, "old contents\n");
  const Bytes old = readAll(path);
  // This item is marked to be saved, so it cannot be passed over in silence as an unsaved one is.
  ASSERT_TRUE(qemAddDatum(pca_, "", new Matrix(2, 2), nullptr, true));
  EXPECT_FALSE(file(kFileTypeStoreTree).Save(path.c_str(), 0));
  EXPECT_EQ(readAll(path), old);
  EXPECT_EQ(roots(), 0u);

  qemWorkspaceReset();
  // The reset dropped the earlier run, so this builds a new one and refreshes pca_.
  buildRuns();
  // Taken before the folder is added, since the folder is not expected to come back.
  const std::vector<std::string> before = workspaceDump();
  ASSERT_NE(qemAddNumberedFolder(pca_, 1), kNoHandle);
  ASSERT_TRUE(file(kFileTypeStoreTree).Save(path.c_str(), 0));
  qemWorkspaceReset();
  committed_.clear();
  ASSERT_EQ(file(kFileTypeStoreTree).Load(path.c_str(), nullptr), 1u);
  EXPECT_EQ(committed_, (std::vector<std::string>{"PCA", "HCA"}));
  EXPECT_EQ(workspaceDump(), before) << "every item of the run comes back; the folder is made anew by the plots";
}

TEST_F(FileTest, FailedSavesLeaveTheOldFile) {
  makeTable(2, 0, 0, 2);
  std::string path = scratch_.File("old.csv");
  writeText(path, "old contents\n");
  const Bytes old = readAll(path);

  ::chmod(path.c_str(), 0444);
  // The file has just been made read-only. Its mode is put back further down, as the last part of
  // the test must be able to replace it.
  EXPECT_FALSE(file(kFileTypeAscii).Save(path.c_str(), 0));
  std::string source;
  EXPECT_EQ(testkit::NewestError(&source), kFileErrAccessDenied);
  EXPECT_EQ(source, "File::DoSave");
  EXPECT_NE(newestText().find(path), std::string::npos);
  EXPECT_EQ(readAll(path), old);
  ::chmod(path.c_str(), 0644);

  std::string folder = scratch_.File("folder.csv");
  // A folder stands where the file should go, which is reported with a different error from a
  // read-only file.
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(file(kFileTypeAscii).Save(folder.c_str(), 0));
  EXPECT_EQ(testkit::NewestError(), kFileErrCannotReplace);

  // Makes the store itself fail, past the checks on the target. The flag is cleared at once
  // because a later save has to succeed.
  store()->failWrites = true;
  EXPECT_FALSE(file(kFileTypeAscii).Save(path.c_str(), 0));
  store()->failWrites = false;
  EXPECT_EQ(readAll(path), old);
  EXPECT_EQ(roots(), 0u);

  auto* matrix = new Matrix(10, 2);
  // Nine names for ten columns: the save is refused until the tenth is added, and then the same
  // call succeeds.
  auto* columns = new MvNames(9, 1);
  auto* rows = new MvNames(2, 1);
  // The three objects are used in two saves, so the test holds its own references until the end.
  for (DataType* d : std::vector<DataType*>{matrix, columns, rows}) d->AddRef();
  EXPECT_FALSE(file(kFileTypeAscii).SaveMatrix(path.c_str(), nullptr, matrix, columns, rows, 0));
  EXPECT_EQ(readAll(path), old);
  columns->Add("tenth");
  EXPECT_TRUE(file(kFileTypeAscii).SaveMatrix(path.c_str(), nullptr, matrix, columns, rows, 0));
  EXPECT_NE(readAll(path), old);
  for (DataType* d : std::vector<DataType*>{matrix, columns, rows}) d->Release();
  EXPECT_EQ(store()->writeFlags.back(), 0u);
  EXPECT_EQ(roots(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  size_t entries = 0;
  // Subfolders are not counted, so the one regular file expected is old.csv.
  for (const auto& e : std::filesystem::directory_iterator(scratch_.Path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST_F(FileTest, WriteFlagsLoadToSvAndTheNativeType) {
  makeTable(2, 0, 0, 2);
  // Drops earlier flags, so the last entry read below comes from this save.
  store()->writeFlags.clear();
  // Applies to this one save and is set back to 0 right after it.
  store()->createAs = kSvFileNative;
  EXPECT_TRUE(file(kFileTypeWriteFlagged).Save(scratch_.File("six.dat").c_str(), 0));
  store()->createAs = 0;
  ASSERT_FALSE(store()->writeFlags.empty());
  EXPECT_EQ(store()->writeFlags.back(), kFileWriteFlagType6);
  EXPECT_EQ(file(kFileTypeWriteFlagged).GetSaveFlags(), kFileWriteFlagType6);
  EXPECT_EQ(file(kFileTypeAscii).GetSaveFlags(), 0u);

  std::string source;
  EXPECT_EQ(file(kFileTypeAscii).LoadToSv(nullptr, nullptr), 0u);
  EXPECT_EQ(testkit::NewestError(&source), kFileErrNoPath);
  EXPECT_EQ(source, "File::LoadToSv");
  // Neither of these two types can be loaded this way; both answer 0.
  EXPECT_EQ(file(kFileTypeNative).LoadToSv("x.slv", nullptr), 0u);
  EXPECT_EQ(file(kFileTypeNone).Load("x.csv", nullptr), 0u);

  // A data set from a file leaves the workspace as it was.
  std::string path = scratch_.File("data.csv");
  // The first column holds row names, so the data set has two columns, x and y.
  writeText(path, ",x,$y\nr1,1,2\nr2,3,4\n");
  const std::string before = tableText();
  MvName* name = new MvName(path.c_str(), 0);
  name->AddRef();
  SlvData* data = file(kFileTypeAscii).LoadData(name, nullptr);
  name->Release();
  ASSERT_NE(data, nullptr);
  // The test takes a reference to the returned data and gives it up once it has looked at the
  // columns.
  data->AddRef();
  EXPECT_EQ(data->GetData()->GetCols(), 2u);
  data->Release();
  EXPECT_EQ(tableText(), before);
}

// Each record makes the result class its driver completes a loaded run with; a common base would
// have the driver discard the run.
template <class R>
bool is(BaseRes* res) {
  // Also true for a class derived from R, and false for a plain BaseRes.
  return dynamic_cast<R*>(res) != nullptr;
}

TEST(RegenAlgResTest, EveryResultRecordTypeMakesItsResult) {
  struct Case {
    TagRef* record;
    bool (*made)(BaseRes*);
  } cases[] = {
      {new ALSResTR, is<ALSRes>},       {new CLSResTR, is<CLSSETRes>},     {new MCRResTR, is<CRESRes>},
      {new HCAResTR, is<HCARes>},       {new KNNResTR, is<KNNRes>},        {new LWRResTR, is<LWRRes>},
      {new PCAResTR, is<PCARes>},       {new PCRResTR, is<PCRRes>},        {new PLSResTR, is<PLSRes>},
      {new PLSDAResTR, is<PLSDARes>},   {new SIMResTR, is<SIMSETRes>},     {new XfmResTR, is<XFormAlgRes>},
      {new CLSSubResTR, is<CLSRes>},    {new SIMSubResTR, is<SIMRes>},     {new CalibSubResTR, is<CALIBRes>},
  };
  for (const Case& c : cases) {
    // Read before the call, because the record then belongs to the result and the messages still
    // need its type.
    ULONG type = c.record->GetType();
    BaseRes* res = File::RegenAlgRes(c.record);
    ASSERT_NE(res, nullptr) << type;
    res->AddRef();
    // Compares addresses: the result must hold this very record and not a copy.
    EXPECT_EQ(res->GetAlgResTR(), c.record) << type;
    EXPECT_TRUE(c.made(res)) << type;
    res->Release();
  }
  auto* other = new NVectorFloat(1, 2);
  // A record that is no algorithm result gives null and stays with the caller, who deletes it.
  EXPECT_EQ(File::RegenAlgRes(other), nullptr);
  delete other;
}

}  // namespace
