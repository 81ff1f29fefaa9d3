/*
 * Loads and saves the workspace's data file through qem and keeps the current-file record, the
 * forced save-as flag and the menus in step with the result. A load brings up the object manager
 * and closes the charts before qem reads the file. A save ends chart editing first, then settles
 * name and type. The record and the flag change only after qem reports success, so a failed call
 * leaves both as they were.
 */
#include "solvarine/frame/data_file_functions.h"

#include <optional>
#include <string>

#include "platform/user/cursor.h"
#include "platform/user/message_box.h"
#include "qem/charts/charts_functions.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/file_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/menu_model.h"
#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kCloseEveryChart = 3;
constexpr unsigned kErrorCaption = 10009, kNoFileName = 10013;

// The wait cursor while it lives.
class WaitCursor {
 public:
  // SetCursor answers the cursor it replaces, which the destructor puts back. Copying is deleted
  // because a second destructor would restore the cursor a second time.
  WaitCursor() : previous_(SetCursor(LoadCursor(0, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

void setCurrentFile(const std::string& name, FILE_TYPE_TAG type, ULONG subType) {
  // The name is counted up before qem sees it and down afterwards, so this function keeps no
  // reference of its own.
  auto* current = new MvName(name.c_str(), 0);
  if (!current) return;
  current->AddRef();
  qemFSMSetCurrentFile(current, type, subType);
  current->Release();
}

bool endsWithSlv2(const std::string& name) {
  // Only the part from the last dot counts: "run.old.slv2" gives ".SLV2" and matches,
  // "run.slv2.bak" gives ".BAK" and does not.
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return ext == ".SLV2";
}

// "data.*" and "data.?x" become "data.", which then takes the type's extension.
std::string completedName(std::string name, FILE_TYPE_TAG type, ULONG subType) {
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
    if (name.find_first_of("*?", dot + 1) != std::string::npos) {
      name.resize(dot + 1);
      break;
    }
  if (!name.empty() && name.back() == '.') {
    // The extension comes in a buffer that must go back through i_free. When there is none, the
    // name keeps its bare final dot.
    char* ext = qemFSMGenFileExt(type, subType);
    if (ext) {
      name += ext;
      i_free(ext);
    }
  }
  return name;
}

void afterSave() {
  UpdateObjectManager();
  SlvUpdateMenuStates();
}

}  // namespace

ULONG SlvLoadFile(const char* name, FILE_TYPE_TAG* type, ULONG* subType) {
  if (!name || !type || !subType) return 0;
  ULONG result = 0;
  {
    WaitCursor wait;
    qemActivateObjMan();
    qemCloseAllCharts(kCloseEveryChart);
    // The type is forced before it is noted as asked, so an .slv2 file counts as chosen even when
    // the caller passed the unknown type.
    if (endsWithSlv2(name)) *type = kFileTypeStoreTree;
    // qem writes the type it found over *type, so the caller's request has to be kept beforehand
    // to tell a chosen format from a recognised one.
    const FILE_TYPE_TAG asked = *type;
    result = qemLoadFile(name, type, subType, false);
    if (result == 1) {
      if (asked == kFileTypeUnknown) {
        // The format was recognised, not chosen: the next save asks where and how.
        setCurrentFile(name, kFileTypeUnknown, 0);
        qemFileForceSaveAs(true);
      } else {
        setCurrentFile(name, *type, *subType);
      }
    }
  }
  SlvUpdateMenuStates();
  return result;
}

bool SlvSaveFile(const char* name, FILE_TYPE_TAG type, ULONG subType) {
  bool saved = false;
  {
    // Held in an optional so that the wait cursor can be taken down early, before the message box
    // opens.
    std::optional<WaitCursor> wait(std::in_place);
    const bool newName = qemFileSaveAsForced() || name;
    qemEndChartEdit();
    std::string target = name ? name : "";
    // The unknown type means "as the current file": type and subtype come from qem, and so does
    // the name if the caller gave none.
    if (type == kFileTypeUnknown) {
      if (!name) {
        MvName* current = qemFSMDataFileName();
        if (current && current->Text()) target = current->Text();
        if (current) current->Release();
      }
      if (target.empty()) {
        wait.reset();
        const char* caption = SlvGetStr(kErrorCaption);
        const char* text = SlvGetStr(kNoFileName);
        MessageBox(0, text ? text : "", caption ? caption : "", MB_OK | MB_ICONHAND);
        return false;
      }
      type = qemFSMDataFileType();
      subType = qemFSMDataFileSubType();
    }
    target = completedName(target, type, subType);
    if (newName && !target.empty()) {
      saved = qemSaveFile(target.c_str(), type, subType, true);
      if (saved) {
        setCurrentFile(target, type, subType);
        qemFileForceSaveAs(false);
      }
    } else {
      // qem gets no name here, and neither the current-file record nor the forced save-as flag is
      // touched.
      saved = qemSaveFile(nullptr, type, subType, true);
    }
    if (saved) afterSave();
  }
  return saved;
}

// Unlike SlvSaveFile, this passes the name to qem exactly as given: no wildcard is cut and no
// extension is added.
bool SlvSaveDataFileAs(const char* name, FILE_TYPE_TAG type, ULONG subType) {
  if (!name) return false;
  WaitCursor wait;
  qemEndChartEdit();
  const bool saved = qemSaveFile(name, type, subType, true);
  if (saved) {
    setCurrentFile(name, type, subType);
    qemFileForceSaveAs(false);
    afterSave();
  }
  return saved;
}
