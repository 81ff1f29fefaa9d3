#pragma once
// The library's flat functions for its state, identity, data-store connection, language texts
// and error reports.
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class AppAccess;
class MvApplication;
class RefClass;
class TextString;
struct ILanguageServer;
struct IMvAppAccess;

// Builds the library's workspace once the host has set the identity and the home folder; false
// when a step fails (the steps after it are not done).
QEM_API bool qemInit();
// Tears the workspace down and saves the active preference set; false without a preference set.
QEM_API bool qemDestroy();
// The chart set and its receptor on the hub; destroying them also forgets the active chart.
QEM_API bool qemCreateChartSetManager();
QEM_API void qemDestroyChartSetManager();

// The host's choice of application; only this product is accepted.
enum AppType : ULONG { APP_SOLVARINE = 1 };

// Writes the identity handed to the data store; false, and nothing changes, for another type.
QEM_API bool qemSetAppFString(AppType type);
// Registers the host's callback object, which the library deletes at shutdown.
QEM_API MvApplication* qemSetApplication(MvApplication* app);
QEM_API MvApplication* qemApp();
QEM_API HINSTANCE qemAppHInstance();
QEM_API const char* qemAppName();
// Asks the host to refresh its object tree; nothing without a host.
QEM_API void qemAppUpdateData();
QEM_API void qemAppUpdatePlots();
// Lets the host bring its menus up to date; nothing without a host.
QEM_API void qemUpdateMenuStates();
QEM_API void qemActivateObjMan();
// Keeps the host's application-access object (not owned).
QEM_API AppAccess* qemSetAppAccess(AppAccess* access);
// The one application-access interface of the run, made on first success and handed the host's
// object; null (and a posted message) when it cannot be made, and the next call tries again.
QEM_API IMvAppAccess* qemAppAccessInterface();
// The library's own module handle: its file is loaded once to learn it.
QEM_API HINSTANCE qemHInstance();
// Keeps at most 259 characters of the program's home folder and answers the kept text.
QEM_API const char* qemSlvHomeDirPathSet(const char* folder);

// The data store's main interface, connected once under the identity; null without a data store,
// which is fatal.
QEM_API IShareData* qemSvInterface();
// Disconnects, lets the interface go and releases the process's data store.
QEM_API void qemSvExit();
// Loads a model file into the node; true when the file was a native or binary-model file.
QEM_API bool qemSvLoadModelFile(const char* path, STOR_VANE_ID node);

// The resource name of the view (1 to 8) at the resource row; null outside the table.
QEM_API const char* qemGetViewResourceName(ULONG view, ULONG row);
// Keeps the object alive until eight newer objects have been handed in; null changes nothing.
QEM_API void qemGarbageBin(RefClass* object);

// New texts nobody holds yet, which the caller destroys (Shake, or a reference taken and
// released): "5.0", "Solvarine 5.0" and the registry key the suite's servers are listed under.
QEM_API TextString* GetAppVersionNumber();
QEM_API TextString* GetAppVersion();
QEM_API TextString* GetServerRegKey();

// The user-interface text of the number from the language server; null when there is none.
QEM_API const char* qemLangStr(ULONG number);
QEM_API ILanguageServer* qemLangInterface();
// Shows the record (and with all, every older pending error) in one box and clears what it
// showed; answers the severity shown, 0 when nothing was. Severity 3 or more ends the process.
QEM_API ULONG qemErrReport(void* record, bool all);
// Reports the pending errors, or with none pending a notice with the caller's text or a general
// one; answers the severity shown (2 for the notice).
QEM_API ULONG qemRespondToErrorRetVal(const char* text = nullptr);
// Beeps up to count times, stopping at the first beep that fails.
QEM_API void qemMessageBeep(UINT type, UINT count);
