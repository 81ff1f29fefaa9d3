#include "platform/user/dialog_template.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/user/dialog.h"

namespace {

constexpr const char* kSystemDialogFace = "MS Shell Dlg";
constexpr int kSystemDialogPoints = 8;

struct Templates {
  std::mutex mutex;
  std::map<std::pair<HINSTANCE, std::string>, std::unique_ptr<DialogTemplate>> byName;
  bool overridden = false;
  LOGFONTA font{};
};

Templates& templates() {
  static auto* t = new Templates;
  return *t;
}

LOGFONTA fontOf(const char* face, int points) {
  LOGFONTA lf{};
  lf.lfHeight = -((points * 96 + 36) / 72);
  lf.lfWeight = FW_NORMAL;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace

BOOL RegisterDialogTemplate(HINSTANCE module, const char* name, const DialogTemplate& dialog) {
  if (!name || !*name) return FALSE;
  std::lock_guard<std::mutex> lock(templates().mutex);
  // Replaced records are kept alive: a dialog already open may still read its own.
  auto& slot = templates().byName[{module, name}];
  if (slot) *slot = dialog;
  else slot = std::make_unique<DialogTemplate>(dialog);
  return TRUE;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(templates().mutex);
  auto it = templates().byName.find({module, name});
  return it == templates().byName.end() ? nullptr : it->second.get();
}

LONG GetDialogBaseUnits() {
  DialogTemplate none{};
  LOGFONTA lf = platform::DialogTemplateFont(none);
  HFONT font = CreateFontIndirectA(&lf);
  SIZE base = platform::DialogBaseUnitsOf(font);
  DeleteObject(font);
  return static_cast<LONG>((static_cast<uint32_t>(base.cy) << 16) | static_cast<uint32_t>(base.cx & 0xFFFF));
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!rect || !platform::IsDialog(dialog)) return FALSE;
  HFONT font = static_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  *rect = platform::MapDialogUnits(*rect, platform::DialogBaseUnitsOf(font));
  return TRUE;
}

namespace platform {

LOGFONTA DialogTemplateFont(const DialogTemplate& dialog) {
  {
    std::lock_guard<std::mutex> lock(templates().mutex);
    if (templates().overridden) return templates().font;
  }
  const char* face = dialog.fontFace.empty() ? kSystemDialogFace : dialog.fontFace.c_str();
  return fontOf(face, dialog.pointSize > 0 ? dialog.pointSize : kSystemDialogPoints);
}

void SetDialogTemplateFontOverride(const LOGFONTA* font) {
  std::lock_guard<std::mutex> lock(templates().mutex);
  templates().overridden = font != nullptr;
  if (font) templates().font = *font;
}

SIZE DialogBaseUnitsOf(HFONT font) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, letters, 52, &extent);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{(extent.cx + 26) / 52, tm.tmHeight};
}

RECT MapDialogUnits(const RECT& units, SIZE base) {
  auto across = [&](LONG v) { return static_cast<LONG>(v * base.cx / 4); };
  auto down = [&](LONG v) { return static_cast<LONG>(v * base.cy / 8); };
  return RECT{across(units.left), down(units.top), across(units.right), down(units.bottom)};
}

}  // namespace platform
