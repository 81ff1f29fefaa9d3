#include "qem/files/solvarine_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/share_deny.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/archive_buffer.h"
#include "qem/algorithms/base_res.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/io_descriptor.h"
#include "qem/files/native_file.h"
#include "qem/files/slv_id.h"
#include "qem/files/solvarine_io.h"
#include "qem/library/library_functions.h"
#include "qem/tests/table_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "platform/kernel/local_time.h"
#include "testing/fixed_clock.h"
#include "testing/scratch_folder.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

void putWord(Bytes& b, size_t at, uint32_t w) { std::memcpy(b.data() + at, &w, 4); }

size_t data(ULONG p, size_t k = 0) { return 16 + 128 * p + k; }
size_t link(ULONG p) { return 12 + 128 * p; }

std::string hex(ArchiveBuffer* a) {
  std::string s;
  char two[3];
  for (ULONG k = 0; a && k < a->GetSize(); ++k) {
    std::snprintf(two, sizeof two, "%02x", a->GetBlock()[k]);
    s += two;
  }
  if (a) a->Shake();
  return s;
}

// Every node the writer would see, with its kind and archive, and every subset's bitmaps.
std::vector<std::string> dumpWorkspace() {
  SolvarineFile walk;
  std::vector<std::string> lines;
  ULONG subsets = walk.EnumSubsets();
  for (ULONG i = 1; i <= subsets; ++i) {
    Exclude* set = walk.Exclusion(i);
    ULONG size = 0;
    unsigned char* bms = set ? set->ArchiveBMs(size) : nullptr;
    lines.push_back(std::string("subset ") + walk.Name(SolvarineFile::kSubsets, i) + " " +
                    hex(bms ? new ArchiveBuffer(size, bms) : nullptr));
    ULONG runs = walk.EnumRuns(i);
    for (ULONG j = 1; j <= runs; ++j) {
      std::string run = walk.Name(SolvarineFile::kRuns, j);
      lines.push_back(" run " + run + " kind " + std::to_string(walk.Kind(SolvarineFile::kRuns, j)));
      ULONG results = walk.EnumResults(j);
      for (ULONG k = 1; k <= results; ++k) {
        lines.push_back("  result " + std::string(walk.Name(SolvarineFile::kResults, k)) + " kind " +
                        std::to_string(walk.Kind(SolvarineFile::kResults, k)) + " " +
                        hex(walk.Archive(SolvarineFile::kResults, k)));
        ULONG items = walk.EnumSubResults(k);
        for (ULONG m = 1; m <= items; ++m)
          lines.push_back("   item " + std::string(walk.Name(SolvarineFile::kSubResults, m)) + " kind " +
                          std::to_string(walk.Kind(SolvarineFile::kSubResults, m)) + " " +
                          hex(walk.Archive(SolvarineFile::kSubResults, m)));
      }
    }
  }
  return lines;
}

std::string mainDataText() {
  std::string s = std::to_string(qemGetNumIndepVars()) + "/" + std::to_string(qemGetNumClassVars()) + "/" +
                  std::to_string(qemGetNumDepVars()) + ":";
  Matrix* m = qemGetMainDataMatrix();
  for (ULONG c = 1; m && c <= m->GetCols(); ++c)
    for (ULONG r = 1; r <= m->GetRows(); ++r) s += std::to_string(m->Get(c, r)) + ",";
  for (MvNames* n : std::vector<MvNames*>{qemGetMainVarNames(), qemGetMainSmpNames()})
    for (ULONG k = 0; n && k < n->Size(); ++k) s += std::string(n->Ref(n->GetBaseIndex() + k)) + ";";
  return s;
}

// A driver whose loaded results complete; it can look at the project file while a load runs.
struct LoadingDriver : AlgorithmServer {
  DataType* InstVar(VarType) override {
    if (probe) probeLock();
    return new BaseRes(new PCAResTR);
  }
  bool CompleteLoading(AlgResultID*, AlgContext*) override { return true; }
  // A second process tries the share-deny open; its exit code says whether it got the file.
  void probeLock() {
    pid_t child = fork();
    if (child == 0) {
      std::FILE* f = platform::OpenShareDeny(probe->c_str(), "r");
      _exit(f ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    lockHeld = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    probe = nullptr;
  }
  const std::string* probe = nullptr;
  bool lockHeld = false;
};

class SolvarineFileTest : public qemtest::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    qemSlvHomeDirPathSet(home_.Path().string().c_str());
    LibraryState& s = qemLibraryState();
    s.fileSet = new FileSetManager(nullptr);
    s.fileSet->AddRef();
    s.algorithms = new AlgSetManager;
    s.algorithms->AddRef();
    driver_ = new LoadingDriver;
    MvName* n = new MvName("PCA", 0);
    n->AddRef();
    s.algorithms->Add(2, n, driver_, 2);
    n->Release();
    buildWorkspace();
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    s.algorithms->Release();
    s.algorithms = nullptr;
    s.fileSet->Release();
    s.fileSet = nullptr;
    TableFixture::TearDown();
  }
  // Two subsets; under B a run of PCA with a matrix result and an item below it, under A a run
  // of an algorithm this installation does not have.
  void buildWorkspace() {
    makeTable(3, 1, 1, 4);
    ULONG a = makeSet("A", {}, {});
    ULONG b = makeSet("B", {2}, {1, 4});
    ULONG old = qemCreateDatum("OLD", registered());
    ASSERT_TRUE(qemAddDatum(old, "Scores", new Matrix(2, 2), nullptr, true));
    ASSERT_TRUE(qemXSMAddAlgResultRoot(a, old));
    ULONG pca = qemCreateDatum("PCA", registered());
    auto* loadings = new Matrix(3, 2);
    for (ULONG c = 1; c <= 3; ++c)
      for (ULONG r = 1; r <= 2; ++r) loadings->Set(c, r, 0.5f * c - r);
    ASSERT_TRUE(qemAddDatum(pca, "Loadings", loadings, nullptr, true));
    auto* detail = new Vector(3, 0);
    detail->Set(2, 7.25f);
    ASSERT_TRUE(qemAddDatum(pca, "Detail", detail, "Loadings", true));
    ASSERT_TRUE(qemXSMAddAlgResultRoot(b, pca));
  }
  // A run result the workspace may save.
  static BaseRes* registered() {
    auto* res = new BaseRes(new PCAResTR);
    res->MarkRegistered();
    return res;
  }
  bool saveTo(const std::string& path) {
    SolvarineFile file;
    return file.Save(path.c_str());
  }
  bool loadFrom(const std::string& path) {
    SolvarineFile file;
    return file.Load(path.c_str());
  }
  // What the home's temporary folder holds after a load.
  size_t temporaries() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home_.Path()))
      n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  // A workspace loaded from a sound file, to which a refused file must leave it.
  void loadSound(const std::string& good) {
    qemWorkspaceReset();
    ASSERT_TRUE(loadFrom(good));
  }

  testkit::ScratchFolder home_{"slvhome"};
  testkit::ScratchFolder scratch_{"slvfile"};
  LoadingDriver* driver_ = nullptr;
};

TEST_F(SolvarineFileTest, AWorkspaceComesBackWithoutTheRunsOfUnavailableAlgorithms) {
  const std::vector<std::string> before = dumpWorkspace();
  const std::string data = mainDataText();
  ASSERT_EQ(before.size(), 7u);
  std::string path = scratch_.File("ws.slv");
  ASSERT_TRUE(saveTo(path));
  const Bytes saved = readAll(path);
  ASSERT_EQ((saved.size() - 12) % 128, 0u);

  qemWorkspaceReset();
  EXPECT_EQ(qemGetMainDataMatrix(), nullptr);
  qemLibraryState().forceSaveAs = false;
  driver_->probe = &path;
  ASSERT_TRUE(loadFrom(path));
  EXPECT_TRUE(driver_->lockHeld) << "the project file was not held while the load ran";
  EXPECT_EQ(mainDataText(), data);
  std::vector<std::string> want = before;
  want.erase(want.begin() + 1, want.begin() + 3);  // the OLD run and its result
  EXPECT_EQ(dumpWorkspace(), want);
  ASSERT_EQ(want.size(), 5u);
  EXPECT_EQ(want[2].rfind(" run PCA kind 8", 0), 0u);
  EXPECT_EQ(want[3].rfind("  result Loadings kind 3 ", 0), 0u);
  EXPECT_EQ(want[4].rfind("   item Detail kind 2 ", 0), 0u);

  ASSERT_EQ(boxesShown(), 1u);
  EXPECT_EQ(lastBox().caption, qemLangStr(kSkippedRunsCaption));
  EXPECT_EQ(lastBox().text, qemLangStr(kSkippedRunsText));
  EXPECT_EQ(styleOf(lastBox()), 48u);
  EXPECT_TRUE(qemFileSaveAsForced());
  MvName* current = qemFSMDataFileName();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(std::string(current->Text()), path);
  current->Release();
  EXPECT_EQ(readAll(path), saved);  // the reader worked on a copy
  EXPECT_EQ(temporaries(), 0u);
  std::FILE* f = platform::OpenShareDeny(path.c_str(), "r");
  EXPECT_NE(f, nullptr) << "the project file is still held";
  if (f) std::fclose(f);

  // Saved again, with nothing to skip, it loads without a warning or a forced save-as.
  ASSERT_TRUE(saveTo(path));
  qemWorkspaceReset();
  qemLibraryState().forceSaveAs = false;
  ASSERT_TRUE(loadFrom(path));
  EXPECT_EQ(dumpWorkspace(), want);
  EXPECT_EQ(boxesShown(), 1u);
  EXPECT_FALSE(qemFileSaveAsForced());
}

TEST_F(SolvarineFileTest, AFileWithoutTheMagicLoadsAsVersionZeroAndForcesSaveAs) {
  std::string path = scratch_.File("v0.slv");
  ASSERT_TRUE(saveTo(path));
  Bytes b = readAll(path);
  putWord(b, data(0, 16), 0);
  writeAll(path, b);
  qemWorkspaceReset();
  qemLibraryState().forceSaveAs = false;
  ASSERT_TRUE(loadFrom(path));
  EXPECT_TRUE(qemFileSaveAsForced());
  EXPECT_EQ(dumpWorkspace().size(), 5u);
}

// A load of unknown type first tries the file as a project. A table is told apart without a
// temporary name: with every name the clock could give already taken (another program's copies
// of the same second), no box asks about them and nothing is left in the temporary folder.
TEST_F(SolvarineFileTest, AnotherFormatIsToldApartWithoutATemporaryName) {
  testkit::FixedClock clock(SYSTEMTIME{2021, 6, 2, 8, 9, 30, 15, 0});
  const UINT unique = static_cast<UINT>(platform::CurrentTime() % 65535);
  std::filesystem::path temp = home_.Path() / "TEMP";
  std::filesystem::create_directories(temp);
  for (UINT k = 0; k < 4; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "SLV%04X.TMP", unique + k);
    std::ofstream(temp / name) << "another program's copy";
  }
  const std::string table = scratch_.File("table.csv");
  std::ofstream(table) << "name,a,b\nr1,1,2\n";
  const Bytes before = readAll(table);
  const ULONG boxes = boxesShown();
  EXPECT_FALSE(loadFrom(table));
  EXPECT_EQ(boxesShown(), boxes);
  EXPECT_EQ(temporaries(), 4u) << "only the other program's files";
  EXPECT_EQ(readAll(table), before);
}

TEST_F(SolvarineFileTest, ARefusedFileLeavesTheLoadedWorkspaceAsItWas) {
  std::string good = scratch_.File("good.slv");
  ASSERT_TRUE(saveTo(good));
  const Bytes sound = readAll(good);
  SolvarineIO probe;  // the table's page and the pages of the first objects
  ASSERT_TRUE(probe.Open(good.c_str(), true) && probe.ReadHeader() && probe.ReadTOC());
  ULONG pages = probe.PageCount();
  LONG tableFirst = -1;
  {
    Bytes b = sound;
    std::memcpy(&tableFirst, &b[data(0)], 4);
  }
  // The first result of the run of PCA, and of the run of the unavailable algorithm.
  LONG runEntry = -1, oldEntry = -1;
  std::string run;
  for (ULONG i = 0; i < probe.TableOfContents()->Length(); ++i) {
    SlvID* id = probe.TableOfContents()->GetID(i);
    if (id && id->GetClass() == kSlvRun) run = probe.TableOfContents()->GetNameText(i);
    LONG& entry = run == "PCA" ? runEntry : oldEntry;
    if (id && id->GetClass() == kSlvResult && entry < 0) entry = LONG(i);
  }
  ASSERT_GE(runEntry, 0);
  ASSERT_GE(oldEntry, 0);
  probe.Close();

  loadSound(good);
  const std::vector<std::string> loaded = dumpWorkspace();
  const std::string loadedData = mainDataText();
  const ULONG boxes = boxesShown();

  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool declared;
  } cases[] = {
      {"table page beyond the last page", data(0), pages, false},
      {"size prefix larger than its chain", data(1), 0x7FFFFFF0, true},
      {"looping chain", link(1), 1, true},
      {"table count larger than its bytes", data(ULONG(tableFirst), 4), 0x100, false},
      {"a matrix archive whose shape overflows", data(1, 4), 0x10000, true},
      {"a result of kind 4", 0, 0, true},
  };
  for (const Case& c : cases) {
    Bytes bad = sound;
    if (c.at) putWord(bad, c.at, c.value);
    if (std::string(c.what).find("overflows") != std::string::npos) putWord(bad, data(1, 8), 0x10001);
    if (std::string(c.what) == "a result of kind 4") {
      // The entry's identifier in the table: class 3, type 4.
      size_t entries = data(ULONG(tableFirst), 8);
      putWord(bad, entries + 8 * size_t(runEntry), SlvID(kSlvResult, 4, 1).GetWholeID());
    }
    std::string path = scratch_.File("bad.slv");
    writeAll(path, bad);
    void* mark = err_IsError();
    EXPECT_FALSE(loadFrom(path)) << c.what;
    EXPECT_EQ(dumpWorkspace(), loaded) << c.what;
    EXPECT_EQ(mainDataText(), loadedData) << c.what;
    EXPECT_EQ(boxesShown(), boxes) << c.what;
    EXPECT_EQ(temporaries(), 0u) << c.what;
    EXPECT_EQ(readAll(path), bad) << c.what;
    if (c.declared) {
      ASSERT_NE(err_IsError(), mark) << c.what;
      ULONG number = 0;
      err_GetCode(err_IsError(), number);
      EXPECT_EQ(number, kSlvErrObject) << c.what;
    }
    while (void* e = err_IsError()) err_Clear(e);
  }
  // A matrix of another shape among the runs is read past: the table stays the one the subsets
  // were read against.
  Bytes late = sound;
  putWord(late, data(ULONG(tableFirst), 8) + 8 * size_t(oldEntry), SlvID(kSlvMainData, kSlvMatrix, 1).GetWholeID());
  writeAll(scratch_.File("late.slv"), late);
  ASSERT_TRUE(loadFrom(scratch_.File("late.slv")));
  EXPECT_EQ(mainDataText(), loadedData);
  loadSound(good);

  Bytes shorter(sound.begin(), sound.end() - 5);
  writeAll(scratch_.File("short.slv"), shorter);
  EXPECT_FALSE(loadFrom(scratch_.File("short.slv")));
  EXPECT_EQ(err_IsError(), nullptr);  // silent: the open of an unknown type then tries text
  EXPECT_EQ(dumpWorkspace(), loaded);
}

// The node lines of the workspace without the archives' bytes.
std::vector<std::string> treeShape() {
  std::vector<std::string> lines = dumpWorkspace();
  for (std::string& line : lines) {
    size_t kind = line.find(" kind ");
    size_t cut = kind == std::string::npos ? line.find(' ', line.find("subset ") + 7) : line.find(' ', kind + 6);
    if (cut != std::string::npos) line.resize(cut);
  }
  return lines;
}

struct Entry {
  ULONG cls;
  const char* name;
};

// The writer's steps over the workspace's table, then the entries in the order given: subsets
// that exclude nothing, runs, results, items and end entries of a hand-made table.
bool writeShape(const std::string& path, const std::vector<Entry>& entries) {
  SolvarineIO io;
  bool ok = io.Create(path.c_str()) && io.WriteHeader(-1) && io.WriteMainData();
  for (const Entry& e : entries) {
    ULONG size = 0;
    unsigned char* block = nullptr;
    DataType* value = nullptr;
    ULONG type = 0;
    switch (e.cls) {
      case kSlvSubset: {
        const ULONG nothing[4] = {0, 0, 4, 0};
        size = sizeof nothing;
        block = static_cast<unsigned char*>(i_malloc(size, 0));
        std::memcpy(block, nothing, size);
        break;
      }
      case kSlvRun: value = new BaseRes(new PCAResTR), type = DT_AlgResults; break;
      case kSlvResult: value = new Matrix(2, 2), type = DT_Matrix; break;
      case kSlvSubResult: value = new Vector(3, 0), type = DT_Vector; break;
      default: break;
    }
    if (value) {
      value->AddRef();
      block = value->Archive(size);
      value->Release();
    }
    if (e.cls == kSlvEndOfRun)
      ok = ok && io.TableOfContents()->Add(SlvID(kSlvEndOfRun, DT_AlgResults, 1), e.name, -1, 0) != kFileObjsNone;
    else
      ok = ok && block && io.WriteObject(SlvID(e.cls, type, 1), e.name, block, size);
  }
  ok = ok && io.WriteTOC(io.NextPgInx()) && io.WriteHeader(0);
  io.Close();
  return ok;
}

// Every order of entries the loader can place loads: a run that has no subset to join or no end
// entry is left out with a warning and the file counts as changed; a subset inside a run leaves
// the run in the subset it began in; an item before any result is one of the run's own.
TEST_F(SolvarineFileTest, TableShapesTheLoaderCanPlaceLoad) {
  const ULONG S = kSlvSubset, R = kSlvRun, Res = kSlvResult, I = kSlvSubResult, E = kSlvEndOfRun;
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> shape;
    bool leftOut;  // a run was left out: declared as a warning
    bool forced;   // the file counts as changed
  } cases[] = {
      {"a run before any subset",
       {{R, "PCA"}, {Res, "L"}, {E, "PCA"}, {S, "A"}, {R, "PCA"}, {Res, "M"}, {E, "PCA"}},
       {"subset A", " run PCA kind 8", "  result M kind 3"},
       true,
       true},
      {"a skipped run before any subset",
       {{R, "OLD"}, {Res, "L"}, {E, "OLD"}, {S, "A"}},
       {"subset A"},
       false,
       true},
      {"nested runs",
       {{S, "A"}, {R, "PCA"}, {Res, "L"}, {R, "PCA"}, {Res, "M"}, {I, "D"}, {E, "PCA"}},
       {"subset A", " run PCA kind 8", "  result M kind 3", "   item D kind 2"},
       true,
       true},
      {"a subset inside a run",
       {{S, "A"}, {R, "PCA"}, {Res, "L"}, {S, "B"}, {I, "D"}, {E, "PCA"}},
       {"subset A", " run PCA kind 8", "  result L kind 3", "   item D kind 2", "subset B"},
       false,
       false},
      {"an item before any result",
       {{S, "A"}, {R, "PCA"}, {I, "D"}, {Res, "L"}, {I, "K"}, {E, "PCA"}},
       {"subset A", " run PCA kind 8", "  result D kind 2", "  result L kind 3", "   item K kind 2"},
       false,
       false},
      {"a run without its end", {{S, "A"}, {R, "PCA"}, {Res, "L"}}, {"subset A"}, true, true},
      {"an end without its run",
       {{S, "A"}, {E, "PCA"}, {R, "PCA"}, {Res, "L"}, {E, "PCA"}},
       {"subset A", " run PCA kind 8", "  result L kind 3"},
       false,
       false},
  };
  // Every file written over the fixture's table before any load replaces it.
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    paths.push_back(scratch_.File("shape" + std::to_string(paths.size()) + ".slv"));
    ASSERT_TRUE(writeShape(paths.back(), c.entries)) << c.what;
  }
  for (const Case& c : cases) {
    const std::string& path = paths[size_t(&c - cases)];
    qemWorkspaceReset();
    qemLibraryState().forceSaveAs = false;
    void* mark = err_IsError();
    ASSERT_TRUE(loadFrom(path)) << c.what;
    EXPECT_EQ(treeShape(), c.shape) << c.what;
    EXPECT_EQ(qemFileSaveAsForced(), c.forced) << c.what;
    ULONG number = 0, severity = ERR_WARNING;
    if (err_IsError() != mark) {
      err_GetCode(err_IsError(), number);
      err_GetSeverity(err_IsError(), severity);
    }
    EXPECT_EQ(number, c.leftOut ? kSlvErrObject : 0u) << c.what;
    EXPECT_EQ(severity, ULONG(ERR_WARNING)) << c.what;
    while (void* e = err_IsError()) err_Clear(e);
  }
}

// Results with no run to hold them would join a run already committed, or none: refused, with
// the workspace left as it was.
TEST_F(SolvarineFileTest, ResultsOutsideEveryRunAreRefused) {
  std::string good = scratch_.File("good.slv");
  ASSERT_TRUE(saveTo(good));
  loadSound(good);
  const std::vector<std::string> loaded = dumpWorkspace();
  const ULONG S = kSlvSubset, R = kSlvRun, Res = kSlvResult, I = kSlvSubResult, E = kSlvEndOfRun;
  const std::vector<Entry> shapes[] = {
      {{S, "A"}, {Res, "L"}},
      {{S, "A"}, {R, "PCA"}, {Res, "L"}, {E, "PCA"}, {Res, "M"}},
      {{S, "A"}, {R, "PCA"}, {E, "PCA"}, {I, "D"}},
  };
  for (const auto& entries : shapes) {
    std::string path = scratch_.File("refused.slv");
    ASSERT_TRUE(writeShape(path, entries));
    EXPECT_FALSE(loadFrom(path)) << entries.size();
    EXPECT_EQ(dumpWorkspace(), loaded) << entries.size();
    ULONG number = 0;
    err_GetCode(err_IsError(), number);
    EXPECT_EQ(number, kSlvErrObject);
    while (void* e = err_IsError()) err_Clear(e);
  }
}

TEST_F(SolvarineFileTest, AFailedSaveLeavesTheOldFileWhole) {
  std::string path = scratch_.File("keep.slv");
  ASSERT_TRUE(saveTo(path));
  const Bytes before = readAll(path);
  qemXSMReset();  // a workspace without subsets cannot be saved
  EXPECT_FALSE(saveTo(path));
  EXPECT_EQ(readAll(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.Path()), {}), 1);
}

TEST_F(SolvarineFileTest, TheNativeTypeIsRegisteredAndSavesToTheCurrentFile) {
  File* file = qemLibraryState().fileSet->Create(kFileTypeNative);
  ASSERT_NE(dynamic_cast<NativeFile*>(file), nullptr);
  std::string path = scratch_.File("current.slv");
  auto* name = new MvName(path.c_str(), 0);
  name->AddRef();
  qemFSMDataFileNameSet(name);
  name->Release();
  EXPECT_TRUE(file->Save(nullptr, 0));
  EXPECT_TRUE(std::filesystem::exists(path));
  qemWorkspaceReset();
  EXPECT_EQ(file->Load(path.c_str(), nullptr), 1u);
  EXPECT_EQ(dumpWorkspace().size(), 5u);
}

TEST_F(SolvarineFileTest, TheNativeDescriptorOpensAndNeverSaves) {
  useRecordingStore();
  ULONG count = 0;
  ASSERT_TRUE(SUCCEEDED(realStore()->GetFormatCount(kFileTypeNative, &count)));
  ASSERT_GT(count, 0u);
  SolvarineFile file;
  IoDescriptor* io = file.GetIoDescriptor();
  ASSERT_NE(io, nullptr);
  io->AddRef();
  EXPECT_TRUE(io->GetLoadFlag());
  EXPECT_FALSE(io->GetSaveFlag());
  EXPECT_FALSE(io->GetThirdFlag());
  EXPECT_EQ(io->Size(), std::min<ULONG>(count, 10));
  for (ULONG k = 0; k < io->Size(); ++k) {
    EXPECT_EQ((*io)[k].saveable, 0u) << k;
    EXPECT_NE((*io)[k].extension.Text(), nullptr) << k;
  }
  io->Release();
}

// Every truncation and every single-byte change of the single-matrix file: a refusal leaves the
// workspace loaded before as it was, a load gives a table whose names and counts fit it.
TEST_F(SolvarineFileTest, EveryDamageOfTheGoldenFileIsRefusedCleanlyOrLoadsSoundly) {
  std::string golden = scratch_.File("golden.slv");
  Matrix* m = new Matrix(2, 3);
  m->AddRef();
  for (ULONG c = 1; c <= 2; ++c)
    for (ULONG r = 1; r <= 3; ++r) m->Set(c, r, float(10 * c + r));
  MvNames* cols = new MvNames(0u, 1u);
  cols->AddRef();
  cols->Add("a");
  cols->Add("b");
  MvNames* rows = new MvNames(0u, 1u);
  rows->AddRef();
  for (const char* t : {"s1", "s2", "s3"}) rows->Add(t);
  ASSERT_TRUE(SolvarineFile().SaveMatrix(golden.c_str(), nullptr, m, cols, rows));
  for (RefClass* o : {static_cast<RefClass*>(m), static_cast<RefClass*>(cols), static_cast<RefClass*>(rows)})
    o->Release();
  const Bytes good = readAll(golden);
  ASSERT_EQ(good.size(), 780u);
  loadSound(golden);
  const std::vector<std::string> loaded = dumpWorkspace();
  const std::string loadedData = mainDataText();
  ASSERT_EQ(loaded.size(), 1u);

  std::string path = scratch_.File("sweep.slv");
  int refused = 0, loads = 0;
  auto attempt = [&](const Bytes& bytes, const std::string& what) {
    writeAll(path, bytes);
    if (loadFrom(path)) {
      ++loads;
      // A file whose subset entry lost its class loads without a table.
      if (Matrix* t = qemGetMainDataMatrix()) {
        EXPECT_EQ(qemGetMainVarNames()->Size(), t->GetCols()) << what;
        EXPECT_EQ(qemGetMainSmpNames()->Size(), t->GetRows()) << what;
        EXPECT_EQ(qemGetNumIndepVars() + qemGetNumClassVars() + qemGetNumDepVars(), t->GetCols()) << what;
      } else {
        EXPECT_TRUE(dumpWorkspace().empty()) << what;
      }
      loadSound(golden);
    } else {
      ++refused;
      ASSERT_EQ(dumpWorkspace(), loaded) << what;
      ASSERT_EQ(mainDataText(), loadedData) << what;
    }
    while (void* e = err_IsError()) err_Clear(e);
  };
  for (size_t n = 0; n < good.size(); ++n) attempt(Bytes(good.begin(), good.begin() + n), "cut " + std::to_string(n));
  for (size_t k = 0; k < good.size(); ++k) {
    Bytes bad = good;
    bad[k] ^= 0x5A;
    attempt(bad, "byte " + std::to_string(k));
  }
  EXPECT_GE(refused, int(good.size()));  // every truncation at least
  EXPECT_GT(loads, 0);
  EXPECT_EQ(temporaries(), 0u);
}

}  // namespace
