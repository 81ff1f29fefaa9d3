/*
 * Checks which menu items and ribbon buttons the notes view offers and how it answers for their
 * enabled state. The expected items are built as lines of text, and the real ones are turned into
 * the same format, so a mismatch reads as plain words in the failure. The base fixture puts a
 * small view catalogue into the library state; HostMenu and the ribbon fixture add a menu or a
 * ribbon, so that a command id leads back to an item. The state questions go to the view as verbs,
 * with the id in a ViewVerbInfo record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/owl/decorated_frame.h"
#include "platform/user/edit_control.h"
#include "platform/user/menu.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/drop_zone.h"
#include "qem/library/library_functions.h"
#include "qem/views/mv_view.h"
#include "qem/views/tests/info_gram_plot_fixture.h"
#include "qem/views/view_set_manager.h"

namespace notestest {
namespace {

// A std::string can't be built from null, so an id without a text becomes "?".
std::string lang(unsigned id) { return qemLangStr(id) ? qemLangStr(id) : "?"; }

// Gives a line for each item: order and kind, then text and hint unless it is a separator, then
// verb, state, accelerator flags and key if it is a command. Popups are not entered, so the tests
// call this again for each submenu.
std::vector<std::string> describe(MenuItemInfoBuf* list) {
  std::vector<std::string> out;
  for (UINT k = 0; k < MenuItemCount(list); ++k) {
    MenuItemInfo* i = MenuItemAt(list, k);
    std::string line = std::to_string(i->GetOrder()) + " " + MenuItemInfo::KindName(i->GetKind());
    if (i->GetKind() != MIK_Sep) line += " " + std::string(i->GetItemText(nullptr)) + " | " + i->GetItemHintText(nullptr);
    // A command without a verb gets an empty string here, which keeps the null pointer out of the
    // concatenation and matches the "" given to commandLine.
    if (i->GetKind() == MIK_Entry)
      line += std::string(" | ") + (i->GetVerb() ? i->GetVerb() : "") + " " + std::to_string(i->GetState()) + " " +
              std::to_string(i->GetAccelFlags()) + " " + std::to_string(i->GetAccelKey());
    out.push_back(line);
  }
  return out;
}
// Must keep the spacing and bars of describe; a popup's line ends after the hint.
std::string popupLine(unsigned order, unsigned text, unsigned hint) {
  return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Popup) + " " + lang(text) + " | " + lang(hint);
}
// The counterpart of describe for a command, so a change to the format has to be made in both.
// State, flags and key follow the verb in that order.
std::string commandLine(unsigned order, unsigned text, unsigned hint, const char* verb, int state, int flags, int key) {
  return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Entry) + " " + lang(text) + " | " + lang(hint) +
         " | " + verb + " " + std::to_string(state) + " " + std::to_string(flags) + " " + std::to_string(key);
}
std::string separator(unsigned order) { return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Sep); }

// The view catalogue of the multiplot, a recording cell and the notes, so the ribbon and the
// views popup offer what the catalogue says of view class 5.
class InfoGramPlotMenuTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    // The base SetUp must have run, because it installs the factory that these ids are made with.
    // The views are made without a plot, just for the catalogue to ask about.
    for (ULONG id : {3u, 4u, 8u}) {
      NewViewServer s = qemVSMNewView(id, nullptr);
      if (s.server) catalogue.Create(id, s.server);
    }
    kept = qemLibraryState().views;
    qemLibraryState().views = &catalogue;
  }
  void TearDown() override {
    // The library stops pointing at the catalogue before the base fixture is torn down and the
    // member dies.
    qemLibraryState().views = kept;
    NotesFixture::TearDown();
  }
  // Asks the view about one menu id: 1 or 0 is its answer, and -1 would mean that the verb
  // answered no number. The record is reference counted, so the reference taken here keeps it
  // alive through the call.
  long long enabled(ULONG id) {
    auto* info = new ViewVerbInfo;
    info->AddRef();
    info->SetMenuID(id);
    long long out = answer(notes, "GetEnabled", info);
    info->Release();
    return out;
  }
  ViewSetManager catalogue;
  ViewSetManager* kept = nullptr;
};

TEST_F(InfoGramPlotMenuTest, TheMenuIsTheMultiplotsPopupWithoutToolsSelectionOrClosingItems) {
  openNotes("menu");
  ASSERT_NE(notes, nullptr);
  MenuItemInfoBuf* menu = notes->EnumMenuItems();
  ASSERT_NE(menu, nullptr);
  // The view's own popup is expected as the last item of the list, with order 900.
  MenuItemInfo* own = MenuItemAt(menu, MenuItemCount(menu) - 1);
  ASSERT_EQ(own->GetOrder(), 900u);
  EXPECT_EQ(std::string(own->GetItemText(nullptr)), lang(10500));
  MenuItemInfoBuf* items = own->GetPopupMenu();
  // Separators and commands take up positions too, so the popups compared below are at 0, 1 and 2
  // and, for orders 240 and 260, at 7 and 8.
  EXPECT_EQ(describe(items),
            (std::vector<std::string>{popupLine(100, 10501, 10502), popupLine(120, 10509, 10510),
                                      popupLine(140, 10515, 10516), separator(160),
                                      commandLine(180, 10547, 10548, "ExpandSubPlot", 0, 0, 0),
                                      commandLine(200, 10549, 10550, "ShrinkSubPlot", 0, 0, 0), separator(220),
                                      popupLine(240, 10525, 10526), popupLine(260, 10537, 10538)}));
  EXPECT_EQ(describe(MenuItemAt(items, 0)->GetPopupMenu()),
            (std::vector<std::string>{commandLine(100, 10503, 10504, "NoPtLabel", 0, 0, 0),
                                      commandLine(101, 10505, 10506, "NumPtLabel", 0, 0, 0),
                                      commandLine(102, 10507, 10508, "NamePtLabel", 0, 0, 0),
                                      commandLine(103, 10556, 10557, "ClassPtLabel", 0, 0, 0)}));
  EXPECT_EQ(describe(MenuItemAt(items, 1)->GetPopupMenu()),
            (std::vector<std::string>{commandLine(100, 10511, 10512, "NumLabel", 0, 0, 0),
                                      commandLine(101, 10513, 10514, "NameLabel", 0, 0, 0)}));
  EXPECT_EQ(describe(MenuItemAt(items, 2)->GetPopupMenu()),
            (std::vector<std::string>{commandLine(100, 10517, 10518, "RangeScaling", 0, 0, 0),
                                      commandLine(101, 10519, 10520, "DataScaling", 0, 0, 0), separator(102),
                                      commandLine(103, 10521, 10522, "ScaleAllPts", 0, 0, 0),
                                      commandLine(104, 10523, 10524, "ScaleIncPts", 0, 0, 0)}));
  // These four commands have no verb, and they are the ones in this menu that carry accelerator
  // flags and keys.
  EXPECT_EQ(describe(MenuItemAt(items, 7)->GetPopupMenu()),
            (std::vector<std::string>{commandLine(100, 10527, 10528, "", 0, 1, 112),
                                      commandLine(101, 10529, 10530, "", 0, 1, 113),
                                      commandLine(102, 10531, 10532, "", 0, 1, 114),
                                      commandLine(103, 10533, 10534, "", 0, 1, 115)}));
  EXPECT_EQ(MenuItemCount(MenuItemAt(items, 8)->GetPopupMenu()), 0u)
      << "no other view shows notes, and no placeholder stands in";
  // The items read above come out of this list, so it is released after the last comparison.
  ReleaseMenuList(menu);
}

TEST_F(InfoGramPlotMenuTest, TheRibbonHoldsTheClipboardButtonsAndTheCataloguesGadgetsWithoutASwitch) {
  MvChart* chart = openNotes("ribbon");
  ASSERT_NE(notes, nullptr);
  // Writes a button as precedence, bitmap, verb and enabled state, and a separator as precedence
  // and width, so order and content are compared together.
  auto lines = [](RibbonGadgetInfoBuf* b) {
    std::vector<std::string> out;
    for (UINT k = 0; k < b->Size(); ++k) {
      RibbonGadgetInfo* g = b->Get(k);
      std::string line = std::to_string(b->GetPrecedence(k)) + " ";
      line += g->isButton() ? std::string(g->GetBitmapName()) + " " + g->GetVerb() + " " + std::to_string(g->GetEnabled())
                            : "separator " + std::to_string(g->GetSeparatorWidth());
      out.push_back(line);
    }
    return out;
  };
  // The gap's width is asked of the library, so the expected line follows that setting.
  const std::string gap = "separator " + std::to_string(qemRibbonSeparation());
  const std::vector<std::string> own{"40000 " + gap, "40600 SHARED_BMP_CUT EditCut 1", "40700 SHARED_BMP_COPY EditCopy 1",
                                     "40800 SHARED_BMP_PASTE EditPaste 1"};
  RibbonGadgetInfoBuf* given = new RibbonGadgetInfoBuf;
  given->AddRef();
  // A buffer that is passed in is filled and handed back itself; the null passed further down
  // makes the view create one for the whole ribbon.
  ASSERT_EQ(notes->EnumRibbonGadgets(given), given);
  EXPECT_EQ(lines(given), own) << "a member of another's ribbon adds its own buttons only";
  given->Release();

  qemSetActiveChart(chart);
  RibbonGadgetInfoBuf* whole = notes->EnumRibbonGadgets(nullptr);
  ASSERT_NE(whole, nullptr);
  whole->AddRef();
  RibbonGadgetInfoBuf* expected = new RibbonGadgetInfoBuf;
  expected->AddRef();
  // The fillers bring this buffer to the same length as the real one before the catalogue adds to
  // it, and their lines are skipped again below.
  for (UINT k = 0; k < 4; ++k) expected->Add(new RibbonGadgetInfo(1), 0);  // room for the own four
  catalogue.AddViewSelectionGadgets(kNoHandle, nullptr, expected, 5, 8);
  std::vector<std::string> want = own, catalogued = lines(expected);
  // The expected ribbon is the view's four lines followed by what the catalogue added, which
  // starts at index 4.
  want.insert(want.end(), catalogued.begin() + 4, catalogued.end());
  EXPECT_EQ(lines(whole), want);
  std::vector<std::string> verbs;
  // Separators are passed over, as just the buttons' verbs are of interest.
  for (UINT k = 4; k < whole->Size(); ++k)
    if (whole->Get(k)->isButton()) verbs.push_back(whole->Get(k)->GetVerb());
  EXPECT_NE(std::find(verbs.begin(), verbs.end(), "ShrinkSubPlot"), verbs.end());
  EXPECT_NE(std::find(verbs.begin(), verbs.end(), "ExpandSubPlot"), verbs.end());
  // A verb beginning with a brace counts here as a switch to another view.
  for (const std::string& v : verbs) EXPECT_NE(v.front(), '{') << "no view switch: only notes show notes";
  expected->Release();
  whole->Release();
}

// The host holds the view's menu while the test runs, so menu ids lead to its items.
class HostMenu {
 public:
  // Puts an empty bar on the frame, then hands the host the view's items. The reference taken here
  // covers the handover and is dropped once the host has the list.
  HostMenu(qemtest::RecordingHost& host, InfoGramPlot* view) : host_(host), bar_(CreateMenu()) {
    host.GetFrame()->SetMenu(bar_);
    MenuItemInfoBuf* menu = view->EnumMenuItems();
    menu->AddRef();
    host.UpdateMenu(menu);
    menu->Release();
  }
  ~HostMenu() {
    // Undoes the constructor backwards: the host lets go of the items, the bar leaves the frame,
    // and then it is destroyed. A bar still on the frame would be destroyed along with the window
    // as well.
    host_.RemoveMenuInfo();
    host_.GetFrame()->SetMenu(0);
    DestroyMenu(bar_);
  }
  // Answers 0 if the host has no item with that verb, which the test rules out before it uses the
  // ids.
  ULONG id(const char* verb) {
    MenuItemInfo* item = host_.GetMenuItem(verb);
    return item ? static_cast<ULONG>(item->GetMenuID()) : 0;
  }

 private:
  qemtest::RecordingHost& host_;
  HMENU bar_;
};

TEST_F(InfoGramPlotMenuTest, ClipboardCommandsFollowThePaneAndTheClipboardOthersTheHost) {
  openNotes("some text");
  ASSERT_NE(notes, nullptr);
  HostMenu menu(host(), notes);
  const ULONG cut = menu.id("EditCut"), copy = menu.id("EditCopy"), paste = menu.id("EditPaste"),
              picture = menu.id("EditCopyEMF"), numbers = menu.id("NumPtLabel");
  // One id of 0 makes the whole product 0, so a single check catches a missing item among the
  // five.
  ASSERT_NE(cut * copy * paste * picture * numbers, 0u);
  putOnClipboard("text");
  EXPECT_EQ(enabled(paste), 1);
  // Null puts a bitmap on the clipboard in place of text.
  putOnClipboard(nullptr);
  EXPECT_EQ(enabled(paste), 0) << "a bitmap is nothing to paste";
  // Equal ends select nothing, so there is nothing to cut or copy; 2 to 5 below selects three
  // characters.
  SendMessage(edit(), EM_SETSEL, 2, 2);
  EXPECT_EQ(enabled(cut), 0);
  EXPECT_EQ(enabled(copy), 0);
  SendMessage(edit(), EM_SETSEL, 2, 5);
  EXPECT_EQ(enabled(cut), 1);
  EXPECT_EQ(enabled(copy), 1);
  // The host's state is set to 0 on purpose, so the 1 can't have come from there.
  host().EnableMenuItem("EditCopyEMF", 0);
  EXPECT_EQ(enabled(picture), 1) << "the view allows picture copies whatever the host says";
  // An id that leads to no item gets a plain 0.
  EXPECT_EQ(enabled(0), 0);
  EXPECT_EQ(enabled(0xFFFFFFFFu), 0);

  // A popup answers by its children, each by the host's state.
  MenuItemInfoBuf* mine = host().GetVarMenuInfo();
  MenuItemInfo* own = MenuItemAt(mine, MenuItemCount(mine) - 1);
  MenuItemInfo* popup = MenuItemAt(own->GetPopupMenu(), 0);
  ASSERT_NE(popup->GetPopupMenu(), nullptr) << "the point-label popup";
  const ULONG popupId = static_cast<ULONG>(popup->GetMenuID());
  EXPECT_EQ(enabled(popupId), 0) << "every label command starts disabled";
  // A single enabled child is enough to turn the popup's answer from 0 to 1.
  host().EnableMenuItem("NumPtLabel", 1);
  EXPECT_EQ(enabled(numbers), 1);
  EXPECT_EQ(enabled(popupId), 1);
}

// A host with a ribbon holding the view's buttons.
class InfoGramPlotRibbonTest : public InfoGramPlotMenuTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, as it provides the usual host. The second application is just
    // built here; the test makes it the library's current one after the notes are open.
    InfoGramPlotMenuTest::SetUp();
    frame = new TDecoratedFrame(nullptr, "ribbon frame", nullptr, false, &module);
    ASSERT_TRUE(frame->Create());
    ribbon = new MvRibbon(frame, MvRibbonHorizontal, &module);
    ribbon->AddRef();
    withRibbon = new MvApplication(nullptr, frame, ribbon, 0);
    LibraryState& s = qemLibraryState();
    s.dropTargets = new DNDSetManager(10, 10);
    s.dropTargets->AddRef();
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    // The library goes back to the usual host before the ribbon application is deleted. That
    // application goes before the ribbon and frame it was given, and the ribbon is released before
    // its frame.
    s.application = &host();
    s.dropTargets->Release();
    s.dropTargets = nullptr;
    delete withRibbon;
    ribbon->Release();
    delete frame;
    InfoGramPlotMenuTest::TearDown();
  }
  // The enabled state the view gives the ribbon's button of that verb.
  int button(const char* verb) {
    // Finds the button by its verb and lets the view set its state through EnableRibbonItem; -1
    // means there is no such button.
    RibbonGadgetInfoBuf* info = ribbon->GetInfo();
    for (UINT k = 0; k < info->Size(); ++k) {
      RibbonGadgetInfo* g = info->Get(k);
      if (!g->isButton() || std::string(g->GetVerb()) != verb) continue;
      // 7 is neither on nor off, so a view that left the state alone would show up as 7.
      g->SetEnabled(7);
      auto* record = new ViewVerbInfo;
      record->AddRef();
      // The command id counts from the first ribbon command by position, separators included: with
      // the gap at 0, EditCut is at 1 and gets the first command plus 1.
      record->SetMenuID(static_cast<ULONG>(kRibbonFirstCommand) + k);
      notes->DoVerb("EnableRibbonItem", record);
      record->Release();
      return g->GetEnabled();
    }
    return -1;
  }
  TModule module{"host", 0x5353};
  TDecoratedFrame* frame = nullptr;
  MvRibbon* ribbon = nullptr;
  MvApplication* withRibbon = nullptr;
};

TEST_F(InfoGramPlotRibbonTest, ButtonsFollowTheSelectionAndTheClipboardAndAnyOtherIsDisabled) {
  openNotes("ribbon text");
  ASSERT_NE(notes, nullptr);
  // Given a buffer, the view adds just its own items, and Help is then put in as a button the view
  // doesn't know.
  RibbonGadgetInfoBuf* buttons = notes->EnumRibbonGadgets(new RibbonGadgetInfoBuf);
  buttons->Add(new RibbonGadgetInfo(qemHInstance(), "HELP_TOOL", "Help", 1, 0, 100), 90000);
  qemLibraryState().application = withRibbon;
  ribbon->SetInfo(buttons);
  SendMessage(edit(), EM_SETSEL, 0, 0);
  EXPECT_EQ(button("EditCut"), 0);
  EXPECT_EQ(button("EditCopy"), 0);
  SendMessage(edit(), EM_SETSEL, 0, 6);
  EXPECT_EQ(button("EditCut"), 1);
  EXPECT_EQ(button("EditCopy"), 1);
  putOnClipboard("x");
  EXPECT_EQ(button("EditPaste"), 1);
  putOnClipboard(nullptr);
  EXPECT_EQ(button("EditPaste"), 0);
  // The view must write 0 over the 7 even for a verb it doesn't handle.
  EXPECT_EQ(button("Help"), 0);
}

}  // namespace
}  // namespace notestest
