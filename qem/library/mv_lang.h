#pragma once
// The library's binding to the language server, which every user-visible text comes from.
#include "platform/com/guid.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

struct ILanguageServer;

class QEM_API MvLang : public Element {
 public:
  MvLang();
  ~MvLang() override;

  // Made on first use. Nothing of the library works without it: when it cannot be made, a fatal
  // box that needs no language text is shown and the process ends (null should the end return).
  ILanguageServer* GetLangInterface();
  // The server's text of the number, null when there is none.
  const char* GetStr(ULONG number);

 private:
  CLSID clsid_;
  ILanguageServer* server_;
};
