// The main frame on an X server, worked as a user works it: the program started in process,
// Ctrl+D for the open dialog, a data file's path typed, Enter, the frame's title naming the
// loaded file and the object manager where the start-up put it, shown on the server; then the
// frame closed from its own thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/user/window.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/file_functions.h"
#include "velmar/data/mv_name.h"
#include "platform/owl/mdi.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/objman/object_manager.h"
#include "solvarine/frame/solvarine_app.h"
#include "testing/scratch_config.h"
#include "testing/ui_driver/ui_driver.h"
// Last: the X headers' macros would meet our names, and their Font type our class of that name.
#define Font XServerFont
#include <X11/X.h>
#include <X11/keysym.h>
#undef Font

namespace {

// The highlight colour 0x800000 (blue 0x80) as the server's pixels hold it.
constexpr unsigned kHighlightPixel = 0x000080;

// The 1-based place of the filter whose description starts so, in "text|pattern|..." pairs.
ULONG filterIndexOf(const std::string& filters, const std::string& description) {
  ULONG index = 1;
  for (size_t at = 0; at < filters.size(); ++index) {
    if (filters.compare(at, description.size(), description) == 0) return index;
    at = filters.find('|', at);
    at = at == std::string::npos ? at : filters.find('|', at + 1);
    if (at == std::string::npos) break;
    ++at;
  }
  return 0;
}

std::string windowText(HWND hwnd) {
  char text[1024] = "";
  GetWindowText(hwnd, text, sizeof text);
  return text;
}

TEST(FrameOnX, CtrlDOpensTheOpenDialogAndATypedPathLoadsTheFile) {
  testkit::XServer server;
  testkit::ScratchConfig config;
  uitest::UiDriver driver(server);
  if (!driver.Ready()) GTEST_SKIP() << driver.Reason();
  uitest::ProgramFolders scratch("frame-ui");
  const std::string iris = scratch.CopyExample("iris.csv");

  std::string typed;
  std::string firstTitle, dialogTitle, loadedTitle, frameText;
  unsigned long samples = 0;
  RECT mdiClient{}, manager{}, expected{};
  POINT mdiOrigin{0, 0};
  long highlighted = 0;
  const int status = driver.Run({}, [&](uitest::UiDriver& d) {
    const uitest::XWindowId frame = d.WaitForWindow("Solvarine");
    ASSERT_NE(frame, 0u) << "no frame came";
    firstTitle = d.TitleOf(frame);
    // The comma-separated filter was the one chosen last: the typed name is read as such.
    EXPECT_TRUE(d.OnUiThread([] {
      MvName* filters = qemFSMGenAllFileFilters(true, false, false);
      filters->AddRef();
      const ULONG csv = filterIndexOf(filters->Text(), "Comma");
      filters->Release();
      qemUserPrefUIntSet("Defaults", "FileOpenFilter", (std::to_string(csv - 1) + "/0/50").c_str());
    }));
    d.Focus(frame);
    d.Key(XK_d, ControlMask);
    const uitest::XWindowId dialog = d.WaitForWindow("Open Data File");
    ASSERT_NE(dialog, 0u) << "Ctrl+D opened no dialog";
    dialogTitle = d.TitleOf(dialog);
    d.Focus(dialog);
    d.Type(iris);
    EXPECT_TRUE(d.OnUiThread([&] { typed = windowText(GetFocus()); }));
    d.Key(XK_Return);
    EXPECT_TRUE(d.WaitUntilGone("Open Data File"));
    EXPECT_NE(d.WaitForWindow("iris.csv"), 0u) << testing::PrintToString(d.Titles());
    loadedTitle = d.TitleOf(frame);
    EXPECT_TRUE(d.OnUiThread([&] {
      TLocaleFrame* f = SlvApplication()->GetFrame();
      frameText = windowText(f->GetHandle());
      samples = qemGetNumSamples();
      HWND mdi = f->GetClientWindow()->GetHandle();
      GetClientRect(mdi, &mdiClient);
      ClientToScreen(mdi, &mdiOrigin);
      if (ObjectManager* om = SlvApplication()->GetCallBack()->GetObjectManager()) {
        GetWindowRect(om->GetWindowHandle(), &manager);
      }
    }));
    // The object manager at the client's right edge, 360 wide and as high as the client.
    expected = {mdiOrigin.x + mdiClient.right - 360, mdiOrigin.y, mdiOrigin.x + mdiClient.right,
                mdiOrigin.y + mdiClient.bottom};
    // Where the tree shows the data's subset, the server shows it: its selected row's highlight.
    const std::vector<unsigned> shown =
        d.ScreenImage(expected.left, expected.top, expected.right - expected.left, expected.bottom - expected.top);
    highlighted = std::count(shown.begin(), shown.end(), kHighlightPixel);
    EXPECT_TRUE(d.OnUiThread([] { SlvApplication()->GetFrame()->Exit(); }));
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(typed, iris);
  EXPECT_EQ(firstTitle, "Solvarine");
  EXPECT_EQ(dialogTitle, "Open Data File");
  // The frame's title format: the product, then the file's name in brackets.
  EXPECT_EQ(loadedTitle, "Solvarine - [iris.csv]");
  EXPECT_EQ(frameText, loadedTitle);
  EXPECT_EQ(samples, 150u) << scratch.LogText();
  EXPECT_EQ(std::vector<LONG>({manager.left, manager.top, manager.right, manager.bottom}),
            std::vector<LONG>({expected.left, expected.top, expected.right, expected.bottom}));
  EXPECT_GT(highlighted, 0) << "the object manager's tree is on the server";
}

}  // namespace
