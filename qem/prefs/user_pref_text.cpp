// The text forms of preference values: value/minimum/maximum defaults, font strings, and the
// value texts of the preferences editor.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grafon/drawing/font.h"
#include "qem/prefs/pref_records.h"
#include "qem/prefs/user_pref.h"
#include "shared/transform_options_tr.h"
#include "velmar/memory/heap_manager.h"

using prefrecords::Post;

namespace {

// Converts preference values between text and records in both directions. GenPrefTR turns a type
// and a text into a new record, using the ParseDefStr functions for numbers with limits;
// GenPrefEntry fetches an entry's record and has valueText write it in a form GenPrefTR reads. The
// font functions turn a colour and a LOGFONTA into one comma-separated string and back into a
// Font. Input that does not parse gives false or null, in some cases with a posted reason. New
// texts are copied by copyText into i_malloc memory and are null when that allocation fails.
char* copyText(const std::string& text) {
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(text.size() + 1), 0));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The three fields of "value/minimum/maximum", or the reason posted.
bool splitTriple(const char* op, const char* text, const char* fields[3]) {
  if (!text || !*text) {
    Post(op, " missing pDefaultStr value.");
    return false;
  }
  const char* first = std::strchr(text, '/');
  if (!first) {
    Post(op, " missing first '/' character.");
    return false;
  }
  const char* second = std::strchr(first + 1, '/');
  if (!second) {
    Post(op, " missing second '/' character.");
    return false;
  }
  // The fields point into text and are not cut at the '/': "5/0/10" gives "5/0/10", "0/10" and
  // "10". This works because the number readers stop at the first character that cannot belong to
  // a number.
  fields[0] = text;
  fields[1] = first + 1;
  fields[2] = second + 1;
  return true;
}

// strtoul and strtol as the original's 32-bit runtime gave them: saturated at the 32-bit ends.
ULONG readUInt(const char* text) {
  // A text that does not start with a number gives 0, not an error. 4294967296 is cut to
  // 4294967295.
  unsigned long long v = std::strtoull(text, nullptr, 10);
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v);
}

// 3000000000 becomes 2147483647. A text without a number becomes 0, so it is caught only if 0 lies
// outside the limits.
int readInt(const char* text) {
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Both limits are themselves allowed. A float NaN compares false and so counts as out of range.
template <class T>
bool inRange(const char* op, T value, T min, T max) {
  if (min <= value && value <= max) return true;
  Post(op, " value out of specified range.");
  return false;
}

// One number of a font string: the text up to the next comma, a decimal with blanks around it.
bool fontField(const char*& at, long long low, long long high, long long& out) {
  const char* comma = std::strchr(at, ',');
  if (!comma) return false;
  // The copy ends at the comma, which lets the last test on *end find leftovers: " 12 " gives 12,
  // "12x" fails.
  std::string field(at, comma);
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(field.c_str(), &end, 10);
  if (end == field.c_str() || errno == ERANGE || out < low || out > high) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  // at moves only on success, so the next call starts right after this comma.
  at = comma + 1;
  return true;
}

// An empty vector gives an empty text, which colourSequence reads back as no colours.
std::string joinColours(NVectorUInt* colours) {
  std::string text;
  for (ULONG i = 0; i < colours->DimensionSize(0); ++i) {
    if (i) text += '/';
    text += std::to_string(colours->Get(i));
  }
  return text;
}

TagRef* colourSequence(const char* text) {
  // One more colour than there are slashes, except that an empty text has none. "1//3" makes
  // three, and the empty middle field reads as 0.
  ULONG count = *text ? 1 : 0;
  for (const char* c = text; *c; ++c)
    if (*c == '/') ++count;
  auto* colours = new NVectorUInt(1, count);
  const char* at = text;
  for (ULONG i = 0; colours && i < count; ++i) {
    colours->Set(readUInt(at), i);
    const char* slash = std::strchr(at, '/');
    at = slash ? slash + 1 : at + std::strlen(at);
  }
  return colours;
}

TagRef* boolRecord(const char* text) {
  // The stored byte, or the "0"/"1" the editor shows, so its own texts read back.
  unsigned char b = static_cast<unsigned char>(text[0]);
  // '1' has the code 49, and taking away 48 for '0' leaves 1. Only the first character counts; an
  // empty text is false because its terminator is byte 0.
  if (b == '0' || b == '1') b = static_cast<unsigned char>(b - '0');
  if (b > 1) {
    Post("UserPref::GenPrefTR pToSet out of range.");
    return nullptr;
  }
  return prefrecords::Single<NVectorUChar>(static_cast<uint8_t>(b));
}

}  // namespace

// With a missing '/' the outputs are untouched, but on a range failure they are already written,
// so use them only after true.
bool UserPref::ParseDefStrUInt(const char* text, ULONG& value, ULONG& min, ULONG& max) {
  const char* f[3];
  if (!splitTriple("ParseDefStrUInt", text, f)) return false;
  value = readUInt(f[0]);
  min = readUInt(f[1]);
  max = readUInt(f[2]);
  return inRange("ParseDefStrUInt", value, min, max);
}

bool UserPref::ParseDefStrInt(const char* text, int& value, int& min, int& max) {
  const char* f[3];
  if (!splitTriple("ParseDefStrInt", text, f)) return false;
  value = readInt(f[0]);
  min = readInt(f[1]);
  max = readInt(f[2]);
  return inRange("ParseDefStrInt", value, min, max);
}

bool UserPref::ParseDefStrFlt(const char* text, float& value, float& min, float& max) {
  const char* f[3];
  if (!splitTriple("ParseDefStrFlt", text, f)) return false;
  // Narrowed to float before the comparison, so value and limits are rounded alike and "0.1/0.1/1"
  // passes.
  value = static_cast<float>(std::strtod(f[0], nullptr));
  min = static_cast<float>(std::strtod(f[1], nullptr));
  max = static_cast<float>(std::strtod(f[2], nullptr));
  return inRange("ParseDefStrFlt", value, min, max);
}

bool UserPref::PopulateString(char* buffer, ULONG size, const Font& font) {
  if (!buffer || size == 0) return false;
  const LOGFONTA& lf = font.GetLogFont();
  COLORREF c = font.GetColor();
  // Three colour bytes, lowest first, then five LONGs, eight BYTEs and the face name. The name has
  // to stay last: the reader takes everything after the sixteenth comma as the name, so commas
  // inside it do no harm.
  int n = std::snprintf(buffer, size, "%u, %u, %u, %d, %d, %d, %d, %d, %u, %u, %u, %u, %u, %u, %u, %u, %.*s",
                        c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, lf.lfHeight, lf.lfWidth, lf.lfEscapement,
                        lf.lfOrientation, lf.lfWeight, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet,
                        lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily,
                        static_cast<int>(kPrefFaceChars), lf.lfFaceName);
  // snprintf returns the length it needed without the terminator, so n equal to size already means
  // the text was cut.
  return n >= 0 && static_cast<ULONG>(n) < size;
}

bool UserPref::TranslateFontToStr(const Font& font, char*& text) {
  // The longest text fits: 9 characters of colour, 55 for the LONGs, 24 for the BYTEs, 31 of name
  // and 32 of separators make 151.
  char buffer[kPrefFontStrChars];
  text = PopulateString(buffer, sizeof buffer, font) ? copyText(buffer) : nullptr;
  return text != nullptr;
}

bool UserPref::TranslateStrToColLFont(const char* text, COLORREF& colour, LOGFONTA& logFont) {
  if (!text) return false;
  long long v[16];
  const char* at = text;
  for (int i = 0; i < 16; ++i) {
    // Fields 3 to 7 are the LONG members and take the whole int range; colour parts and BYTE
    // members must be 0 to 255.
    bool isLong = i >= 3 && i < 8;
    if (!fontField(at, isLong ? INT_MIN : 0, isLong ? INT_MAX : 255, v[i])) return false;
  }
  // Skips the blank PopulateString writes after the comma, which would otherwise become part of
  // the name.
  if (*at == ' ') ++at;
  LOGFONTA lf{};
  lf.lfHeight = static_cast<LONG>(v[3]);
  lf.lfWidth = static_cast<LONG>(v[4]);
  lf.lfEscapement = static_cast<LONG>(v[5]);
  lf.lfOrientation = static_cast<LONG>(v[6]);
  lf.lfWeight = static_cast<LONG>(v[7]);
  BYTE* bytes[] = {&lf.lfItalic,       &lf.lfUnderline,    &lf.lfStrikeOut, &lf.lfCharSet,
                   &lf.lfOutPrecision, &lf.lfClipPrecision, &lf.lfQuality,  &lf.lfPitchAndFamily};
  for (int i = 0; i < 8; ++i) *bytes[i] = static_cast<BYTE>(v[8 + i]);
  // A longer name is cut to 31 characters. strncpy adds no terminator then, so the next line sets
  // it.
  std::strncpy(lf.lfFaceName, at, kPrefFaceChars);
  lf.lfFaceName[kPrefFaceChars] = '\0';
  // The parts 255, 128 and 0 give 255 + 32768 = 33023, or 0x0080FF. The outputs are written only
  // from here on, when the sixteen numbers have parsed.
  colour = static_cast<COLORREF>(v[0] | v[1] << 8 | v[2] << 16);
  logFont = lf;
  return true;
}

bool UserPref::PopulateFont(Font& font, const char* text) {
  COLORREF colour = 0;
  LOGFONTA lf{};
  if (!TranslateStrToColLFont(text, colour, lf)) return false;
  font.Set(&lf, &colour);
  return true;
}

// Null means no text, a type without a text form, or a text that was refused. Font strings are
// stored without a check of their fields.
TagRef* UserPref::GenPrefTR(ULONG type, const char* text) {
  if (!text) return nullptr;
  switch (type) {
    case kPrefBool: return boolRecord(text);
    case kPrefColRef: return prefrecords::Single<NVectorUInt>(readUInt(text));
    case kPrefColSeq: return colourSequence(text);
    case kPrefFont:
    case kPrefStr: return prefrecords::Text(text);
    case kPrefFloat: {
      float v, lo, hi;
      return ParseDefStrFlt(text, v, lo, hi) ? prefrecords::Triple<NVectorFloat>(v, lo, hi) : nullptr;
    }
    case kPrefInt: {
      int v, lo, hi;
      return ParseDefStrInt(text, v, lo, hi) ? prefrecords::Triple<NVectorInt>(v, lo, hi) : nullptr;
    }
    case kPrefUInt: {
      ULONG v, lo, hi;
      return ParseDefStrUInt(text, v, lo, hi) ? prefrecords::Triple<NVectorUInt>(v, lo, hi) : nullptr;
    }
    default: return nullptr;
  }
}

namespace {

// The value text of a checked record, or none when the record does not fit its type.
bool valueText(ULONG type, TagRef* r, std::string& out) {
  char buffer[128];
  using namespace prefrecords;
  switch (type) {
    case kPrefBool:
      if (NVectorUChar* b = Bytes(r)) return out = b->Get(0) ? "1" : "0", true;
      return false;
    case kPrefColRef:
      if (NVectorUInt* c = UInts(r, 1, 1)) return out = std::to_string(c->Get(0)), true;
      return false;
    case kPrefColSeq:
      if (NVectorUInt* c = UInts(r, 1, 0)) return out = joinColours(c), true;
      return false;
    case kPrefFloat:
      if (NVectorFloat* f = Floats(r, 3)) {
        // %f writes six decimals: 0.5, 0 and 1 become 0.500000/0.000000/1.000000, which
        // ParseDefStrFlt reads back. Finer digits are lost.
        std::snprintf(buffer, sizeof buffer, "%f/%f/%f", f->Get(0), f->Get(1), f->Get(2));
        return out = buffer, true;
      }
      return false;
    case kPrefInt:
      if (NVectorInt* i = Ints(r, 3)) {
        std::snprintf(buffer, sizeof buffer, "%i/%i/%i", i->Get(0), i->Get(1), i->Get(2));
        return out = buffer, true;
      }
      return false;
    case kPrefUInt:
      if (NVectorUInt* u = UInts(r, 1, 3)) {
        std::snprintf(buffer, sizeof buffer, "%u/%u/%u", u->Get(0), u->Get(1), u->Get(2));
        return out = buffer, true;
      }
      return false;
    case kPrefFont:
    case kPrefStr:
      if (NStringChar* s = Strings(r, 1, 1)) {
        const char* t = s->Ref(0);
        return out = t ? t : "", true;
      }
      return false;
    default: return false;
  }
}

// Relies on the enum order: 45 to 49 are float, font, int, string and unsigned int. File lists
// (44), placements (50) and transforms (51) stay out. Keep it in step with the cases in valueText.
bool hasValueText(ULONG type) {
  return type == kPrefBool || type == kPrefColRef || type == kPrefColSeq || (type >= kPrefFloat && type <= kPrefUInt);
}

}  // namespace

char* UserPref::GenPrefEntry(STOR_VANE_ID entry) {
  if (!m_pSv) {
    Post("UserPref::GenPrefSetting m_pSv not initialized.");
    return nullptr;
  }
  ULONG type = 0;
  // A type without a text form gives null silently, while a missing or unfit record further down
  // gives null with a message.
  if (FAILED(m_pSv->GetNodeType(entry, &type)) || !hasValueText(type)) return nullptr;
  TagRef* r = record(entry);
  if (!r) {
    Post("UserPref::GenPrefSetting data missing from Sv.");
    return nullptr;
  }
  std::string text;
  if (!valueText(type, r, text)) {
    Post("UserPref::GenPrefSetting data of the wrong kind within Sv.");
    return nullptr;
  }
  return copyText(text);
}
