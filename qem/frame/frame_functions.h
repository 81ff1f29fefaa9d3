#pragma once
// The help settings of the active preference set (section "HELP") and the help documents opened
// in the PDF reader they name. Texts answered are new (i_free them).
#include "qem/qem_api.h"

// 1 the contents, 2 the index, 3 the release notes; 4 to 22 the dialogs' help.
enum MvHelpType : int {};

QEM_API char* GetHelpPath();
QEM_API char* GetBrowserPath();
QEM_API char* GetBrowserName();
QEM_API bool SetHelpPath(const char* folder);
QEM_API bool SetBrowserPath(const char* folder);
QEM_API bool SetBrowserName(const char* name);
// The reader's folder from the registry and its usual program name.
QEM_API void RestoreDefaultHelpSettings();
// Opens the document of the type in the reader; a missing reader is shown in a notice.
QEM_API void DoHelp(MvHelpType type);
// The folder the registry names for the reader, or its usual installation folder.
QEM_API char* GenReaderFolderFromRegistry();
