// The model set's flat functions: its bookkeeping, loading binary model files into it, the
// information of a model file, and saving one model in one of its five forms.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/file_search.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/temp_file.h"
#include "platform/kernel/text_file.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/model_set_manager.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/file_functions.h"
#include "shared/char_buff.h"
#include "shared/model_base.h"
#include "shared/type_id_registry.h"
#include "velmar/com/com_access.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/system/file_services.h"

namespace {

constexpr ULONG kSvModelRoot = 8;
constexpr ULONG kSvModel = 9;
constexpr ULONG kModelMessage = 20000;
constexpr const char kSaveSource[] = "QEM::SaveModels";
constexpr const char kLoadSource[] = "qemMSMLoadModels";

ModelSetManager* models() { return qemLibraryState().ModelSet(); }

void declareText(const char* source, const std::string& text) {
  err_Declare(source, ERR_ERROR, kModelMessage, 1, ERR_PARAM_STRING, text.c_str());
}

void reportAll() {
  if (void* newest = err_IsError()) qemErrReport(newest, true);
}

// A whole model's record. The SIMCA class and per-Y regression records share the stored-model
// range but are parts of a model, not models: taken for one, they would be read past their end.
bool isModelRecord(TagRef* record) {
  if (!record) return false;
  ULONG type = record->GetType();
  if (type == kTypeModelSIMCAClass || type == kTypeModelFBRegPerY) return false;
  return (type >= kTypeFirstStoredModel && type <= kTypeLastStoredModel) || type == kTypeStoredModelExtra;
}

// A root (label 8) holding the model file's tree; 0 when the file does not load.
STOR_VANE_ID loadedRoot(IShareData* sv, const char* path) {
  STOR_VANE_ID root = 0;
  if (FAILED(sv->CreateNode(0, 0, &root)) || FAILED(sv->SetNodeType(root, kSvModelRoot))) return 0;
  if (qemSvLoadModelFile(path, root)) return root;
  sv->DeleteNode(root);
  return 0;
}

ModelBase* modelRecordOf(IShareData* sv, STOR_VANE_ID node, const char* path, const char* source) {
  TagRef* record = nullptr;
  if (SUCCEEDED(sv->GetRecord(node, &record)) && isModelRecord(record)) return static_cast<ModelBase*>(record);
  declareText(source, "'" + std::string(path) + "' holds a model node without a model.");
  return nullptr;
}

enum class Taken { kAdded, kSkipped, kFailed };

// The model of the record, made by the registry entry of its algorithm and added to the set.
Taken takeModel(ModelBase* record, const char* path) {
  record->SetFromAlgResult(false);
  AlgSetManager* registry = qemLibraryState().algorithms;
  Alg* entry = registry ? registry->Get(static_cast<ALGO_ID>(record->GetModelType())) : nullptr;
  if (!entry) {
    // The file names the algorithm; one this installation does not have cannot make the model.
    const char* name = record->GetModelName();
    declareText(kLoadSource, "'" + std::string(path) + "': the model '" + (name ? name : "") + "' of algorithm " +
                                 std::to_string(record->GetModelType()) + " cannot be loaded: no such algorithm.");
    return Taken::kSkipped;
  }
  MvName* name = new MvName(record->GetModelName() ? record->GetModelName() : "", 0);
  if (NoMemoryFor(name, kLoadSource)) return Taken::kFailed;
  name->AddRef();
  MvModel* model = entry->CreateModel(name, record);
  name->Release();
  if (model && model->GetModelBase() != record) {
    // The algorithm made a blank model of its own: the record is another algorithm's.
    model->Shake();
    const char* text = record->GetModelName();
    declareText(kLoadSource, "'" + std::string(path) + "': the model '" + (text ? text : "") +
                                 "' is not a model of algorithm " + std::to_string(record->GetModelType()) + ".");
    return Taken::kSkipped;
  }
  if (model && models() && models()->Add(model) >= 0) return Taken::kAdded;
  if (model) model->Shake();
  return Taken::kFailed;
}

// Every model node of the loaded file into the set; false when the file's models could not all be
// read (the rest of the file is not looked at).
bool takeModels(IShareData* sv, STOR_VANE_ID root, const char* path) {
  STOR_VANE_ID node = 0;
  if (FAILED(sv->FindChildByType(kSvModel, root, &node))) return false;
  while (node) {
    ModelBase* record = modelRecordOf(sv, node, path, kLoadSource);
    Taken taken = record ? takeModel(record, path) : Taken::kFailed;
    if (taken != Taken::kAdded) {
      if (!err_IsError()) declareText(kLoadSource, "'" + std::string(path) + "' failed to load.");
      reportAll();
    }
    if (taken == Taken::kFailed) return false;
    STOR_VANE_ID next = 0;
    if (FAILED(sv->NextSiblingByType(kSvModel, node, &next))) return false;
    node = next;
  }
  return true;
}

bool isFolder(const char* path) {
  DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool append(CharBuff* out, const std::string& text) {
  return out->Append(text.c_str(), static_cast<ULONG>(text.size()));
}

// Whether the file at path may be replaced; nothing there may be written.
bool mayReplace(const char* path) {
  DWORD answer = platform::CheckDeleteFile(path);
  if (answer == ERROR_SUCCESS || answer == ERROR_FILE_NOT_FOUND || answer == ERROR_PATH_NOT_FOUND) return true;
  ULONG code = answer == ERROR_ACCESS_DENIED ? kFileErrAccessDenied : kFileErrCannotReplace;
  err_Declare(kSaveSource, ERR_ERROR, code, 1, ERR_PARAM_STRING, path);
  return false;
}

// The model in the binary model file: the store writes the whole file and replaces the old one
// only then, so a failed save keeps the old model.
bool saveBinary(const char* path, MvModel* model) {
  IShareData* sv = qemSvInterface();
  ModelBase* record = model->GetModelBase();
  if (!sv || !record) return false;
  if (!mayReplace(path)) return false;
  STOR_VANE_ID root = 0, node = 0, file = 0;
  bool ok = SUCCEEDED(sv->CreateNode(0, 0, &root)) && SUCCEEDED(sv->SetNodeType(root, kSvModelRoot)) &&
            SUCCEEDED(sv->CreateNode(root, 0, &node)) && SUCCEEDED(sv->SetNodeType(node, kSvModel)) &&
            SUCCEEDED(sv->SetLabel(node, model->GetName() ? model->GetName() : "")) &&
            SUCCEEDED(sv->PutRecord(node, record));
  if (ok && FAILED(sv->CreateFile(root, path, kSvFileBinaryModel, &file))) ok = false;
  if (ok && FAILED(sv->WriteFile(file, 0))) ok = false;
  if (!ok && ProcessCOMErrorBSTR(sv, IID_IShareData) != S_OK)
    err_Declare(kSaveSource, ERR_ERROR, kFileErrCannotReplace, 1, ERR_PARAM_STRING, path);
  if (file) sv->CloseFile(file);
  if (root) sv->DeleteNode(root);
  return ok;
}

std::string folderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  if (back && (!slash || back > slash)) slash = back;
  return slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string(".");
}

// A text form written to a new file in the target's folder that replaces the target once whole.
bool saveText(const char* path, MvModel* model, ModelSaveType type) {
  char temporary[MAX_PATH + 1] = "";
  if (!GetTempFileNameA(folderOf(path).c_str(), "SLV", 0, temporary)) {
    declareText(kSaveSource, "'" + std::string(path) + "' cannot be written.");
    return false;
  }
  std::string from = platform::NativePath(temporary), to = platform::NativePath(path);
  std::FILE* file = platform::OpenFile(from.c_str(), "wt");
  bool ok = file && (type == MST_ASCII ? model->WriteAsciiModel(file) : model->WriteAsciiEnhancedModel(file));
  if (file) ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(from.c_str(), to.c_str()) == 0) return true;
  std::remove(from.c_str());
  if (!err_IsError()) declareText(kSaveSource, "'" + std::string(path) + "' cannot be written.");
  return false;
}

}  // namespace

ModelSetManager* qemMSMGet() { return models(); }

bool qemMSMAdd(MvModel* model) { return model && models() && models()->Add(model) >= 0; }

void qemMSMEffectChanges() {
  if (models()) models()->EffectChanges();
}

ModelEnumeration* qemMSMEnumerate() {
  if (models()) return models()->EnumerateModels();
  ModelEnumeration* empty = qemEmptyModelEnumeration();
  if (empty) empty->AddRef();
  return empty;
}

MvModel* qemMSMFirstModel() { return models() ? models()->Begin() : nullptr; }

ULONG qemMSMModelCount() { return models() ? models()->GetCount() : 0; }

void qemMSMResetMarks() {
  if (models()) models()->ResetMarks();
}

void qemModelInfoLoad() {
  if (!models()) return;
  for (MvModel* m = models()->Begin(); m; m = models()->Next()) m->RetrieveInfo();
}

ULONG qemMSMLoadModels(MvNames* paths) {
  IShareData* sv = qemSvInterface();
  if (!sv || !paths) return 0;
  bool anyLoaded = false;
  for (ULONG k = 0; k < paths->Size(); ++k) {
    ULONG at = paths->GetBaseIndex() + k;
    const char* path = paths->NameLength(at) ? paths->Ref(at) : nullptr;
    if (!path) continue;
    STOR_VANE_ID root = loadedRoot(sv, path);
    if (!root) {
      if (!err_IsError()) declareText(kLoadSource, "'" + std::string(path) + "' failed to load.");
      reportAll();
      continue;
    }
    anyLoaded = true;
    takeModels(sv, root, path);
    sv->DeleteNode(root);
  }
  return anyLoaded ? 1 : 0;
}

CharBuff* qemGenRichModInfo(const char* path) {
  IShareData* sv = qemSvInterface();
  if (!sv || !path || isFolder(path)) return nullptr;
  STOR_VANE_ID root = loadedRoot(sv, path);
  if (!root) return nullptr;
  ULONG count = 0;
  STOR_VANE_ID first = 0;
  if (FAILED(sv->FindChildByType(kSvModel, root, &first))) first = 0;
  for (STOR_VANE_ID node = first; node; ++count)
    if (FAILED(sv->NextSiblingByType(kSvModel, node, &node))) node = 0;
  ModelBase* record = first ? modelRecordOf(sv, first, path, "qemGenRichModInfo") : nullptr;
  if (!first) declareText("qemGenRichModInfo", "'" + std::string(path) + "' holds no model.");
  CharBuff* out = record ? new CharBuff : nullptr;
  bool ok = out && !NoMemoryFor(out, "qemGenRichModInfo");
  if (ok && count > 1)
    ok = append(out, "The file contains " + std::to_string(count) + " models.\r\n") &&
         append(out, "Info below corresponds to the first model.\r\n") && append(out, "\r\n");
  ok = ok && record->RichInfo && record->RichInfo(record, out);
  sv->DeleteNode(root);
  if (ok) return out;
  if (out) out->ShakeTag();
  return nullptr;
}

bool qemSaveModel(const char* path, MvModel* model, ModelSaveType type) {
  bool saved = false;
  bool known = type >= MST_Binary && type <= MST_GuidedWave;
  if (!path || !*path || !model) {
    declareText(kSaveSource, "No model or no file name to save it to.");
  } else if (known && !model->CanSaveType(type)) {
    // Refused before any file is opened, so nothing on disk changes.
    declareText(kSaveSource, "Model not saved. This model cannot be saved in that form.");
  } else {
    switch (type) {
      case MST_Binary: saved = saveBinary(path, model); break;
      case MST_ASCII:
      case MST_EnhancedASCII: saved = saveText(path, model, type); break;
      case MST_Galactic: saved = model->WriteGalacticModel(path); break;
      case MST_GuidedWave: saved = model->WriteGuidedWaveModel(path); break;
      default: declareText(kSaveSource, "Model save type " + std::to_string(static_cast<ULONG>(type)) + " is unknown.");
    }
  }
  if (saved) qemUpdateModelFileDlgPath(path);
  else reportAll();
  return saved;
}
