/*
 * Fetches the language server on first use and answers texts from it. The flat functions go
 * through the binding in the library state, which qemInit makes and qemDestroy drops; outside that
 * span they answer null.
 */
#include "qem/library/mv_lang.h"

#include "grafon/windows/message_box.h"
#include "interfaces/lang.h"
#include "platform/kernel/process.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "velmar/com/com_access.h"

MvLang::MvLang() : clsid_(CLSID_LanguageServer), server_(nullptr) {}

MvLang::~MvLang() {
  // Gives back the one reference kept since the server was fetched.
  if (server_) server_->Release();
}

ILanguageServer* MvLang::GetLangInterface() {
  if (server_) return server_;
  server_ = static_cast<ILanguageServer*>(GetCOMInterface(clsid_, IID_ILanguageServer, false));
  if (!server_) {
    // These texts are literals because the server that would supply them is what failed.
    MvhlMessageBox("Fatal Error", "No Language Server.\nSolvarine cannot continue!", MB_ICONEXCLAMATION);
    ExitProcess(static_cast<UINT>(-1));
  }
  return server_;
}

const char* MvLang::GetStr(ULONG number) {
  ILanguageServer* server = GetLangInterface();
  return server ? server->GetStr(number) : nullptr;
}

const char* qemLangStr(ULONG number) {
  MvLang* lang = qemLibraryState().lang;
  return lang ? lang->GetStr(number) : nullptr;
}

ILanguageServer* qemLangInterface() {
  MvLang* lang = qemLibraryState().lang;
  return lang ? lang->GetLangInterface() : nullptr;
}
