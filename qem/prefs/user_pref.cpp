/*
 * Keeps named preference sets as a tree in the Storvane store: a root, sections below it, and
 * typed entries below those. The constructor reads the active set's name and folder from the INI
 * file and loads that set; saving writes the tree under m_svRoot to a .prf file and makes its name
 * the active one. Names pass through the same clean-up before they become file names, so saving,
 * loading and deleting agree on the path. Sections and entries are looked up by label and created
 * on demand, and whole sections can be listed as, or set from, a three-column text table. Methods
 * need both m_pSv and m_svRoot, and failures are posted as messages besides being returned.
 */
#include "qem/prefs/user_pref.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/file_search.h"
#include "platform/kernel/ini_file.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_records.h"
#include "velmar/memory/heap_manager.h"

using prefrecords::Post;

namespace {

constexpr const char* kIniFile = "Morvenhale.ini";
constexpr ULONG kNodeKind = 0;
constexpr ULONG kNodeNameChars = 1023;

// The text must not be null, since its length is taken at once. The copy comes from i_malloc and
// has to be released with i_free.
char* copyText(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(n), 0));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// The certified form of a caller's name, kept apart from the caller's text.
std::string certified(const char* name) {
  // Null counts as the empty name. The text is cut first and then cleaned in a writable buffer,
  // because CertifyPrefName works in place; "my set-1" becomes "my_set_1".
  std::string s(name ? name : "");
  if (s.size() > kPrefNameChars) s.resize(kPrefNameChars);
  std::vector<char> buffer(s.begin(), s.end());
  buffer.push_back('\0');
  UserPref::CertifyPrefName(buffer.data());
  return buffer.data();
}

bool hasPrfExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  // The characters pass as unsigned char because tolower is undefined for negative values other
  // than EOF. Lower-casing also lets "MAIN.PRF" count as a preference file.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".prf";
}

}  // namespace

// Name and folder must be read before LoadPrefs, which builds the file path from them. Without a
// store the object still exists, but m_pSv stays null and methods that need it refuse or return 0.
UserPref::UserPref() {
  m_pActiveName = GenActivePrefName();
  m_pPrefPath = GenSolvarinePath();
  m_pSv = qemSvInterface();
  if (!m_pSv) {
    Post("UserPref::UserPref Failed to open Storvane.");
    return;
  }
  // This reference is given back by Release in the destructor.
  m_pSv->AddRef();
  LoadPrefs(m_pActiveName);
}

// Nothing is written here, so changes made since the last save are lost unless SaveActivePref is
// called first.
UserPref::~UserPref() {
  i_free(m_pActiveName);
  i_free(m_pPrefPath);
  if (m_pSv) m_pSv->Release();
}

char* UserPref::GenActivePrefName() {
  char buffer[kPrefNameChars + 1] = "";
  // A missing INI entry gives the empty string, which stands for having no active set.
  GetPrivateProfileString("Solvarine", "Active Pref", "", buffer, sizeof buffer, kIniFile);
  buffer[kPrefNameChars] = '\0';
  return copyText(buffer);
}

// The INI file is written before the member changes, so a failed write leaves m_pActiveName as it
// was. A name of exactly kPrefNameChars characters is still accepted.
bool UserPref::SetActivePrefName(const char* name) {
  if (!name) {
    Post("UserPref::SetActivePrefName missing input parameter.");
    return false;
  }
  if (std::strlen(name) > kPrefNameChars) {
    Post("UserPref::SetActivePrefName input parameter too large.");
    return false;
  }
  if (!WritePrivateProfileString("Solvarine", "Active Pref", name, kIniFile)) {
    Post("UserPref::SetActivePrefName write to INI file failed.");
    return false;
  }
  // The copy is taken before the old text is freed, which keeps the call valid even when name
  // points at m_pActiveName itself.
  char* kept = copyText(name);
  if (!kept) return false;
  i_free(m_pActiveName);
  m_pActiveName = kept;
  return true;
}

char* UserPref::GenSolvarinePath() {
  char key[64];
  std::snprintf(key, sizeof key, "%s %s", "Solvarine", "5.0");
  char buffer[kPrefFolderChars + 1] = "";
  GetPrivateProfileString("Morvenhale Locations", key, "", buffer, sizeof buffer, kIniFile);
  return copyText(buffer);
}

// With folder C:\Prefs and name Main the result is C:\Prefs\Main.prf. The name is used as it
// stands, so callers pass the cleaned form.
std::string UserPref::setPath(const char* name) const {
  return std::string(m_pPrefPath ? m_pPrefPath : "") + "\\" + name + ".prf";
}

NStringChar* UserPref::GenAllPrefNames() {
  std::string pattern = std::string(m_pPrefPath ? m_pPrefPath : "") + "\\*.prf";
  std::vector<std::string> names;
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  do {
    std::string file = found.cFileName;
    // On Windows a wildcard with a three-letter extension can also match longer ones through short
    // file names, so the extension is checked again.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && hasPrfExtension(file))
      names.push_back(file.substr(0, file.size() - 4));
  } while (FindNextFile(search, &found));
  FindClose(search);
  // Callers get null rather than an empty list, both when the search finds nothing and when no
  // match is a preference file.
  if (names.empty()) return nullptr;
  // The file search's own order differs between machines; the list must not.
  std::sort(names.begin(), names.end());
  auto* list = new NStringChar(1, names.size());
  for (ULONG i = 0; list && i < names.size(); ++i) list->Set(names[i].c_str(), i);
  return list;
}

void UserPref::CertifyPrefName(char* name) {
  if (!name) return;
  // The active-name setter refuses 256 characters, so a certified name must stop below that.
  if (std::strlen(name) > kPrefNameChars) name[kPrefNameChars] = '\0';
  // Each byte outside ASCII letters, digits and underscore is replaced, including dots and
  // backslashes, so a name cannot carry a path. Different names can end up the same: "a-b" and "a
  // b" both become "a_b" and share one file.
  for (char* c = name; *c; ++c) {
    unsigned char u = static_cast<unsigned char>(*c);
    bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    if (!kept) *c = '_';
  }
}

// Writes the tree under m_svRoot and returns true only if create, write and close all succeed. Its
// messages name CreatePrefs, the method that calls it.
bool UserPref::writeSet(const char* name) {
  // No deletion first: the store replaces the old file only once the new one is whole.
  std::string path = setPath(name);
  STOR_VANE_ID file = 0;
  if (!m_pSv || FAILED(m_pSv->CreateFile(m_svRoot, path.c_str(), kSvFileNative, &file))) {
    Post("UserPref::CreatePrefs Sv faied to Create prefences file.");
    return false;
  }
  if (FAILED(m_pSv->WriteFile(file, 0))) {
    // The file is closed on this path as well, so a failed write does not leave its ID open.
    m_pSv->CloseFile(file);
    Post("UserPref::CreatePrefs Sv faied to Save prefences file.");
    return false;
  }
  if (FAILED(m_pSv->CloseFile(file))) {
    Post("UserPref::CreatePrefs Sv faied to Close prefences file.");
    return false;
  }
  return true;
}

// The tree is not reset, so the new file receives the entries currently in memory. The name
// becomes active only after the file was written.
bool UserPref::CreatePrefs(const char* name) {
  std::string safe = certified(name);
  return writeSet(safe.c_str()) && SetActivePrefName(safe.c_str());
}

bool UserPref::DeletePrefs(const char* name) {
  std::string safe = certified(name);
  // The result is not examined, so deleting a set without a file also succeeds. If the set was
  // active, only its name is cleared; the loaded tree stays in memory.
  DeleteFile(setPath(safe.c_str()).c_str());
  if (m_pActiveName && safe == m_pActiveName) return SetActivePrefName("");
  return true;
}

// Replaces the tree with an empty root and needs m_pSv to be set. A failed delete keeps the old
// root.
bool UserPref::newRoot() {
  if (m_svRoot && FAILED(m_pSv->DeleteNode(m_svRoot))) {
    Post("UserPref::LoadPrefs Sv remove old Prefences failed.");
    return false;
  }
  // Cleared before the new node is requested, so that a failed CreateNode leaves 0, which other
  // methods read as no root, instead of the ID of a deleted node.
  m_svRoot = 0;
  STOR_VANE_ID root = 0;
  if (FAILED(m_pSv->CreateNode(0, kNodeKind, &root))) {
    Post("UserPref::LoadPrefs Sv faied to add new Prefences root.");
    return false;
  }
  // Stored before labelling, so that if SetNodeType fails the next call still finds this node and
  // deletes it.
  m_svRoot = root;
  if (FAILED(m_pSv->SetNodeType(root, kPrefRoot))) {
    Post("UserPref::LoadPrefs Sv faied to label new Prefences root.");
    return false;
  }
  return true;
}

// The name becomes active and the old tree is dropped before the file is opened. A missing file
// therefore returns false but leaves an empty set under that name, which can be filled and saved.
// An empty name gives an empty set and counts as success.
bool UserPref::LoadPrefs(const char* name) {
  std::string safe = certified(name);
  if (!SetActivePrefName(safe.c_str()) || !m_pSv || !newRoot()) return false;
  if (safe.empty()) return true;
  std::string path = setPath(safe.c_str());
  ULONG kind = kSvFileNative;
  STOR_VANE_ID file = 0;
  bool loaded = SUCCEEDED(m_pSv->OpenFile(m_svRoot, path.c_str(), 0, &kind, &file));
  // OpenFile reports the file's actual kind through this variable, so an open that succeeds is not
  // yet proof of a native file.
  if (loaded && kind != kSvFileNative) {
    // Whatever another kind of file brought in goes again: the set starts empty.
    m_pSv->CloseFile(file);
    newRoot();
    loaded = false;
  }
  if (!loaded) {
    Post("UserPref::LoadPrefs Sv faied to load new Prefences (file missing or wrong type).");
    return false;
  }
  if (FAILED(m_pSv->CloseFile(file))) {
    Post("UserPref::LoadPrefs Sv faied to close Prefences file.");
    return false;
  }
  return true;
}

bool UserPref::SaveActivePref() {
  if (!m_pActiveName || !*m_pActiveName) {
    Post("UserPref::SaveActivePref failed because there is no Active Preference Set.");
    return false;
  }
  // CreatePrefs ends up freeing and replacing m_pActiveName, so a separate copy is handed to it.
  std::string name = m_pActiveName;
  return CreatePrefs(name.c_str());
}

// Looks up without creating; 0 covers a missing store, root, name or section alike.
STOR_VANE_ID UserPref::findSection(const char* section) {
  STOR_VANE_ID node = 0;
  if (!m_pSv || !m_svRoot || !section || FAILED(m_pSv->FindChildByLabel(section, m_svRoot, &node))) return 0;
  return node;
}

// Finds or creates, so even asking about an unknown section adds an empty one to the tree. Use
// findSection where that must not happen.
STOR_VANE_ID UserPref::GetPrefSection(const char* section) {
  if (!section) return 0;
  if (STOR_VANE_ID found = findSection(section)) return found;
  STOR_VANE_ID node = 0;
  if (!m_pSv || !m_svRoot || FAILED(m_pSv->CreateNode(m_svRoot, kNodeKind, &node))) {
    Post("UserPref::GetPrefSection failed to add pSection to Sv.");
    return 0;
  }
  if (FAILED(m_pSv->SetLabel(node, section))) {
    Post("UserPref::GetPrefSection failed to name pSection within Sv.");
    return 0;
  }
  return node;
}

STOR_VANE_ID UserPref::GetPrefEntry(const char* section, const char* key) {
  // Tested before the section is fetched, so a null key does not create a section as a side
  // effect.
  if (!key) return 0;
  STOR_VANE_ID parent = GetPrefSection(section);
  if (!parent) return 0;
  STOR_VANE_ID node = 0;
  // A non-zero parent implies that m_pSv is set, because GetPrefSection could not have returned it
  // otherwise. A newly created entry has only a label; its type and record are up to the caller.
  if (SUCCEEDED(m_pSv->FindChildByLabel(key, parent, &node)) && node) return node;
  if (FAILED(m_pSv->CreateNode(parent, kNodeKind, &node))) {
    Post("UserPref::GetPrefEntry failed to add pEntry to Sv.");
    return 0;
  }
  if (FAILED(m_pSv->SetLabel(node, key))) {
    Post("UserPref::GetPrefEntry failed to name new entry within Sv.");
    return 0;
  }
  return node;
}

// Clearing something that does not exist counts as success and does not create the section.
bool UserPref::ClearPrefEntry(const char* section, const char* key) {
  STOR_VANE_ID parent = findSection(section);
  if (!parent || !key) return true;
  // Each pass deletes one match and searches again, so several entries with the same label are
  // removed too.
  for (;;) {
    STOR_VANE_ID node = 0;
    if (FAILED(m_pSv->FindChildByLabel(key, parent, &node)) || !node) return true;
    if (FAILED(m_pSv->DeleteNode(node))) return false;
  }
}

bool UserPref::ready(const char* operation) {
  if (m_pSv && m_svRoot) return true;
  Post(std::string("UserPref::") + operation + " preferences not initialized.");
  return false;
}

// With a name it counts that section, adding it empty if it is unknown. With null it adds up the
// sections: two holding 2 and 3 entries give 5.
ULONG UserPref::EntryCount(const char* section) {
  if (!ready("EntryCount")) return 0;
  ULONG count = 0;
  if (section) {
    STOR_VANE_ID node = GetPrefSection(section);
    return node && SUCCEEDED(m_pSv->CountChildren(node, &count)) ? count : 0;
  }
  STOR_VANE_ID node = 0;
  ULONG total = 0;
  if (FAILED(m_pSv->FirstChild(m_svRoot, &node))) return 0;
  while (node) {
    if (SUCCEEDED(m_pSv->CountChildren(node, &count))) total += count;
    // A zero node marks the end of the siblings. If the step itself fails, the total so far is
    // returned.
    if (FAILED(m_pSv->NextSibling(node, &node))) break;
  }
  return total;
}

NStringChar* UserPref::GenEnumSections() {
  if (!ready("GenEnumSections")) return nullptr;
  return enumerate(m_svRoot, false);
}

NStringChar* UserPref::GenEnumEntries(const char* section) {
  if (!ready("GenEnumEntries")) return nullptr;
  STOR_VANE_ID parent = GetPrefSection(section);
  return parent ? enumerate(parent, true) : nullptr;
}

// Rows are filled from the last backwards while the children are walked forwards.
NStringChar* UserPref::enumerate(STOR_VANE_ID parent, bool entries) {
  const char* op = entries ? "GenEnumEntries" : "GenEnumSections";
  const char* where = entries ? " under pSection." : " within Sv.";
  ULONG count = 0;
  // A parent without children gives null with no message, so null alone does not tell callers that
  // something failed.
  if (FAILED(m_pSv->CountChildren(parent, &count)) || count == 0) return nullptr;
  // Entries take three columns, name, type letter and value, the layout SetPrefEntries expects.
  // Sections are a plain list of names.
  auto* rows = entries ? new NStringChar(2, count, 3) : new NStringChar(1, count);
  if (!rows) {
    Post(std::string("UserPref::") + op + " failed to create NStringChar return.");
    return nullptr;
  }
  STOR_VANE_ID node = 0;
  if (FAILED(m_pSv->FirstChild(parent, &node)) || !node) {
    Post(std::string("UserPref::") + op + (entries ? " failed to find any child under pSection." : " failed to find any child within Sv."));
    prefrecords::Drop(rows);
    return nullptr;
  }
  // With three children the first lands in row 2 and the last in row 0. A missing label or sibling
  // discards the half-filled table.
  for (ULONG row = count; row-- > 0;) {
    char name[kNodeNameChars + 1] = "";
    if (FAILED(m_pSv->GetLabel(node, sizeof name, name)) || !name[0]) {
      Post(std::string("UserPref:") + op + " failed to find a child name" + where);
      prefrecords::Drop(rows);
      return nullptr;
    }
    if (entries) {
      char letter[2] = {GetPrefType(node), '\0'};
      char* value = GenPrefEntry(node);
      rows->Set(name, row, 0);
      rows->Set(letter, row, 1);
      // An entry without value text keeps its row, and only its third column is left unset.
      if (value) rows->Set(value, row, 2);
      i_free(value);
    } else {
      rows->Set(name, row);
    }
    // The last child has no successor to fetch, so three children need only two steps.
    if (row > 0 && (FAILED(m_pSv->NextSibling(node, &node)) || !node)) {
      Post(std::string("UserPref:") + op + " failed to find an expected sibling" + where);
      prefrecords::Drop(rows);
      return nullptr;
    }
  }
  return rows;
}

ULONG UserPref::GetPrefSvType(STOR_VANE_ID entry) {
  if (!m_pSv) {
    Post("UserPref::GetPrefSvType m_pSv not initialized.");
    return 0;
  }
  ULONG type = 0;
  if (FAILED(m_pSv->GetNodeType(entry, &type)) || type == 0) {
    Post("UserPref::GetPrefSvType svhEntry not labeled.");
    return 0;
  }
  // Types that have a letter in kLetters but no case here, such as kPrefColSeq, also post a
  // message and yield 0.
  switch (type) {
    case kPrefBool: case kPrefColRef: case kPrefFloat: case kPrefFont: case kPrefInt: case kPrefStr: case kPrefUInt:
      return type;
    default:
      Post("UserPref::GetPrefSvType svhEntry unrecognized type.");
      return 0;
  }
}

namespace {

struct Letter {
  ULONG type;
  char letter;
};
// Read in both directions, so each type and each letter may occur only once. A new type needs a
// row here to be listed and set through tables.
constexpr Letter kLetters[] = {{kPrefBool, 'B'},  {kPrefColRef, 'C'}, {kPrefColSeq, 'H'}, {kPrefFileList, 'L'},
                               {kPrefFloat, 'F'}, {kPrefFont, 'T'},   {kPrefInt, 'I'},    {kPrefStr, 'S'},
                               {kPrefUInt, 'U'},  {kPrefXForms, 'X'}};

}  // namespace

// A failed store call and a type without a letter end the same way, with a blank, which
// GetPrefCharType maps back to 0.
char UserPref::GetPrefType(STOR_VANE_ID entry) {
  ULONG type = 0;
  if (m_pSv && SUCCEEDED(m_pSv->GetNodeType(entry, &type)))
    for (const Letter& l : kLetters)
      if (l.type == type) return l.letter;
  Post("UserPref::GetPrefType unhandled type.");
  return ' ';
}

ULONG UserPref::GetPrefCharType(char letter) {
  for (const Letter& l : kLetters)
    if (l.letter == letter) return l.type;
  return 0;
}

// Rows are stored one after another without rollback: if the third fails, the first two remain
// set. An existing entry of the same name is reused and given the new type.
bool UserPref::SetPrefEntries(const char* section, NStringChar* table) {
  if (!ready("SetPrefEntries")) return false;
  // The comma operator posts the message and then makes false the returned value.
  if (!section || !table) return Post("UserPref::SetPrefEntries missing input parameters."), false;
  if (table->GetType() != kTypeNStringChar || table->NumDimensions() != 2)
    return Post("UserPref::SetPrefEntries pToSet wrong dimensionality."), false;
  if (table->DimensionSize(1) != 3) return Post("UserPref::SetPrefEntries pToSet wrong size."), false;
  for (ULONG row = 0; row < table->DimensionSize(0); ++row) {
    const char* letter = table->Ref(row, 1);
    // Only the first character of the column counts; a null cell is read as a blank and gives type
    // 0.
    ULONG type = GetPrefCharType(letter ? letter[0] : ' ');
    STOR_VANE_ID entry = GetPrefEntry(section, table->Ref(row, 0));
    if (!entry || FAILED(m_pSv->SetNodeType(entry, type)))
      return Post("UserPref::SetPrefEntries failed to label an entry within Sv."), false;
    TagRef* value = GenPrefTR(type, table->Ref(row, 2));
    if (!value || FAILED(m_pSv->PutRecord(entry, value))) {
      // The record is released here only on failure, and value may be null at this point when
      // GenPrefTR refused the text.
      prefrecords::Drop(value);
      return Post("UserPref::SetPrefEntries failed to store data within Sv."), false;
    }
  }
  return true;
}
