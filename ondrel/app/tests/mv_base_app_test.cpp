/*
 * Exercises the application base through its public methods: settings under a chosen base key, the
 * program folder taken from the command line, component creation, language texts, the default
 * printer, and the current document and view. The application objects are locals, so each test
 * starts without one, and the test for a missing application relies on that. Settings are checked
 * against a scratch registry, partly by reading it directly with SysRegistry.
 */
#include "ondrel/app/mv_base_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ondrel/app/sys_registry.h"
#include "platform/com/com.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/config_folder.h"
#include "testing/scratch_registry.h"
#include "velmar/data/mv_name.h"

namespace ondrel {
namespace {

// Release needs a reference to give back, so one is taken first. The name must not be null, nor be
// used afterwards.
void drop(MvName* name) {
  name->AddRef();
  name->Release();
}

TEST(CMvBaseApp, RegistryValuesLiveUnderTheBaseKey) {
  testkit::ScratchRegistry scratch;
  CMvBaseApp app;
  // Without a base key the answer is 0, not the default 7.
  EXPECT_EQ(app.GetRegistryInt("Opts", "n", 7), 0) << "no base key yet";
  EXPECT_TRUE(app.SelectAppBaseRegistryKey(HKEY_CURRENT_USER, "Software\\Test App"));
  EXPECT_TRUE(app.SelectAppBaseRegistryKey(HKEY_CURRENT_USER, "")) << "an empty path keeps the key";
  EXPECT_NE(app.GetAppBaseKey(), 0u);
  EXPECT_EQ(app.GetRegistryInt("Opts", "n", 7), 7);
  char* text = nullptr;
  // Read past the application as text: this shows both where the number is kept, in a subkey named
  // after the section, and that it is kept as REG_SZ.
  ASSERT_TRUE(SysRegistry().GetValue(HKEY_CURRENT_USER, "Software\\Test App\\Opts", "n", &text));
  EXPECT_STREQ(text, "7") << "the default is written back";
  delete[] text;
  // The new default 3 loses to the stored 7.
  EXPECT_EQ(app.GetRegistryInt("Opts", "n", 3), 7) << "read from the registry the second time";
  EXPECT_TRUE(app.SetRegistryInt("Opts", "n", -2));
  EXPECT_EQ(app.GetRegistryInt("Opts", "n", 0), -2);

  EXPECT_TRUE(app.SetRegistryString("Opts", "s", "word"));
  MvName* word = app.GetRegistryString("Opts", "s", "none");
  ASSERT_NE(word, nullptr);
  EXPECT_STREQ(word->Text(), "word");
  drop(word);
  const unsigned char bytes[4] = {1, 2, 3, 4};
  EXPECT_TRUE(app.SetRegistryBinary("Opts", "b", bytes, 4));
  unsigned char* back = nullptr;
  unsigned size = 0;
  EXPECT_TRUE(app.GetRegistryBinary("Opts", "b", &back, &size));
  EXPECT_EQ(size, 4u);
  delete[] back;
}

TEST(CMvBaseApp, TheProgramFolderComesFromTheCommandLine) {
  struct Case {
    const char* line;
    const char* folder;
  };
  // The first path contains a blank, so its end has to come from the quotes; the second has no
  // quotes and ends at the blank before /x. In both the file name is cut off together with the
  // backslash before it.
  const Case cases[] = {
      {"\"C:\\Program Files\\Morvenhale\\prog.exe\" /a \"b c\"", "C:\\Program Files\\Morvenhale"},
      {"C:\\Tools\\prog.exe /x", "C:\\Tools"},
  };
  for (const Case& c : cases) {
    platform::SetCommandLine(c.line);
    std::unique_ptr<char[]> folder(CMvBaseApp::GenCommandPath());
    EXPECT_STREQ(folder.get(), c.folder) << c.line;
  }
  // With no line set, the folder has to be that of the running test program, which Linux names
  // through the link /proc/self/exe. NativePath brings the result into the same form before the
  // comparison.
  platform::SetCommandLine(nullptr);
  std::unique_ptr<char[]> own(CMvBaseApp::GenCommandPath());
  EXPECT_EQ(platform::NativePath(own.get()), std::filesystem::read_symlink("/proc/self/exe").parent_path().string())
      << "this program's own folder";
}

TEST(CMvBaseApp, MakesComponentsAndAsksTheLanguageServer) {
  CMvBaseApp app;
  void* access = CMvBaseApp::GetCOMInterface(CLSID_AppAccess, IID_IMvAppAccess);
  ASSERT_NE(access, nullptr);
  static_cast<IMvAppAccess*>(access)->Release();
  EXPECT_EQ(CMvBaseApp::GetCOMInterface(CLSID_MvApp, IID_IUnknown), nullptr) << "a class nobody serves";
  EXPECT_EQ(app.GetAppInterface(), nullptr);

  ILanguageServer* direct = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_LanguageServer, nullptr, CLSCTX_INPROC_SERVER, IID_ILanguageServer,
                             reinterpret_cast<void**>(&direct)),
            S_OK);
  // The expected text comes from the language server itself, so the test does not depend on its
  // wording.
  const char* expected = direct->GetStr(10009);
  ASSERT_NE(expected, nullptr);
  const char* text = app.GetString(10009);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, expected);
  EXPECT_STREQ(MvGetString(10009), expected) << "through the running module's application";
  direct->Release();
}

TEST(CMvBaseApp, WithoutAnApplicationNoTextIsFound) {
  // A precondition: an application still alive here would be asked for the text.
  ASSERT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(MvGetString(10009), nullptr);
  CWinApp plain;
  EXPECT_EQ(MvGetString(10009), nullptr) << "an application that is no application base";
}

TEST(CMvBaseApp, TheDefaultPrinterIsThePagePrinter) {
  CMvBaseApp app;
  MvName* name = app.GetPrinterName();
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->Text(), "Page Printer");
  drop(name);
  DEVMODE* mode = app.GetPrinterDevMode();
  ASSERT_NE(mode, nullptr);
  EXPECT_STREQ(mode->dmDeviceName, "Page Printer");
  // The same pointer comes back, so the test does not free it.
  EXPECT_EQ(app.GetPrinterDevMode(), mode) << "fetched once and kept";
}

TEST(CMvBaseApp, TheCurrentDocumentAndViewAreTheFirstTemplatesFirstDocumentAndItsLastView) {
  CMvBaseApp app;
  EXPECT_EQ(app.GetAppDocument(), nullptr) << "no template";
  // The templates are handed to the application and not deleted here, while the documents and
  // views are locals.
  auto* docs = new CDocTemplate;
  app.AddDocTemplate(docs);
  app.AddDocTemplate(new CDocTemplate);
  EXPECT_EQ(app.GetAppDocument(), nullptr) << "a template without a document";
  CDocument first, second;
  docs->AddDocument(&first);
  docs->AddDocument(&second);
  // Both documents belong to the first template, and the one added first is chosen.
  EXPECT_EQ(app.GetAppDocument(), &first);
  EXPECT_EQ(app.GetAppCurrentView(), nullptr) << "no view";
  CView a, b;
  first.AddView(&a);
  first.AddView(&b);
  // For views the last one counts: after a and b it is b, and once b is removed it is a again.
  EXPECT_EQ(app.GetAppCurrentView(), &b);
  first.RemoveView(&b);
  EXPECT_EQ(app.GetAppCurrentView(), &a);
}

}  // namespace
}  // namespace ondrel
