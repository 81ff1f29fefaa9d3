/*
 * Keeps the row texts of a batch in a record and shows them in a modeless window that can stop the
 * batch. The record and the window hold the same three string vectors, so a status set in the
 * record reaches the screen once the window's UpdateStatus rebuilds that row. Rows go into the
 * record before SetupWindow lists them. Error buffers are found by row number, so they must be
 * added in row order. Until Finished is called a stop only raises a flag for the batch to read;
 * after it, the same command destroys the window and deletes the object.
 */
#include "solvarine/frame/run_status.h"

#include <cstring>

#include "platform/owl/list_box.h"
#include "platform/user/dialog_template.h"
#include "platform/user/message_box.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/text_string.h"
#include "velmar/errors/data_error_buffer.h"

namespace {

constexpr const char* kPlacementKey = "RunStatus Dialog";
constexpr unsigned kCaption = 15355, kXclHeadingText = 15356, kAlgHeadingText = 15357, kStatusHeadingText = 15358,
                   kDetailsText = 15359, kAbortText = 15360, kCloseText = 14101;
constexpr unsigned kNoticeCaption = 10008, kErrorCaption = 10009;
// Counted from the list's left edge at 6, the stops meet the headings: 6 + 160 = 166 for the
// algorithm and 6 + 259 = 265 for the status.
constexpr int kTabStops[] = {160, 259};

// Null becomes an empty string, and the limit counts bytes.
std::string cut(const char* text, size_t chars) {
  std::string s = text ? text : "";
  return s.size() > chars ? s.substr(0, chars) : s;
}

// The kept name was already cut to this length, so the comparison must stop there too: a
// 40-character set name is kept as 32 characters and still matches its full form.
bool sameOver(const std::string& kept, const char* given, size_t chars) {
  return std::strncmp(kept.c_str(), given ? given : "", chars) == 0;
}

// Whatever link is missing, the result is an empty string and not null, so callers may read its
// first character unchecked.
const char* textOf(DataErrorBuffer* errors, int k) {
  DataErrorStruct* message = errors ? errors->Entry(k) : nullptr;
  const char* text = message && message->text ? message->text->Text() : nullptr;
  return text ? text : "";
}

// Success is recorded as a first message with empty text. A null buffer or one without entries
// does not count as success.
bool errorFree(DataErrorBuffer* errors) { return errors && errors->Size() > 0 && !*textOf(errors, errors->Begin()); }

}  // namespace

RunStatusBuff::RunStatusBuff()
    : xcl_(std::make_shared<std::vector<std::string>>()),
      alg_(std::make_shared<std::vector<std::string>>()),
      status_(std::make_shared<std::vector<std::string>>()) {}

// The four vectors grow together, which keeps one row number valid in all of them.
void RunStatusBuff::AddItem(const char* xclName, const char* algName, ULONG status) {
  std::string text;
  GetStatusStr(text, status);
  xcl_->push_back(cut(xclName, kStatusXclChars));
  alg_->push_back(cut(algName, kStatusAlgChars));
  status_->push_back(text);
  done_.push_back(0);
}

// Rows with equal names are served in queue order: once the first is finished or aborted, the next
// call with those names reaches the second. A running status leaves the row open, so its final
// status finds the same row.
bool RunStatusBuff::ChangeStatus(const char* xclName, const char* algName, ULONG status) {
  for (size_t row = 0; row < done_.size(); ++row) {
    if (done_[row] || !sameOver((*xcl_)[row], xclName, kStatusXclChars) ||
        !sameOver((*alg_)[row], algName, kStatusAlgChars))
      continue;
    return SetRowStatus(row, status);
  }
  return false;
}

bool RunStatusBuff::SetRowStatus(size_t row, ULONG status) {
  if (row >= done_.size()) return false;
  GetStatusStr((*status_)[row], status);
  // The mark is not taken back by a later status; it only hides the row from ChangeStatus, while
  // this method can still change its text.
  if (status == kStatusFinished || status == kStatusAborted) done_[row] = 1;
  return true;
}

void RunStatusBuff::GetStatusStr(std::string& out, ULONG status) {
  static const char* const texts[] = {"UNDEFINED", "Waiting", "Running", "Finished", "Aborted"};
  out = status < 5 ? texts[status] : "<Error>";
}

RunStatusDlg::RunStatusDlg(TWindow* parent, TModule* module, StatusNames xclNames, StatusNames algNames,
                           StatusNames statusNames)
    : TDialog(parent, kRunStatusDlgTemplate, module),
      xcl_(std::move(xclNames)),
      alg_(std::move(algNames)),
      status_(std::move(statusNames)),
      list_(std::make_unique<TListBox>(this, kList)) {}

// Gives back the references AddErrorBuffer took.
RunStatusDlg::~RunStatusDlg() {
  for (DataErrorBuffer* errors : errors_) errors->Release();
}

// A row beyond a vector's end gives empty columns, so the line still has its two tabs.
std::string RunStatusDlg::line(size_t row) const {
  auto at = [row](const StatusNames& names) { return names && row < names->size() ? (*names)[row] : std::string(); };
  return cut(at(xcl_).c_str(), kStatusXclChars) + "\t" + cut(at(alg_).c_str(), kStatusAlgChars) + "\t" + at(status_);
}

void RunStatusDlg::SetupWindow() {
  HWND hwnd = GetHandle();
  SetWindowText(hwnd, SlvGetStr(kCaption));
  const struct {
    int id;
    unsigned text;
  } texts[] = {{kXclHeading, kXclHeadingText}, {kAlgHeading, kAlgHeadingText}, {kStatusHeading, kStatusHeadingText},
               {kAbort, kAbortText},           {kDetails, kDetailsText}};
  for (const auto& t : texts) SetDlgItemText(hwnd, t.id, SlvGetStr(t.text));
  list_->SetFocus();
  RestoreDialogPlacement(hwnd, kPlacementKey);
  list_->SetTabStops(2, kTabStops);
  const size_t rows = xcl_ ? xcl_->size() : 0;
  for (size_t row = 0; row < rows; ++row) list_->AddString(line(row).c_str());
}

void RunStatusDlg::UpdateStatus(int row) {
  if (row < 0 || row >= list_->GetCount()) return;
  // The line is replaced by deleting it and inserting the new text at the same index, so the rows
  // below keep their numbers.
  list_->DeleteString(row);
  list_->InsertString(line(static_cast<size_t>(row)).c_str(), row);
  list_->SetCaretIndex(row + 1);
  // The selection is set after the caret, so the row just updated ends up selected and not the one
  // after it.
  list_->SetSelIndex(row);
}

void RunStatusDlg::AddErrorBuffer(DataErrorBuffer* errors) {
  // A null buffer adds no entry. Entry k therefore belongs to row k only while each earlier row
  // has supplied a buffer.
  if (!errors) return;
  errors->AddRef();
  errors_.push_back(errors);
}

void RunStatusDlg::AddErrorBuffer(const char* message) {
  auto* errors = new DataErrorBuffer;
  // A null or empty message makes an entry without text, which errorFree reads as success.
  errors->AddError(0, 0, message ? message : "");
  AddErrorBuffer(errors);
}

void RunStatusDlg::Finished() {
  SetDlgItemText(GetHandle(), kAbort, SlvGetStr(kCloseText));
  // Must be set before CmAbort is called below, which otherwise only raises the stop flag and
  // leaves the window open.
  finished_ = true;
  bool allFinished = true;
  // One buffer with a message, or one without entries, keeps the window open for reading. With no
  // buffers at all the window closes.
  for (DataErrorBuffer* errors : errors_) allFinished = allFinished && errorFree(errors);
  if (allFinished)
    CmAbort();
  else
    SetFocus();
}

void RunStatusDlg::CmAbort() {
  // The placement is read from the live window, so this comes before Destroy; SetupWindow restores
  // it under the same key.
  StoreDialogPlacement(GetHandle(), kPlacementKey);
  abort_ = true;
  if (!finished_) return;
  // The window is the object's only owner once the batch is over.
  Destroy();
  delete this;
}

std::string RunStatusDlg::DetailsText(DataErrorBuffer* errors) {
  if (!errors || errors->Size() == 0) return "";
  if (errors->Size() == 1 && !*textOf(errors, errors->Begin())) return kNoErrors;
  std::string text;
  int shown = 0;
  // End is inclusive. With 100 messages the text holds the first 62, then the dots, then the 63rd,
  // and the loop stops.
  for (int k = errors->Begin(); k <= errors->End(); ++k) {
    if (++shown == kMessagesShown) text += "\n...\n";
    text += textOf(errors, k);
    text += '\n';
    if (shown == kMessagesShown) break;
  }
  // The text is kept within its buffer's room, its ending zero included.
  if (text.size() > kDetailsBytes - 1) text.resize(kDetailsBytes - 1);
  return text;
}

void RunStatusDlg::CmErrorInfo() {
  const int row = list_->GetCaretIndex();
  DataErrorBuffer* errors = row >= 0 ? ErrorBufferAt(static_cast<size_t>(row)) : nullptr;
  if (!errors) return;
  const std::string text = DetailsText(errors);
  // The same condition under which DetailsText gives the no-error text, so caption and text agree.
  // An empty first message followed by others gets the error caption.
  const bool clean = errorFree(errors) && errors->Size() == 1;
  // The status window is hidden while the message box is up, and CMShow brings it back afterwards.
  ShowWindow(SW_HIDE);
  MessageBox(GetHandle(), text.c_str(), SlvGetStr(clean ? kNoticeCaption : kErrorCaption), MB_OK);
  CMShow();
}

void RunStatusDlg::CMShow() { ShowWindow(SW_SHOW); }

bool RunStatusDlg::EvCommand(int id, int code) {
  if (id == kAbort && code == BN_CLICKED) {
    CmAbort();  // may delete the object: nothing of it is touched after
    return true;
  }
  if ((id == kDetails && code == BN_CLICKED) || (id == kList && code == LBN_DBLCLK)) {
    CmErrorInfo();
    return true;
  }
  // Closing from the system menu is the stop button's answer.
  if (id == IDCANCEL) {
    CmAbort();
    return true;
  }
  return TDialog::EvCommand(id, code);
}

bool RegisterRunStatusDlgTemplate(HINSTANCE module) {
  using D = RunStatusDlg;
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP;
  constexpr DWORD kCaptionStyle = 0x00C00000, kSysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | kCaptionStyle | kSysMenu | DS_SETFONT, 0, 30, 30, 330, 150, "", "SLV Run Status Dlg", "",
                   8, {}};
  // The item texts are empty because SetupWindow fills in the headings and buttons from the string
  // resources.
  t.items = {
      // The headings stand over the list's columns: its tab stops are in the same units.
      {D::kXclHeading, "STATIC", v | SS_LEFT, 0, 7, 6, 150, 9, ""},
      {D::kAlgHeading, "STATIC", v | SS_LEFT, 0, 166, 6, 90, 9, ""},
      {D::kStatusHeading, "STATIC", v | SS_LEFT, 0, 265, 6, 58, 9, ""},
      {D::kList, "LISTBOX", v | tab | LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER | WS_VSCROLL, 0, 6, 17, 318, 104, ""},
      {D::kAbort, "BUTTON", v | BS_DEFPUSHBUTTON | tab, 0, 100, 128, 60, 14, ""},
      {D::kDetails, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 170, 128, 60, 14, ""},
  };
  return RegisterDialogTemplate(module, kRunStatusDlgTemplate, t) != FALSE;
}
