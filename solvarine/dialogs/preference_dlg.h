#pragma once
// "View Preferences": the preferences each view kind keeps in the active preference set, one
// section per view kind, edited in place with a preview the view kind draws itself. Every
// accepted edit goes into the set at once. While the dialog is open the set is also written as
// the snapshot "I__Temp", the active set name; OK writes the set under the starting name, Cancel
// brings the snapshot back under it, and either removes the snapshot only once that succeeded.
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/owl/list_box.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"

struct NumPrefStruct;

constexpr char kPreferTemplate[] = "PREFER_DLG";
constexpr char kPrefSnapshotSet[] = "I__Temp";

class PreferenceDlg : public TDialog {
 public:
  PreferenceDlg(TWindow* parent, TModule* module = nullptr);
  ~PreferenceDlg() override;
  const char* GetClassName() override { return "Preferences Dlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void CmCancel() override;
  void CmHelp();
  void CmDefault();
  void CmDummy();
  void CmViewListClick();
  void CmElemListClick();

  void LoadViewNames();
  void LoadElemNames();
  void DisplayPreview();
  void SavePreferences();

  // The attribute list's line iElem, read and written by type; a line without its tabs is
  // declared as a message.
  bool GetBool(int iElem);
  bool SetBool(int iElem, bool value);
  bool GetNumPrefStruct(int iElem, NumPrefStruct& number);
  bool SetNumPrefStruct(int iElem, const NumPrefStruct& number, char type);
  bool GetColorBuffer(int iElem, std::vector<unsigned>& colours);
  bool SetColorBuffer(int iElem, const std::vector<unsigned>& colours);

 protected:
  void Paint(HDC dc, bool erase, RECT& rect) override;

 private:
  std::string elemLine(int iElem);
  // Replaces the value of line iElem and puts the line back where it was.
  bool setElemValue(int iElem, const std::string& value);
  void editColour(int iElem);
  void editNumber(int iElem, const std::string& caption, char type);
  // False when writing the sequence back failed and was reported: nothing more is done then.
  bool editColourSequence(int iElem);
  void editFont(int iElem);
  bool viewSelected();
  // qem's report of the error the failed step declared, or of the set that failed when it
  // declared none; before is the newest pending error before the step.
  void reportFailure(void* before, const char* what);

  TModule* module_;
  std::unique_ptr<TListBox> viewList_, elemList_;
  std::vector<ULONG> viewIds_;
  std::string viewName_;
  std::string activeName_;
  bool snapshot_ = false;
  COLORREF custom_[16] = {};
  LOGFONTA logFont_{};
  COLORREF fontColour_ = 0;
};

// View list 101, attribute list 102, Restore Default 103, the hidden default button 104, the
// preview frame 105, labels 106 to 108, OK, Cancel and the hidden Help 9.
DialogTemplate PreferTemplate();
