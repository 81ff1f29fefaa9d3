/*
 * Builds the run dialog and its option panels as in-memory templates and registers them by name on
 * a module. Small helpers each return one item with fixed styles, the panel functions gather these
 * into a vector, and panel() wraps the vector in a template of the right size. Control ids tie the
 * layout to the dialog's code: algorithm panels count up from 300 and the transform panel from
 * 351, in the ranges ConfigRunDlg declares. Positions are written out by hand, so a moved or added
 * row has to be checked against the panel's height.
 */
#include "solvarine/dialogs/config_run_templates.h"

#include <string>
#include <vector>

#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/edit_control.h"
#include "platform/user/list_box.h"
#include "platform/user/static_control.h"

namespace config_run {

// The same twelve names are spelled out again in RegisterConfigRunTemplates, so a renamed or added
// panel has to be changed in both places, along with the array size here and in the header.
const char* const kPanelTemplateNames[12] = {
    "ALS_OPTIONS_DLG",   "CLS_OPTIONS_DLG", "CRES_OPTIONS_DLG",  "HCA_OPTIONS_DLG",
    "KNN_OPTIONS_DLG",   "LWR_OPTIONS_DLG", "PCA_OPTIONS_DLG",   "PCR_OPTIONS_DLG",
    "PLS_OPTIONS_DLG",   "PLSDA_OPTIONS_DLG", "SIMCA_OPTIONS_DLG", "XFORM_OPTIONS_DLG"};

}  // namespace config_run

namespace {

using Items = std::vector<DialogItem>;
constexpr DWORD kVisible = WS_VISIBLE, kTab = WS_TABSTOP;
// Panels are hidden child dialogs; their controls are copied into the run dialog.
constexpr DWORD kPanelStyle = 0x40000044;

// Labels are 9 units high and edits 12, so callers place a label 2 units lower than the field
// beside it to line up the texts, for example a label at y 34 next to an edit at 32.
DialogItem label(int id, const char* text, int x, int y, int w) {
  return {id, "STATIC", kVisible | SS_LEFT, 0, x, y, w, 9, text};
}
DialogItem edit(int id, int x, int y, int w) {
  return {id, "EDIT", kVisible | ES_AUTOHSCROLL | kTab, 0, x, y, w, 12, ""};
}
// h is the height of the dropped list.
DialogItem combo(int id, int x, int y, int w, int h) {
  return {id, "COMBOBOX", kVisible | CBS_DROPDOWNLIST | kTab, 0, x, y, w, h, ""};
}
DialogItem check(int id, const char* text, int x, int y, int w) {
  return {id, "BUTTON", kVisible | BS_AUTOCHECKBOX | kTab, 0, x, y, w, 10, text};
}
// WS_GROUP starts a group that runs, in item order, up to the next control with that style, and an
// auto radio button clears the others in its group. So only the first button of a set passes true,
// which also gives the set its tab stop, and the rest must follow it directly.
DialogItem radio(int id, const char* text, int x, int y, int w, bool first) {
  return {id, "BUTTON", kVisible | BS_AUTORADIOBUTTON | (first ? WS_GROUP | kTab : 0), 0, x, y, w, 10, text};
}
DialogItem group(int id, const char* text, int x, int y, int w, int h) {
  return {id, "BUTTON", kVisible | BS_GROUPBOX, 0, x, y, w, h, text};
}
// LBS_NOINTEGRALHEIGHT keeps the height asked for instead of shrinking the list to whole rows, so
// the space worked out around it stays right. LBS_NOTIFY is needed for the parent to hear of
// selection changes.
DialogItem list(int id, int x, int y, int w, int h) {
  return {id, "LISTBOX", kVisible | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | kTab, 0, x, y, w, h, ""};
}
DialogItem push(int id, const char* text, int x, int y, int w) {
  return {id, "BUTTON", kVisible | BS_PUSHBUTTON | kTab, 0, x, y, w, 14, text};
}

// Title, preprocessing and the first count with its range: rows 4, 18 and 34.
Items head(const char* title, const char* countLabel, int rangeId) {
  Items items{label(300, title, 4, 4, 142), label(301, "&Preprocessing:", 4, 18, 60), combo(302, 66, 16, 80, 80),
              label(303, countLabel, 4, 34, 60), edit(304, 66, 32, 30)};
  // Zero means that the caller adds the range label itself under a later id, as alsItems does with
  // 317 and regressionItems with 316, both at the same spot beside edit 304.
  if (rangeId) items.push_back(label(rangeId, "(?-?)", 100, 34, 46));
  return items;
}

void add(Items& items, Items more) { items.insert(items.end(), more.begin(), more.end()); }

// A validation group at row y: group, method label and list, leave-out label, edit and range.
Items validation(int first, int y) {
  // Takes six ids in a row, so validation(306, 50) uses 306 to 311 and the caller goes on at 312.
  // The group ends at y + 46, which is 96 for y 50, and leaves the next row free from there.
  return {group(first, "Validation Options", 4, y, 142, 46), label(first + 1, "&Validation Method:", 10, y + 12, 56),
          combo(first + 2, 68, y + 10, 74, 50),               label(first + 3, "Leave-&out #:", 10, y + 28, 56),
          edit(first + 4, 68, y + 26, 30),                    label(first + 5, "(?-?)", 102, y + 28, 40)};
}

// The lowest row starts at 146 and is 10 high, so it ends at 156 of the 160 units a panel has.
// Another row would need the ones above it moved closer together.
Items pcaItems() {
  Items items = head("Principal Component Analysis", "&Maximum Factors:", 305);
  add(items, validation(306, 50));
  add(items, {label(312, "Rotat&ion:", 4, 102, 60), combo(313, 66, 100, 80, 60),
              label(314, "Max Rotated &Factors:", 4, 118, 60), edit(315, 66, 116, 30), label(316, "(?-?)", 100, 118, 46),
              check(317, "Compute &Q threshold", 4, 134, 142), check(318, "Enable Calibration &Transfer", 4, 146, 142)});
  return items;
}

// Ids are unique only within one panel: 306 is a check box here but the validation group in the
// PCA panel. Code that handles an id has to know which panel it came from.
Items knnItems() {
  Items items = head("K-Nearest Neighbor", "&Maximum Neighbors:", 305);
  items.push_back(check(306, "Enable Calibration &Transfer", 4, 50, 142));
  return items;
}

Items hcaItems() {
  // Written out instead of built with head(), because 303 and 304 are a label and a combo box
  // here, not a count with its edit.
  return {label(300, "Hierarchical Cluster Analysis", 4, 4, 142), label(301, "&Preprocessing:", 4, 18, 60),
          combo(302, 66, 16, 80, 80),        label(303, "&Distance Metric:", 4, 34, 60),
          combo(304, 66, 32, 80, 40),        label(305, "&Linkage Method:", 4, 50, 60),
          combo(306, 66, 48, 80, 90),        group(307, "Dendrogram Orientation", 4, 66, 142, 38),
          radio(308, "Sa&mples", 10, 78, 80, true), radio(309, "&Variables", 10, 90, 80, false)};
}

Items cresItems() {
  return {label(300, "Multivariate Curve Resolution", 4, 4, 142), label(301, "Assumed # of Sources:", 4, 18, 80),
          edit(302, 86, 16, 30)};
}

Items lwrItems() {
  // Two labels come after their fields in id order: edit 305 at y 48 goes with label 306 at 50,
  // and combo 307 at 64 with label 308 at 66. Pair them by row, not by neighbouring ids.
  return {label(300, "Locally Weighted Regression", 4, 4, 142), label(301, "&Preprocessing:", 4, 18, 60),
          combo(302, 66, 16, 80, 80), label(303, "&Maximum Factors:", 4, 34, 60), edit(304, 66, 32, 30),
          edit(305, 66, 48, 30),      label(306, "# Neighbors:", 4, 50, 60),     combo(307, 66, 64, 80, 40),
          label(308, "Regression Alg:", 4, 66, 60)};
}

Items alsItems() {
  Items items = head("Alternating Least Squares", "&Maximum Sources:", 0);
  // The three closure buttons form one exclusive set that starts at 312. The four check boxes
  // above them are independent of each other, and 317 is the range for edit 304.
  add(items, {group(305, "Non-negativity", 4, 50, 68, 36), check(306, "Am&ounts", 10, 62, 56),
              check(307, "Pro&files", 10, 74, 56), group(308, "Unimodality", 78, 50, 68, 36),
              check(309, "Amo&unts", 84, 62, 56), check(310, "Profi&les", 84, 74, 56),
              group(311, "Closure", 4, 90, 142, 24), radio(312, "&None", 10, 101, 40, true),
              radio(313, "&Profiles", 52, 101, 44, false), radio(314, "Amoun&ts", 98, 101, 44, false),
              label(315, "&Initial estimates from:", 4, 120, 80), combo(316, 86, 118, 60, 40),
              label(317, "(?-?)", 100, 34, 46)});
  return items;
}

// PCR, PLS and PLS-DA share the ids; only PLS-DA lists a class variable in 313.
Items regressionItems(const char* title, bool discriminant) {
  Items items = head(title, "&Maximum Factors:", 0);
  add(items, validation(305, 50));
  items.push_back(label(311, "# OSC compo&nents:", 4, 102, 60));
  if (discriminant) {
    add(items, {label(312, "Class &Variable for Ys:", 4, 118, 60), combo(313, 66, 116, 80, 60)});
  } else {
    // The empty labels keep ids 312 and 313 in use, so the panel holds 300 to 316 without a gap
    // whichever branch is taken.
    add(items, {label(312, "", 4, 118, 60), label(313, "", 66, 118, 80)});
  }
  // Combo 314 stands beside label 311, at y 100 against 102, although 312 and 313 come between
  // them in id order.
  add(items, {combo(314, 66, 100, 40, 50), check(315, "Enable Calibration &Transfer", 4, 134, 142),
              label(316, "(?-?)", 100, 34, 46)});
  return items;
}

Items simcaItems() {
  Items items = head("Soft Independent Modeling of Class Analogy", "&Maximum Factors:", 305);
  // The threshold's range gets a line of its own below the edit, where it has 80 units of width
  // instead of the 46 beside a count.
  add(items, {label(306, "Sc&ope:", 4, 50, 60), combo(307, 66, 48, 80, 40), label(308, "Prob Threshol&d:", 4, 66, 60),
              edit(309, 66, 64, 40), label(310, "(?-?)", 66, 78, 80),
              check(311, "Enable Calibration &Transfer", 4, 92, 142)});
  return items;
}

Items clsItems() {
  // Items 304 to 309 match what validation(304, 44) would return, so a change to the shared
  // validation group has to be repeated here to keep the panels alike.
  return {label(300, "Classical Least Squares", 4, 4, 142), label(301, "Prob Threshol&d:", 4, 18, 60),
          edit(302, 66, 16, 40),                     label(303, "(?-?)", 66, 30, 80),
          group(304, "Validation Options", 4, 44, 142, 46), label(305, "&Validation Method:", 10, 56, 56),
          combo(306, 68, 54, 74, 50),               label(307, "Leave-&out #:", 10, 72, 56),
          edit(308, 68, 70, 30),                    label(309, "(?-?)", 102, 72, 40),
          check(310, "Enable Calibration &Transfer", 4, 96, 142)};
}

// The two method lists stay; one method's group at a time shows below them, all at one place.
Items xformItems() {
  // Top of every method group. The two lists end at 14 + 72 = 86, and the tallest groups, 62 high,
  // end at 152, still within the panel height of 160.
  constexpr int y = 90;
  // The ids run from 351 to 409, the whole transform range of ConfigRunDlg. Each group box comes
  // first, followed by the ids of its own controls, for example 357 to 359 for Derivative. Divide
  // also stacks alternatives inside its group: check 381 and label 384 start at the same point and
  // edits 382 and 383 overlap, so they cannot all be shown together.
  return {
      label(351, "&Available:", 4, 4, 56), list(352, 4, 14, 56, 72), label(353, "&Selected:", 80, 4, 56),
      list(354, 80, 14, 56, 72), push(355, ">>", 62, 30, 16), push(356, "<<", 62, 50, 16),
      group(357, "Derivative", 4, y, 132, 30), label(358, "&Window:", 10, y + 14, 50), combo(359, 62, y + 12, 40, 80),
      group(360, "Multiply", 4, y, 132, 62), label(361, "&By:", 10, y + 14, 50), combo(362, 62, y + 12, 70, 50),
      label(363, "&Factor:", 10, y + 30, 50), edit(364, 62, y + 28, 50), label(365, "&Row:", 10, y + 46, 50),
      edit(366, 62, y + 44, 30),
      group(367, "Smooth", 4, y, 132, 30), label(368, "&Window:", 10, y + 14, 50), combo(369, 62, y + 12, 40, 80),
      group(370, "Normalize", 4, y, 132, 30), label(371, "&Target:", 10, y + 14, 50), edit(372, 62, y + 12, 50),
      group(373, "Subtract", 4, y, 132, 46), radio(374, "&Value:", 10, y + 14, 50, true), edit(375, 62, y + 12, 50),
      radio(376, "Va&riable:", 10, y + 30, 50, false), edit(377, 62, y + 28, 30),
      group(378, "Divide", 4, y, 132, 62), label(379, "&By:", 10, y + 14, 50), combo(380, 62, y + 12, 70, 60),
      check(381, "Use &mask row:", 10, y + 30, 60), edit(382, 74, y + 28, 30), edit(383, 62, y + 28, 30),
      label(384, "Va&riable:", 10, y + 30, 50), edit(385, 62, y + 44, 30), label(386, "&Sample row:", 10, y + 46, 50),
      group(387, "Baseline", 4, y, 132, 62), label(388, "&Type:", 10, y + 14, 50), combo(389, 62, y + 12, 70, 60),
      check(390, "Use &mask row:", 10, y + 30, 60), edit(391, 74, y + 28, 30), edit(392, 62, y + 44, 30),
      label(393, "&Row to subtract:", 10, y + 46, 50),
      group(394, "Calibration Transfer", 4, y, 132, 30), label(395, "&Window:", 10, y + 14, 50),
      edit(396, 62, y + 12, 30),
      group(397, "MSC", 4, y, 132, 30), check(398, "Use &mask row:", 10, y + 14, 60), edit(399, 74, y + 12, 30),
      group(400, "Align", 4, y, 132, 46), edit(401, 62, y + 12, 30), label(402, "&Window:", 10, y + 14, 50),
      edit(403, 62, y + 28, 30), label(404, "&Anchor row:", 10, y + 30, 50),
      group(405, "Whittaker", 4, y, 132, 46), edit(406, 62, y + 12, 50), label(407, "&Lambda:", 10, y + 14, 50),
      edit(408, 62, y + 28, 50), label(409, "&P:", 10, y + 30, 50)};
}

DialogTemplate panel(Items items, bool transform) {
  // The same size constants set the frames 213 and 211 in runDialog, so changing one resizes panel
  // and frame together, but not the columns around them.
  DialogTemplate t{kPanelStyle, 0, 0, 0, transform ? config_run::kXfmPanelWidth : config_run::kAlgPanelWidth,
                   transform ? config_run::kXfmPanelHeight : config_run::kAlgPanelHeight, "", "", "", 8, {}};
  t.items = std::move(items);
  return t;
}

// Lists on the left, the algorithm options frame in the middle and the transforms on the right.
DialogTemplate runDialog() {
  constexpr DWORD caption = 0x00C00000, sysMenu = 0x00080000;
  // Extended selection lets several rows be picked with Shift and Ctrl. Algorithms (201) and
  // configured runs (205) have it, while the exclusion sets (203) allow one choice at a time.
  constexpr DWORD multi = LBS_EXTENDEDSEL;
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 426, 250, "<see LS>",
                   "New Configure Run Dlg", "", 8, {}};
  // The columns cover 7 to 107, 114 to 264 and 279 to 419, which leaves a margin of 7 in the width
  // of 426. Both frames end at 18 + 160 = 178, just above the run list at 187. A wider or taller
  // panel therefore means moving its neighbours and enlarging the dialog.
  t.items = {
      label(200, "Algorithms:", 7, 7, 100),
      {201, "LISTBOX", kVisible | LBS_NOTIFY | multi | WS_VSCROLL | WS_BORDER | kTab, 0, 7, 18, 100, 84, ""},
      label(202, "Exclusion Sets:", 7, 106, 100),
      {203, "LISTBOX", kVisible | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab, 0, 7, 117, 100, 54, ""},
      label(204, "Configured Runs:", 7, 176, 100),
      {205, "LISTBOX", kVisible | LBS_NOTIFY | multi | WS_VSCROLL | WS_BORDER | kTab, 0, 7, 187, 200, 56, ""},
      push(206, "A&dd", 214, 187, 50),
      push(207, "&Remove", 214, 205, 50),
      {208, "BUTTON", kVisible | BS_DEFPUSHBUTTON | kTab, 0, 270, 187, 50, 14, "&Run"},
      push(209, "Cancel", 270, 205, 50),
      label(212, "Algorithm Options", 114, 7, 150),
      {213, "STATIC", kVisible | SS_ETCHEDFRAME, 0, 114, 18, config_run::kAlgPanelWidth, config_run::kAlgPanelHeight, ""},
      label(210, "Transforms", 279, 7, 140),
      {211, "STATIC", kVisible | SS_ETCHEDFRAME, 0, 279, 18, config_run::kXfmPanelWidth, config_run::kXfmPanelHeight,
       ""},
  };
  return t;
}

}  // namespace

bool RegisterConfigRunTemplates(HINSTANCE module) {
  bool ok = RegisterDialogTemplate(module, "CFGRN_DLG", runDialog()) != FALSE;
  const std::pair<const char*, Items> panels[] = {
      {"ALS_OPTIONS_DLG", alsItems()},
      {"CLS_OPTIONS_DLG", clsItems()},
      {"CRES_OPTIONS_DLG", cresItems()},
      {"HCA_OPTIONS_DLG", hcaItems()},
      {"KNN_OPTIONS_DLG", knnItems()},
      {"LWR_OPTIONS_DLG", lwrItems()},
      {"PCA_OPTIONS_DLG", pcaItems()},
      {"PCR_OPTIONS_DLG", regressionItems("Principal Component Regression", false)},
      {"PLS_OPTIONS_DLG", regressionItems("Partial Least Squares", false)},
      {"PLSDA_OPTIONS_DLG", regressionItems("PLS Discriminant Analysis", true)},
      {"SIMCA_OPTIONS_DLG", simcaItems()},
      {"XFORM_OPTIONS_DLG", xformItems()},
  };
  // The registration stands before `&& ok`, so a failure does not stop the remaining panels from
  // being registered, yet the final result is false. The name is turned into a std::string because
  // comparing two char pointers would compare addresses, not text.
  for (const auto& [name, items] : panels)
    ok = RegisterDialogTemplate(module, name, panel(items, std::string(name) == "XFORM_OPTIONS_DLG")) != FALSE && ok;
  return ok;
}
