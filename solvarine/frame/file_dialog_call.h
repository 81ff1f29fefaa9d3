#pragma once
// The road of every file dialog of the program: the parameter record goes on a data-store node,
// the file-dialog component shows the dialog the record describes and the command reads the
// answer back from the record. Also the filter texts qem gives and the filter indices kept in the
// preferences.
#include <functional>
#include <string>

#include "interfaces/storvane.h"
#include "platform/kernel/types.h"

class FileDlgBase;
class NStringChar;

// The file-dialog component's operations.
enum class FileDlgOperation : ULONG { kOpenFile = 3, kSaveFile = 4, kOpenFiles = 5 };

// A new node of the dialogs' type holding the record (the store tags it); 0 when the node could
// not be made or typed, with the error declared and the record left to the caller.
STOR_VANE_ID StorvaneFileDlgStuff(FileDlgBase* record);

// One row of (description, pattern) per pair of '|'-ended items; none (error 20000 declared,
// severity 2) for an odd number of items. A new untagged table.
NStringChar* GenNSCFilter(const char* filters);

// Shows the dialog the record describes through the component. On the user's confirmation the
// answer is handed to confirmed while the record is alive, and the result is true. False for a
// cancelled dialog, and for a node, component or dialog that failed: that failure is declared
// with severity 2 from source (missingText when the component cannot be had) and reported. The
// record is the store's or, when no node was made, deleted; either way the caller keeps nothing.
bool CallFileDialog(FileDlgBase* record, FileDlgOperation operation, const char* source, const char* missingText,
                    const std::function<void(FileDlgBase&)>& confirmed);

// The filter (counted from 0) whose patterns name the extension of name, matched without regard
// to case; chosen when the name has no extension or none names it. A user who types "a.csv" means
// a comma-separated file whatever filter the dialog showed.
ULONG FilterForName(const char* filters, const std::string& name, ULONG chosen);

// The filter index a preference of "Defaults" keeps (value, least, most as when read), and its
// write as "index/0/most".
ULONG ReadFilterPref(const char* key, ULONG value, ULONG least, ULONG most);
bool WriteFilterPref(const char* key, ULONG index, ULONG most);

// The filter preferences of the data-file and object commands.
struct FilterPref {
  const char* key;
  ULONG value, least, most;
};
// Read with 0 so the first dialog preselects filter 1 (the index in is the value plus one).
constexpr FilterPref kFileOpenFilter{"FileOpenFilter", 0, 0, 50};
constexpr FilterPref kFileSaveAsFilter{"FileSaveAsFilter", 0, 0, 20};
constexpr FilterPref kFileMergeFilter{"FileMergeFilter", 0, 0, 20};
constexpr FilterPref kObjectSaveFilter{"ObjectSaveFilter", 0, 0, 20};
constexpr FilterPref kModelSaveFilter{"ModelSaveFilter", 0, 0, 10};
inline ULONG ReadFilterPref(const FilterPref& p) { return ReadFilterPref(p.key, p.value, p.least, p.most); }
inline bool WriteFilterPref(const FilterPref& p, ULONG index) { return WriteFilterPref(p.key, index, p.most); }
