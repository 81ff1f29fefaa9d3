// Preference-set files: a set that loads is read entry by entry through the getter of each entry's
// type, every value text goes through the font parser and back into a record, and a font string
// that reads writes back to a string that reads the same. The file header's payload size and
// checksum are set from the input, so the fuzzer reaches the entries instead of the checksum.
#include <cstring>
#include <string>
#include <vector>

#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "fuzz/pref_set_support.h"
#include "grafon/drawing/font.h"
#include "qem/prefs/user_pref.h"
#include "shared/n_string.h"
#include "shared/n_vector_integer.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Holds copies of one entry's texts, so it stays usable after the table it came from has been let
// go.
struct Row {
  std::string key;
  char letter;
  std::string value;
};

// Copies each section name out of the table before ShakeTag gives the table back. A null table
// yields an empty list, and a null name is skipped.
std::vector<std::string> sectionsOf(UserPref& p) {
  std::vector<std::string> out;
  NStringChar* names = p.GenEnumSections();
  for (ULONG i = 0; names && i < names->DimensionSize(0); ++i)
    if (const char* t = names->Ref(i)) out.push_back(t);
  if (names) names->ShakeTag();
  return out;
}

// Column 0 is the key, column 1 the type letter and column 2 the value text. A row without a key
// is dropped, a missing letter becomes a blank, and a missing value becomes an empty text.
std::vector<Row> rowsOf(UserPref& p, const std::string& section) {
  std::vector<Row> out;
  NStringChar* rows = p.GenEnumEntries(section.c_str());
  for (ULONG r = 0; rows && r < rows->DimensionSize(0); ++r) {
    const char* key = rows->Ref(r, 0);
    const char* letter = rows->Ref(r, 1);
    const char* value = rows->Ref(r, 2);
    if (key) out.push_back({key, letter ? letter[0] : ' ', value ? value : ""});
  }
  if (rows) rows->ShakeTag();
  return out;
}

// Takes the text to a colour and LOGFONTA, through a Font back to text, and parses that text
// again. A value that is no font string is an ordinary input and ends the check at the first
// parse.
void fontRoundTrip(const std::string& text) {
  COLORREF colour = 0;
  LOGFONTA lf{};
  if (!UserPref::TranslateStrToColLFont(text.c_str(), colour, lf)) return;
  Font font;
  font.Set(&lf, &colour);
  char* again = nullptr;
  fuzz::Require(UserPref::TranslateFontToStr(font, again), "a font that reads writes a font string");
  COLORREF colourBack = 0;
  LOGFONTA back{};
  fuzz::Require(UserPref::TranslateStrToColLFont(again, colourBack, back), "a written font string reads");
  i_free(again);
  // Compares all the bytes of both structures. Both start zeroed, so bytes the parser leaves alone
  // cannot make them differ.
  fuzz::Require(colourBack == colour && std::memcmp(&back, &lf, sizeof lf) == 0, "a font string reads back the same");
}

// The letter alone picks the getter, and a letter that maps to none of the listed types is read as
// a window placement. The values read are not checked; the calls are made for the parsing they
// cause.
void readEntry(UserPref& p, const char* s, const Row& row) {
  const char* k = row.key.c_str();
  ULONG u[3];
  int i[3];
  float f[3];
  Font font;
  WINDOWPLACEMENT place{};
  NStringChar* paths = nullptr;
  NVectorUInt* types = nullptr;
  switch (UserPref::GetPrefCharType(row.letter)) {
    case kPrefBool: p.GetPrefBool(s, k, false); break;
    case kPrefColRef: p.GetPrefColRef(s, k, 0); break;
    case kPrefColSeq: p.GenPrefColSeq(s, k, nullptr); break;
    case kPrefFileList: p.GetPrefFileList(s, k, paths, types); break;
    case kPrefFloat: p.GetPrefFloat(s, k, "0/0/0"), p.GetPrefFloatParams(s, k, f[0], f[1], f[2]); break;
    case kPrefFont: p.GetPrefFont(s, k, "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, x", font); break;
    case kPrefInt: p.GetPrefInt(s, k, "0/0/0"), p.GetPrefIntParams(s, k, i[0], i[1], i[2]); break;
    case kPrefStr: i_free(p.GenPrefStr(s, k, "")); break;
    case kPrefUInt: p.GetPrefUInt(s, k, "0/0/0"), p.GetPrefUIntParams(s, k, u[0], u[1], u[2]); break;
    case kPrefXForms: p.GenPrefXForms(s, k); break;
    default: p.GetPrefWinPlace(s, k, &place); break;
  }
  // Runs whatever the letter is, so text stored under another type reaches the font parser too.
  fontRoundTrip(row.value);
  // Tries the value as every type number in the range, not just its own; a null answer is passed
  // over and a record is released at once.
  for (ULONG type = kPrefBool; type <= kPrefXForms; ++type)
    if (TagRef* r = UserPref::GenPrefTR(type, row.value.c_str())) r->ShakeTag();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzz::PrefSetFolder();
  fuzz::ErrorScope errors;
  if (!fuzz::WriteFile(folder + "/input.prf", fuzz::WithSoundStoreHeader(data, size))) return 0;
  // Made on the first input and reused by later ones, since the reference added here is not given
  // back.
  static UserPref* prefs = [] {
    auto* made = new UserPref;
    made->AddRef();
    return made;
  }();
  // The name must match the input.prf written above, without its extension.
  if (!prefs->LoadPrefs("input")) return 0;
  for (const std::string& section : sectionsOf(*prefs))
    for (const Row& row : rowsOf(*prefs, section)) readEntry(*prefs, section.c_str(), row);
  return 0;
}
