#pragma once
// The about box: the product, its version and build stamp, a few lines about the program and its
// picture, closed by OK.
#include <memory>
#include <string>

#include "platform/owl/t_dialog.h"

class TStatic;

constexpr char kAboutDlgTemplate[] = "ABOUT_DLG", kAboutPicture[] = "SLV_ABOUTPICT";
constexpr int kAboutPictureMark = 200, kAboutVersion = 201;

class AboutDlg : public TDialog {
 public:
  AboutDlg(TWindow* parent, const char* version, TModule* module);
  ~AboutDlg() override;
  const char* GetClassName() override { return "Slv About Dlg"; }
  // Where the picture goes, in the dialog's client coordinates; empty until the window exists.
  const RECT& GetPictureRect() const { return pictureRect_; }

 protected:
  void SetupWindow() override;
  void CmOk() override;
  void EvPaint();

 private:
  std::string version_;
  std::unique_ptr<TStatic> versionText_;
  std::unique_ptr<TStatic> pictureMark_;
  RECT pictureRect_{0, 0, 0, 0};
  TModule* module_;
};

// The template "ABOUT_DLG" and the picture "SLV_ABOUTPICT" on the module.
bool RegisterAboutDlgResources(HINSTANCE module);
