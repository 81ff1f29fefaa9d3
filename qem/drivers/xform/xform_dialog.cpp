// The transform panel of the run configuration: its controls, the values moved between them and
// the driver's transform settings, and the actions that moving methods and choosing choices
// imply.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "qem/algorithms/ctrl_req_node.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/xform/xform_alg.h"
#include "qem/library/library_functions.h"
#include "velmar/data/transform_options.h"

// The dialog exchanges positions in this list, not sizes, so order matters. Sizes rise by 2 up to
// 25 at position 10 and by 10 from there on, so position 11 means 35 and position 17 means 95.
const ULONG kXFormWindows[kXFormWindowCount] = {5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 35, 45, 55, 65, 75, 85, 95};

namespace {

// Each control takes two entries, its number first, so the array holds 118 values for the 59
// controls 351 to 409. GetOptionsDlgNumCtrls reports the number of pairs, not of values.
const ULONG kControls[kXFormDlgControls * 2] = {
    351, 1, 352, 6, 353, 1, 354, 6, 355, 3, 356, 3,                                // method lists
    357, 9, 358, 1, 359, 8,                                                        // derivative
    360, 9, 361, 1, 362, 8, 363, 1, 364, 2, 365, 1, 366, 2,                        // multiply
    367, 9, 368, 1, 369, 8,                                                        // smooth
    370, 9, 371, 1, 372, 2,                                                        // normalize
    373, 9, 374, 5, 375, 2, 376, 5, 377, 2,                                        // subtract
    378, 9, 379, 1, 380, 8, 381, 4, 382, 2, 383, 2, 384, 1, 385, 2, 386, 1,        // divide
    387, 9, 388, 1, 389, 8, 390, 4, 391, 2, 392, 2, 393, 1,                        // baseline
    394, 9, 395, 1, 396, 2,                                                        // method 12
    397, 9, 398, 4, 399, 2,                                                        // MSC
    400, 9, 401, 2, 402, 1, 403, 2, 404, 1,                                        // align
    405, 9, 406, 2, 407, 1, 408, 2, 409, 1,                                        // Whittaker
};

// Number 0 skips the lookup, and a missing or empty translation falls back to the built-in name,
// so a list row does not go blank for want of a translation.
std::string langText(ULONG number, const char* fallback) {
  const char* text = number ? qemLangStr(number) : nullptr;
  return text && *text ? text : fallback;
}

std::string methodText(ULONG method) {
  return langText(TransformOptionsTR::MethodTextID(method), TransformOptionsTR::MethodName(method));
}

// Turns a list row back into its method by comparing it with the same text that filled the list,
// so both directions must go through methodText. Methods count from 1, which leaves 0 to mean null
// or unknown text.
ULONG methodOfText(const char* text) {
  for (ULONG m = 1; text && m <= kXfmMethodCount; ++m)
    if (methodText(m) == text) return m;
  return 0;
}

std::string format(const char* spec, double value) {
  // The longest text a float gives here is a %.6f of about 3.4e38: a sign, 39 digits, the point
  // and 6 decimals make 47 characters, which fits.
  char text[64];
  std::snprintf(text, sizeof text, spec, value);
  return text;
}

std::string unsignedText(ULONG value) {
  // The largest 32-bit value, 4294967295, needs 10 digits and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  return text;
}

// A whole number as "%u" reads it; false leaves the value as it was.
bool parseUnsigned(const DlgCtrlData* data, ULONG& out) {
  unsigned value = 0;
  if (!data || std::sscanf(data->text.c_str(), "%u", &value) != 1) return false;
  out = value;
  return true;
}

// Reads a leading number and ignores what follows, so "0.5 x" gives 0.5. Empty or non-numeric text
// returns false and leaves out untouched, which lets the caller keep the earlier setting.
bool parseFloat(const DlgCtrlData* data, float& out) {
  float value = 0;
  if (!data || std::sscanf(data->text.c_str(), "%f", &value) != 1) return false;
  out = value;
  return true;
}

DlgCtrlData* textData(const std::string& text) {
  auto* d = new DlgCtrlData;
  d->text = text;
  return d;
}

DlgCtrlData* checkData(bool on) {
  auto* d = new DlgCtrlData;
  d->check = on ? 1 : 0;
  return d;
}

DlgCtrlData* windowData(ULONG window) {
  auto* d = new DlgCtrlData;
  // A window that is not in the list shows the first row as selected. A window of 15 selects row
  // 5.
  d->selected = 0;
  for (ULONG i = 0; i < kXFormWindowCount; ++i) {
    d->items.push_back(unsignedText(kXFormWindows[i]));
    if (kXFormWindows[i] == window) d->selected = LONG(i);
  }
  return d;
}

// The reverse of windowData. The sign is tested before the cast, so -1 for no selection, like a
// position of 18 or more, falls back to the first size, 5.
ULONG windowAt(const DlgCtrlData* data) {
  const LONG at = data ? data->selected : 0;
  return at >= 0 && ULONG(at) < kXFormWindowCount ? kXFormWindows[at] : kXFormWindows[0];
}

// Rows are added in the order of the choice numbers from 0, so a row position is the choice number
// itself; chosen() depends on this when it reads the selection back.
DlgCtrlData* choiceData(ULONG count, ULONG (*textId)(ULONG), const char* (*name)(ULONG), ULONG current) {
  auto* d = new DlgCtrlData;
  for (ULONG c = 0; c < count; ++c) d->items.push_back(langText(textId(c), name(c)));
  d->selected = LONG(current);
  return d;
}

// Null data and a negative position, meaning nothing selected, both become choice 0.
ULONG chosen(const DlgCtrlData* data) { return data && data->selected > 0 ? ULONG(data->selected) : 0; }

// Controls shown for a method, before those that depend on the method's current choice.
std::vector<ULONG> groupOf(ULONG method, const TransformOptionsTR& t) {
  // Both ends are included: range(357, 359) gives 357, 358 and 359.
  auto range = [](ULONG first, ULONG last) {
    std::vector<ULONG> ids;
    for (ULONG id = first; id <= last; ++id) ids.push_back(id);
    return ids;
  };
  switch (method) {
    case XFM_FirstDerivative:
    case XFM_SecondDerivative:
      return range(357, 359);
    case XFM_Smooth:
      return range(367, 369);
    case XFM_Multiply:
      // The choice list 362 is in both sets, so the user can always switch back; only the pair
      // after it changes, 365 and 366 for a sample or 363 and 364 for a value.
      return t.GetMultChoice() == MULT_BySample ? std::vector<ULONG>{360, 361, 362, 365, 366}
                                                : std::vector<ULONG>{360, 361, 362, 363, 364};
    case XFM_Normalize:
      return range(370, 372);
    case XFM_Subtract:
      return range(373, 377);
    case XFM_MSC:
      return range(397, 399);
    case XFM_DivideBy: {
      std::vector<ULONG> ids = range(378, 380);
      const ULONG choice = t.GetDivChoice();
      // Each choice adds the pair of controls it needs. DIV_SubsetMean adds none, and a choice not
      // named here gets the mask pair 381 and 382.
      if (choice == DIV_ValueAtVariable) ids.insert(ids.end(), {384, 383});
      else if (choice == DIV_SampleVector) ids.insert(ids.end(), {386, 385});
      else if (choice != DIV_SubsetMean) ids.insert(ids.end(), {381, 382});
      return ids;
    }
    case XFM_BaselineCorrect: {
      std::vector<ULONG> ids = range(387, 389);
      if (t.GetBLChoice() != BL_SubtractSample) ids.insert(ids.end(), {390, 391});
      else ids.insert(ids.end(), {393, 392});
      return ids;
    }
    case XFM_CalTransfer:
      return range(394, 396);
    case XFM_Align:
      return range(400, 404);
    case XFM_Whittaker:
      return range(405, 409);
    default:
      return {};
  }
}

}  // namespace

const char* XFormAlg::GetOptionsDlgName() { return "XFORM_OPTIONS_DLG"; }
ULONG XFormAlg::GetOptionsDlgNumCtrls() { return kXFormDlgControls; }
const ULONG* XFormAlg::GetOptionsDlgCtrlList() { return kControls; }

// Builds either list from the same stored settings: the selected methods in their stored order, or
// the methods not yet used. A method that is moved therefore leaves one list and appears in the
// other once the selection has been stored.
DlgCtrlData* XFormAlg::MethodListData(bool selected) const {
  const TransformOptionsTR& t = *Transforms()->GetTransformOptionsTR();
  auto* d = new DlgCtrlData;
  if (selected) {
    // Stored entries count from 1, and the second bound keeps the index inside the array whatever
    // length the record claims.
    for (ULONG i = 1; i <= t.GetArrayIdx() && i < kXfmListEntries; ++i) d->items.push_back(methodText(t.GetArray(i)));
    return d;
  }
  // The reserved method is never offered again; a stored list that holds it still shows it.
  for (ULONG m = 1; m <= kXfmMethodCount; ++m)
    if (m != XFM_CalTransfer && !t.IsMethodUsed(m)) d->items.push_back(methodText(m));
  d->selected = 0;
  return d;
}

// Makes a new data object for a control from the driver's settings and reports each control as
// enabled. Controls that carry no value, such as the move buttons 355 and 356, answer null.
DlgCtrlData* XFormAlg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext*) {
  if (enabled) *enabled = 1;
  const TransformOptionsTR& t = *Transforms()->GetTransformOptionsTR();
  switch (control) {
    case 352: return MethodListData(false);
    case 354: return MethodListData(true);
    case 359: return windowData(t.GetDerivative());
    case 369: return windowData(t.GetSmooth());
    case 362:
      return choiceData(kMultChoiceCount, TransformOptionsTR::MultChoiceTextID, TransformOptionsTR::MultChoiceName,
                        t.GetMultChoice());
    case 364: return textData(format("%.6f", t.GetMultiplyVal()));
    case 366: return textData(unsignedText(t.GetMultSmp()));
    case 372: return textData(format("%.2f", t.GetNormalize()));
    case 374: return checkData(t.GetSubButton1());
    case 375: return textData(format("%.4f", t.GetSubValue()));
    case 376: return checkData(t.GetSubButton2());
    case 377: return textData(unsignedText(t.GetSubVar()));
    case 380:
      return choiceData(kDivChoiceCount, TransformOptionsTR::DivChoiceTextID, TransformOptionsTR::DivChoiceName,
                        t.GetDivChoice());
    case 381: return checkData(t.GetDivSmpMaskFlag());
    case 382: return textData(unsignedText(t.GetDivMaskSmp()));
    case 383: return textData(unsignedText(t.GetDivVar()));
    case 385: return textData(unsignedText(t.GetDivSmp()));
    case 389:
      return choiceData(kBLChoiceCount, TransformOptionsTR::BLChoiceTextID, TransformOptionsTR::BLChoiceName,
                        t.GetBLChoice());
    case 390: return checkData(t.GetBLSmpMaskFlag());
    case 391: return textData(unsignedText(t.GetBLMaskSmp()));
    case 392: return textData(unsignedText(t.GetBLSmpToSub()));
    case 396: return textData(unsignedText(t.GetCalTransferWindow()));
    case 398: return checkData(t.GetMSCSmpMaskFlag());
    case 399: return textData(unsignedText(t.GetMSCMaskSmp()));
    case 401: return textData(unsignedText(t.GetAlignWindowSize()));
    case 403: return textData(unsignedText(t.GetAlignSmp()));
    // Exponent form keeps very large and very small values readable: 100000 shows as 1.00e+05.
    case 406: return textData(format("%.2e", t.GetWhittakerLam()));
    case 408: return textData(format("%.4f", t.GetWhittakerP()));
    default: return nullptr;
  }
}

bool XFormAlg::StoreSelectedMethods(const DlgCtrlData& data) {
  TransformOptionsTR& t = *Transforms()->GetTransformOptionsTR();
  // Rows beyond kXfmMaxSelected are dropped, so the writes below stay within what the record can
  // hold.
  const ULONG count = ULONG(std::min<size_t>(data.items.size(), kXfmMaxSelected));
  for (ULONG i = 0; i < count; ++i)
    if (ULONG m = methodOfText(data.items[i].c_str())) t.SetArray(i + 1, m);
  return t.SetArrayIdx(count);
}

// Moves one control's value into the driver's settings. True means the control is known, not that
// its text parsed; text that does not parse leaves the earlier setting in place. False is for null
// data and for controls that store nothing, among them list 352, which is derived from the
// selected methods.
bool XFormAlg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  if (!data) return false;
  TransformOptionsTR& t = *Transforms()->GetTransformOptionsTR();
  ULONG u = 0;
  float f = 0;
  switch (control) {
    case 354: return StoreSelectedMethods(*data);
    case 359: t.SetDerivative(windowAt(data)); return true;
    case 369: t.SetSmooth(windowAt(data)); return true;
    case 362: t.SetMultChoice(chosen(data)); return true;
    case 364:
      // The assignment inside the condition is intended: it records whether the text parsed, and
      // DeclareEntryErrors stops the next run while the flag is false. A later entry that parses
      // sets it to true again. Controls 372, 375 and 377 work the same way.
      if ((entries_.multiply = parseFloat(data, f))) t.SetMultiplyVal(f);
      return true;
    // Entries of this form have no flag, so text that does not parse does not hold up a run, which
    // then uses the earlier value.
    case 366: if (parseUnsigned(data, u)) t.SetMultSmpIdx(u); return true;
    case 372:
      if ((entries_.normalize = parseFloat(data, f))) t.SetNormalize(f);
      return true;
    case 374: t.SetSubButton1(data->check == 1); return true;
    case 375:
      if ((entries_.subValue = parseFloat(data, f))) t.SetSubValue(f);
      return true;
    case 376: t.SetSubButton2(data->check == 1); return true;
    case 377:
      if ((entries_.subVar = parseUnsigned(data, u))) t.SetSubVar(u);
      return true;
    case 380: t.SetDivChoice(chosen(data)); return true;
    case 381: t.SetDivSmpMaskFlag(data->check == 1); return true;
    case 382: if (parseUnsigned(data, u)) t.SetDivMaskSmp(u); return true;
    case 383: if (parseUnsigned(data, u)) t.SetDivVar(u); return true;
    case 385: if (parseUnsigned(data, u)) t.SetDivSmp(u); return true;
    case 389: t.SetBLChoice(chosen(data)); return true;
    case 390: t.SetBLSmpMaskFlag(data->check == 1); return true;
    case 391: if (parseUnsigned(data, u)) t.SetBLMaskSmp(u); return true;
    case 392: if (parseUnsigned(data, u)) t.SetBLSmpToSub(u); return true;
    case 396: if (parseUnsigned(data, u)) t.m_uCalTransferWindow = u; return true;
    case 398: t.SetMSCSmpMaskFlag(data->check == 1); return true;
    case 399: if (parseUnsigned(data, u)) t.SetMSCMaskSmp(u); return true;
    case 401: if (parseUnsigned(data, u)) t.SetAlignWindowSize(u); return true;
    case 403: if (parseUnsigned(data, u)) t.SetAlignSmp(u); return true;
    case 406: if (parseFloat(data, f)) t.SetWhittakerLam(f); return true;
    case 408: if (parseFloat(data, f)) t.SetWhittakerP(f); return true;
    default: return false;
  }
}

List* XFormAlg::GetOptActions(ULONG control, ULONG action) {
  // Action 2 on a list does the same as the button beside it, so the control number is swapped for
  // the button's: 352 becomes 355 and 354 becomes 356.
  if (action == 2 && control == 352) control = 355;
  if (action == 2 && control == 354) control = 356;
  // The node names the source list and then the target, so 355 moves from 352 to 354 and 356 moves
  // back.
  if (control == 355) return NewCtrlReqList(new CtrlReqNode{CRK_MoveTo, 352, {354}});
  if (control == 356) return NewCtrlReqList(new CtrlReqNode{CRK_MoveBack, 354, {352}});
  return nullptr;
}

// The group is worked out from the settings as stored at this moment. A newly picked choice must
// already have gone through SetOptionsDlgCtrlData, or the controls of the previous choice are
// shown.
List* XFormAlg::ShowGroup(ULONG kind, ULONG control, ULONG method) const {
  return NewCtrlReqList(new CtrlReqNode{kind, control, groupOf(method, *Transforms()->GetTransformOptionsTR())});
}

List* XFormAlg::CtrlSelectAction(ULONG control, ULONG selected, const char* text) {
  if (selected != 1) return nullptr;
  switch (control) {
    case 352:
    case 354: {
      const ULONG method = methodOfText(text);
      // Text that names no method still yields a request list, made from a null node, whereas
      // controls without any action yield a null pointer.
      if (!method) return NewCtrlReqList(nullptr);
      // The request names the opposite list, so picking a method in 352 addresses 354 and the
      // other way round.
      return ShowGroup(CRK_ShowClear, control == 352 ? 354 : 352, method);
    }
    // The choice lists pass their own number together with the method they belong to, so the
    // controls that depend on the choice are worked out again.
    case 362: return ShowGroup(CRK_ShowFocus, 362, XFM_Multiply);
    case 380: return ShowGroup(CRK_ShowFocus, 380, XFM_DivideBy);
    case 389: return ShowGroup(CRK_ShowFocus, 389, XFM_BaselineCorrect);
    default: return nullptr;
  }
}
