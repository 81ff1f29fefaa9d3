// The info lines the object manager shows for a node: the data file, an exclusion set's counts, a
// result set's description and origin.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/algorithms/base_res.h"
#include "qem/files/files_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr int kLabelWidth = 22;
constexpr int kValueWidth = 20;

MvNames* oneLine(const std::string& text) {
  MvNames* lines = new MvNames(0u, 1u);
  if (NoMemoryFor(lines, "qemGenObjectInfo")) return nullptr;
  lines->Add(text.c_str());
  return lines;
}

// The file name is asked for only while the library has a file set. Its text is copied into path
// before the reference is released, and an empty or missing name falls back to "File Node".
MvNames* fileInfo() {
  MvName* file = qemLibraryState().fileSet ? qemFSMDataFileName() : nullptr;
  std::string path = file && file->Text() && *file->Text() ? file->Text() : "";
  if (file) file->Release();
  if (path.empty()) return oneLine("File Node");
  // A name without a backslash gets the working directory in front: "run.dat" in /tmp is shown as
  // "/tmp\run.dat". If getcwd fails, the name stays as it was.
  if (path.find('\\') == std::string::npos) {
    char here[4096];
    if (getcwd(here, sizeof here)) path = std::string(here) + "\\" + path;
  }
  return oneLine(path);
}

void addCount(MvNames* lines, const char* label, ULONG n) {
  char text[128];
  // Two spaces and a label padded to 21 characters put the equals sign in column 25 for every
  // label used below, the longest having 18 characters.
  std::snprintf(text, sizeof text, "  %-21s = %u", label, static_cast<unsigned>(n));
  lines->Add(text);
}

MvNames* setInfo(ULONG handle) {
  Exclude* set = qemXSMGet(handle);
  if (!set) return nullptr;
  MvNames* lines = oneLine(std::string(set->GetName() ? set->GetName() : "") + " Subset");
  if (!lines) return nullptr;
  ULONG x = qemGetNumIndepVarsIncluded(set), y = qemGetNumDepVarsIncluded(set), c = qemGetNumClassVarsIncluded(set);
  addCount(lines, "# Samples   ", qemGetNumSamplesIncluded(set));
  // The total is the sum of the three kinds listed under it: 5 independent, 1 dependent and 2
  // class variables show as 8.
  addCount(lines, "# Variables ", x + c + y);
  addCount(lines, "... # Independent ", x);
  addCount(lines, "... # Dependent   ", y);
  addCount(lines, "... # Class       ", c);
  return lines;
}

// "label value", the label left in 22 characters and the value right in 20.
bool addOrigin(MvNames* lines, const char* label, MvName* value) {
  char left[kStrShortLimit + 1], right[kStrFieldLimit + 1];
  const char* text = value && value->Text() ? value->Text() : "";
  LJustify(label, kLabelWidth, left);
  RJustify(text, kValueWidth, right);
  if (value) value->Release();
  std::string line = std::string(left) + " " + right;
  return lines->Add(line.c_str());
}

MvNames* resultInfo(Datum* root) {
  BaseRes* result = dynamic_cast<BaseRes*>(root->GetData());
  if (!result) return nullptr;
  MvNames* lines = nullptr;
  Alg* entry = qemASMGet(root->GetName());
  MvName* name = new MvName(root->GetName(), 0);
  AlgResultID* id = name ? new AlgResultID(name, root->GetHandle(), kNoHandle) : nullptr;
  if (name && !id) name->Shake();
  if (id) {
    // The id is held by a reference of our own while the algorithm uses it; the Release afterwards
    // gives that reference up.
    id->AddRef();
    lines = entry ? entry->GetAlgInfo(id) : nullptr;
    id->Release();
  }
  // An unknown algorithm, or one that returns no lines, still yields a list, so the origin lines
  // below are shown on their own.
  if (!lines) lines = new MvNames(0u, 1u);
  if (NoMemoryFor(lines, "qemGenObjectInfo")) return nullptr;
  // The && chain matters for ownership: once a line fails, the later _GenRef calls are not made,
  // so no reference is obtained that addOrigin would not release.
  bool ok = addOrigin(lines, "Algorithm date:", result->TimeStamp_GenRef()) &&
            addOrigin(lines, "User ID:", result->UserID_GenRef()) &&
            addOrigin(lines, "ID Source:", result->UserIDSource_GenRef()) &&
            addOrigin(lines, "Windows Login:", result->UserLogin_GenRef());
  if (!ok) {
    lines->Shake();
    return nullptr;
  }
  return lines;
}

}  // namespace

MvNames* qemGenObjectInfo(DtObject* node) {
  if (!node) return nullptr;
  ObjectIdent* ident = node->GetObjectID();
  // Tested before ident is used, since the root built by qemEnumerateFile is given no ident there.
  if (!node->GetParent()) return fileInfo();
  if (ident->GetSetManType() == SMT_XCLSET) return setInfo(ident->GetDataHandle());
  if (ident->GetSetManType() != SMT_RESULT) return nullptr;
  Datum* datum = qemDSMGet(ident->GetDataHandle());
  if (!datum) return nullptr;
  DtObject* parent = node->GetParent();
  // A result directly under an exclusion set gets the full description; one deeper in the tree
  // gets just its display name. The parent cannot be null here, as parentless nodes returned
  // above.
  if (parent->GetObjectID()->GetSetManType() == SMT_XCLSET) return resultInfo(datum);
  return oneLine(node->DisplayNameText() ? node->DisplayNameText() : "");
}
