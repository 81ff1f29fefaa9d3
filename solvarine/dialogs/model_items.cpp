/*
 * Draws model lines and fills a model's information box, keeping no state between calls.
 * ModelPermitted supplies the flag that DrawItem turns into grey text.
 */
#include "solvarine/dialogs/model_items.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/sys_color.h"
#include "platform/user/window.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/block_functions.h"
#include "shared/char_buff.h"

namespace model_items {

void DrawItem(const DRAWITEMSTRUCT& item, const char* text, bool permitted) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  if (item.itemAction == ODA_FOCUS) {
    // DrawFocusRect inverts pixels, so a second call on the same rectangle removes it.
    DrawFocusRect(dc, &r);
    return;
  }
  // A line that is not permitted can be selected but never looks highlighted.
  const bool selected = permitted && (item.itemState & ODS_SELECTED);
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(!permitted ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  if (text) TextOutA(dc, r.left + 1, r.top, text, static_cast<int>(std::strlen(text)));
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}

bool ModelPermitted(MvModel* model) {
  return model && model->CanUseModelToPredict() && model->GetXVarsTotal() == qemGetNumIndepVars();
}

void ShowModelInfo(HWND box, MvModel* model) {
  if (!box || !model) return;
  if (!model->CanUseModelToPredict()) {
    char text[96];
    // Versions are kept in hundredths: 250 is shown as 2.50.
    std::snprintf(text, sizeof text, "This model version (%.2f) is no longer supported.\r\n",
                  model->GetModelVersion() * 0.01);
    SetWindowText(box, text);
    return;
  }
  if (!model->PrepareAlgLinkedMod()) return;
  CharBuff* info = model->GenInfo();
  if (!info) return;
  // The text is taken by its length, without relying on a terminator, and copied before ShakeTag
  // gives the buffer up.
  std::string text(reinterpret_cast<const char*>(info->m_pData), info->m_pData ? info->m_uLength : 0);
  info->ShakeTag();
  SetWindowText(box, text.c_str());
}

}  // namespace model_items
