/*
 * Checks that each module state has its own application object, and that AfxGetApp answers the one
 * belonging to the current state. The recording application notes what AfxGetApp says during
 * InitInstance.
 */
#include "platform/mfc/win_app.h"

#include <gtest/gtest.h>

namespace {

class RecordingApp : public CWinApp {
 public:
  RecordingApp(AFX_MODULE_STATE* module, BOOL answer) : CWinApp("library", module), answer_(answer) {}
  BOOL InitInstance() override {
    // Noted here because AfxInitModule's guard has ended by the time the test can look.
    appInside = AfxGetApp();
    return answer_;
  }
  CWinApp* appInside = nullptr;

 private:
  BOOL answer_;
};

TEST(CWinApp, EachModuleAnswersItsOwnApplicationWhileCurrent) {
  CWinApp host("host");
  AFX_MODULE_STATE library;
  RecordingApp app(&library, TRUE);
  EXPECT_EQ(AfxGetApp(), &host);
  {
    AFX_MANAGE_STATE(&library);
    EXPECT_EQ(AfxGetApp(), &app);
    {
      AFX_MANAGE_STATE(nullptr);  // the process's own state
      EXPECT_EQ(AfxGetApp(), &host);
    }
    EXPECT_EQ(AfxGetApp(), &app) << "the inner guard puts the library's state back";
  }
  EXPECT_EQ(AfxGetApp(), &host);
}

TEST(CWinApp, InitialisesInItsModulesState) {
  AFX_MODULE_STATE library;
  EXPECT_FALSE(AfxInitModule(&library)) << "a module without an application";
  // Constructing it is enough to make it the library's application; the same call now reaches its
  // InitInstance, which fails.
  RecordingApp refusing(&library, FALSE);
  EXPECT_FALSE(AfxInitModule(&library));
  EXPECT_EQ(refusing.appInside, &refusing);
  AFX_MODULE_STATE other;
  RecordingApp app(&other, TRUE);
  EXPECT_TRUE(AfxInitModule(&other));
  EXPECT_EQ(app.appInside, &app);
  // Initialising changed the current state only for the length of the call.
  EXPECT_NE(AfxGetApp(), &app);
}

TEST(CWinApp, LeavesItsModuleWhenDestroyed) {
  AFX_MODULE_STATE library;
  { RecordingApp app(&library, TRUE); }
  EXPECT_EQ(library.m_pCurrentWinApp, nullptr);
}

}  // namespace
