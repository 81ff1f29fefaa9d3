// The data-file commands as a user drives them: file dialogs, boxes and drops answered from
// their queues, over the library with its real file kinds and the file-dialog component.
#include "solvarine/frame/data_file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interfaces/filedialog.h"
#include "platform/com/com.h"
#include "platform/com/error_info.h"
#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/dialog.h"
#include "platform/user/drop_files.h"
#include "platform/user/message.h"
#include "platform/user/window.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/files/io_descriptor.h"
#include "qem/files/file_set_manager.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/file_dlg_records.h"
#include "solvarine/dialogs/dlg_merge_drop.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/data_file_functions.h"
#include "solvarine/frame/file_dialog_call.h"
#include "solvarine/frame/startup.h"
#include "solvarine/frame/tests/file_commands_fixture.h"
#include "solvarine/resources/solvarine_resources.h"
#include "velmar/data/mv_name.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/transform_options.h"

namespace {

namespace fs = std::filesystem;
using platform::DialogStep;
using slvtest::FileCommandsFixture;

// A missing text becomes an empty string, since a std::string must not be built from null.
std::string lang(unsigned n) { return SlvGetStr(n) ? SlvGetStr(n) : ""; }

// The preference counts filters from 0 while the dialog counts them from 1, so a chosen filter 3
// reads back as 2.
ULONG openPref() { return qemUserPrefUIntGet("Defaults", "FileOpenFilter", "0/0/50"); }

// A file kind the library would refuse to load as data: its filter sorts among the others.
class OtherKindFile : public File {
 public:
  // Carries no data file type, so a command can find its filter in the list but has no data kind
  // to load it as.
  OtherKindFile() : File(kFileTypeNone, nullptr) {}
  IoDescriptor* GenIoDescriptor() override {
    auto* io = new IoDescriptor(1);
    // Marks the kind as loadable, so that its filter is offered in the open dialog.
    io->SetLoadFlag(true);
    (*io)[0].filter.Set("Pictures (*.pic)|*.pic|");
    (*io)[0].extension.Set("pic");
    (*io)[0].code = 1;
    (*io)[0].saveable = 0;
    return io;
  }
};

// The 1-based position of the filter whose description starts with the text.
ULONG filterIndexOf(const std::string& filters, const std::string& description) {
  // Each filter is two fields, each ended by a bar. In "A|*.a|B|*.b|" a search for "B" fails at
  // position 0, skips the bars at 1 and 5, and matches at 6 with index 2.
  ULONG index = 1;
  for (size_t at = 0; at < filters.size(); ++index) {
    if (filters.compare(at, description.size(), description) == 0) return index;
    at = filters.find('|', at);
    at = at == std::string::npos ? at : filters.find('|', at + 1);
    if (at == std::string::npos) break;
    ++at;
  }
  // No filter has position 0, so 0 can stand for not found.
  return 0;
}

std::string openFilters() {
  MvName* f = qemFSMGenAllFileFilters(true, false, false);
  // The name is held while its text is copied, as the release may destroy it.
  f->AddRef();
  std::string text = f->Text();
  f->Release();
  return text;
}

class DataFileCommandsTest : public FileCommandsFixture {
 protected:
  // The iris measurements without the class column: 150 samples of 4 variables.
  std::string irisTable(const std::string& name) {
    std::ifstream in(std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv");
    const std::string path = files_.File(name);
    std::ofstream out(path);
    // Drops the text up to the first comma, so "0,5.1,3.5" becomes "5.1,3.5"; the heading line
    // loses its first field in the same way. The stream closes on return, before a caller opens
    // the file.
    for (std::string line; std::getline(in, line);) out << line.substr(line.find(',') + 1) << "\n";
    return path;
  }
  // Loads without any dialog, so that no queued answer is used up and no preference is written.
  void loadIris(const std::string& name = "iris.csv") {
    FILE_TYPE_TAG type = 0;
    ULONG sub = 0;
    ASSERT_EQ(SlvLoadFile(irisTable(name).c_str(), &type, &sub), 1u) << testkit::NewestErrorText();
    // Clears the changed flag, so that the next command does not stop at the save prompt.
    qemDataChangedSet(false);
  }
  ULONG samples() const { return qemGetNumSamples(); }
  ULONG variables() const { return qemGetNumVariables(); }
};

TEST_F(DataFileCommandsTest, FilterTextsSplitIntoRowsAndAnOddCountIsRefused) {
  NStringChar* table = GenNSCFilter("A|*.a|B|*.b|");
  ASSERT_NE(table, nullptr);
  // One row for each filter, with the description in column 0 and the pattern in column 1. The
  // table belongs to the caller, who deletes it.
  ASSERT_EQ(table->DimensionSize(0), 2u);
  EXPECT_STREQ(table->Ref(0u, 0u), "A");
  EXPECT_STREQ(table->Ref(0u, 1u), "*.a");
  EXPECT_STREQ(table->Ref(1u, 0u), "B");
  EXPECT_STREQ(table->Ref(1u, 1u), "*.b");
  delete table;

  // Three items leave "B" without a pattern; the function returns null and leaves an error that
  // names itself as the source.
  EXPECT_EQ(GenNSCFilter("A|*.a|B|"), nullptr);
  std::string source;
  EXPECT_EQ(testkit::NewestError(&source), 20000u);
  EXPECT_EQ(source, "GenNSCFilter");
  ULONG severity = 0;
  err_GetSeverity(err_IsError(), severity);
  EXPECT_EQ(severity, 2u);
  EXPECT_EQ(testkit::NewestErrorParamText(), "The supplied filter string contains an odd number of items.");
}

TEST_F(DataFileCommandsTest, TheOpenDialogPreselectsTheFilterLastChosen) {
  const std::string csv = irisTable("iris.csv");
  // The answer is queued before the command because the dialog runs inside it. It holds whether
  // the dialog was confirmed, the file and the filter's position from 1.
  platform::QueueFileDialogAnswer({true, csv, 3});
  commands().FileOpen();
  platform::FileDialogRequest first = platform::LastFileDialogRequest();
  EXPECT_EQ(first.filterIndex, 1u) << "the first open dialog offers filter 1";
  EXPECT_EQ(first.title, lang(15240));
  EXPECT_EQ(openPref(), 2u) << "filter 3 is kept as 2/0/50";

  platform::QueueFileDialogAnswer({false, "", 0});
  commands().FileOpen();
  EXPECT_EQ(platform::LastFileDialogRequest().filterIndex, 3u);
  EXPECT_EQ(openPref(), 2u) << "a cancelled dialog writes nothing";
}

TEST_F(DataFileCommandsTest, ALoadedFileIsRecentTitledAndRebuildsTheTree) {
  const std::string csv = irisTable("iris.csv");
  // Looked up by its description, so the test does not depend on where the filter sorts.
  const ULONG csvFilter = filterIndexOf(openFilters(), "Comma");
  ASSERT_NE(csvFilter, 0u);
  platform::QueueFileDialogAnswer({true, csv, csvFilter});
  commands().FileOpen();
  EXPECT_EQ(samples(), 150u);
  EXPECT_EQ(variables(), 4u);
  EXPECT_EQ(recent_->GetTotalEntries(), 1u);
  // At least one refresh is asked for, not an exact number, as the title and the menus may be
  // refreshed more than once.
  EXPECT_GE(titles_, 1);
  EXPECT_GE(menus_, 1);
  EXPECT_EQ(treeCommands(), (std::vector<ULONG>{1}));
  MvName* current = qemFSMDataFileName();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(std::string(current->Text()), csv);
  // The current name comes with a reference that the caller has to give back.
  current->Release();
}

TEST(FilterForName, TheTypedExtensionPicksTheFilterElseTheChosenOneStands) {
  // Positions count from 0 here. "*.*" does not count as naming an extension, so "x.zz" stays with
  // the chosen filter 1 and does not move to filter 3.
  const char* filters = "A|*.a|B|*.b;*.C|Also B|*.b|All|*.*|";
  struct Case {
    const char* name;
    ULONG chosen, expected;
  } cases[] = {
      {"/d/x.a", 3, 0},    // the extension outranks the chosen filter
      {"/d/X.c", 0, 1},    // any of a filter's patterns, without regard to case
      {"/d/x.b", 2, 2},    // two filters name it: the chosen one keeps it
      {"/d/x.b", 0, 1},    // else the first that names it
      {"/d/x.zz", 1, 1},   // an extension nobody names
      {"/d.a/x", 1, 1},    // a dot in a folder is no extension
      {"/d/x.", 2, 2},     // nor a trailing dot
      {"/d/x.*", 0, 0},    // a wildcard typed is no kind
  };
  for (const Case& c : cases) EXPECT_EQ(FilterForName(filters, c.name, c.chosen), c.expected) << c.name;
}

// A ".csv" typed while the first filter (the projects') is offered, as in a first open dialog.
TEST_F(DataFileCommandsTest, ATypedExtensionDecidesTheKindOverTheOfferedFilter) {
  const ULONG projects = 1, csvFilter = filterIndexOf(openFilters(), "Comma");
  ASSERT_NE(csvFilter, 0u);
  // The two filters must stand for different kinds, or a load could succeed without the extension
  // having decided anything. The function counts filters from 0, hence the subtraction.
  ASSERT_NE(qemFSMExtractNthFileType(openFilters().c_str(), projects - 1, nullptr, nullptr),
            qemFSMExtractNthFileType(openFilters().c_str(), csvFilter - 1, nullptr, nullptr));
  struct Case {
    const char* file;
    ULONG filter, samples;
  } cases[] = {
      {"iris.csv", projects, 150},
      {"IRIS.CSV", projects, 150},
      {"iris.measured", csvFilter, 150},  // no kind of that name: the filter decides
      {"iris.measured", projects, 0},     // and a project's reading refuses it
  };
  for (const Case& c : cases) {
    // Each case starts from an empty table, so the samples counted below come from its own load,
    // and the cleared flag keeps the save prompt away.
    SlvCreateEmptyDataset();
    qemDataChangedSet(false);
    platform::QueueFileDialogAnswer({true, irisTable(c.file), c.filter});
    commands().FileOpen();
    EXPECT_EQ(samples(), c.samples) << c.file << " through filter " << c.filter;
    EXPECT_EQ(openPref(), c.filter - 1) << "the filter the user chose is the one kept";
  }
}

TEST_F(DataFileCommandsTest, AnSlv2NameLoadsAsAStoreTreeWhateverTheFilter) {
  loadIris();
  // The mixed case of the extension shows that it is recognised without regard to case.
  const std::string tree = files_.File("a.SlV2");
  ASSERT_TRUE(SlvSaveDataFileAs(tree.c_str(), kFileTypeStoreTree, 0));
  SlvCreateEmptyDataset();
  qemDataChangedSet(false);
  // The table must be empty here, or the 150 below could be left over from the first load.
  ASSERT_EQ(samples(), 0u);
  platform::QueueFileDialogAnswer({true, tree, filterIndexOf(openFilters(), "Comma")});
  commands().FileOpen();
  EXPECT_EQ(samples(), 150u) << "read as the store's own tree, not as comma-separated text";
  EXPECT_EQ(boxesShown(), 0u);
}

TEST_F(DataFileCommandsTest, AFilterOfAKindBeyondTheDataKindsLoadsNothing) {
  // Added before the filter text is generated, since that text lists the kinds known at that
  // moment.
  ASSERT_TRUE(qemFSMGet()->Add(new OtherKindFile));
  const std::string picture = files_.File("a.pic");
  std::ofstream(picture) << "x";
  const ULONG pictures = filterIndexOf(openFilters(), "Pictures");
  ASSERT_NE(pictures, 0u);
  platform::QueueFileDialogAnswer({true, picture, pictures});
  commands().FileOpen();
  EXPECT_EQ(samples(), 0u);
  EXPECT_EQ(recent_->GetTotalEntries(), 0u);
  // A load that is tried and fails still rebuilds the tree, so an empty list shows that the
  // command stopped before loading.
  EXPECT_TRUE(treeCommands().empty()) << "no load was tried";
  EXPECT_EQ(openPref(), pictures - 1) << "the dialog was confirmed";
}

TEST_F(DataFileCommandsTest, AFailedLoadShowsItsBox) {
  const std::string broken = files_.File("broken.slv");
  std::ofstream(broken) << "not a project";
  EXPECT_EQ(commands().FileLoad(broken.c_str(), kFileTypeNative, 0, 1), 0u);
  EXPECT_EQ(lastBox().caption, lang(10008));
  EXPECT_EQ(lastBox().text, lang(10006));
  // The mask keeps the icon bits of the style and leaves out the buttons.
  EXPECT_EQ(lastBox().style & 0xF0, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(recent_->GetTotalEntries(), 0u);
  EXPECT_EQ(treeCommands(), (std::vector<ULONG>{1})) << "the tree is rebuilt on every road";
}

TEST_F(DataFileCommandsTest, TheSavePromptAnswersAsTheUserDid) {
  struct Case {
    const char* what;
    bool changed;
    bool forced;
    int answer;       // the box's answer (0: no box is expected)
    bool saveAsShown;  // the save-as dialog, cancelled, was asked
    int stops;
  } cases[] = {
      {"unchanged data ask nothing", false, false, 0, false, 0},
      {"Cancel stops", true, false, IDCANCEL, false, 1},
      {"Yes with save-as forced, cancelled there, stops", true, true, IDYES, true, 1},
      {"No goes on", true, false, IDNO, false, 0},
  };
  // One load serves all the cases, as none of them saves or replaces the data.
  loadIris();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qemDataChangedSet(c.changed);
    qemFileForceSaveAs(c.forced);
    const ULONG before = boxesShown();
    // Queued only where a box is expected, so that no answer is left over for a later case.
    if (c.answer) platform::QueueMessageBoxAnswer(c.answer);
    // Leaves exactly one cancelled answer in the queue. The number left after the call then shows
    // whether the save-as dialog was opened: 0 if it took the answer, 1 if not.
    platform::ClearFileDialogAnswers();
    platform::QueueFileDialogAnswer({false, "", 0});
    EXPECT_EQ(commands().ShouldSaveFile(), c.stops);
    // The box count runs on through the test, so only its growth belongs to this case.
    EXPECT_EQ(boxesShown() - before, c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(lastBox().text, lang(10007));
      EXPECT_EQ(lastBox().caption, lang(10010));
      EXPECT_EQ(lastBox().style & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
    }
    EXPECT_EQ(platform::QueuedFileDialogAnswers(), c.saveAsShown ? 0u : 1u);
    if (c.saveAsShown) {
      EXPECT_EQ(platform::LastFileDialogRequest().title, lang(15230));
    }
  }

  // Cancel stops a new workspace; the data stay.
  qemDataChangedSet(true);
  qemFileForceSaveAs(false);
  platform::QueueMessageBoxAnswer(IDCANCEL);
  commands().FileNew();
  EXPECT_EQ(samples(), 150u);
}

// A save that fails stops the command too, so the unsaved work is not replaced.
TEST_F(DataFileCommandsTest, AFailedSaveAtThePromptStops) {
  loadIris();
  // The folder does not exist, so writing the file must fail.
  MvName* gone = new MvName((files_.Path() / "no-such-folder" / "iris.csv").string().c_str(), 0);
  gone->AddRef();
  // With a name and a kind set and save-as not forced, Yes saves in place and opens no file
  // dialog.
  qemFSMSetCurrentFile(gone, qemFSMExtractNthFileType(openFilters().c_str(), 1, nullptr, nullptr), 0);
  gone->Release();
  qemFileForceSaveAs(false);
  qemDataChangedSet(true);
  platform::QueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(commands().ShouldSaveFile(), 1);
  // The first answer was used up by the direct call; the new-file command asks again and needs its
  // own.
  platform::QueueMessageBoxAnswer(IDYES);
  commands().FileNew();
  EXPECT_EQ(samples(), 150u);
}

TEST_F(DataFileCommandsTest, ANameWithAWildcardTakesTheTypesExtension) {
  loadIris();
  ULONG sub = 0;
  // Position 1, counted from 0, is the comma-separated filter here; the call also fills in the
  // sub-kind that the save needs.
  const FILE_TYPE_TAG csv = qemFSMExtractNthFileType(openFilters().c_str(), 1, &sub, nullptr);
  ASSERT_NE(csv, 0u);
  const std::string pattern = (files_.Path() / "data.*").string();
  ASSERT_TRUE(SlvSaveFile(pattern.c_str(), csv, sub));
  EXPECT_TRUE(fs::exists(files_.Path() / "data.csv"));
  MvName* current = qemFSMDataFileName();
  // The workspace keeps the name with the star already replaced, so a later save in place goes to
  // the real file.
  EXPECT_EQ(std::string(current->Text()), (files_.Path() / "data.csv").string());
  current->Release();
}

TEST_F(DataFileCommandsTest, SavingInPlaceWithoutANameStopsWithItsBox) {
  // A null name with an unknown kind asks for a save in place, which cannot be done because the
  // workspace has no file name yet.
  EXPECT_FALSE(SlvSaveFile(nullptr, kFileTypeUnknown, 0));
  EXPECT_EQ(lastBox().caption, lang(10009));
  EXPECT_EQ(lastBox().text, lang(10013));
  EXPECT_EQ(lastBox().style & 0xF0, static_cast<UINT>(MB_ICONHAND));
}

TEST_F(DataFileCommandsTest, SaveAsProposesTheNameWithTheFiltersExtensionAndKeepsTheFilterOnlyWhenSaved) {
  loadIris();
  ASSERT_TRUE(WriteFilterPref(kFileSaveAsFilter, 1));  // the second save filter: "*.tsv;*.txt"
  std::string proposed;
  // A scripted dialog is used because the proposed name can be read from its edit field only while
  // the dialog is open; a queued answer would give no chance to look.
  platform::QueueDialogScript(platform::kFileSaveTemplate, {DialogStep::Inspect([&](HWND d) {
                                                               char text[256] = {};
                                                               GetDlgItemText(d, platform::kFileDlgName, text, 256);
                                                               proposed = text;
                                                             }),
                                                             DialogStep::Click(IDCANCEL)});
  EXPECT_EQ(commands().DoSaveAs(), 0);
  // The extension of iris.csv is replaced by the first pattern of the filter, so "*.tsv;*.txt"
  // gives tsv.
  EXPECT_EQ(proposed, "iris.tsv");
  // The stored 1 counts from 0, so the dialog opens on its second filter.
  EXPECT_EQ(platform::LastFileDialogRequest().filterIndex, 2u);
  EXPECT_EQ(ReadFilterPref(kFileSaveAsFilter), 1u) << "cancelled: the filter stays";

  const std::string target = files_.File("saved.csv");
  platform::QueueFileDialogAnswer({true, target, 1});
  EXPECT_EQ(commands().DoSaveAs(), 1);
  EXPECT_TRUE(fs::exists(target));
  // Filter 1 of the confirmed dialog is stored as 0, in place of the 1 written at the start.
  EXPECT_EQ(ReadFilterPref(kFileSaveAsFilter), 0u);
  EXPECT_EQ(recent_->GetTotalEntries(), 1u);
  EXPECT_FALSE(qemFileSaveAsForced()) << "the data have a name and kind of their own now";
}

TEST_F(DataFileCommandsTest, MergingTwoCopiesAsSamplesTriplesTheRows) {
  loadIris();
  const std::string a = irisTable("a.csv"), b = irisTable("b.csv");
  // For several files the single name stays empty and the list carries them; filter 2 is stored as
  // 1 below.
  platform::QueueFileDialogAnswer({true, "", 2, {a, b}});
  commands().MergeFiles(true);
  // The two files are added below the 150 rows already loaded: 150 + 2 * 150 = 450, with the 4
  // columns unchanged.
  EXPECT_EQ(samples(), 450u);
  EXPECT_EQ(variables(), 4u);
  EXPECT_EQ(platform::LastFileDialogRequest().title, lang(10396));
  EXPECT_EQ(ReadFilterPref(kFileMergeFilter), 1u);
}

TEST_F(DataFileCommandsTest, TransposingWithSubsetsAsksFirst) {
  loadIris();
  // One bitmap spans the columns and the other the rows. Each is held across the call that makes
  // the subset and let go afterwards.
  auto* cols = new DataBitmap(qemGetNumVariables(), false, 1);
  auto* rows = new DataBitmap(qemGetNumSamples(), false, 1);
  cols->AddRef(), rows->AddRef();
  ASSERT_NE(qemXSMNew("Half", cols, rows), kNoHandle);
  cols->Release(), rows->Release();
  ASSERT_GT(qemXSMPopulation(), 1u);

  platform::QueueMessageBoxAnswer(IDNO);
  commands().FileTranspose();
  EXPECT_EQ(lastBox().caption, lang(10010));
  EXPECT_EQ(lastBox().text, lang(10017));
  EXPECT_EQ(samples(), 150u) << "No changes nothing";
  EXPECT_EQ(variables(), 4u);

  platform::QueueMessageBoxAnswer(IDYES);
  commands().FileTranspose();
  // Rows and columns change places: 150 samples of 4 variables become 4 samples of 150.
  EXPECT_EQ(samples(), 4u);
  EXPECT_EQ(variables(), 150u);
  EXPECT_EQ(treeCommands().back(), 1u);
}

TEST_F(DataFileCommandsTest, TransposingWithAResultAsksAndNoKeepsIt) {
  loadIris();
  // The holder owns the copied options to the end of the test, so the plain pointer cast from it
  // stays valid for the run.
  Counted<Options> options = Counted<Options>::Hold(qemAlgOptGenCopy("PCA", false));
  auto* pca = dynamic_cast<PCAOptions*>(options.get());
  ASSERT_NE(pca, nullptr);
  pca->SetComponents(2);
  Counted<Options> xform = Counted<Options>::Hold(qemAlgOptGenCopy("XFORM", false));
  AlgResultID* result = qemAlgorithmRun("PCA", qemXSMFullData(), pca, xform.get());
  ASSERT_NE(result, nullptr) << testkit::NewestErrorText();
  // This gives up only the test's reference; the result stays in the workspace, as the next check
  // confirms.
  result->Release();
  ASSERT_TRUE(qemAlgResultsExist());
  const ULONG before = boxesShown();
  platform::QueueMessageBoxAnswer(IDNO);
  commands().FileTranspose();
  EXPECT_EQ(boxesShown() - before, 1u);
  // The same question as for subsets, so the user sees one prompt whichever of the two would be
  // affected.
  EXPECT_EQ(lastBox().text, lang(10017));
  EXPECT_EQ(lastBox().style & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
  EXPECT_TRUE(qemAlgResultsExist());
  EXPECT_EQ(samples(), 150u);
}

// A window that takes drops and hands their handles over as the frame does.
class DropTarget {
 public:
  explicit DropTarget(std::function<void(HDROP)> take) {
    // Set before the window is made, because messages can reach the procedure while it is being
    // created.
    taker() = std::move(take);
    WNDCLASS wc{0, proc, 0, 0, 0, "FileCommandsDropTarget"};
    RegisterClass(&wc);
    // The extended style makes the window accept drops; without it no drop message would arrive.
    hwnd_ = CreateWindowEx(WS_EX_ACCEPTFILES, "FileCommandsDropTarget", "drops", WS_VISIBLE, 10, 10, 200, 150, 0, 0,
                           0, nullptr);
  }
  ~DropTarget() { DestroyWindow(hwnd_); }
  // A copy would destroy the same window a second time.
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;
  void drop(const std::vector<std::string>& names) {
    // The point lies inside the window, which covers 10 to 210 across and 10 to 160 down.
    ASSERT_TRUE(platform::DropFiles(names, POINT{50, 50}));
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }

 private:
  static std::function<void(HDROP)>& taker() {
    static std::function<void(HDROP)> t;
    return t;
  }
  static LRESULT proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
      // The handle passes to the handler, which has to free the drop; the procedure does not.
      taker()(static_cast<HDROP>(wParam));
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  HWND hwnd_ = 0;
};

TEST_F(DataFileCommandsTest, DroppedFilesLoadOrAskHowToMergeAndTheDropIsAlwaysFreed) {
  struct Case {
    const char* what;
    int files;
    bool dataChanged;  // the save prompt, answered Cancel
    bool mergeOk;
    ULONG samples;
    int asks;
  } cases[] = {
      {"one file loads", 1, false, false, 150, 0},
      {"three files, the merge kind cancelled", 3, false, false, 0, 1},
      {"three files merged as samples", 3, false, true, 450, 1},
      {"the save prompt cancelled", 1, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlvCreateEmptyDataset();
    qemDataChangedSet(c.dataChanged);
    if (c.dataChanged) platform::QueueMessageBoxAnswer(IDCANCEL);
    mergeAsks_ = 0;
    mergeAnswer_ = c.mergeOk;
    std::vector<std::string> names;
    for (int i = 0; i < c.files; ++i) names.push_back(irisTable("drop" + std::to_string(i) + ".csv"));
    HDROP seen = 0;
    // The handler notes the handle before the names are taken, so that the drop can be examined
    // after it was freed.
    DropTarget target([&](HDROP drop) {
      seen = drop;
      commands().DropFiles(TakeDroppedNames(drop));
    });
    target.drop(names);
    ASSERT_NE(seen, HDROP(0));
    // Index 0xFFFFFFFF asks for the number of files, and a freed drop gives 0. This is checked in
    // every case, also when the user cancels.
    EXPECT_EQ(DragQueryFile(seen, 0xFFFFFFFFu, nullptr, 0), 0u) << "the drop is freed";
    EXPECT_EQ(samples(), c.samples);
    EXPECT_EQ(mergeAsks_, c.asks);
  }
}

// The merge-drop dialog itself asks the kind: Variables, then OK, loads the first and merges the
// others beside it.
TEST_F(DataFileCommandsTest, ThreeFilesDroppedAreMergedAsTheDialogSays) {
  // The real dialog needs its template, so the program's resources are registered in a module
  // before it runs.
  TModule module("solvarine", qemHInstance());
  RegisterSolvarineResources(&module);
  TWindow owner{nullptr, "Owner"};
  owner.Attr.Style = WS_VISIBLE;
  ASSERT_TRUE(owner.Create());
  FileCommandFrame f = frame();
  // Only this callback is replaced, so the dialog decides the kind while the rest of the frame is
  // still the fixture's.
  f.askMergeKind = [&](bool* asSamples) { return DlgMergeDrop(&owner, &module, asSamples).Execute() == IDOK; };
  platform::ClearDialogRuns();
  platform::QueueDialogScript("MERGEDROP_DLG", {DialogStep::Click(103), DialogStep::Click(IDOK)});
  DataFileCommands(f).DropFiles({irisTable("d1.csv"), irisTable("d2.csv"), irisTable("d3.csv")});
  ASSERT_EQ(platform::DialogRuns().size(), 1u);
  EXPECT_EQ(samples(), 150u);
  // Merging as variables puts the files side by side: 3 * 4 = 12 columns, with the rows still 150.
  EXPECT_EQ(variables(), 12u);
  EXPECT_EQ(shows_, 1) << "the frame comes up once the merge is done";
}

TEST_F(DataFileCommandsTest, TheCommandLineFileLoadsOnceOrReportsWhyNot) {
  // The start-up arguments are shared by the whole process. A load that succeeds clears the name,
  // so a second call would not load it again.
  StartupArgs().cmdLineFile = irisTable("cmd.csv");
  commands().LoadCmdLineFile();
  EXPECT_EQ(samples(), 150u);
  EXPECT_EQ(titles_, 1);
  EXPECT_EQ(treeCommands(), (std::vector<ULONG>{1}));
  EXPECT_TRUE(StartupArgs().cmdLineFile.empty());

  const std::string missing = files_.File("missing.csv");
  StartupArgs().cmdLineFile = missing;
  const ULONG before = boxesShown();
  commands().LoadCmdLineFile();
  EXPECT_GT(boxesShown(), before) << "the load's error is reported";
  EXPECT_NE(lastBox().text.find(missing), std::string::npos) << lastBox().text;
  // After a failure the name stays, so the test clears it itself to keep it from later tests.
  EXPECT_EQ(StartupArgs().cmdLineFile, missing);
  StartupArgs().cmdLineFile.clear();
}

// Stands in for the component: none can be made, or each call fails with a description.
class StandInDialogs final : public IOpenDataFile_1, public ISupportErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // Both bases derive from IUnknown, so each cast picks the matching part of the object. A
    // request for IUnknown gives the same pointer each time, as COM requires for identity.
    if (iid == IID_IUnknown || iid == IID_IOpenDataFile_1)
      *object = static_cast<IOpenDataFile_1*>(this);
    else if (iid == IID_ISupportErrorInfo)
      *object = static_cast<ISupportErrorInfo*>(this);
    else
      return *object = nullptr, E_NOINTERFACE;
    return S_OK;
  }
  // Fixed counts, because the object is a member of the factory and must not be deleted through a
  // release.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // A COM caller asks this before it relies on an error description; with another answer the text
  // could be ignored.
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
  HRESULT OpenFile(IShareData*, STOR_VANE_ID) override { return fail(); }
  HRESULT SaveFile(IShareData*, STOR_VANE_ID) override { return fail(); }
  HRESULT OpenFiles(IShareData*, STOR_VANE_ID) override { return fail(); }

 private:
  HRESULT fail() {
    // The description is set before the failing result is returned, so that it is there when the
    // caller looks for it.
    platform::SetErrorDescription(IID_IOpenDataFile_1, "The stand-in dialog failed.");
    return E_FAIL;
  }
};

class StandInFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override {
    // A failed creation also sets the out pointer to null, as COM callers expect.
    if (!makes) return *object = nullptr, E_FAIL;
    return dialogs.QueryInterface(iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  // Chooses the failure: false means that no dialog object can be made, true that one is made
  // whose calls fail.
  bool makes = false;
  StandInDialogs dialogs;
};

TEST_F(DataFileCommandsTest, AMissingOrFailingComponentEndsTheCommandAndKeepsTheWork) {
  loadIris();
  StandInFactory factory;
  DWORD cookie = 0;
  // From here until it is revoked, this factory answers for the file-dialog class in the process.
  ASSERT_EQ(CoRegisterClassObject(CLSID_FileDialogs, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  for (bool makes : {false, true}) {
    SCOPED_TRACE(makes ? "the dialog fails" : "no component");
    factory.makes = makes;
    const ULONG before = boxesShown();
    commands().FileOpen();
    commands().MergeFiles(true);
    EXPECT_EQ(commands().DoSaveAs(), 0);
    // Open, merge and save-as each show one box, which makes three in each round.
    EXPECT_EQ(boxesShown() - before, 3u) << "each command reports its failure";
    EXPECT_NE(lastBox().text.find(makes ? "The stand-in dialog failed." : "Cannot get the IOpenDataFile_1 interface."), std::string::npos)
        << lastBox().text;
    EXPECT_TRUE(exits().empty()) << "the program goes on";
    EXPECT_EQ(samples(), 150u);
  }
  // Revoked before the factory goes out of scope, or COM would keep a pointer to a destroyed local
  // object.
  CoRevokeClassObject(cookie);
}

}  // namespace
