/*
 * Hosts a plot's text object in an editing pane and answers the host's commands for it. InitPlot
 * takes a reference on the text, SetSize creates or moves the pane and hands it that text, and
 * LoadFont gives it the preferred font. DoCommand passes clipboard verbs to the pane and switches
 * it between editable and read-only; readOnly_ records that state for drawing and printing. The
 * pane does not exist until SetSize finds a parent window, so the methods that use it test for it
 * first.
 */
#include "qem/views/info_gram_plot.h"

#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/frame_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/info_pane.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace {

constexpr ULONG kNotesClass = 5;

// 8-point Arial, variable pitch, Swiss, in black: the notes until the preferences are read.
void BuildNotesFont(Font& font) {
  LOGFONTA f{};
  f.lfHeight = -11;
  f.lfWeight = 400;
  f.lfOutPrecision = 3;
  f.lfClipPrecision = 2;
  f.lfQuality = 1;
  f.lfPitchAndFamily = 34;
  std::strcpy(f.lfFaceName, "Arial");
  const ULONG black = 0;
  font.Set(&f, &black);
}

}  // namespace

InfoGramPlot::InfoGramPlot(MvPlot* plot) : ViewServer(plot) {
  BuildNotesFont(font_);
  AllowMetafileCapture();
  if (MvNames* verbs = VerbNames()) {
    // Verb 113 needs a table of at least 114 entries, counted from the table's own base index.
    if (verbs->Size() < kVerbCount) verbs->Resize(kVerbCount);
    verbs->Set(verbs->GetBaseIndex() + kVerbTextTool, "TextTool");
  }
}

InfoGramPlot::~InfoGramPlot() {
  if (text_) text_->Release();
  delete pane_;
}

bool InfoGramPlot::CanShowData(ViewInfo* view) { return view && view->ClassGet() == kNotesClass; }

// The text is taken once. A plot without a text object leaves the view without text.
int InfoGramPlot::InitPlot(ViewVerbInfo*) {
  if (text_) return 1;
  MvPlot* plot = GetVSPlot();
  // Data of another type fails the cast and leaves text_ null, so a later SetSize tries again. The
  // reference taken here is released in the destructor.
  if (MvName* text = plot ? dynamic_cast<MvName*>(qemGetPlotData(plot->GetPlotDescriptor())) : nullptr) {
    text->AddRef();
    text_ = text;
  }
  return 1;
}

int InfoGramPlot::SetSize(int left, int top, int right, int bottom, int) {
  SetRect(left, top, right, bottom);
  if (!text_) InitPlot(nullptr);
  const MvRect r(left, top, right, bottom);
  if (pane_) {
    pane_->MoveWindow(r);
  } else if (MvWindow* parent = GetVSPlot() ? GetVSPlot()->GetParentWindow() : nullptr) {
    pane_ = new InfoPane(parent, r);
    // LoadFont does nothing without a pane, so it has to follow the creation.
    LoadFont();
  }
  // Repeated on every resize, so text found after the pane was made still reaches it.
  if (pane_) pane_->SetText(text_);
  return 1;
}

// The font is replaced only by one read whole, so a bad preference keeps the one shown.
void InfoGramPlot::LoadFont() {
  if (!pane_) return;
  Font read;
  if (!qemUserPrefFontGet(kNotesPrefSection, kNotesPrefFont, kNotesFontDefault, &read)) return;
  font_.Set(read);
  pane_->SetFont(font_);
}

void InfoGramPlot::Print(ViewVerbInfo*) {
  SetPrinting(true);
  if (MvChart* chart = qemGetActiveChart()) chart->DoPrint();
  SetPrinting(false);
}

void InfoGramPlot::Hide() {
  if (pane_) pane_->Hide();
}

void InfoGramPlot::PrintPreview(ViewVerbInfo*) {
  if (MvPlot* plot = GetVSPlot()) plot->InvalidatePlotRect();
}

// Answers come back as a new Ulong, commands that have nothing to report return null, and a verb
// not handled here returns a TryBaseClass object to pass it on.
DataType* InfoGramPlot::DoCommand(ULONG n, const char*, ViewVerbInfo* info) {
  auto number = [](ULONG v) { return new Ulong(v); };
  switch (n) {
    case VV_CanDataScale: return number(0);
    case VV_EditCopy:
      if (!pane_) return number(0);
      pane_->Copy();
      return number(1);
    case VV_EditCut:
      if (!pane_) return number(0);
      pane_->Cut();
      return number(1);
    case VV_EditPaste:
      if (!pane_) return number(0);
      pane_->Paste();
      return number(1);
    case VV_Expand:
      if (pane_) {
        // The pane's state and readOnly_ change together, here and in VV_Shrink: Draw paints the
        // text itself when the flag is set and otherwise leaves the screen to the pane.
        pane_->SetReadOnly(0);
        readOnly_ = 0;
        pane_->Show();
      }
      return nullptr;
    case VV_GetBestSize: return number(100);
    case VV_GetEnabled: return number(info ? GetEnabled(info->GetMenuID(), info) : 0);
    case VV_Help: DoHelp(static_cast<MvHelpType>(1)); return nullptr;
    case VV_PrintDraw: PrintDraw(info); return nullptr;
    case VV_ReloadPrefs:
      LoadFont();
      if (MvPlot* plot = GetVSPlot()) plot->Invalidate();
      return nullptr;
    case VV_Shrink:
      if (pane_) {
        pane_->SetReadOnly(1);
        readOnly_ = 1;
      }
      return nullptr;
    case VV_EnableRibbonItem: EnableRibbonItem(info); return nullptr;
    case VV_GetPrintSize:
      if (info && GetVSPlot()) info->SetRect(GetVSPlot()->GetRect());
      return nullptr;
    case VV_GetPrintPages:
      // An upper bound rather than a count: for editable notes, PrintDraw tells the DC page by
      // page whether more follow.
      if (info) info->SetNumPages(999);
      return nullptr;
    case VV_GetDisplaySize: return number(100);
    default: return new TryBaseClass;
  }
}
