// Interim store: keeps declared records in memory so callers and their tests can read them back.
// The process-wide store in the error report heap, the log and the language texts replace it.
#include "velmar/error_manager.h"

#include <cstdarg>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Strings live in text; numbers and pointers lie as raw bytes in value, which is wide enough for a
// double.
struct Param {
  ULONG kind;
  std::string text;
  unsigned char value[8];
};

struct Record {
  ULONG number;
  ULONG severity;
  std::string source;
  std::vector<Param> params;
  bool cleared = false;
};

// Callers hold record addresses, so each record has its own allocation and stays put while the
// list grows. The list itself is never destroyed, so it still works during static destruction at
// exit.
std::deque<std::unique_ptr<Record>>& records() {
  static auto* r = new std::deque<std::unique_ptr<Record>>;
  return *r;
}

ULONG handles = 0;

// Compares addresses without reading through the argument, so a stale or foreign pointer just
// gives null.
Record* live(void* record) {
  for (auto& r : records())
    if (r.get() == record && !r->cleared) return r.get();
  return nullptr;
}

// Newest first.
void* firstErrorFrom(size_t index) {
  auto& all = records();
  // The index itself is left out: with 3 records, 3 starts at the newest and 0 finds nothing.
  // Messages of severity 0 are passed over.
  for (size_t i = index; i-- > 0;)
    if (!all[i]->cleared && all[i]->severity > 0) return all[i].get();
  return nullptr;
}

// Cleared records are found too, so a walk can go on from one just cleared.
size_t indexOf(void* record) {
  auto& all = records();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].get() == record) return i;
  return all.size();
}

}  // namespace

ULONG err_StartErrorHandling() { return ++handles; }

// Handles are a running count and go back newest first: with 1 and 2 out, halting 2 and then 1
// reaches zero. That drops the records, and pointers to them or their texts die with them.
void err_HaltErrorHandling(ULONG handle) {
  if (handle == 0 || handle > handles) return;
  if (--handles == 0) records().clear();
}

bool err_IsHalted() { return handles == 0; }

void* err_Declare(const char* source, ULONG severity, ULONG messageNumber, ULONG parameterCount, ...) {
  auto r = std::make_unique<Record>();
  r->number = messageNumber;
  r->severity = severity > 3 ? 3 : severity;
  r->source = source ? source : "No source supplied";
  va_list args;
  va_start(args, parameterCount);
  for (ULONG i = 0; i < parameterCount; ++i) {
    // Each parameter is a kind followed by its value. The kind decides the type read, so a wrong
    // one would misread the arguments after it.
    Param p{va_arg(args, ULONG), {}, {}};
    switch (p.kind) {
      case ERR_PARAM_STRING: {
        const char* s = va_arg(args, const char*);
        p.text = std::string(s ? s : "").substr(0, 1023);
        break;
      }
      case ERR_PARAM_INT:
      case ERR_PARAM_UNSIGNED: {
        unsigned v = va_arg(args, unsigned);
        std::memcpy(p.value, &v, 4);
        break;
      }
      case ERR_PARAM_FLOAT: {
        float v = static_cast<float>(va_arg(args, double));
        std::memcpy(p.value, &v, 4);
        break;
      }
      case ERR_PARAM_DOUBLE: {
        double v = va_arg(args, double);
        std::memcpy(p.value, &v, 8);
        break;
      }
      case ERR_PARAM_POINTER: {
        void* v = va_arg(args, void*);
        std::memcpy(p.value, &v, sizeof v);
        break;
      }
      // The width of an unknown kind's value is not known, so reading stops. The record is kept
      // with the parameters read so far, but the caller gets null.
      default:
        va_end(args);
        records().push_back(std::move(r));
        return nullptr;
    }
    r->params.push_back(std::move(p));
  }
  va_end(args);
  records().push_back(std::move(r));
  return records().back().get();
}

// Severity 0 keeps the message out of err_IsError and err_NextError; it is reached only through
// the returned pointer.
void* err_PostMessage(const char* text) { return text ? err_Declare(text, 0, 0, 0) : nullptr; }

// Severity only goes up, to 3 at most, and a plain message cannot be turned into an error.
bool err_BoostSeverity(void* record, ULONG severity) {
  Record* r = live(record);
  if (!r || r->severity == 0) return false;
  if (severity > 3) severity = 3;
  if (severity > r->severity) r->severity = severity;
  return true;
}

void* err_IsError() { return firstErrorFrom(records().size()); }

// Steps to the next older error. A pointer not in the store gives the list's size, so the walk
// starts again at the newest.
void* err_NextError(void* record) { return firstErrorFrom(indexOf(record)); }

bool err_Clear(void* record) {
  Record* r = live(record);
  if (!r) return false;
  r->cleared = true;
  return true;
}

// Clears from this record back to the oldest and leaves newer ones: of errors 1, 2 and 3, starting
// at 2 clears 2 and 1. A record that is not live clears nothing and still gives true.
bool err_ClearAll(void* record) {
  for (void* r = live(record) ? record : nullptr; r;) {
    void* next = err_NextError(r);
    if (static_cast<Record*>(r)->severity > 0 && !err_Clear(r)) return false;
    r = next;
  }
  return true;
}

// The text is the source name, in a buffer that the next call on the same thread overwrites.
bool err_GetError(void* record, char*& text) {
  static thread_local std::string out;
  Record* r = live(record);
  out = r ? r->source : "<No error recorded by error manager.>";
  text = out.data();
  return r != nullptr;
}

bool err_GetSource(void* record, char*& source) {
  Record* r = live(record);
  if (!r) return false;
  source = r->source.data();
  return true;
}

bool err_GetSeverity(void* record, ULONG& severity) {
  Record* r = live(record);
  severity = r ? r->severity : 0;
  return r != nullptr;
}

bool err_GetCode(void* record, ULONG& code) {
  Record* r = live(record);
  code = r ? r->number : 0xFFFFFFFF;
  return r != nullptr;
}

bool err_GetNumParams(void* record, ULONG& count) {
  Record* r = live(record);
  count = r ? static_cast<ULONG>(r->params.size()) : 0;
  return r != nullptr;
}

bool err_GetParamType(void* record, ULONG index, ULONG& kind) {
  Record* r = live(record);
  kind = (r && index < r->params.size()) ? r->params[index].kind : 0;
  return kind != 0;
}

// The result points into the record itself. For a pointer parameter it is the address of the
// stored pointer, to be read through once more.
bool err_GetParam(void* record, ULONG index, void*& value) {
  Record* r = live(record);
  if (!r || index >= r->params.size()) return false;
  Param& p = r->params[index];
  value = p.kind == ERR_PARAM_STRING ? static_cast<void*>(p.text.data()) : static_cast<void*>(p.value);
  return true;
}

const char* GetExceptionString(ULONG) { return "C Exception: Unknown Type"; }
