// The frame's selection, preference, font, object-manager and small commands, run through the
// frame as its command table runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "platform/owl/command_enabler.h"
#include "platform/owl/mdi.h"
#include "platform/user/combo_box.h"
#include "platform/user/font_chooser.h"
#include "platform/user/list_box.h"
#include "platform/user/message_beep.h"
#include "platform/user/message_box.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_string.h"
#include "solvarine/dialogs/create_pref_dlg.h"
#include "solvarine/dialogs/delete_prefs_dlg.h"
#include "solvarine/dialogs/load_prefs_dlg.h"
#include "solvarine/dialogs/tests/table_dialog_fixture.h"
#include "solvarine/frame/pref_commands.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

using platform::DialogStep;
namespace fs = std::filesystem;

// Names of the dialog templates that the tests below queue their scripts under. The later checks
// on DialogRuns show whether the dialog was opened and how it was closed.
constexpr const char* kSelectBest = "SELECT_BEST_DLG";
constexpr const char* kActiveClass = "SELECT_ACTIVEC_DLG";

// Runs the frame's commands directly through TLocaleFrame methods. A test queues the answers
// first, calls the command, then reads the outcome from the preference set, the workspace, the
// recorded dialog runs and the box count. The protected helpers read those places back, and
// TearDown undoes what the tests hang on the library state and the callback.
class FramePrefCommandsTest : public slvtest::TableDialogFixture {
 protected:
  void SetUp() override {
    TableDialogFixture::SetUp();
    useRecordingStore();
    makePrefs();
    platform::ClearMessageBoxAnswers();
    // The baseline is taken last, so a box shown while the fixture was being set up is not counted
    // against the test.
    boxes_ = platform::MessageBoxCount();
  }
  void TearDown() override {
    // The manager's window and the chart set go before the base fixture is torn down. The set
    // still refers to the fixture's chart, so it has to let go while that chart exists.
    closeManager();
    LibraryState& s = qemLibraryState();
    if (s.chartSet) s.chartSet->Release();
    // The library state outlives the test. The cleared pointer makes chartInSet build a new set
    // next time instead of using the released one.
    s.chartSet = nullptr;
    TableDialogFixture::TearDown();
  }
  // Boxes shown since the last call.
  ULONG newBoxes() {
    ULONG shown = platform::MessageBoxCount() - boxes_;
    // Moving the baseline means that reading the count also uses it up: with two boxes shown, a
    // first call gives 2 and a second call straight after gives 0. Call it once per check.
    boxes_ = platform::MessageBoxCount();
    return shown;
  }
  // The entry's value text as the set stores it; "<missing>" without the entry.
  static std::string storedText(const char* section, const char* key) {
    // Each row holds the entry's key in column 0 and its value text in column 2. A null table, as
    // for a section without entries, skips the loop and leaves "<missing>".
    NStringChar* rows = qemUserPrefGenEntries(section);
    std::string found = "<missing>";
    for (ULONG r = 0; rows && r < rows->DimensionSize(0); ++r) {
      const char* name = rows->Ref(r, 0);
      const char* value = rows->Ref(r, 2);
      // An entry that exists with a null value gives an empty string, so it can be told from an
      // absent one. The text is copied here because the rows are let go below.
      if (name && std::string(name) == key) found = value ? value : "";
    }
    if (rows) rows->ShakeTag();
    return found;
  }
  static std::vector<std::string> sets() {
    std::vector<std::string> out;
    // A null list means no sets and gives an empty vector. Otherwise a reference is held while the
    // names are copied, and the index starts from the list's own base, not from zero.
    if (MvNames* all = qemUserPrefGenAllSets()) {
      all->AddRef();
      for (ULONG i = 0; i < all->Size(); ++i) out.push_back(all->Ref(all->GetBaseIndex() + i));
      all->Release();
    }
    return out;
  }
  // The frame made at the size given, as the start makes it.
  void makeFrame(int width, int height) {
    // The position and size must be in Attr before Create, which makes the window from them. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    frame().Attr.X = 0;
    frame().Attr.Y = 0;
    frame().Attr.W = width;
    frame().Attr.H = height;
    ASSERT_TRUE(frame().Create());
  }
  // The window's rectangle in the client's coordinates: left, top, width, height.
  std::vector<LONG> inClient(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT corner{r.left, r.top};
    // GetWindowRect answers in screen coordinates. Only the corner needs converting, since width
    // and height are differences and stay the same in either system.
    ScreenToClient(frame().GetClientWindow()->GetHandle(), &corner);
    return {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
  }
  // A chart in the chart set, counting the verbs it is sent.
  slvtest::RecordingChart& chartInSet() {
    LibraryState& s = qemLibraryState();
    // The set is made on first use and kept by the library state with one reference, which
    // TearDown releases. Later calls in the same test reuse it.
    if (!s.chartSet) {
      s.chartSet = new ChartSetManager(10, 10);
      s.chartSet->AddRef();
    }
    slvtest::RecordingChart& chart = activeChart();
    s.chartSet->Add(&chart);
    chart.AddRef();  // the fixture deletes it, after the set let it go
    return chart;
  }
  static int count(const slvtest::RecordingChart& chart, const std::string& verb) {
    int n = 0;
    // The comparison adds 1 or 0. The total covers everything received since the chart was made,
    // so a second command that sends nothing leaves the earlier count standing.
    for (const auto& r : chart.received) n += r.verb == verb;
    return n;
  }
  void closeManager() {
    ObjectManager* manager = callback().GetObjectManager();
    // The recording manager belongs to the fixture, so it is left alone here. With no manager set
    // there is nothing to do, which lets TearDown call this after a test has already closed its
    // own.
    if (!manager || manager == made_) return;
    // The callback drops its pointer before the window closes, so nothing can reach the manager
    // through it during or after the closing.
    callback().SetObjectManager(nullptr);
    if (manager->GetTWindow()) manager->WindowClosing();
  }
  // Selects the list or combo item of that text, as a click on it would.
  static DialogStep pick(int id, const char* text, bool combo) {
    // The step runs later, when the dialog is open, so it carries its own copy of the text and not
    // the caller's pointer.
    std::string t = text;
    return DialogStep::Inspect([id, t, combo](HWND dialog) {
      // The index is looked up inside the open dialog, because its lists are filled only then. A
      // start of -1 searches from the first item, and a negative answer means that no item has
      // exactly this text.
      LRESULT at = SendMessage(GetDlgItem(dialog, id), combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
                               static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.c_str()));
      ASSERT_GE(at, 0) << t;
      // The selection goes through a SelectItems step, so it takes the same path as steps that a
      // test queues with a known index.
      EXPECT_TRUE(platform::RunDialogStep(dialog, DialogStep::SelectItems(id, {static_cast<int>(at)})));
    });
  }

  ObjectManager* made_ = nullptr;  // the fixture's recording manager, when a test uses it

 private:
  // Box count at the last newBoxes call, or at the end of SetUp before the first one.
  ULONG boxes_ = 0;
};

TEST_F(FramePrefCommandsTest, TheChartLabelsAreSetBackAtEveryStart) {
  // Both labels are first given a value that differs from the default. Without that, the checks
  // would also pass if the command wrote nothing.
  ASSERT_TRUE(qemUserPrefStrSet("Charts", "AxisLabelForVarOrientPlots", "Foo"));
  ASSERT_TRUE(qemUserPrefStrSet("Charts", "AxisLabelForSmpOrientPlots", "Foo"));
  frame().EstablishDefaultChartPreferences();
  EXPECT_EQ(storedText("Charts", "AxisLabelForVarOrientPlots"), "Variable");
  EXPECT_EQ(storedText("Charts", "AxisLabelForSmpOrientPlots"), "Sample");
}

// Neither command has a set to work on, as this test creates none. Both must stop at the message
// box, which is why no dialog script is queued.
TEST_F(FramePrefCommandsTest, DeleteAndLoadWithNoSetTellSoAndOpenNoDialog) {
  struct Case {
    void (TLocaleFrame::*command)();
    const char* caption;
  };
  for (const Case& c : {Case{&TLocaleFrame::DeletePrefs, "Nothing To Delete"},
                        Case{&TLocaleFrame::LoadPrefs, "Nothing to Load"}}) {
    SCOPED_TRACE(c.caption);
    (frame().*c.command)();
    EXPECT_EQ(newBoxes(), 1u);
    platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, "No Preference files were found.");
    // The mask 0xF0 keeps the icon bits of the style and drops the button bits in the low four, so
    // the check does not depend on which buttons the box has.
    EXPECT_EQ(box.style & 0xF0u, static_cast<unsigned>(MB_ICONEXCLAMATION));
  }
  // DialogRuns covers both passes of the loop, so one check after it is enough for the two
  // commands.
  EXPECT_TRUE(platform::DialogRuns().empty());
}

TEST_F(FramePrefCommandsTest, CreateMakesTheNamedSetAndAnyRefusalIsQemsReport) {
  platform::QueueDialogScript(kCreatePrefsTemplate, {DialogStep::Type(101, "Mine"), DialogStep::Click(IDOK)});
  frame().CreatePrefs();
  EXPECT_EQ(sets(), std::vector<std::string>{"Mine"});
  EXPECT_EQ(newBoxes(), 0u);

  // A name is typed before Cancel, so the unchanged list shows that the typed text is dropped and
  // not just that the field was empty.
  platform::QueueDialogScript(kCreatePrefsTemplate, {DialogStep::Type(101, "Gone"), DialogStep::Click(IDCANCEL)});
  frame().CreatePrefs();
  EXPECT_EQ(sets(), std::vector<std::string>{"Mine"});

  // A folder where the set's file would go: the set cannot be written. qem only logs why, so
  // the box says that it failed; a record qem left pending is what the box shows.
  fs::create_directory(root_ / "prefs" / "Other.prf");
  // The same refused save runs twice: first with no error record waiting, where the general text
  // is expected, then with one declared beforehand, whose file name must appear in the box.
  struct Case {
    bool pending;
    std::string text;
  };
  for (const Case& c : {Case{false, "The preference set could not be saved."}, Case{true, "Pending.prf"}}) {
    SCOPED_TRACE(c.text);
    if (c.pending) err_Declare("Storvane::OpenFile", ERR_ERROR, 10195, 1, ERR_PARAM_STRING, "Pending.prf");
    platform::QueueDialogScript(kCreatePrefsTemplate, {DialogStep::Type(101, "Other"), DialogStep::Click(IDOK)});
    frame().CreatePrefs();
    EXPECT_EQ(newBoxes(), 1u);
    EXPECT_NE(platform::LastMessageBoxRequest().text.find(c.text), std::string::npos)
        << platform::LastMessageBoxRequest().text;
    // The command must have taken the pending record while reporting it. One left behind would
    // show up again in a later, unrelated report.
    EXPECT_EQ(err_IsError(), nullptr);
    // The folder named Other.prf is not counted as a set, so the list still holds only the one
    // made at the start.
    EXPECT_EQ(sets(), std::vector<std::string>{"Mine"});
  }
}

TEST_F(FramePrefCommandsTest, LoadRedrawsTheOpenPlotsOnlyWhenTheSetLoaded) {
  ASSERT_TRUE(qemUserPrefCreate("Good"));
  {
    // A set file that is not one: listed, but it cannot be loaded.
    std::ofstream bad(root_ / "prefs" / "Bad.prf");
    bad << "not a set";
  }
  // The chart has to be in the library's chart set before the command runs, since its received
  // verbs are what shows whether the plots were told to reload.
  slvtest::RecordingChart& chart = chartInSet();
  platform::QueueDialogScript(kLoadPrefsTemplate, {pick(102, "Good", false), DialogStep::Click(IDOK)});
  frame().LoadPrefs();
  EXPECT_EQ(count(chart, "ReloadPrefs"), 1);
  EXPECT_EQ(newBoxes(), 0u);

  platform::QueueDialogScript(kLoadPrefsTemplate, {pick(102, "Bad", false), DialogStep::Click(IDOK)});
  frame().LoadPrefs();
  // The count is cumulative: the 1 comes from loading "Good", and a reload after the failed "Bad"
  // would have made it 2.
  EXPECT_EQ(count(chart, "ReloadPrefs"), 1);
  EXPECT_EQ(newBoxes(), 1u);
  EXPECT_NE(platform::LastMessageBoxRequest().text.find("Bad.prf"), std::string::npos)
      << platform::LastMessageBoxRequest().text;
}

TEST_F(FramePrefCommandsTest, ChoosingAnotherClassActivatesItAndUpdatesTheShownPlot) {
  makeTable(2, 2, 0, 5);
  ASSERT_TRUE(qemACActivate(1));
  slvtest::RecordingChart& chart = activeChart();
  // Item 1 is the class already active, so OK changes nothing and the chart receives no verb at
  // all. Item 2 below is a real change: the active class becomes 2 and the chart gets one
  // InitPlot.
  platform::QueueDialogScript(kActiveClass, {DialogStep::SelectItems(201, {1}), DialogStep::Click(IDOK)});
  frame().ShowCVarList();
  EXPECT_EQ(qemACGet(), 1u);
  EXPECT_TRUE(chart.received.empty());

  platform::QueueDialogScript(kActiveClass, {DialogStep::SelectItems(201, {2}), DialogStep::Click(IDOK)});
  frame().ShowCVarList();
  EXPECT_EQ(qemACGet(), 2u);
  EXPECT_EQ(count(chart, "InitPlot"), 1);
  // The plot's request lived on its own stack: the chart must not let it go later.
  for (auto& r : chart.received)
    if (r.verb == "InitPlot") r.record = nullptr;
}

TEST_F(FramePrefCommandsTest, NoClassClearsTheClassAndDuplicateBeepsOnce) {
  makeTable(2, 1, 0, 4);
  ASSERT_TRUE(qemACActivate(1));
  frame().OpsNoClass();
  // Zero is the answer when no class is active; the classes themselves are numbered from 1.
  EXPECT_EQ(qemACGet(), 0u);
  // The beep counter keeps running, so the test compares it with its value just before the command
  // instead of expecting a fixed number.
  ULONG beeps = platform::MessageBeepCalls();
  frame().ObjectsDuplicate();
  EXPECT_EQ(platform::MessageBeepCalls() - beeps, 1u);
}

TEST_F(FramePrefCommandsTest, TheChartAttributeCommandsAreAlwaysEnabled) {
  for (void (TLocaleFrame::*rule)(TCommandEnabler&) :
       {&TLocaleFrame::SetChartLblAttribCmdEnabler, &TLocaleFrame::SetChartWinAttribCmdEnabler}) {
    TCommandEnabler enabler(1, 0);
    // The enabler is switched off first, so that only the rule itself can account for the enabled
    // state checked below.
    enabler.Enable(false);
    (frame().*rule)(enabler);
    EXPECT_TRUE(enabler.GetEnabled());
  }
}

TEST_F(FramePrefCommandsTest, BestSelectionCancelledCallsNothing) {
  makeTable(3, 0, 0, 10);
  makeSet("all", {}, {});
  ULONG before = qemXSMPopulation();
  for (void (TLocaleFrame::*command)() : {&TLocaleFrame::OpsSelectVars, &TLocaleFrame::OpsSelectSmps}) {
    platform::QueueDialogScript(kSelectBest, {DialogStep::Click(IDCANCEL)});
    (frame().*command)();
  }
  EXPECT_EQ(qemXSMPopulation(), before);
  EXPECT_EQ(newBoxes(), 0u);
  // Two runs prove that both dialogs really opened and were cancelled. Otherwise an unchanged
  // population could simply mean that the commands did nothing.
  EXPECT_EQ(platform::DialogRuns().size(), 2u);
}

TEST_F(FramePrefCommandsTest, BestSelectionAcceptedMakesTheSetOfThePicks) {
  makeTable(4, 0, 0, 10);
  makeSet("all", {}, {});
  struct Case {
    void (TLocaleFrame::*command)();
    const char* method;
    const char* limit;
    ULONG columns, rows;  // included in the new set
  };
  // The table has 4 variables and 10 samples. A limit of 2 on variables leaves 2 columns and all
  // 10 rows; a limit of 4 on samples leaves all 4 columns and 4 rows.
  const Case cases[] = {{&TLocaleFrame::OpsSelectVars, "Std Dev Rank", "2", 2, 10},
                        {&TLocaleFrame::OpsSelectSmps, "Random", "4", 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ULONG before = qemXSMPopulation();
    std::string limit = c.limit;
    // The limit is captured by value, because the step runs only once the command has opened the
    // dialog.
    DialogStep setLimit = DialogStep::Inspect([limit](HWND d) { SetDlgItemText(d, 213, limit.c_str()); });
    platform::QueueDialogScript(kSelectBest, {pick(200, c.method, true), pick(201, "all", true),
                                              DialogStep::Click(211), setLimit, DialogStep::Click(IDOK)});
    (frame().*c.command)();
    EXPECT_EQ(platform::DialogRuns().back().closingId, IDOK);
    EXPECT_EQ(newBoxes(), 0u) << platform::LastMessageBoxRequest().text;
    ASSERT_EQ(qemXSMPopulation(), before + 1);
    Buffer<ULONG>* handles = qemXSMGenHXclEnum(false);
    // The new set is expected as the last handle, found by offset from Begin because the buffer
    // need not start at zero. The name is copied before the buffer, which the caller owns, is
    // deleted.
    std::string made = qemXSMXclName((*handles)[handles->Begin() + static_cast<INT>(handles->Size() - 1)]);
    delete handles;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The trailing space tells the new set from "all" itself.
    EXPECT_EQ(made.rfind("all ", 0), 0u) << made;
    EXPECT_EQ(qemGetNumIndepVarsIncluded(made.c_str()), c.columns);
    EXPECT_EQ(qemGetNumSamplesIncluded(made.c_str()), c.rows);
  }
}

// The selected line of a list.
std::string selectedLine(HWND list) {
  // With nothing selected the index is negative, and the empty text is returned.
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  char text[64] = "";
  if (at >= 0) SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

TEST_F(FramePrefCommandsTest, InfoFontOpensOnTheStoredFontAndStoresTheChoiceForTheManager) {
  ObjectManager& manager = objectManager();
  // Marks this manager as the fixture's own, so that closeManager in TearDown does not detach and
  // close it.
  made_ = &manager;
  // This font differs from the default used later, so the cancelled dialog can be seen to leave
  // the stored text untouched and to hand the manager no font.
  const std::string before = "0, 0, 255, -16, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 49, Courier New";
  ASSERT_TRUE(qemUserPrefFontSet("Info Text", "Font", before.c_str()));
  platform::QueueDialogScript(platform::kChooseFontTemplate, {DialogStep::Click(IDCANCEL)});
  frame().SetInfoFont();
  EXPECT_EQ(storedText("Info Text", "Font"), before);
  EXPECT_EQ(manager.GetInfoFont(), nullptr);
  ASSERT_TRUE(qemUserPrefFontSet("Info Text", "Font", kInfoFontDefault));

  std::string face, size, largest;
  // These values start out wrong on purpose: if the inspecting step never ran, the checks after
  // the command would fail.
  COLORREF colour = CLR_INVALID;
  bool effects = false;
  // The step writes to the test's locals by reference. That works because SetInfoFont returns only
  // after the dialog has closed, while they are still in scope.
  DialogStep look = DialogStep::Inspect([&](HWND dialog) {
    face = selectedLine(GetDlgItem(dialog, platform::kFontFaceList));
    HWND sizes = GetDlgItem(dialog, platform::kFontSizeList);
    size = selectedLine(sizes);
    char text[16] = "";
    // The index of the last line is the count less one, so this reads the largest size on offer.
    SendMessage(sizes, LB_GETTEXT, static_cast<WPARAM>(SendMessage(sizes, LB_GETCOUNT, 0, 0) - 1),
                reinterpret_cast<LPARAM>(text));
    largest = text;
    HWND colours = GetDlgItem(dialog, platform::kFontColourCombo);
    effects = IsWindowVisible(colours) && IsWindowVisible(GetDlgItem(dialog, platform::kFontUnderline));
    // The colour comes from the data stored with the selected item, not from its name, so it can
    // be compared with the exact stored value.
    colour = static_cast<COLORREF>(
        SendMessage(colours, CB_GETITEMDATA, static_cast<WPARAM>(SendMessage(colours, CB_GETCURSEL, 0, 0)), 0));
  });
  // The look comes first, because it has to see the dialog as it opened, before the picks change
  // the size and colour.
  platform::QueueDialogScript(platform::kChooseFontTemplate,
                              {look, pick(platform::kFontSizeList, "10", false),
                               pick(platform::kFontColourCombo, "Red", true), DialogStep::Click(IDOK)});
  frame().SetInfoFont();
  EXPECT_EQ(face, "Courier New");
  EXPECT_EQ(size, "8");
  EXPECT_EQ(largest, "24");  // sizes end at the limit
  EXPECT_TRUE(effects);      // colour, underline and strike-out offered
  EXPECT_EQ(colour, 0xFF0000u);  // red 0, green 0, blue 255
  // Colour fields, then the height of 10 points: -10 * 96 / 72, rounded.
  std::string stored = storedText("Info Text", "Font");
  EXPECT_EQ(stored.rfind("255, 0, 0, -13, ", 0), 0u) << stored;
  EXPECT_NE(stored.find("Courier New"), std::string::npos) << stored;
  Font* given = manager.GetInfoFont();
  ASSERT_NE(given, nullptr);
  // 10 points at 96 dots per inch are 13.33 pixels, rounded to 13. The minus sign makes it a
  // character height in the Windows convention. The manager's font must agree with the stored
  // text.
  EXPECT_EQ(given->GetLogFont().lfHeight, -13);
  EXPECT_EQ(given->GetColor(), RGB(255, 0, 0));
}

TEST_F(FramePrefCommandsTest, ObjectsOpensTheManagerAlongTheClientsRightEdge) {
  // No placement is stored in this test, so the manager has to work out its own default place from
  // the size of the client.
  makeFrame(1184, 928);
  frame().Objects();
  ObjectManager* manager = callback().GetObjectManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(manager->GetWindowHandle(), 0u);
  RECT client{};
  GetClientRect(frame().GetClientWindow()->GetHandle(), &client);
  // The client lies between the ribbon and the status bar.
  EXPECT_GT(client.right, 360);
  EXPECT_LT(client.bottom, 928);
  // The default place is 360 wide, flush with the right edge and as high as the client. In a
  // client 1180 wide its left edge would be at 820.
  EXPECT_EQ(inClient(manager->GetWindowHandle()), (std::vector<LONG>{client.right - 360, 0, 360, client.bottom}));
  EXPECT_EQ(manager->GetModule(), frame().GetModule());
  EXPECT_EQ(manager->GetResModule(), frame().GetResModule());
  Font* font = manager->GetInfoFont();
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->GetLogFont().lfFaceName, "Courier New");
  // The default is 8 points: 8 * 96 / 72 is 10.67, which rounds to a height of -11.
  EXPECT_EQ(font->GetLogFont().lfHeight, -11);
  EXPECT_EQ(font->GetColor(), RGB(0, 0, 255));
}

TEST_F(FramePrefCommandsTest, ObjectsOpensTheManagerWhereItsPlacementWasStored) {
  WINDOWPLACEMENT place{};
  // The Windows structure carries its own size, which has to be filled in before it is used.
  place.length = sizeof place;
  place.showCmd = SW_SHOWNORMAL;
  // The four numbers are left, top, right and bottom. The expected rectangle below gives width and
  // height instead: 440 - 40 = 400 and 530 - 30 = 500.
  place.rcNormalPosition = {40, 30, 440, 530};
  ASSERT_TRUE(qemUserPrefWindPlaceSet("Solvarine", "Object Manager", place));
  makeFrame(1184, 928);
  frame().Objects();
  ObjectManager* manager = callback().GetObjectManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(inClient(manager->GetWindowHandle()), (std::vector<LONG>{40, 30, 400, 500}));
}

TEST_F(FramePrefCommandsTest, ObjectsAgainBringsTheManagerForwardOverAnActiveChartOnly) {
  makeFrame(1184, 928);
  frame().Objects();
  ObjectManager* manager = callback().GetObjectManager();
  ASSERT_NE(manager, nullptr);
  TMDIClient* client = frame().GetClientWindow();
  // A second MDI child takes the active place from the manager, so that bringing the manager
  // forward becomes visible.
  TMDIChild other(*client, "Chart");
  other.Attr.W = 200;
  other.Attr.H = 150;
  ASSERT_TRUE(other.Create());
  client->Activate(&other);
  ASSERT_EQ(client->GetActiveMDIChild(), &other);
  frame().Objects();  // no chart is active
  EXPECT_EQ(client->GetActiveMDIChild(), &other);
  // Called only for its effect: from here on there is an active chart, the one condition that
  // differs between the two Objects calls around it.
  activeChart();
  frame().Objects();
  EXPECT_EQ(client->GetActiveMDIChild(), manager->GetTWindow());
  // The same pointer as before shows that the command reused the open manager and did not make
  // another.
  EXPECT_EQ(callback().GetObjectManager(), manager);
  // Closes the manager while the other child window still exists; that one is a local and goes at
  // the end of the test.
  closeManager();
}

// Each dialog opens over the frame, and what its OK accepted is stored in the active set.
TEST_F(FramePrefCommandsTest, TheDialogsThatApplyTheirOwnChangesStoreWhatOkAccepted) {
  makeFrame(800, 600);
  fs::create_directories(root_ / "pdf" / "bin");
  const std::string viewer = (root_ / "pdf" / "bin" / "viewer").string();
  std::ofstream(viewer) << "#!/bin/sh\n";
  const HWND frameWindow = frame().GetHandle();
  bool overFrame = false;
  DialogStep owned = DialogStep::Inspect([&](HWND dialog) { overFrame = GetParent(dialog) == frameWindow; });
  // Puts the text straight into the control. The step keeps its own copy, as it runs after the
  // call that built it has returned.
  auto setText = [](int id, std::string text) {
    return DialogStep::Inspect([id, text](HWND dialog) { SetDlgItemText(dialog, id, text.c_str()); });
  };
  struct Case {
    void (TLocaleFrame::*command)();
    const char* templateName;
    std::vector<DialogStep> steps;
    std::vector<std::vector<std::string>> stored;  // section, key, value text
  };
  // Each case gives only the steps that change something; the loop adds the rest. PredictPrefs has
  // none, so OK alone must store the values the dialog opened with. The number typed as 3 is
  // stored as "3/0/20", and the viewer's path is split into a folder ending in a slash and a file
  // name.
  const Case cases[] = {
      {&TLocaleFrame::PredictPrefs,
       "PRED_PREFS_DLG",
       {},
       {{"Prediction Options", "Regression Adjust Window", "1/0/1000"},
        {"Prediction Options", "Classfication Adjust Window", "1/0/1000"}}},
      {&TLocaleFrame::SetChartWinAttrib,
       "IDD_CHARTWIN",
       {setText(101, "3"), DialogStep::Click(106)},
       {{"Charts", "MaxNumPlotsShownAfterRun", "3/0/20"}, {"Charts", "PositioningOnDrop", "1"}}},
      {&TLocaleFrame::SetChartLblAttrib,
       "IDD_CHARTLBL",
       {DialogStep::Click(210)},
       {{"Charts", "PointLabelTypeOnDrop", "5/0/5"}}},
      {&TLocaleFrame::HelpSetup,
       "HELPSETUP_DLG",
       {setText(101, viewer)},
       {{"HELP", "BRWSRPATH", (root_ / "pdf" / "bin").string() + "/"}, {"HELP", "BRWSR", "viewer"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName);
    // Reset for each case, so that one dialog opened over the frame cannot vouch for the next.
    overFrame = false;
    // The parent check runs first, while the dialog is open, then the case's own steps, and OK
    // last because it closes the dialog.
    std::vector<DialogStep> steps = {owned};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    steps.push_back(DialogStep::Click(IDOK));
    platform::QueueDialogScript(c.templateName, steps);
    (frame().*c.command)();
    ASSERT_FALSE(platform::DialogRuns().empty());
    platform::DialogRun run = platform::DialogRuns().back();
    EXPECT_EQ(run.templateName, c.templateName);
    EXPECT_EQ(run.closingId, IDOK);
    // A step that could not be carried out is recorded in the run, so a wrong control id shows up
    // here and not just as an odd stored value.
    EXPECT_TRUE(run.failedSteps.empty());
    EXPECT_TRUE(overFrame);
    for (const auto& e : c.stored) EXPECT_EQ(storedText(e[0].c_str(), e[1].c_str()), e[2]) << e[1];
  }
  EXPECT_EQ(newBoxes(), 0u) << platform::LastMessageBoxRequest().text;
}

TEST_F(FramePrefCommandsTest, DeleteRemovesThePickedSetAndKeepsTheActiveOne) {
  ASSERT_TRUE(qemUserPrefCreate("Alpha"));
  ASSERT_TRUE(qemUserPrefCreate("Beta"));
  platform::QueueDialogScript(kDeletePrefsTemplate, {pick(102, "Alpha", false), DialogStep::Click(IDOK)});
  frame().DeletePrefs();
  // Only the picked set may go, and no box may appear on success.
  EXPECT_EQ(sets(), std::vector<std::string>{"Beta"});
  char* active = qemUserPrefGenActiveName();
  EXPECT_STREQ(active, "Beta");
  // The name is handed over to the caller, who frees it with i_free. The guard covers the case
  // that no name came back.
  if (active) i_free(active);
  EXPECT_EQ(newBoxes(), 0u);
}

TEST_F(FramePrefCommandsTest, PreferencesAndColourSequenceOpenTheirDialogs) {
  ASSERT_TRUE(qemCSLoad());  // qem's start loads it; the fixture's workspace starts without
  using Command = void (TLocaleFrame::*)();
  const struct {
    Command command;
    const char* templateName;
  } cases[] = {{&TLocaleFrame::Preferences, "PREFER_DLG"}, {&TLocaleFrame::ColorSequence, "COLOR_SEQUENCE_DLG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templateName);
    // Cancel is enough, as the test checks only that each command opens its own template and
    // returns once it is closed.
    platform::QueueDialogScript(c.templateName, {DialogStep::Click(IDCANCEL)});
    (frame().*c.command)();
    ASSERT_FALSE(platform::DialogRuns().empty());
    EXPECT_EQ(platform::DialogRuns().back().templateName, c.templateName);
    EXPECT_EQ(platform::DialogRuns().back().closingId, IDCANCEL);
  }
}

}  // namespace
