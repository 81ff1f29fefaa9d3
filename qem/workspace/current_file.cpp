// The current file through the file set, the start folders of the file dialogs, temporary file
// names and the data objects the project reader asks for.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grafon/windows/message_box.h"
#include "platform/kernel/file_search.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/local_time.h"
#include "platform/kernel/temp_file.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/algorithms/archive_buffer.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/io_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/object_ident.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/text_string.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"
#include "velmar/system/file_services.h"

namespace {

// Section name shared by the settings file and the user preferences, so one key finds its value in
// both places.
constexpr char kPrefSection[] = "Solvarine";
constexpr char kIniFile[] = "Morvenhale.ini";
constexpr char kDataFolderKey[] = "Initial Default File Folder";
constexpr char kModelFolderKey[] = "Initial Default Model Folder";
constexpr UINT kTempTries = 3;
// The button codes that the Windows message box answers for Yes and No.
constexpr int kYes = 6, kNo = 7;
// The Windows flags for Yes/No/Cancel buttons (3) plus the question icon (32), which makes 35.
constexpr unsigned kYesNoCancelQuestion = 35;

// Can be null. The wrappers below test it before each call and then answer null, zero or
// kFileTypeNone, or do nothing.
FileSetManager* files() { return qemLibraryState().fileSet; }

// A copy on the library heap with its terminating zero, so "ALL" takes 4 bytes. The caller owns
// it. Null means that the allocation failed.
char* copyText(const std::string& text) {
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(text.size() + 1), 0));
  if (NoMemoryFor(copy, "qemFSMGenFileExt")) return nullptr;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The preference of the key, with the settings file's value of the same key as default; the
// library keeps what it read.
const char* dialogFolder(const char* key, char*& kept) {
  char ini[2048] = "";
  // A key missing from the settings file gives an empty string, which then becomes the default of
  // the preference.
  GetPrivateProfileString(kPrefSection, key, "", ini, sizeof ini, kIniFile);
  char* read = qemUserPrefStrGen(kPrefSection, key, ini);
  // When nothing could be read, the text kept from an earlier call stays as it is, though the
  // caller gets null.
  if (!read) return nullptr;
  // The previous text goes back to the heap here, so a pointer from an earlier call for the same
  // key is dead after the next successful one.
  if (kept) i_free(kept);
  kept = read;
  return kept;
}

// Drive and folder of the path ("%s%s"), cut to limit characters, into the preference and the
// library's text.
bool updateFolder(const char* path, const char* key, ULONG limit, char*& kept) {
  if (!path) return false;
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  // Paths may mix both separators, so the later of the two counts. "C:\data/run\a.slv" has its
  // last '/' at index 7 and its last '\' at index 11, and is cut after index 11.
  if (back && (!slash || back > slash)) slash = back;
  // A bare file name has no folder; the preference and the kept text stay unchanged.
  if (!slash) return false;
  // The separator belongs to the folder: "C:\data\a.slv" gives the 8 characters "C:\data\".
  std::string folder(path, static_cast<size_t>(slash - path) + 1);
  if (folder.size() > limit) folder.resize(limit);
  // The new text is allocated before the old one is freed, so a failed allocation leaves the kept
  // folder usable.
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(folder.size() + 1), 0));
  if (NoMemoryFor(copy, "qemUpdateFileDlgPath")) return false;
  std::memcpy(copy, folder.c_str(), folder.size() + 1);
  if (kept) i_free(kept);
  kept = copy;
  // The kept text has already changed by now; the result tells only whether the preference was
  // stored.
  return qemUserPrefStrSet(kPrefSection, key, folder.c_str());
}

// "<home>\TEMP", made when it is missing.
std::string tempFolder() {
  std::string folder = std::string(qemLibraryState().HomeDir()) + "\\TEMP";
  if (!DirExists(folder.c_str())) CreateDirectory(folder.c_str(), nullptr);
  return folder;
}

// Whether the existing name may be used: Yes 1, No 0 (try the next number), Cancel -1.
int askToUseExisting(const char* name) {
  // A std::string must not be built from a null pointer, so a text number without a text counts as
  // empty.
  auto text = [](ULONG n) {
    const char* t = qemLangStr(n);
    return std::string(t ? t : "");
  };
  std::string message = text(10220) + name + text(10221) + text(10223);
  int answer = MvhlMessageBox(qemLangStr(10202), message.c_str(), kYesNoCancelQuestion);
  // Any answer other than Yes or No counts as Cancel, which ends the search for a name.
  return answer == kYes ? 1 : answer == kNo ? 0 : -1;
}

}  // namespace

FileSetManager* qemFSMGet() { return files(); }

MvName* qemFSMDataFileName() {
  MvName* name = files() ? files()->GetCurrentFileName() : nullptr;
  // The caller gets a reference of its own and must release it; the file set keeps the one it had.
  if (name) name->AddRef();
  return name;
}

void qemFSMDataFileNameSet(MvName* name) {
  if (files()) files()->SetCurrentFileName(name);
}

FILE_TYPE_TAG qemFSMDataFileType() { return files() ? files()->GetCurrentFileType() : kFileTypeNone; }

ULONG qemFSMDataFileSubType() { return files() ? files()->GetCurrentFileSubType() : 0; }

void qemFSMSetCurrentFile(MvName* name, FILE_TYPE_TAG type, ULONG subType) {
  if (files()) files()->SetCurrentFile(name, type, subType);
}

void qemFSMTempFileNameSet(MvName* name) {
  if (files()) files()->SetCurrentTempFileName(name);
}

FILE_TYPE_TAG qemFSMExtractNthFileType(const char* filters, ULONG n, ULONG* index, ULONG* saveable) {
  // Without a file set, index and saveable are not written, so the caller should set them
  // beforehand.
  return files() ? files()->ExtractNthFileType(filters, n, index, saveable) : 0;
}

MvName* qemFSMGenAllFileFilters(bool load, bool save, bool third) {
  return files() ? files()->GetAllFilters(load, save, third) : nullptr;
}

File* qemFSMGetFile(FILE_TYPE_TAG type) { return files() ? files()->Get(type) : nullptr; }

// The caller frees the result. A type without a descriptor gives "ALL", while an index past the
// descriptor's last entry gives an empty string, so the two cases can be told apart.
char* qemFSMGenFileExt(FILE_TYPE_TAG type, ULONG index) {
  IoDescriptor* io = files() ? files()->GetIoDescriptor(type) : nullptr;
  if (!io) return copyText("ALL");
  const char* ext = index < io->Size() ? (*io)[index].extension.Text() : nullptr;
  // The extension text is copied while the descriptor is still held; ext must not be used after
  // the Shake below.
  char* text = copyText(ext ? ext : "");
  io->Shake();
  return text;
}

// Answers the value just set, not the previous one.
bool qemFileForceSaveAs(bool force) { return qemLibraryState().forceSaveAs = force; }

bool qemFileSaveAsForced() { return qemLibraryState().forceSaveAs; }

MvName* qemGenTempFileName() {
  LibraryState& s = qemLibraryState();
  // The remainder lies between 0 and 65534; a time of 131075, for example, gives 5.
  UINT unique = static_cast<UINT>(platform::CurrentTime() % 65535);
  // Zero has a special meaning for GetTempFileName: Windows then picks the number itself and
  // creates the file. A random number is drawn instead.
  if (unique == 0) {
    std::srand(static_cast<unsigned>(platform::CurrentTime()));
    unique = static_cast<UINT>(std::rand() % 65535);
  }
  MvName* found = nullptr;
  for (UINT tries = 0; tries < kTempTries && !found; ++tries) {
    std::string folder = tempFolder();
    // The library remembers the number the previous call ended with. If that call ended with 500
    // and this one also starts at 500, as can happen within the same second, this one moves on to
    // 501.
    if (unique == s.tempUnique) ++unique;
    char name[MAX_PATH];
    // With a nonzero number Windows only builds the name from folder, prefix and hexadecimal
    // number, so 6699 gives "SLV1A2B.TMP". It neither creates the file nor looks for an existing
    // one, hence the FileExists test below.
    if (!GetTempFileNameA(folder.c_str(), "SLV", unique, name)) break;
    int use = FileExists(name) ? askToUseExisting(name) : 1;
    // Cancel leaves the loop with no name found, and the caller gets null.
    if (use < 0) break;
    if (use == 0) {
      // No moves on to the next number, but uses up one of the kTempTries attempts; three refusals
      // also end in null.
      ++unique;
      continue;
    }
    found = new MvName(name, 0);
    NoMemoryFor(found, "qemGenTempFileName");
  }
  // Stored after a failure or Cancel too, so the next call does not start on the same number.
  s.tempUnique = unique;
  return found;
}

// The library state owns the text; callers must not free it, and should copy it if they need it
// beyond the next read or update of this folder.
const char* qemGetDataFileDlgPath() { return dialogFolder(kDataFolderKey, qemLibraryState().dataFileFolder); }

const char* qemGetModelFileDlgPath() { return dialogFolder(kModelFolderKey, qemLibraryState().modelFileFolder); }

bool qemUpdateDataFileDlgPath(const char* path) {
  return updateFolder(path, kDataFolderKey, kDataFolderChars, qemLibraryState().dataFileFolder);
}

bool qemUpdateModelFileDlgPath(const char* path) {
  return updateFolder(path, kModelFolderKey, kModelFolderChars, qemLibraryState().modelFileFolder);
}

// Makes an empty object for the reader to fill. The name matters only for the two algorithm result
// types, whose class is known to the algorithm alone; null means an unknown type, an unknown
// algorithm or no memory.
DataType* qemGenDataType(VarType type, const char* name) {
  DataType* made = nullptr;
  switch (type) {
    case DT_Vector: made = new Vector; break;
    case DT_Matrix: made = new Matrix; break;
    case DT_AlgResults:
    case DT_SubAlgResults: {
      Alg* alg = name ? qemASMGet(name) : nullptr;
      return alg ? alg->InstVar(type) : nullptr;
    }
    case DT_ClusterDataSet: made = new ClusterDataSet; break;
    case DT_TextString: made = new TextString; break;
    // No names yet, with numbering that starts at 1.
    case DT_Names: made = new MvNames(0, 1); break;
    case DT_BitMap: made = new DataBitmap; break;
    case DT_XFormOpts: made = new TransformOptions; break;
    case DT_MvName: made = new MvName; break;
    default: return nullptr;  // window descriptors come with the chart windows
  }
  NoMemoryFor(made, "qemGenDataType");
  return made;
}

ArchiveBuffer* qemGenArchive(DtObject* node) {
  // Each lookup depends on the one before: node, identity, data handle, registered datum, data.
  // The first that is missing makes the answer null.
  ObjectIdent* ident = node ? node->GetObjectID() : nullptr;
  Datum* datum = ident ? qemDSMGet(ident->GetDataHandle()) : nullptr;
  DataType* data = datum ? datum->GetData() : nullptr;
  ULONG size = 0;
  unsigned char* block = data ? data->Archive(size) : nullptr;
  if (!block) return nullptr;
  ArchiveBuffer* archive = new ArchiveBuffer(size, block);
  // The block normally passes to the archive buffer; if that could not be made, nobody else holds
  // the block and it is freed here.
  if (NoMemoryFor(archive, "qemGenArchive")) i_free(block);
  return archive;
}
