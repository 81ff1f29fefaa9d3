/*
 * Holds one file object per type and answers questions about formats by asking each object for a
 * fresh descriptor, which is given up again after use. The filter text built for a file dialog is
 * later taken apart by position to find the chosen type, so both directions depend on each filter
 * having exactly two bars. The current file's names, type and format index are kept beside the set
 * and do not affect these lookups.
 */
#include "qem/files/file_set_manager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "qem/files/io_descriptor.h"
#include "qem/files/native_file.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kAllFilesFilter[] = "All Files (*.*)|*.*|";
constexpr ULONG kAllFilesCode = 30000;

void hold(MvName*& slot, MvName* name) {
  // The new name is referenced before the old one is released, so setting the name already held
  // cannot destroy it.
  if (name) name->AddRef();
  if (slot) slot->Release();
  slot = name;
}

const char* textOf(const MvName& name) {
  const char* text = name.Text();
  return text ? text : "";
}

// The text of a filter up to its first '|'.
std::string description(const char* filter) {
  const char* bar = std::strchr(filter, '|');
  return bar ? std::string(filter, bar) : std::string(filter);
}

}  // namespace

// No reference is taken on sv here, so the interface must stay alive for as long as Create may be
// called.
FileSetManager::FileSetManager(IShareData* sv)
    : SetManager(10, 10), sv_(sv), fileName_(nullptr), tempFileName_(nullptr), fileType_(kFileTypeNone),
      subType_(0) {}

FileSetManager::~FileSetManager() {
  hold(fileName_, nullptr);
  hold(tempFileName_, nullptr);
}

File* FileSetManager::Create(FILE_TYPE_TAG type) {
  File* file = type == kFileTypeNative ? new NativeFile(sv_) : new File(type, sv_);
  if (NoMemoryFor(file, "FileSetManager::Create")) return nullptr;
  // Add refuses a type that is already in the set, in which case the new object is given up and
  // the caller gets null, not the existing file.
  if (Add(file)) return file;
  file->Shake();
  return nullptr;
}

bool FileSetManager::Add(File* file) {
  if (!file || Get(file->GetFileType())) return false;
  return SetManager::Add(file) >= 0;
}

File* FileSetManager::Get(FILE_TYPE_TAG type) const {
  for (INT h = 0; static_cast<ULONG>(h) < Size(); ++h) {
    auto* file = static_cast<File*>(SetManager::Get(h));
    if (file && file->GetFileType() == type) return file;
  }
  return nullptr;
}

IoDescriptor* FileSetManager::GetIoDescriptor(FILE_TYPE_TAG type) const {
  File* file = Get(type);
  return file ? file->GenIoDescriptor() : nullptr;
}

MvName* FileSetManager::GetAllFilters(bool load, bool save, bool third) const {
  std::vector<std::tuple<ULONG, ULONG, std::string>> keyed;  // (code, position, filter)
  for (INT h = 0; static_cast<ULONG>(h) < Size(); ++h) {
    auto* file = static_cast<File*>(SetManager::Get(h));
    IoDescriptor* io = file ? file->GenIoDescriptor() : nullptr;
    if (!io) continue;
    bool takesPart = (load && io->GetLoadFlag()) || (save && io->GetSaveFlag()) || (third && io->GetThirdFlag()) ||
                     !(load || save || third);
    for (ULONG k = 0; takesPart && k < io->Size(); ++k) {
      IoEntry& entry = (*io)[k];
      // Asking for save or third drops formats that cannot be saved, even when load is asked for
      // too.
      if ((save || third) && !entry.saveable) continue;
      keyed.emplace_back(entry.code, k, textOf(entry.filter));
    }
    io->Shake();
  }
  // The high code places this filter behind all formats with lower codes. ExtractNthFileType
  // recognises it only as the last filter of the text.
  if (load) keyed.emplace_back(kAllFilesCode, 0, kAllFilesFilter);
  // Formats sort by code, then by position within their type: code 100 at position 1 comes before
  // code 200 at position 0. Equal keys keep registration order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  std::string text;
  for (const auto& k : keyed) text += std::get<2>(k);
  MvName* name = new MvName(text.c_str(), 0);
  NoMemoryFor(name, "FileSetManager::GetAllFilters");
  return name;
}

FILE_TYPE_TAG FileSetManager::ExtractNthFileType(const char* filters, ULONG n, ULONG* index, ULONG* saveable) const {
  if (!filters) return 0;
  const char* rest = filters;
  // Each filter spans two bars, so for n = 1 in "A|*.a|B|*.b|" two bars are skipped and the rest
  // starts at "B". Too few bars answer 0 and leave index and saveable untouched.
  for (ULONG bars = 0; bars < 2 * n; ++bars) {
    rest = std::strchr(rest, '|');
    if (!rest) return 0;
    ++rest;
  }
  if (std::strcmp(rest, kAllFilesFilter) == 0) return 0;
  std::string wanted = description(rest);
  for (INT h = 0; static_cast<ULONG>(h) < Size(); ++h) {
    auto* file = static_cast<File*>(SetManager::Get(h));
    IoDescriptor* io = file ? file->GenIoDescriptor() : nullptr;
    if (!io) continue;
    bool found = false;
    // Only descriptions are compared, not patterns. The loop runs on after a match, so the last
    // matching format of a type sets index and saveable, while the first matching type in the set
    // wins.
    for (ULONG k = 0; k < io->Size(); ++k) {
      IoEntry& entry = (*io)[k];
      if (description(textOf(entry.filter)) != wanted) continue;
      found = true;
      if (index) *index = k;
      if (saveable) *saveable = entry.saveable;
    }
    io->Shake();
    if (found) return file->GetFileType();
  }
  return 0;
}

bool FileSetManager::IsFileTypeSaveable(FILE_TYPE_TAG type) const {
  IoDescriptor* io = GetIoDescriptor(type);
  if (!io) return false;
  // The first format decides for the whole type.
  bool saveable = io->Size() > 0 && (*io)[0].saveable;
  io->Shake();
  return saveable;
}

void FileSetManager::SetCurrentFileName(MvName* name) { hold(fileName_, name); }

void FileSetManager::SetCurrentTempFileName(MvName* name) { hold(tempFileName_, name); }

// The temporary file name is left as it was; it has its own setter.
void FileSetManager::SetCurrentFile(MvName* name, FILE_TYPE_TAG type, ULONG subType) {
  SetCurrentFileName(name);
  fileType_ = type;
  subType_ = subType;
}
