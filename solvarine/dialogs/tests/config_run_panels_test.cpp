/*
 * Checks how the config_run functions move values between DlgCtrlData records and live dialog
 * controls. The fixture registers a template, creates an owner window and then a PanelDialog,
 * which keeps a control object for each template item together with the kind it is to be treated
 * as. Some tests send a record through `roundTrip`, which fills a control and reads it back;
 * others call the functions directly. The template must be registered before the dialog is
 * created.
 */
#include "solvarine/dialogs/config_run_panels.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/buttons.h"
#include "platform/owl/combo_box.h"
#include "platform/owl/edit.h"
#include "platform/owl/list_box.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"

namespace {

constexpr HINSTANCE kInstance = 0x5181;
constexpr const char* kName = "PanelValuesTestDlg";
// One control of each kind; 309 is a list that allows several lines though read as kind 6.
constexpr int kStatic = 300, kEdit = 301, kPush = 302, kCheck = 303, kRadio = 304, kSingle = 305, kMulti = 306,
              kCombo = 307, kGroup = 308, kWideSingle = 309;

// Stores the kind apart from the control object, so a test can treat a window as a kind that its
// style does not match, as with 309.
class PanelDialog : public TDialog {
 public:
  // The control objects are made with the dialog as parent before Create is called, and the map
  // owns them.
  PanelDialog(TWindow* parent, TModule* module) : TDialog(parent, kName, module) {
    add(kStatic, DCT_Static, std::make_unique<TStatic>(this, kStatic));
    add(kEdit, DCT_Edit, std::make_unique<TEdit>(this, kEdit));
    add(kPush, DCT_PushButton, std::make_unique<TButton>(this, kPush));
    add(kCheck, DCT_CheckBox, std::make_unique<TCheckBox>(this, kCheck));
    add(kRadio, DCT_RadioButton, std::make_unique<TRadioButton>(this, kRadio));
    add(kSingle, DCT_ListBox, std::make_unique<TListBox>(this, kSingle));
    add(kMulti, DCT_MultiListBox, std::make_unique<TListBox>(this, kMulti));
    add(kCombo, DCT_ComboBox, std::make_unique<TComboBox>(this, kCombo));
    add(kGroup, DCT_GroupBox, std::make_unique<TGroupBox>(this, kGroup));
    add(kWideSingle, DCT_ListBox, std::make_unique<TListBox>(this, kWideSingle));
  }
  // An unknown id throws here, so a wrong id does not travel on as a null control.
  TControl* at(int id) { return controls.at(id).get(); }
  std::map<int, std::unique_ptr<TControl>> controls;
  std::map<int, ULONG> kinds;

 private:
  void add(int id, ULONG kind, std::unique_ptr<TControl> control) {
    controls[id] = std::move(control);
    kinds[id] = kind;
  }
};

// The item ids must match those PanelDialog gives its controls. 306 allows several lines through
// LBS_EXTENDEDSEL and is read as a multiple list, while 309 has LBS_MULTIPLESEL but is read as
// DCT_ListBox.
DialogTemplate panelTemplate() {
  constexpr DWORD v = WS_VISIBLE;
  DialogTemplate t{WS_POPUP, 0, 0, 0, 200, 160, "Panel", "", "", 8, {}};
  t.items = {{kStatic, "STATIC", v | SS_LEFT, 0, 5, 5, 60, 10, "Label"},
             {kEdit, "EDIT", v | WS_BORDER | ES_AUTOHSCROLL, 0, 70, 5, 60, 12, ""},
             {kPush, "BUTTON", v | BS_PUSHBUTTON, 0, 140, 5, 40, 14, "Push"},
             {kCheck, "BUTTON", v | BS_AUTOCHECKBOX, 0, 5, 20, 60, 10, "Check"},
             {kRadio, "BUTTON", v | BS_AUTORADIOBUTTON, 0, 70, 20, 60, 10, "Radio"},
             {kSingle, "LISTBOX", v | WS_BORDER | LBS_NOTIFY, 0, 5, 35, 60, 40, ""},
             {kMulti, "LISTBOX", v | WS_BORDER | LBS_NOTIFY | LBS_EXTENDEDSEL, 0, 70, 35, 60, 40, ""},
             {kCombo, "COMBOBOX", v | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 140, 35, 50, 60, ""},
             {kGroup, "BUTTON", v | BS_GROUPBOX, 0, 5, 80, 100, 30, "Group"},
             {kWideSingle, "LISTBOX", v | WS_BORDER | LBS_MULTIPLESEL, 0, 110, 80, 60, 40, ""}};
  return t;
}

class ConfigRunPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogTemplate(kInstance, kName, panelTemplate());
    owner.Attr.Style = WS_VISIBLE;
    owner.Attr.W = 400;
    owner.Attr.H = 300;
    ASSERT_TRUE(owner.Create());
    dialog = std::make_unique<PanelDialog>(&owner, &module);
    ASSERT_TRUE(dialog->Create());
  }
  // The dialog is closed and its object destroyed while the owner window it was created on still
  // exists.
  void TearDown() override {
    dialog->CmCancel();
    dialog.reset();
    owner.Destroy();
  }
  // Reads into a new record, so what comes back can only have come from the control and not from
  // the input.
  DlgCtrlData roundTrip(int id, const DlgCtrlData& in) {
    ULONG kind = dialog->kinds.at(id);
    config_run::FillControl(dialog->at(id), kind, &in, true);
    DlgCtrlData out;
    EXPECT_TRUE(config_run::GetControlData(&out, dialog->at(id), kind)) << id;
    return out;
  }

  // `owner` and `module` are declared before `dialog` and so are destroyed after it; the dialog is
  // given pointers to both.
  TWindow owner{nullptr, "Panel owner"};
  TModule module{"panels", kInstance};
  std::unique_ptr<PanelDialog> dialog;
};

DlgCtrlData record(std::string text, ULONG check, std::vector<std::string> items, LONG selected,
                   std::vector<ULONG> selections) {
  DlgCtrlData d;
  d.text = std::move(text);
  d.check = check;
  d.items = std::move(items);
  d.selected = selected;
  d.selections = std::move(selections);
  return d;
}

TEST_F(ConfigRunPanelsTest, EveryKindWithAValueComesBackAsItWasFilled) {
  DlgCtrlData text = roundTrip(kStatic, record("Components", 0, {}, -1, {}));
  EXPECT_EQ(text.text, "Components");
  // 600 characters must come back whole, so a reader with a short fixed buffer would fail here.
  EXPECT_EQ(roundTrip(kEdit, record(std::string(600, '7'), 0, {}, -1, {})).text, std::string(600, '7'));
  EXPECT_EQ(roundTrip(kCheck, record("", 1, {}, -1, {})).check, 1u);
  EXPECT_EQ(roundTrip(kCheck, record("", 0, {}, -1, {})).check, 0u);
  EXPECT_EQ(roundTrip(kRadio, record("", 1, {}, -1, {})).check, 1u);

  // For lists `selected` is the number of selected lines and `selections` holds their indexes: one
  // line, index 2, which is "c".
  DlgCtrlData single = roundTrip(kSingle, record("", 0, {"a", "b", "c"}, 1, {2}));
  EXPECT_EQ(single.items, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(single.selected, 1);
  EXPECT_EQ(single.selections, std::vector<ULONG>{2});

  DlgCtrlData multi = roundTrip(kMulti, record("", 0, {"x", "y", "z", "w"}, 2, {0, 3}));
  EXPECT_EQ(multi.items.size(), 4u);
  EXPECT_EQ(multi.selected, 2);
  EXPECT_EQ(multi.selections, (std::vector<ULONG>{0, 3}));

  // For a combo box `selected` is the index itself, so 2 means "Auto" and -1 means no choice.
  DlgCtrlData combo = roundTrip(kCombo, record("", 0, {"None", "Mean", "Auto"}, 2, {}));
  EXPECT_EQ(combo.items, (std::vector<std::string>{"None", "Mean", "Auto"}));
  EXPECT_EQ(combo.selected, 2);
  EXPECT_EQ(roundTrip(kCombo, record("", 0, {"None"}, -1, {})).selected, -1);
}

// Unlike edit text, a list line is cut: 200 characters come back as 127. With nothing selected the
// count is 0 and the index list is empty.
TEST_F(ConfigRunPanelsTest, ListItemsAreReadUpTo127Characters) {
  DlgCtrlData out = roundTrip(kSingle, record("", 0, {std::string(200, 'q')}, 0, {}));
  ASSERT_EQ(out.items.size(), 1u);
  EXPECT_EQ(out.items[0], std::string(127, 'q'));
  EXPECT_EQ(out.selected, 0);
  EXPECT_TRUE(out.selections.empty());
}

// Kind 12 is outside the known kinds and must be refused in the same way as a push button or a
// group box.
TEST_F(ConfigRunPanelsTest, KindsWithoutAValueGiveNothing) {
  DlgCtrlData out;
  EXPECT_FALSE(config_run::GetControlData(&out, dialog->at(kPush), DCT_PushButton));
  EXPECT_FALSE(config_run::GetControlData(&out, dialog->at(kGroup), DCT_GroupBox));
  EXPECT_FALSE(config_run::GetControlData(&out, dialog->at(kGroup), 12));
}

// The same code can mean a change for one kind and not for another: 768 counts for the edit, but
// not for the combo box or the static text. Check boxes, radio buttons and lists report a change
// for each code tried on them.
TEST_F(ConfigRunPanelsTest, ChangesAreReportedOnlyForTheCodesOfTheirKind) {
  struct Case {
    int id;
    UINT code;
    bool change;
  };
  const Case cases[] = {
      {kEdit, 0, true},     {kEdit, 768, true},   {kEdit, 1024, false}, {kEdit, 1, false},
      {kPush, 0, true},     {kPush, 1, false},    {kCombo, 0, true},    {kCombo, 1, true},
      {kCombo, 2, false},   {kCombo, 768, false}, {kCheck, 0, true},    {kCheck, 5, true},
      {kRadio, 7, true},    {kSingle, 1, true},   {kSingle, 4, true},   {kMulti, 2, true},
      {kStatic, 0, false},  {kStatic, 768, false}, {kGroup, 0, false},
  };
  for (const Case& c : cases) {
    DlgCtrlData data;
    EXPECT_EQ(config_run::GetChange(&data, dialog->at(c.id), dialog->kinds.at(c.id), c.code), c.change)
        << "id " << c.id << " code " << c.code;
  }
  // An unknown kind is turned down even when there is no record to fill.
  EXPECT_FALSE(config_run::GetChange(nullptr, dialog->at(kGroup), 13, 0));
}

TEST_F(ConfigRunPanelsTest, ASingleKindListWithTwoSelectedLinesGivesTheCountAndNoIndexes) {
  // The record starts with stale indexes, so an empty result proves that they were cleared and not
  // just left unwritten.
  DlgCtrlData data = record("", 0, {}, 0, {9, 9});
  auto* list = dynamic_cast<TListBox*>(dialog->at(kWideSingle));
  for (const char* line : {"one", "two", "three"}) list->AddString(line);
  list->SetSel(0, true);
  list->SetSel(2, true);
  config_run::GetListBoxSelections(list, DCT_ListBox, &data);
  EXPECT_EQ(data.selected, 2);
  EXPECT_TRUE(data.selections.empty());
}

// The first call writes the text although it disables the control. The second has no record, so it
// only enables the control, and "keep" must still be there.
TEST_F(ConfigRunPanelsTest, FillingSetsTheEnabledStateAndNoRecordOnlyThat) {
  TControl* edit = dialog->at(kEdit);
  DlgCtrlData value = record("keep", 0, {}, -1, {});
  config_run::FillControl(edit, DCT_Edit, &value, false);
  EXPECT_FALSE(IsWindowEnabled(edit->GetHandle()));
  config_run::FillControl(edit, DCT_Edit, nullptr, true);
  EXPECT_TRUE(IsWindowEnabled(edit->GetHandle()));
  DlgCtrlData out;
  config_run::GetControlData(&out, edit, DCT_Edit);
  EXPECT_EQ(out.text, "keep");
}

}  // namespace
