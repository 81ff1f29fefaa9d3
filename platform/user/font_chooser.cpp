/*
 * Shows a modal font dialog and writes the chosen face, style, size and effects into the caller's
 * CHOOSEFONT and LOGFONT. ChooseFont checks the request and starts the dialog; chooserProc fills
 * the controls on WM_INITDIALOG and keeps a Chooser per window until WM_NCDESTROY. The controls
 * themselves hold the choice while the dialog is open, and answer reads them only when OK is
 * pressed. The caller's records must therefore stay valid until ChooseFont returns.
 */
#include "platform/user/font_chooser.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>

#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/edit_control.h"
#include "platform/user/list_box.h"
#include "platform/user/static_control.h"

namespace {

constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The order is a code: the index is 1 for italic plus 2 for bold. initialise builds it and answer
// takes it apart, so the three must change together.
const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

struct NamedColour {
  const char* name;
  COLORREF colour;
};
const NamedColour kColours[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},   {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},     {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)}, {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},     {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)}};

// The names the drawing layer substitutes an installed face for.
const char* const kSubstitutedFaces[] = {"Arial",  "Courier", "Courier New", "Fixedsys",      "Helv",
                                         "Helvetica", "Modern", "MS Sans Serif", "MS Shell Dlg", "Roman",
                                         "Script", "System",  "Terminal",    "Times",         "Times New Roman",
                                         "Tms Rmn"};

bool lessIgnoringCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

// An empty pattern asks Fontconfig for every font, and the object set limits the result to family
// names.
void addInstalledFamilies(std::vector<std::string>* faces) {
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    // A name must leave room for its NUL in lfFaceName, so longer ones are not offered. The
    // strings belong to the set and are copied before it is destroyed.
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family &&
        std::strlen(reinterpret_cast<const char*>(family)) < LF_FACESIZE)
      faces->push_back(reinterpret_cast<const char*>(family));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
}

// One open dialog's request and the sizes it may offer, in points. The limits stay at 1 and 999
// unless CF_LIMITSIZE is given.
struct Chooser {
  CHOOSEFONT* request;
  int minSize = 1, maxSize = 999;
};

std::map<HWND, Chooser>& choosers() {
  static auto* m = new std::map<HWND, Chooser>;
  return *m;
}

// Win32 dialogs use the item order for tabbing and for a label's '&' key, so each label stands
// just before the control it names.
DialogTemplate fontTemplate() {
  constexpr DWORD v = WS_VISIBLE;
  constexpr DWORD list = v | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME, 0, 20, 20, 280, 160, "Font", "", "", 8, {}};
  t.items = {
      {-1, "STATIC", v, 0, 5, 5, 100, 9, "&Font:"},
      {platform::kFontFaceList, "LISTBOX", list | WS_GROUP, 0, 5, 15, 100, 80, ""},
      {-1, "STATIC", v, 0, 110, 5, 60, 9, "Font st&yle:"},
      {platform::kFontStyleList, "LISTBOX", list | WS_GROUP, 0, 110, 15, 60, 80, ""},
      {-1, "STATIC", v, 0, 175, 5, 40, 9, "&Size:"},
      {platform::kFontSizeList, "LISTBOX", list | WS_GROUP, 0, 175, 15, 35, 80, ""},
      {-1, "BUTTON", v | BS_GROUPBOX, 0, 5, 100, 120, 55, "Effects"},
      {platform::kFontStrikeout, "BUTTON", v | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, 10, 111, 80, 10, "Stri&keout"},
      {platform::kFontUnderline, "BUTTON", v | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 123, 80, 10, "&Underline"},
      {-1, "STATIC", v, 0, 10, 138, 30, 9, "&Colour:"},
      {platform::kFontColourCombo, "COMBOBOX", v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 45, 136, 70, 100, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 220, 15, 50, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 220, 32, 50, 14, "Cancel"},
  };
  return t;
}

void registerOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterDialogTemplate(0, platform::kChooseFontTemplate, fontTemplate());
}

LRESULT item(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessage(dialog, id, message, wParam, lParam);
}

// Points at 96 pixels per inch, rounded by adding half the divisor: a height of -16 gives (16 * 72
// + 48) / 96 = 12. The sign is dropped, so cell heights and character heights are read alike.
int pointsOf(LONG height) {
  if (height == 0) return 0;
  return static_cast<int>((std::abs(height) * 72 + 48) / 96);
}

// The way back from pointsOf: 12 points give (12 * 96 + 36) / 72 = 16, returned as -16. In a
// LOGFONT a negative height means the character height without the internal leading.
LONG heightOf(int points) { return -static_cast<LONG>((points * 96 + 36) / 72); }

// Offers the standard sizes within the limits. An initial size missing from the table is added in
// its place, as 13 between 12 and 14. One outside the limits is not added, so no row is selected
// and OK is refused until the user picks one.
void fillSizes(HWND dialog, const Chooser& c, int initial) {
  std::vector<int> sizes;
  for (int s : kSizes)
    if (s >= c.minSize && s <= c.maxSize) sizes.push_back(s);
  if (initial >= c.minSize && initial <= c.maxSize && std::find(sizes.begin(), sizes.end(), initial) == sizes.end()) {
    sizes.push_back(initial);
    std::sort(sizes.begin(), sizes.end());
  }
  for (int s : sizes) {
    LRESULT at = item(dialog, platform::kFontSizeList, LB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(std::to_string(s).c_str()));
    // The number is kept as item data, so answer need not parse the text.
    item(dialog, platform::kFontSizeList, LB_SETITEMDATA, static_cast<WPARAM>(at), s);
    if (s == initial) item(dialog, platform::kFontSizeList, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

void fillColours(HWND dialog, COLORREF initial) {
  for (const NamedColour& nc : kColours) {
    LRESULT at = item(dialog, platform::kFontColourCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nc.name));
    item(dialog, platform::kFontColourCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(nc.colour));
    if (nc.colour == initial) item(dialog, platform::kFontColourCombo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  // No named colour matched. The extra row carries the caller's colour, so pressing OK without
  // touching the list returns it unchanged.
  if (item(dialog, platform::kFontColourCombo, CB_GETCURSEL, 0, 0) < 0) {
    LRESULT at = item(dialog, platform::kFontColourCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Custom"));
    item(dialog, platform::kFontColourCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(initial));
    item(dialog, platform::kFontColourCombo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

void initialise(HWND dialog, CHOOSEFONT* request) {
  Chooser& c = choosers()[dialog] = Chooser{request};
  if (request->Flags & CF_LIMITSIZE) {
    c.minSize = request->nSizeMin;
    c.maxSize = request->nSizeMax;
  }
  // Works on a copy, so ending the face name with a NUL below does not change the caller's record.
  // The NUL keeps strcasecmp within the array.
  LOGFONTA lf = request->lpLogFont ? *request->lpLogFont : LOGFONTA{};
  bool fromFont = (request->Flags & CF_INITTOLOGFONTSTRUCT) && request->lpLogFont;
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  for (const std::string& face : platform::FontChooserFaces()) {
    LRESULT at = item(dialog, platform::kFontFaceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    // A face that is not in the list leaves nothing selected, and OK then asks for one.
    if (fromFont && strcasecmp(face.c_str(), lf.lfFaceName) == 0)
      item(dialog, platform::kFontFaceList, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  for (const char* style : kStyles) item(dialog, platform::kFontStyleList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
  // Bold with italic gives 1 + 2 = 3, the row "Bold Italic"; weights below FW_BOLD count as
  // regular.
  int style = fromFont ? (lf.lfItalic ? 1 : 0) + (lf.lfWeight >= FW_BOLD ? 2 : 0) : 0;
  item(dialog, platform::kFontStyleList, LB_SETCURSEL, static_cast<WPARAM>(style), 0);
  // iPointSize is in tenths of a point, so 120 selects 12.
  fillSizes(dialog, c, fromFont ? pointsOf(lf.lfHeight) : request->iPointSize / 10);
  fillColours(dialog, request->rgbColors);
  CheckDlgButton(dialog, platform::kFontStrikeout, fromFont && lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, platform::kFontUnderline, fromFont && lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
  // The hidden controls are still filled, but answer reads them only under the same flag.
  if (!(request->Flags & CF_EFFECTS))
    for (int id : {platform::kFontStrikeout, platform::kFontUnderline, platform::kFontColourCombo})
      ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

// The choice into the caller's records; false when no face or size is chosen.
bool answer(HWND dialog, Chooser& c) {
  LRESULT face = item(dialog, platform::kFontFaceList, LB_GETCURSEL, 0, 0);
  LRESULT size = item(dialog, platform::kFontSizeList, LB_GETCURSEL, 0, 0);
  // Both this test and the length test below come before the first write, so a refused answer
  // leaves the caller's records untouched.
  if (face < 0 || size < 0 || !c.request->lpLogFont) return false;
  LOGFONTA& lf = *c.request->lpLogFont;
  char name[256] = {};
  if (item(dialog, platform::kFontFaceList, LB_GETTEXTLEN, static_cast<WPARAM>(face), 0) >= LF_FACESIZE) return false;
  item(dialog, platform::kFontFaceList, LB_GETTEXT, static_cast<WPARAM>(face), reinterpret_cast<LPARAM>(name));
  int points = static_cast<int>(item(dialog, platform::kFontSizeList, LB_GETITEMDATA, static_cast<WPARAM>(size), 0));
  LRESULT style = item(dialog, platform::kFontStyleList, LB_GETCURSEL, 0, 0);
  // Clearing the whole field first leaves the copied name ended by a NUL. LOGFONT fields not set
  // here, such as the character set, keep the caller's values.
  std::memset(lf.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(lf.lfFaceName, name, std::min<size_t>(std::strlen(name), LF_FACESIZE - 1));
  lf.lfHeight = heightOf(points);
  // A width of 0 lets the font mapper choose the one that suits the height.
  lf.lfWidth = 0;
  // With no style selected the index is negative, which gives normal weight without italic.
  lf.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style == 1 || style == 3;
  c.request->iPointSize = points * 10;
  if (c.request->Flags & CF_EFFECTS) {
    lf.lfStrikeOut = IsDlgButtonChecked(dialog, platform::kFontStrikeout) == BST_CHECKED;
    lf.lfUnderline = IsDlgButtonChecked(dialog, platform::kFontUnderline) == BST_CHECKED;
    LRESULT colour = item(dialog, platform::kFontColourCombo, CB_GETCURSEL, 0, 0);
    if (colour >= 0)
      c.request->rgbColors =
          static_cast<COLORREF>(item(dialog, platform::kFontColourCombo, CB_GETITEMDATA, static_cast<WPARAM>(colour), 0));
  }
  return true;
}

intptr_t chooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    initialise(dialog, reinterpret_cast<CHOOSEFONT*>(lParam));
    return TRUE;
  }
  if (message == WM_NCDESTROY) choosers().erase(dialog);
  // List and combo notifications with other codes stop here, so a changed selection has no effect
  // until OK.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || !choosers().count(dialog)) return FALSE;
  int id = LOWORD(wParam);
  if (id == IDOK) {
    // A refused answer shows the message and keeps the dialog open, so the user can complete the
    // choice.
    if (!answer(dialog, choosers()[dialog])) {
      MessageBox(dialog, "Choose a font and a size from the lists.", "Font", MB_OK | MB_ICONEXCLAMATION);
      return TRUE;
    }
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOL ChooseFont(CHOOSEFONT* choose) {
  if (!choose || choose->lStructSize != sizeof(CHOOSEFONT) || !choose->lpLogFont) return FALSE;
  // Limits the wrong way round would leave no size to choose.
  if ((choose->Flags & CF_LIMITSIZE) && choose->nSizeMin > choose->nSizeMax) return FALSE;
  registerOnce();
  return DialogBoxParam(0, platform::kChooseFontTemplate, choose->hwndOwner, chooserProc,
                        reinterpret_cast<LPARAM>(choose)) == IDOK;
}

namespace platform {

// The substituted names go in first and the sort is stable, so where an installed family differs
// only in case, the spelling from the table comes first and is the one kept. The sort must come
// before std::unique, which only drops neighbours.
std::vector<std::string> FontChooserFaces() {
  std::vector<std::string> faces(std::begin(kSubstitutedFaces), std::end(kSubstitutedFaces));
  addInstalledFamilies(&faces);
  std::stable_sort(faces.begin(), faces.end(), lessIgnoringCase);
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }),
              faces.end());
  return faces;
}

}  // namespace platform
