#pragma once
// The application base of the programs and component libraries on the second framework: an
// application registry key with typed values, the program folder, components made by class id,
// the language server's texts, the current document and view, the default printer, and the
// registration of the suite's in-process servers.
#include "interfaces/lang.h"
#include "interfaces/tolvex.h"
#include "ondrel/ondrel_api.h"
#include "platform/gdi/printer.h"
#include "platform/mfc/win_app.h"
#include "platform/registry/registry.h"

class MvName;
typedef IMvAppAccess IMvApp;

namespace ondrel {

// {0A640F7D-0EAE-11D2-9F8E-C68937000000}: the host application's class, which no library serves.
constexpr CLSID CLSID_MvApp = {0x0A640F7D, 0x0EAE, 0x11D2, {0x9F, 0x8E, 0xC6, 0x89, 0x37, 0x00, 0x00, 0x00}};

class ONDREL_API CMvBaseApp : public CWinApp {
 public:
  CMvBaseApp();
  ~CMvBaseApp() override;
  // The application object of the calling module when it is one of these, else null.
  static CMvBaseApp* FromApp(CWinApp* app);

  void SetAppName(const char* name);
  // The name, empty when none was set.
  const char* GetAppName() const;

  // Opens (or makes) root\path as the base key; an empty path only remembers the root.
  bool SelectAppBaseRegistryKey(HKEY root, const char* path);
  HKEY GetAppBaseKey() const { return baseKey_; }
  HKEY GetAppBaseRoot() const { return baseRoot_; }
  // Values under base key\path; a missing value answers the default and is written with it.
  int GetRegistryInt(const char* path, const char* name, int defaultValue);
  bool SetRegistryInt(const char* path, const char* name, int value);
  // A new name the caller releases; null when the key cannot be opened.
  MvName* GetRegistryString(const char* path, const char* name, const char* defaultValue);
  bool SetRegistryString(const char* path, const char* name, const char* text);
  // A new block (delete[]) with the binary value.
  bool GetRegistryBinary(const char* path, const char* name, unsigned char** data, unsigned* size);
  bool SetRegistryBinary(const char* path, const char* name, const unsigned char* data, unsigned size);

  // The program's folder from the command line, as a new text (delete[]).
  static char* GenCommandPath();
  // The interface of a new in-process object of the class, or null.
  static void* GetCOMInterface(REFCLSID classId, REFIID interfaceId);
  // The host application's interface, made once per process; null while it cannot be made.
  IMvApp* GetAppInterface();
  // The language server's text of the number (the server's to keep); null without a server.
  const char* GetString(unsigned id);
  CDocument* GetAppDocument();
  CView* GetAppCurrentView();
  // A new name with the default printer's device, empty when its names cannot be read.
  MvName* GetPrinterName();
  // The default printer's device mode, locked; null when it cannot be had.
  DEVMODE* GetPrinterDevMode();

  // Registers every component library in the folder's tree (null: the program folder).
  void RegisterInProcServers(const char* folder);

 private:
  bool printerDefaults();

  ILanguageServer* language_ = nullptr;
  HKEY baseKey_ = 0;
  HKEY baseRoot_ = 0;
  MvName* name_ = nullptr;
  HGLOBAL devMode_ = 0;
  HGLOBAL devNames_ = 0;
};

// The running module's application's text of the number; null without an application base.
ONDREL_API const char* MvGetString(unsigned id);

}  // namespace ondrel
