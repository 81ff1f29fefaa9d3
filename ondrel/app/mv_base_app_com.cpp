// The application base's components: made by class id, the host's interface, the language texts.
#include <cstring>
#include <new>

#include "ondrel/app/mv_base_app.h"
#include "platform/com/com.h"
#include "platform/kernel/command_line.h"
#include "platform/mfc/ole_init.h"

namespace ondrel {

namespace {

constexpr size_t kCommandLineConsidered = 259;

IMvApp* hostInterface = nullptr;

}  // namespace

char* CMvBaseApp::GenCommandPath() {
  const char* line = GetCommandLine();
  std::string program(line ? line : "", 0, kCommandLineConsidered);
  if (!program.empty() && program[0] == '"') {
    // With "C:\a b\x.exe" in quotes the closing quote is at index 13, so 12 characters from index
    // 1 are taken. Without a closing quote the count is huge and the rest of the line is taken.
    program = program.substr(1, program.find('"', 1) - 1);
  } else {
    program = program.substr(0, program.find(' '));
  }
  // Drops the file name and its backslash, so C:\a b\x.exe leaves C:\a b; a program without a
  // backslash stays whole.
  const size_t separator = program.rfind('\\');
  if (separator != std::string::npos) program.resize(separator);
  char* folder = new (std::nothrow) char[program.size() + 1];
  if (folder) std::memcpy(folder, program.c_str(), program.size() + 1);
  return folder;
}

// The object is made as IUnknown and then asked for the interface. QueryInterface gives the result
// its own reference, so the first one is released here and the caller owns the result.
void* CMvBaseApp::GetCOMInterface(REFCLSID classId, REFIID interfaceId) {
  AfxOleInit();
  IClassFactory* factory = nullptr;
  if (FAILED(CoGetClassObject(classId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory))) ||
      !factory)
    return nullptr;
  IUnknown* object = nullptr;
  void* result = nullptr;
  if (SUCCEEDED(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object))) && object) {
    if (FAILED(object->QueryInterface(interfaceId, &result))) result = nullptr;
    object->Release();
  }
  factory->Release();
  return result;
}

// A failed attempt leaves the pointer null, so the next call tries again. All application bases
// share it, and no object's destructor releases it.
IMvApp* CMvBaseApp::GetAppInterface() {
  if (!hostInterface) hostInterface = static_cast<IMvApp*>(GetCOMInterface(CLSID_MvApp, IID_IMvAppAccess));
  return hostInterface;
}

// The server is made on first use and kept until this object's destructor releases it.
const char* CMvBaseApp::GetString(unsigned id) {
  if (!language_)
    language_ = static_cast<ILanguageServer*>(GetCOMInterface(CLSID_LanguageServer, IID_ILanguageServer));
  return language_ ? language_->GetStr(id) : nullptr;
}

}  // namespace ondrel
