// The attribute list's editors, one per type letter, and the readers and writers of its lines.
#include <cstdio>

#include "grafon/drawing/font.h"
#include "platform/kernel/decimal_text.h"
#include "platform/user/colour_chooser.h"
#include "platform/user/font_chooser.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "shared/n_vector_integer.h"
#include "solvarine/dialogs/bool_pref_dlg.h"
#include "solvarine/dialogs/color_seq_dlg.h"
#include "solvarine/dialogs/num_pref_dlg.h"
#include "solvarine/dialogs/pref_elem_line.h"
#include "solvarine/dialogs/preference_dlg.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Colour the chooser opens with when a line has no value field: full red, as a COLORREF keeps red
// in its low byte.
constexpr COLORREF kColourWithoutTabs = 255;
constexpr size_t kSequenceEntries = 8;

// A float as "%u" writes an unsigned converted from it: truncated, within the type's range.
unsigned asUnsigned(float value) {
  // Written as a negation so that NaN gives 0 too, like a negative value.
  if (!(value > 0)) return 0;
  // The constant rounds to 2^32 as a float. Anything from there up is clamped first, because
  // converting a float outside the target's range is undefined. 2.9 simply becomes 2.
  if (value >= 4294967295.0f) return 4294967295u;
  return static_cast<unsigned>(value);
}

// The three "/"-separated numbers of a value; a part missing or no number reads as 0.
void readRange(const std::string& value, bool isFloat, float out[3]) {
  // For "5/0/10" the start moves from 0 to 2 to 4, and then to 7, one past the end, which marks
  // the text as used up. For "5" it becomes 2 after the first part, so the other two stay 0. The
  // check matters because substr throws when it starts beyond the size.
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    out[k] = 0;
    if (at > value.size()) continue;
    size_t end = value.find('/', at);
    std::string part = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? value.size() + 1 : end + 1;
    if (isFloat) {
      ReadDecimalText(part.c_str(), &out[k]);
    } else {
      unsigned u = 0;
      if (ReadDecimalText(part.c_str(), &u)) out[k] = static_cast<float>(u);
    }
  }
}

// The vector comes back untagged, so the caller has to tag it or delete it.
NVectorUInt* vectorOf(const std::vector<unsigned>& colours) {
  auto* v = new NVectorUInt(1, static_cast<ULONG>(colours.size()));
  for (size_t i = 0; v && i < colours.size(); ++i) v->Set(colours[i], static_cast<ULONG>(i));
  return v;
}

}  // namespace

// An index out of range gives an empty line. That has no tabs, so the callers' checks for a
// missing tab cover a bad index as well.
std::string PreferenceDlg::elemLine(int iElem) {
  return iElem >= 0 && iElem < elemList_->GetCount() ? elemList_->GetString(iElem) : std::string();
}

// A line whose value can't be replaced leaves the list untouched. Deleting comes first so that the
// new line takes the same index; InsertString ignores the list's sort order, which keeps the line
// in place. Deleting also drops the selection, so it is set again.
bool PreferenceDlg::setElemValue(int iElem, const std::string& value) {
  std::string line = elemLine(iElem);
  if (!ReplacePrefElemValue(line, value)) return false;
  elemList_->DeleteString(iElem);
  elemList_->InsertString(line.c_str(), iElem);
  elemList_->SetSelIndex(iElem);
  return true;
}

// Serves both a double click and Enter, and works on the caret line. Each editor changes just the
// text of that line; the values reach the preference set through SavePreferences at the end.
void PreferenceDlg::CmElemListClick() {
  int caret = elemList_->GetCaretIndex();
  if (caret < 0 || caret >= elemList_->GetCount()) return;
  PrefElemLine e = SplitPrefElemLine(elemLine(caret));
  switch (e.type) {
    case 'B': {
      bool value = GetBool(caret);
      BoolPrefDlg dialog(&value, e.name.c_str(), "true", "false", this, module_);
      if (dialog.Execute() == IDOK) SetBool(caret, value);
      break;
    }
    case 'C': editColour(caret); break;
    case 'F':
    case 'U': editNumber(caret, e.name, e.type); break;
    case 'H':
      // Leaves before saving and redrawing, as the failure has already been reported.
      if (!editColourSequence(caret)) return;
      break;
    case 'S':
    case 'T': editFont(caret); break;
    default: break;  // integers, file lists and transforms are not edited here
  }
  // Also reached after a cancelled editor, when the unchanged lines are simply written again.
  SavePreferences();
  DisplayPreview();
}

// True means the caller may go on: it covers an unchanged sequence, an unreadable line and a
// failed write that declared no new error.
bool PreferenceDlg::editColourSequence(int iElem) {
  std::vector<unsigned> colours;
  if (!GetColorBuffer(iElem, colours)) return true;
  NVectorUInt* current = vectorOf(colours);
  // A second vector with the same colours, so the default handed to the dialog is the sequence as
  // it was on opening.
  NVectorUInt* def = vectorOf(colours);
  if (!current || !def) {
    // Neither vector is tagged yet, so plain delete applies here; once tagged they are let go
    // through UnTag.
    delete current;
    delete def;
    return true;
  }
  ULONG currentTag = current->Tag(), defTag = def->Tag();
  std::vector<unsigned> chosen;
  bool changed = false;
  {
    // The block ends the dialog's life before the tags on its two vectors are given back. The
    // chosen colours are copied out inside it, while the dialog still exists.
    ColorSeqDlg dialog(current, def, this, module_);
    dialog.Execute();
    changed = dialog.Changed();
    NVectorUInt* sequence = changed ? dialog.GetColorSequence() : nullptr;
    for (ULONG i = 0; sequence && i < sequence->DimensionSize(0); ++i) chosen.push_back(sequence->Get(i));
  }
  current->UnTag(currentTag);
  def->UnTag(defTag);
  void* before = err_IsError();
  if (!changed || SetColorBuffer(iElem, chosen)) return true;
  void* pending = err_IsError();
  // Only an error that is newer than the one noted before the write counts as a failure to report.
  if (!pending || pending == before) return true;
  qemErrReport(pending, true);
  return false;
}

void PreferenceDlg::editColour(int iElem) {
  PrefElemLine e = SplitPrefElemLine(elemLine(iElem));
  unsigned colour = kColourWithoutTabs;
  if (e.hasSecondTab) {
    colour = 0;
    ReadDecimalText(e.value.c_str(), &colour);
  }
  // custom_ belongs to the preferences dialog, so custom colours mixed in one call are offered
  // again in the next.
  CHOOSECOLOR cc{sizeof(CHOOSECOLOR), GetHandle(), 0, colour, custom_, CC_RGBINIT, 0, nullptr, nullptr};
  if (!ChooseColor(&cc)) return;
  char text[16];
  // Stored as the decimal COLORREF: pure green, 0x00FF00, is written as 65280. Ten digits at most,
  // so 16 bytes are enough.
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(cc.rgbResult));
  setElemValue(iElem, text);
}

void PreferenceDlg::editNumber(int iElem, const std::string& caption, char type) {
  NumPrefStruct number;
  if (!GetNumPrefStruct(iElem, number)) return;
  NumPrefDlg dialog(&number, caption.c_str(), this, module_);
  if (dialog.Execute() == IDOK) SetNumPrefStruct(iElem, number, type);
}

void PreferenceDlg::editFont(int iElem) {
  PrefElemLine e = SplitPrefElemLine(elemLine(iElem));
  // Parsed into copies, so a value that can't be read leaves the font and colour last used as the
  // starting point.
  COLORREF colour = fontColour_;
  LOGFONTA logFont = logFont_;
  if (qemUserPrefStrToColLFont(e.value.c_str(), &colour, &logFont)) {
    fontColour_ = colour;
    logFont_ = logFont;
  }
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = GetHandle();
  cf.lpLogFont = &logFont_;
  // CF_LIMITSIZE puts the 4 to 24 point range below into effect, and CF_EFFECTS is what lets the
  // chooser offer a colour.
  cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_LIMITSIZE | CF_FORCEFONTEXIST;
  cf.rgbColors = fontColour_;
  cf.nSizeMin = 4;
  cf.nSizeMax = 24;
  if (!ChooseFont(&cf)) return;
  fontColour_ = cf.rgbColors;
  Font font;
  ULONG fontColour = fontColour_;
  font.Set(&logFont_, &fontColour);
  char* text = qemUserPrefGenFontToStr(&font);
  if (!text) return;
  setElemValue(iElem, text);
  // Freed after setElemValue, which works on its own string copy of the text.
  i_free(text);
}

bool PreferenceDlg::GetBool(int iElem) {
  PrefElemLine e = SplitPrefElemLine(elemLine(iElem));
  if (!e.hasSecondTab) {
    err_PostMessage("PreferenceDlg::GetBool (iElem) failed with a missing tab in the ElemLB.");
    return false;
  }
  // Just the first character decides: "1" is true, "0" and an empty value are false.
  return !e.value.empty() && e.value[0] != '0';
}

bool PreferenceDlg::SetBool(int iElem, bool value) {
  if (setElemValue(iElem, value ? "1" : "0")) return true;
  err_PostMessage("PreferenceDlg::SetBool (iElem) failed with a missing tab in the ElemLB.");
  return false;
}

bool PreferenceDlg::GetNumPrefStruct(int iElem, NumPrefStruct& number) {
  PrefElemLine e = SplitPrefElemLine(elemLine(iElem));
  // Checked from left to right, so the message names the first thing missing. On failure the
  // caller's struct is left as it was.
  const char* missing = e.name.empty()       ? "PreferenceDlg::GetNumPrefStruct (NULL, iElem) failed with a missing "
                                               "NameStr in the ElemLB."
                        : !e.hasFirstTab  ? "PreferenceDlg::GetNumPrefStruct (NULL, iElem) failed with a missing "
                                            "1st tab in the ElemLB."
                        : !e.hasSecondTab ? "PreferenceDlg::GetNumPrefStruct (NULL, iElem) failed with a missing "
                                            "2nd tab in the ElemLB."
                                          : nullptr;
  if (missing) {
    err_PostMessage(missing);
    return false;
  }
  number.isInteger = e.type != 'F';
  float parts[3];
  readRange(e.value, e.type == 'F', parts);
  number.value = parts[0];
  number.minimum = parts[1];
  number.maximum = parts[2];
  return true;
}

// The type passed in picks the format, not the one in the line: 5, 0 and 10 become "5/0/10" for U
// and "5.000000/0.000000/10.000000" for F.
bool PreferenceDlg::SetNumPrefStruct(int iElem, const NumPrefStruct& number, char type) {
  PrefElemLine e = SplitPrefElemLine(elemLine(iElem));
  if (!e.hasFirstTab || !e.hasSecondTab) {
    err_PostMessage(!e.hasFirstTab ? "PreferenceDlg::SetNumPrefStruct (NULL, NumPrefStruct *)  failed with a "
                                     "missing 1st tab in the ElemLB."
                                   : "PreferenceDlg::SetNumPrefStruct (NULL, NumPrefStruct *) failed with a missing "
                                     "2nd tab in the ElemLB.");
    return false;
  }
  // The longest float in %f takes 47 characters with its sign, so three of them, two slashes and
  // the terminator need 144.
  char text[160];
  if (type == 'F')
    std::snprintf(text, sizeof text, "%f/%f/%f", static_cast<double>(number.value),
                  static_cast<double>(number.minimum), static_cast<double>(number.maximum));
  else
    std::snprintf(text, sizeof text, "%u/%u/%u", asUnsigned(number.value), asUnsigned(number.minimum),
                  asUnsigned(number.maximum));
  return setElemValue(iElem, text);
}

bool PreferenceDlg::GetColorBuffer(int iElem, std::vector<unsigned>& colours) {
  PrefElemLine e = SplitPrefElemLine(elemLine(iElem));
  if (!e.hasFirstTab || !e.hasSecondTab) {
    err_PostMessage(!e.hasFirstTab ? "PreferenceDlg::GetColorBuffer (NULL, iElem) failed with a missing 1st tab in "
                                     "the ElemLB."
                                   : "PreferenceDlg::GetColorBuffer (NULL, iElem) failed with a missing 2nd tab in "
                                     "the ElemLB.");
    return false;
  }
  colours = ReadColourList(e.value, kSequenceEntries);
  return true;
}

bool PreferenceDlg::SetColorBuffer(int iElem, const std::vector<unsigned>& colours) {
  // The line is split here just to tell which tab is missing; setElemValue reads it again for the
  // replacement.
  PrefElemLine e = SplitPrefElemLine(elemLine(iElem));
  if (!e.hasFirstTab || !e.hasSecondTab) {
    err_PostMessage(!e.hasFirstTab ? "PreferenceDlg::SetColorBuffer (NULL, iElem) failed with a missing 1st tab in "
                                     "the ElemLB."
                                   : "PreferenceDlg::SetColorBuffer (NULL, iElem) failed with a missing 2nd tab in "
                                     "the ElemLB.");
    return false;
  }
  return setElemValue(iElem, EightColoursText(colours));
}
