#pragma once
// The named preference sets. The active set lives as a tree in the data store while the program
// runs: a root, one node per section, one node per entry labelled with the entry's type and
// holding its value record. Getters store the caller's default when an entry is missing, so the
// first read of a setting also writes it. Texts handed out come from i_malloc (i_free them);
// records handed out belong to the data store (tag them while in use).
#include <string>

#include "interfaces/storvane.h"
#include "platform/gdi/gdi.h"
#include "platform/user/window.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class Font;
class NStringChar;
class NVectorUInt;
class TagRef;
class TransformOptionsTR;

// Entry types: the node type of an entry in the data store.
enum PrefType : ULONG {
  kPrefRoot = 40,
  kPrefBool = 41,
  kPrefColRef = 42,
  kPrefColSeq = 43,
  kPrefFileList = 44,
  kPrefFloat = 45,
  kPrefFont = 46,
  kPrefInt = 47,
  kPrefStr = 48,
  kPrefUInt = 49,
  kPrefWinPlace = 50,
  kPrefXForms = 51,
};

constexpr ULONG kPrefNameChars = 255;
constexpr ULONG kPrefFolderChars = 259;
constexpr ULONG kPrefStrChars = 1023;
constexpr ULONG kPrefFaceChars = 31;
// Room for any font string with its terminator.
constexpr ULONG kPrefFontStrChars = 256;
constexpr float kPrefFloatFailed = -1e38f;
constexpr int kPrefIntFailed = -2147483647 - 1;
constexpr ULONG kPrefUIntFailed = 0xFFFFFFFFu;

class QEM_API UserPref : public RefClass {
 public:
  // Reads the active name and the preference folder from the settings file and loads the set.
  UserPref();
  // The tree stays in the data store.
  ~UserPref() override;

  char* GenActivePrefName();
  bool SetActivePrefName(const char* name);
  char* GenSolvarinePath();
  // The set names, sorted byte-wise; null when there is no set file.
  NStringChar* GenAllPrefNames();
  // In place: cut to 255 characters, everything but [A-Za-z0-9_] made an underscore.
  static void CertifyPrefName(char* name);
  bool CreatePrefs(const char* name);
  bool DeletePrefs(const char* name);
  bool LoadPrefs(const char* name);
  bool SaveActivePref();
  const char* ActivePrefName() const { return m_pActiveName; }
  STOR_VANE_ID Root() const { return m_svRoot; }

  STOR_VANE_ID GetPrefSection(const char* section);
  STOR_VANE_ID GetPrefEntry(const char* section, const char* key);
  bool ClearPrefEntry(const char* section, const char* key);
  // With no section, the entries of all sections.
  ULONG EntryCount(const char* section);
  NStringChar* GenEnumSections();
  // n rows of key, type letter and value text, the store's last entry first.
  NStringChar* GenEnumEntries(const char* section);
  bool SetPrefEntries(const char* section, NStringChar* table);
  ULONG GetPrefSvType(STOR_VANE_ID entry);
  char GetPrefType(STOR_VANE_ID entry);
  static ULONG GetPrefCharType(char letter);
  char* GenPrefEntry(STOR_VANE_ID entry);
  static TagRef* GenPrefTR(ULONG type, const char* text);

  bool GetPrefBool(const char* section, const char* key, bool def);
  bool SetPrefBool(const char* section, const char* key, bool value);
  COLORREF GetPrefColRef(const char* section, const char* key, COLORREF def);
  bool SetPrefColRef(const char* section, const char* key, COLORREF value);
  NVectorUInt* GenPrefColSeq(const char* section, const char* key, NVectorUInt* def);
  bool SetPrefColSeq(const char* section, const char* key, NVectorUInt* value);
  bool GetPrefFileList(const char* section, const char* key, NStringChar*& paths, NVectorUInt*& types);
  bool SetPrefFileList(const char* section, const char* key, NStringChar* paths, NVectorUInt* types);
  float GetPrefFloat(const char* section, const char* key, const char* def);
  bool SetPrefFloat(const char* section, const char* key, const char* value);
  bool GetPrefFloatParams(const char* section, const char* key, float& value, float& min, float& max);
  bool GetPrefFont(const char* section, const char* key, const char* def, Font& font);
  bool SetPrefFont(const char* section, const char* key, const char* value);
  int GetPrefInt(const char* section, const char* key, const char* def);
  bool SetPrefInt(const char* section, const char* key, const char* value);
  bool GetPrefIntParams(const char* section, const char* key, int& value, int& min, int& max);
  char* GenPrefStr(const char* section, const char* key, const char* def);
  bool SetPrefStr(const char* section, const char* key, const char* value);
  ULONG GetPrefUInt(const char* section, const char* key, const char* def);
  bool SetPrefUInt(const char* section, const char* key, const char* value);
  bool GetPrefUIntParams(const char* section, const char* key, ULONG& value, ULONG& min, ULONG& max);
  // A stored placement fills the caller's; otherwise the caller's becomes the stored default.
  bool GetPrefWinPlace(const char* section, const char* key, WINDOWPLACEMENT* placement);
  bool SetPrefWinPlace(const char* section, const char* key, const WINDOWPLACEMENT* placement);
  TransformOptionsTR* GenPrefXForms(const char* section, const char* key);
  bool SetPrefXForms(const char* section, const char* key, TransformOptionsTR* value);

  // "value/minimum/maximum"; false (with the reason posted) unless both '/' are there and the
  // minimum <= value <= maximum.
  static bool ParseDefStrFlt(const char* text, float& value, float& min, float& max);
  static bool ParseDefStrInt(const char* text, int& value, int& min, int& max);
  static bool ParseDefStrUInt(const char* text, ULONG& value, ULONG& min, ULONG& max);
  // The font string of the font's colour and LOGFONT: a new text, or into size bytes.
  static bool TranslateFontToStr(const Font& font, char*& text);
  static bool PopulateString(char* buffer, ULONG size, const Font& font);
  // False for a text with fewer fields than the font string or a number out of its field's range.
  static bool TranslateStrToColLFont(const char* text, COLORREF& colour, LOGFONTA& logFont);
  static bool PopulateFont(Font& font, const char* text);

 private:
  bool ready(const char* operation);
  bool newRoot();
  bool writeSet(const char* name);
  std::string setPath(const char* name) const;
  STOR_VANE_ID findSection(const char* section);
  STOR_VANE_ID labelledEntry(const char* op, const char* section, const char* key, ULONG type);
  STOR_VANE_ID clearedEntry(const char* op, const char* section, const char* key, ULONG type);
  TagRef* record(STOR_VANE_ID node);
  // ours: the record was made here and goes when the store does not take it.
  bool put(const char* op, STOR_VANE_ID node, TagRef* value, bool ours);
  TagRef* paramsRecord(const char* op, const char* section, const char* key);
  NStringChar* enumerate(STOR_VANE_ID parent, bool entries);
  STOR_VANE_ID addNamed(STOR_VANE_ID at, bool sibling, const char* name, TagRef* value, const char* const texts[3]);
  bool readPlacement(STOR_VANE_ID winParams, WINDOWPLACEMENT* placement);
  bool writePlacement(STOR_VANE_ID entry, const WINDOWPLACEMENT* placement, const char* const texts[6]);

  char* m_pActiveName = nullptr;
  char* m_pPrefPath = nullptr;
  IShareData* m_pSv = nullptr;
  STOR_VANE_ID m_svRoot = 0;
};
