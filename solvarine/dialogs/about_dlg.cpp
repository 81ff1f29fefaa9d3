/*
 * Builds and shows the about box, whose template and picture are made in code and registered on a
 * module instead of coming from a resource script. Registration must come before About opens the
 * dialog, since both are looked up by name. SetupWindow fills in the texts and measures a hidden
 * mark, and each later paint draws the picture at the place measured there.
 */
#include "solvarine/dialogs/about_dlg.h"

#include <cstdio>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/owl/control.h"
#include "platform/user/button.h"
#include "platform/user/dialog_template.h"
#include "platform/user/static_control.h"
#include "qem/library/library_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/build_stamp.h"
#include "solvarine/frame/locale_frame.h"

namespace {

constexpr int kDescription = 206, kFirstLine = 202, kLastLine = 205;
constexpr unsigned kCaptionText = 15201, kDescriptionText = 15202, kFirstLineText = 15203, kVersionText = 15207,
                   kOkText = 14101;
constexpr int kPictureSide = 64;

// A missing string becomes an empty one, because the results go straight to snprintf, where a null
// for %s is undefined.
const char* text(unsigned number) {
  const char* t = SlvGetStr(number);
  return t ? t : "";
}

// The picture: a scatter of two groups of points over a pair of axes, in a navy frame.
uint32_t picturePixel(int x, int y) {
  constexpr uint32_t kNavy = 0x000080, kPaper = 0xFFFFFF, kAxis = 0x404040, kRed = 0xC00000, kGreen = 0x008000;
  constexpr int kLast = kPictureSide - 1;
  // The frame is two pixels wide: columns and rows 0, 1, 62 and 63 of the 64.
  if (x < 2 || y < 2 || x > kLast - 2 || y > kLast - 2) return kNavy;
  // The axes meet at (8, 55): this one runs down column 8 from row 8 to 55, the next along row 55
  // from column 8 to 55.
  if (x == 8 && y >= 8 && y <= kLast - 8) return kAxis;
  if (y == kLast - 8 && x >= 8 && x <= kLast - 8) return kAxis;
  struct Point {
    int x, y;
    uint32_t colour;
  };
  static const Point points[] = {{16, 40, kRed},   {20, 44, kRed},   {22, 38, kRed},   {18, 48, kRed},
                                 {26, 42, kRed},   {38, 18, kGreen}, {42, 22, kGreen}, {46, 16, kGreen},
                                 {40, 26, kGreen}, {48, 24, kGreen}};
  // Each point is a 3 by 3 square around its centre, so (16, 40) covers columns 15 to 17 and rows
  // 39 to 41.
  for (const Point& p : points)
    if (x >= p.x - 1 && x <= p.x + 1 && y >= p.y - 1 && y <= p.y + 1) return p.colour;
  return kPaper;
}

bool registerPicture(HINSTANCE module) {
  // Loading serves only to find out whether the module already has the picture. The loaded bitmap
  // is a new GDI object and must be deleted, and a second registration is skipped.
  if (HBITMAP existing = LoadBitmapA(module, kAboutPicture)) {
    DeleteObject(existing);
    return true;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(kPictureSide * kPictureSide));
  // Pixels are stored row by row from the top, so (8, 55) lands at 55 * 64 + 8 = 3528.
  for (int y = 0; y < kPictureSide; ++y)
    for (int x = 0; x < kPictureSide; ++x) pixels[static_cast<size_t>(y * kPictureSide + x)] = picturePixel(x, y);
  return RegisterBitmapResource(module, kAboutPicture, kPictureSide, kPictureSide, pixels.data());
}

}  // namespace

// The two statics are tied to controls of the template by their numbers, and a null version is
// taken as empty text.
AboutDlg::AboutDlg(TWindow* parent, const char* version, TModule* module)
    : TDialog(parent, kAboutDlgTemplate, module),
      version_(version ? version : ""),
      versionText_(std::make_unique<TStatic>(this, kAboutVersion)),
      pictureMark_(std::make_unique<TStatic>(this, kAboutPictureMark)),
      module_(module) {
  Responses.Message(WM_PAINT, [this](WPARAM, LPARAM) {
    EvPaint();
    return LRESULT{0};
  });
}

AboutDlg::~AboutDlg() = default;

void AboutDlg::SetupWindow() {
  TDialog::SetupWindow();
  // The mark's rectangle comes in screen coordinates, while painting works in client coordinates,
  // so both corners are converted. This needs the dialog's controls to exist, hence after the base
  // SetupWindow.
  RECT mark{0, 0, 0, 0};
  GetWindowRect(pictureMark_->GetHandle(), &mark);
  POINT corners[2] = {{mark.left, mark.top}, {mark.right, mark.bottom}};
  for (POINT& corner : corners) ScreenToClient(GetHandle(), &corner);
  pictureRect_ = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};

  char line[512];
  // snprintf cuts a longer text to 511 characters and still ends it with a zero.
  std::snprintf(line, sizeof line, "%s %s (%s %s)", text(kCaptionText), qemAppName(), BuildDate(), BuildTime());
  SetCaption(line);
  std::snprintf(line, sizeof line, "%s %s", text(kVersionText), version_.c_str());
  versionText_->SetText(line);
  SetDlgItemText(GetHandle(), kDescription, text(kDescriptionText));
  // Control and string numbers advance together: 202 takes string 15203 and 205 takes 15206, just
  // before the version's 15207.
  for (int id = kFirstLine; id <= kLastLine; ++id)
    SetDlgItemText(GetHandle(), id, text(kFirstLineText + static_cast<unsigned>(id - kFirstLine)));
  SetDlgItemText(GetHandle(), IDOK, text(kOkText));
}

// The face first, then the picture one pixel in from the mark's left edge.
void AboutDlg::EvPaint() {
  // BeginPaint and EndPaint must both run even when no picture loads, since they validate the
  // window; without them WM_PAINT would keep coming.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(GetHandle(), &ps);
  HBITMAP picture = LoadBitmapA(module_ ? module_->GetInstance() : 0, kAboutPicture);
  if (picture) {
    // The size is read from the bitmap, so the picture is drawn unscaled whatever the size of the
    // mark.
    BITMAP size{};
    GetObjectA(picture, sizeof size, &size);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ kept = SelectObject(source, picture);
    BitBlt(dc, pictureRect_.left + 1, pictureRect_.top, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before it is deleted, because GDI does not delete a
    // bitmap that is still selected.
    SelectObject(source, kept);
    DeleteDC(source);
    DeleteObject(picture);
  }
  EndPaint(GetHandle(), &ps);
}

void AboutDlg::CmOk() { TDialog::CmOk(); }

bool RegisterAboutDlgResources(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, caption = 0x00C00000, sysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME, 0, 40, 40, 230, 112, "<see LS>", "Slv About Dlg",
                   "", 8, {}};
  // The mark is never shown: it only says where the picture goes.
  t.items = {
      {kAboutPictureMark, "STATIC", SS_LEFT, 0, 8, 8, 44, 44, ""},
      {kDescription, "STATIC", v | SS_LEFT, 0, 60, 7, 163, 10, ""},
      {kAboutVersion, "STATIC", v | SS_LEFT, 0, 60, 19, 163, 10, ""},
      {202, "STATIC", v | SS_LEFT, 0, 60, 35, 163, 10, ""},
      {203, "STATIC", v | SS_LEFT, 0, 60, 46, 163, 10, ""},
      {204, "STATIC", v | SS_LEFT, 0, 60, 57, 163, 10, ""},
      {205, "STATIC", v | SS_LEFT, 0, 60, 68, 163, 10, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 90, 91, 50, 14, "OK"},
  };
  // The picture is registered only if the template was, and the result is true only when both are
  // in place.
  return RegisterDialogTemplate(module, kAboutDlgTemplate, t) && registerPicture(module);
}

// Execute runs the dialog modally, so it can be deleted as soon as the call returns.
void TLocaleFrame::About() {
  auto* dialog = new AboutDlg(this, "5.0", GetResModule());
  dialog->Execute();
  delete dialog;
}
