/*
 * Builds one catalogue entry from constant tables indexed by view id minus 1. Both constructors go
 * through InitConstantViewMembers, which copies the name from the server and the texts and
 * accelerator from the tables, so the getters for these only read members. Resource names, switch
 * classes and precedence are looked up on request instead. Each of those lookups first checks the
 * id against 1 to kViewKinds and posts an error if it is outside.
 */
#include "qem/views/mv_view.h"

#include <cstdio>
#include <cstring>

#include "qem/library/library_functions.h"
#include "qem/views/view_server.h"
#include "qem/views/view_server_ms.h"
#include "shared/n_string.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kTextMax = 127;

struct ViewConstants {
  unsigned menuText;  // language text, 0 for the literal
  const char* menuLiteral;
  unsigned hintText;
  BYTE accelFlag;
  WORD accelKey;
};

// Views 1 to 8: menu and hint texts, accelerator (F6 is virtual key 117).
constexpr ViewConstants kConstants[kViewKinds] = {
    {10582, nullptr, 10583, 1, 121}, {10590, nullptr, 10591, 1, 0},  {10580, nullptr, 10581, 1, 120},
    {10588, nullptr, 10589, 1, 119}, {10586, nullptr, 10587, 1, 118}, {10584, nullptr, 10585, 1, 117},
    {0, "&Dendrogram", 1014, 0, 0},  {0, "&Infogram Plot\tF11", 1014, 1, 122},
};

// Joined with a suffix per row: view 1 gets MCURV_BMP_SHOWAS in row 0 and MCURV_ICON_SMALL in row
// 3.
const char* const kOwnRows[kViewKinds] = {"MCURV", "CMPS", "ARRAY", "SCAT2", "SCAT3", "DTBL", "DEND", "NOTES"};
const char* const kOwnSuffix[4] = {"_BMP_SHOWAS", "_BMP_THUMBNAIL", "_ICON_REGULAR", "_ICON_SMALL"};

struct SharedRow {
  ULONG row;
  const char* name;
  const char* views;  // the view ids that carry it, as digits
};

// Rows 0 to 3 are a view's own, so the shared ones start at 4. One digit per view works because
// ids stop at 8.
constexpr SharedRow kSharedRows[] = {
    {4, "SHARED_BMP_AXIS_SELECT", "1245"}, {5, "SHARED_BMP_BLANKING", "4"},   {6, "SHARED_BMP_INFO", "12457"},
    {7, "SHARED_BMP_POINT_LBL", "4"},      {8, "SHARED_BMP_SELECT", "12457"}, {9, "SHARED_BMP_ZOOM", "1245"},
    {10, "SHARED_BMP_CUT", "68"},          {11, "SHARED_BMP_COPY", "68"},     {12, "SHARED_BMP_PASTE", "68"},
    {13, "SHARED_CUR_INFO", "1245"},       {14, "SHARED_CUR_SELECT", "12457"}, {15, "SHARED_CUR_ZOOM", "1245"},
    {16, "DEND_BMP_DEFAULT", "7"},         {17, "DEND_BMP_DRAG", "7"},        {18, "DEND_BMP_NODE", "7"},
    {19, "DEND_CUR_QUESTION", "7"},        {20, "DEND_CUR_CRNDE", "7"},       {21, "DEND_CUR_CRNDW", "7"},
    {22, "DTBL_BMP_GOTO_X", "6"},          {23, "DTBL_BMP_GOTO_C", "6"},      {24, "DTBL_BMP_GOTO_Y", "6"},
    {25, "DTBL_BMP_CANCEL", "6"},          {26, "DTBL_BMP_OK", "6"},          {27, "DTBL_CUR_PLUS", "6"},
};

bool hasOwnRow(ULONG view, ULONG row) {
  if (view == 8 && row == 0) return false;
  if (view == 3 && row >= 2) return false;
  return true;
}

// A null text becomes an empty one, as a std::string cannot be built from null; longer texts are
// cut at 127 characters.
std::string langText(unsigned id) {
  const char* text = qemLangStr(id);
  return std::string(text ? text : "").substr(0, kTextMax);
}

}  // namespace

MvView::MvView(ULONG viewID, ViewServer* server)
    : server_(server), serverMS_(nullptr), viewID_(viewID), name_(nullptr), accelFlag_(0), accelKey_(0) {
  InitConstantViewMembers();
}

MvView::MvView(ULONG viewID, ViewServerMS* server)
    : server_(nullptr), serverMS_(server), viewID_(viewID), name_(nullptr), accelFlag_(0), accelKey_(0) {
  InitConstantViewMembers();
}

// At most one server is set and the other pointer is null, which delete ignores.
MvView::~MvView() {
  if (name_) name_->Release();
  delete server_;
  delete serverMS_;
}

void MvView::InitConstantViewMembers() {
  const char* name = server_ ? server_->GetViewName() : serverMS_ ? serverMS_->GetViewName() : nullptr;
  if (name) {
    name_ = new MvName(name, 0);
    if (name_) name_->AddRef();
  }
  // The name is set by now, so an entry with an unknown id keeps its name but has empty texts and
  // no accelerator.
  if (viewID_ < 1 || viewID_ > kViewKinds) {
    err_PostMessage("Illegal case in MvView :: InitConstantViewMembers");
    return;
  }
  const ViewConstants& c = kConstants[viewID_ - 1];
  menuText_ = c.menuText ? langText(c.menuText) : c.menuLiteral;
  hintText_ = langText(c.hintText);
  accelFlag_ = c.accelFlag;
  accelKey_ = c.accelKey;
}

const char* MvView::GetViewName() const { return name_ ? name_->Text() : nullptr; }

HINSTANCE MvView::GetHInstance() const { return qemHInstance(); }

char* MvView::GenStrCLSID() const {
  // Room for four digits and the terminator; the remainder by 10000 keeps a larger id within it,
  // so 12345 gives 2345. The result is null if the allocation fails.
  char* text = static_cast<char*>(i_malloc(5, 0));
  if (text) std::snprintf(text, 5, "%u", static_cast<unsigned>(viewID_ % 10000));
  return text;
}

bool MvView::AddResourceToTable(NStringChar* table) {
  if (!table) return false;
  if (viewID_ < 1 || viewID_ > kViewKinds) {
    err_PostMessage("Illegal case in MvView :: AddResourceToTable");
    return false;
  }
  ULONG column = viewID_ - 1;
  // Set is called before ok is tested, so one failed entry does not stop the rest but still makes
  // the result false.
  bool ok = true;
  for (ULONG row = 0; row < 4; ++row)
    if (hasOwnRow(viewID_, row))
      ok = table->Set((std::string(kOwnRows[column]) + kOwnSuffix[row]).c_str(), column, row) && ok;
  const char digit = static_cast<char>('0' + viewID_);
  for (const SharedRow& r : kSharedRows)
    if (std::strchr(r.views, digit)) ok = table->Set(r.name, column, r.row) && ok;
  return ok;
}

namespace {

// The view classes each view may be switched to for, as digits.
const char* const kSwitchClasses[kViewKinds] = {"2", "4", "2", "2", "2", "24", "3", "5"};
constexpr ULONG kViewPrecedence[kViewKinds] = {50350, 50300, 50250, 50200, 50150, 50100, 0, 0};

}  // namespace

bool MvView::CanSwitchToThisView(ULONG viewClass) const {
  if (viewID_ < 1 || viewID_ > kViewKinds) {
    err_PostMessage("Illegal case in MvView :: CanSwitchToThisView");
    return false;
  }
  // The range test must come first: strchr also finds the terminator, and class 208 would give 48
  // + 208 = 256, which narrows to 0 and would match in every string.
  return viewClass >= 1 && viewClass <= 9 && std::strchr(kSwitchClasses[viewID_ - 1], static_cast<char>('0' + viewClass));
}

ULONG MvView::RibbonGadgetPrecedence(const char* name) const {
  if (viewID_ < 1 || viewID_ > kViewKinds) {
    err_PostMessage("Illegal case in MvView :: RibbonGadgetPrecedence");
    return 0;
  }
  return name && std::strcmp(name, "View") == 0 ? kViewPrecedence[viewID_ - 1] : 0;
}
