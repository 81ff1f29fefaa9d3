/*
 * Turns an error record into readable text. err_MessageText obtains the language server through
 * COM, asks it for the template that belongs to the record's message number and passes that to
 * err_FormatTemplate, which walks the text and pairs its conversions with the parameter list in
 * order. Each conversion is checked against the parameter's kind before snprintf sees it, because
 * the template comes from outside the code and a mismatch would make snprintf misread its
 * argument. When no template can be had, a fall-back text is produced and the result is false.
 */
#include "velmar/errors/error_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "interfaces/lang.h"
#include "platform/com/com.h"
#include "shared/pointer_text.h"
#include "velmar/errors/error_manager.h"

namespace {

// No single conversion grows the text by more than this; a wider one is copied as it stands.
constexpr unsigned long kMaxConversionOutput = 65536;
constexpr DWORD kSystemTextRoom = 256;

// Measures first, then writes in place with one spare byte for the terminator, which is cut off
// again. Adding 42 with "%d" to "ab" grows it to 5, then trims it to 4. The margin of 64 leaves
// room beyond the precision: "%.65536f" of 1.5 needs 65538 characters. The conversion must already
// agree with T.
template <typename T>
bool appendFormatted(std::string& out, const std::string& conversion, T value) {
  int need = std::snprintf(nullptr, 0, conversion.c_str(), value);
  if (need < 0 || static_cast<unsigned long>(need) > kMaxConversionOutput + 64) return false;
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(need) + 1);
  std::snprintf(&out[at], static_cast<size_t>(need) + 1, conversion.c_str(), value);
  out.resize(at + static_cast<size_t>(need));
  return true;
}

// Length modifiers and '*' have no case and give 0, so "%ld" is copied as text and snprintf is
// never asked for a width argument nobody passes.
ULONG kindOfLetter(char letter) {
  switch (letter) {
    case 'c': case 'C': case 'd': case 'i': case 'o': return ERR_PARAM_INT;
    case 'e': case 'E': case 'f': case 'g': case 'G': return ERR_PARAM_DOUBLE;
    case 'u': case 'x': case 'X': return ERR_PARAM_UNSIGNED;
    case 'p': return ERR_PARAM_POINTER;
    case 's': return ERR_PARAM_STRING;
    default: return 0;
  }
}

bool agrees(ULONG conversionKind, ULONG paramKind) {
  return conversionKind == paramKind || (conversionKind == ERR_PARAM_DOUBLE && paramKind == ERR_PARAM_FLOAT);
}

// Formats one conversion with the parameter; false when it could not be formatted.
bool appendParam(std::string& out, std::string conversion, const errstore::ParamNode& p) {
  char& letter = conversion.back();
  switch (p.kind) {
    case ERR_PARAM_STRING: return appendFormatted(out, conversion, static_cast<const char*>(p.value));
    case ERR_PARAM_INT: {
      // conversion is this function's own copy, so the caller can still output the original
      // spelling if formatting fails.
      if (letter == 'C') letter = 'c';  // the wide form of the original prints the same byte here
      int v;
      std::memcpy(&v, p.value, sizeof v);
      return appendFormatted(out, conversion, v);
    }
    case ERR_PARAM_UNSIGNED: {
      unsigned v;
      std::memcpy(&v, p.value, sizeof v);
      return appendFormatted(out, conversion, v);
    }
    case ERR_PARAM_FLOAT: {
      float v;
      std::memcpy(&v, p.value, sizeof v);
      return appendFormatted(out, conversion, static_cast<double>(v));
    }
    case ERR_PARAM_DOUBLE: {
      double v;
      std::memcpy(&v, p.value, sizeof v);
      return appendFormatted(out, conversion, v);
    }
    case ERR_PARAM_POINTER: {
      void* v;
      std::memcpy(&v, p.value, sizeof v);
      // Flags and width apply to the fixed pointer text; a precision would cut it, so it goes.
      std::string spec = conversion.substr(0, conversion.find('.'));
      // "%12p" becomes "%12s", and "%12.4p", already cut at the dot, becomes "%12s" as well.
      if (spec.back() == 'p') spec.pop_back();
      return appendFormatted(out, spec + "s", err_PointerText(v).c_str());
    }
    default: return false;
  }
}

// Reads decimal digits at t[j], advancing j; the value saturates past any width we format.
unsigned long readDigits(const char* t, size_t& j) {
  unsigned long v = 0;
  // Digits past the limit are skipped but not added, so the value cannot overflow: "99999999"
  // stops at 99999, with j still moved past the last digit.
  for (; t[j] >= '0' && t[j] <= '9'; ++j)
    if (v <= kMaxConversionOutput) v = v * 10 + static_cast<unsigned long>(t[j] - '0');
  return v;
}

// The end of the conversion starting at the '%' at start: the index of its letter. wide is set
// when its width or precision asks for more than one conversion may write.
size_t conversionLetter(const char* t, size_t start, bool* wide) {
  size_t j = start + 1;
  // One flag at most is accepted; in "%+-5d" the '-' is taken for the letter and the piece is
  // copied unformatted. The test of t[j] is needed because strchr also finds the terminator.
  if (t[j] && std::strchr(" #+-0", t[j])) ++j;
  *wide = readDigits(t, j) > kMaxConversionOutput;
  if (t[j] == '.') {
    ++j;
    if (readDigits(t, j) > kMaxConversionOutput) *wide = true;
  }
  return j;
}

std::string systemText(HRESULT hr) {
  char text[kSystemTextRoom] = "";
  FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(hr), 0,
                text, kSystemTextRoom, nullptr);
  return text;
}

bool languageServer(ILanguageServer** server, std::string& failure) {
  IUnknown* unknown = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_LanguageServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown));
  if (FAILED(hr) || !unknown) {
    failure = "Language Server CoCreateInstance failed: " + systemText(FAILED(hr) ? hr : E_POINTER);
    return false;
  }
  hr = unknown->QueryInterface(IID_ILanguageServer, reinterpret_cast<void**>(server));
  // The first reference is dropped whether or not the query worked; on success the caller owns the
  // one in *server and must release it.
  unknown->Release();
  if (FAILED(hr) || !*server) {
    failure = "Language Server QueryInterface failed: " + systemText(FAILED(hr) ? hr : E_POINTER);
    return false;
  }
  return true;
}

}  // namespace

std::string err_PointerText(const void* pointer) { return PointerText(pointer); }

std::string err_FormatTemplate(const char* templateText, const errstore::ParamNode* param) {
  std::string out;
  const char* t = templateText ? templateText : "";
  for (size_t i = 0; t[i];) {
    if (t[i] != '%') {
      out += t[i++];
      continue;
    }
    bool wide = false;
    size_t letter = conversionLetter(t, i, &wide);
    if (!t[letter]) {
      out.append(t + i);
      break;
    }
    std::string conversion(t + i, letter - i + 1);
    ULONG kind = kindOfLetter(t[letter]);
    if (kind && param && agrees(kind, param->kind)) {
      // A conversion that fits but is too wide or fails still uses up its parameter, so later ones
      // stay aligned. One of another kind does not: "%s: %d" with the single int 5 gives "%s: 5".
      if (wide || !appendParam(out, conversion, *param)) out += conversion;
      param = param->next;
    } else {
      out += conversion;
    }
    i = letter + 1;
  }
  return out;
}

bool err_MessageText(const errstore::Record* record, std::string& text) {
  if (!record) {
    text = "<No error recorded by error manager.>";
    return false;
  }
  ILanguageServer* server = nullptr;
  if (!languageServer(&server, text)) return false;
  ULONG number = record->number & ~errstore::kLoggedBit;
  bool formatted = false;
  if (number == 0) {
    text = "<No error ID recorded by error manager.>";
  } else if (const char* templateText = server->GetStr(number)) {
    text = err_FormatTemplate(templateText, record->first);
    formatted = true;
  } else {
    char fallback[80];
    std::snprintf(fallback, sizeof fallback, "<String ID %u not found in language server.>", number);
    text = fallback;
  }
  // Released after the template has been formatted, so the text from GetStr is not read once the
  // reference is gone.
  server->Release();
  return formatted;
}
