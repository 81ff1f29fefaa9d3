#include "qem/files/file.h"

#include "qem/files/io_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/library/not_built.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

void notServed(const char* source) {
  err_Declare(source, ERR_ERROR, kQemNotBuiltError, 1, ERR_PARAM_STRING, "not built yet");
}

// One format of the walk into entry; false when any call fails.
bool readFormat(IShareData* sv, FILE_TYPE_TAG type, ULONG id, IoDescriptor& io, IoEntry& entry) {
  ULONG number = 0, code = 0;
  char extension[kIoExtensionChars] = "";
  BYTE load = 0, save = 0, third = 0;
  if (FAILED(sv->GetFormatTextNumber(type, id, &number)) ||
      FAILED(sv->GetFormatExtension(type, id, kIoExtensionChars, extension)) ||
      FAILED(sv->GetFormatCode(type, id, &code)) || FAILED(sv->GetFormatLoadFlag(type, id, &load)) ||
      FAILED(sv->GetFormatSaveFlag(type, id, &save)) || FAILED(sv->GetFormatThirdFlag(type, id, &third)))
    return false;
  extension[kIoExtensionChars - 1] = '\0';
  const char* text = qemLangStr(number);
  entry.filter.Set(text ? text : "");
  entry.extension.Set(extension);
  entry.code = code;
  entry.saveable = save ? 1 : 0;
  if (load) io.SetLoadFlag(true);
  if (save) io.SetSaveFlag(true);
  if (third) io.SetThirdFlag(true);
  return true;
}

}  // namespace

File::File(FILE_TYPE_TAG type, IShareData* sv) : type_(type), sv_(sv) {
  if (sv_) sv_->AddRef();
}

File::~File() {
  if (sv_) sv_->Release();
}

ULONG File::Load(const char*, IoDescriptor*) {
  notServed("File::Load");
  return 0;
}

SlvData* File::LoadData(MvName*, IoDescriptor*) {
  notServed("File::LoadData");
  return nullptr;
}

STOR_VANE_ID File::LoadToSv(const char*, IoDescriptor*) {
  notServed("File::LoadToSv");
  return 0;
}

bool File::Save(const char*, ULONG) {
  notServed("File::Save");
  return false;
}

bool File::SaveMatrix(const char*, const char*, Matrix*, MvNames*, MvNames*, ULONG) {
  notServed("File::SaveMatrix");
  return false;
}

IoDescriptor* File::GenIoDescriptor() {
  ULONG count = 0, id = 0;
  if (type_ >= kFileTypeNone || !sv_ || FAILED(sv_->GetFormatCount(type_, &count))) return nullptr;
  IoDescriptor* io = new IoDescriptor(count);
  if (NoMemoryFor(io, "File::GenIoDescriptor")) return nullptr;
  io->SetLoadFlag(false);  // the flags are what the formats say
  bool ok = SUCCEEDED(sv_->GetFirstFormat(type_, &id));
  for (ULONG k = 0; ok && k < io->Size() && id <= 998; ++k) {
    ok = readFormat(sv_, type_, id, *io, (*io)[k]) && SUCCEEDED(sv_->GetNextFormat(type_, id, &id));
  }
  if (ok) return io;
  io->Shake();
  return nullptr;
}
