/*
 * Keeps declared errors and messages as a linked list, newest first, in a dedicated heap that
 * modules reach through one marked control block. Public calls that use the store begin with an
 * Access, which locks the heap and finds that block. err_Declare links a record, reads its
 * parameters and has the log write it; calls such as err_GetError look the handle up in the list
 * before handing out a copy. Cleared records and handed-out copies go through a late-free list, so
 * a caller can read them for a while longer. Closing the last open handle logs what is pending and
 * empties the store.
 */
#include "velmar/errors/error_manager.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/kernel/heap.h"
#include "platform/kernel/local_time.h"
#include "velmar/errors/error_store.h"
#include "velmar/errors/error_text.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/errors/log_file.h"

using errstore::ControlBlock;
using errstore::LateFree;
using errstore::ParamNode;
using errstore::Record;

namespace {

// Found once per module by walking the error report heap; the block is never freed.
ControlBlock* knownControl = nullptr;

HANDLE errorHeap() {
  static HANDLE heap = i_create_heap(kHeapErrorReport, true);
  return heap;
}

// Callers count on a zeroed block: copyText and the string case of readValue never write the
// terminator, and findControl sets nothing but the markers.
void* allocate(size_t bytes) { return i_malloc0(static_cast<ULONG>(bytes), errorHeap()); }

bool isControl(const void* data) {
  const auto* words = static_cast<const ULONG*>(data);
  return words[0] == errstore::kControlMarker0 && words[1] == errstore::kControlMarker1;
}

// Must run under the heap lock, as it does in Access, because HeapWalk needs a heap that holds
// still. A new block starts with a handle count of zero, which means halted; null means it could
// not be allocated.
ControlBlock* findControl() {
  if (knownControl && isControl(knownControl)) return knownControl;
  PROCESS_HEAP_ENTRY entry{};
  while (HeapWalk(errorHeap(), &entry)) {
    // The size test comes before isControl, which would otherwise read markers past the end of a
    // small block.
    if (!(entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) || entry.cbData < kBlockHeaderBytes + sizeof(ControlBlock)) continue;
    void* data = static_cast<char*>(entry.lpData) + kBlockHeaderBytes;
    if (isControl(data)) return knownControl = static_cast<ControlBlock*>(data);
  }
  auto* fresh = static_cast<ControlBlock*>(allocate(sizeof(ControlBlock)));
  if (fresh) {
    fresh->marker[0] = errstore::kControlMarker0;
    fresh->marker[1] = errstore::kControlMarker1;
  }
  return knownControl = fresh;
}

// Holds the error report heap's lock (one attempt) for the life of an operation.
class Access {
 public:
  // Control() stays null when the lock or the control block could not be had, so callers test it
  // before use. HeapLock can be taken again by the thread that holds it, which err_ClearAll relies
  // on when it calls err_Clear.
  Access() : heap_(errorHeap()) {
    if (heap_ && HeapLock(heap_)) {
      locked_ = true;
      control_ = findControl();
    }
  }
  ~Access() { Release(); }
  bool Release() {
    if (!locked_) return true;
    locked_ = false;
    return HeapUnlock(heap_) != 0;
  }
  ControlBlock* Control() const { return control_; }
  bool Open() const { return control_ && control_->handleCount != 0; }

 private:
  HANDLE heap_;
  bool locked_ = false;
  ControlBlock* control_ = nullptr;
};

// The tick clock, not the wall clock: the delay is an interval, and tests move the clock.
ULONG now() { return GetTickCount(); }

void lateFree(ControlBlock* c, void* block) {
  if (!block) return;
  auto* entry = static_cast<LateFree*>(allocate(sizeof(LateFree)));
  if (!entry) return;  // kept rather than freed under a caller that may still read it
  entry->block = block;
  entry->queued = now();
  entry->next = c->lateFree;
  c->lateFree = entry;
}

// Frees what has waited long enough; the head stays, so the list never has to change its head.
void sweep(ControlBlock* c) {
  if (!c->lateFree) return;
  // With the clock at 500000 ms the limit is 50000: an entry queued at 40000 gives -10000 and is
  // freed, one queued at 60000 gives 10000 and stays. The signed difference keeps this order when
  // the tick count wraps.
  ULONG limit = now() - errstore::kLateFreeSeconds * 1000u;
  for (LateFree* prev = c->lateFree; LateFree* e = prev->next;) {
    if (static_cast<LONG>(e->queued - limit) < 0) {
      prev->next = e->next;
      i_free0(e->block);
      i_free0(e);
    } else {
      prev = e;
    }
  }
}

void freeRecord(Record* r) {
  for (ParamNode* p = r->first; p;) {
    ParamNode* next = p->next;
    i_free0(p->value);
    i_free0(p);
    p = next;
  }
  i_free0(r->source);
  i_free0(r);
}

// Compares addresses without reading through the given pointer, so a handle whose record is gone
// can still be asked about.
bool inStore(const ControlBlock* c, const void* record) {
  for (Record* r = c->newest; r; r = r->older)
    if (r == record) return true;
  return false;
}

Record* errorFrom(Record* r) {
  while (r && r->severity == ERR_MESSAGE) r = r->older;
  return r;
}

char* copyText(const char* text) {
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(allocate(n + 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// The value block of one parameter, read from the argument list; null for an unknown kind.
void* readValue(ULONG kind, va_list& args) {
  switch (kind) {
    case ERR_PARAM_STRING: {
      const char* s = va_arg(args, const char*);
      if (!s) s = "";
      size_t n = strnlen(s, errstore::kMaxStringParam);
      auto* v = static_cast<char*>(allocate(n + 1));
      if (v) std::memcpy(v, s, n);
      return v;
    }
    case ERR_PARAM_INT:
    case ERR_PARAM_UNSIGNED: {
      unsigned value = va_arg(args, unsigned);
      void* v = allocate(sizeof value);
      if (v) std::memcpy(v, &value, sizeof value);
      return v;
    }
    case ERR_PARAM_FLOAT: {
      float value = static_cast<float>(va_arg(args, double));
      void* v = allocate(sizeof value);
      if (v) std::memcpy(v, &value, sizeof value);
      return v;
    }
    case ERR_PARAM_DOUBLE: {
      double value = va_arg(args, double);
      void* v = allocate(sizeof value);
      if (v) std::memcpy(v, &value, sizeof value);
      return v;
    }
    case ERR_PARAM_POINTER: {
      void* value = va_arg(args, void*);
      void* v = allocate(sizeof value);
      if (v) std::memcpy(v, &value, sizeof value);
      return v;
    }
    // The width of an unknown kind is unknown too, so the next pair in the list cannot be located
    // and appendParams has to stop.
    default: return nullptr;
  }
}

// Has to match what readValue stored: the default of 4 bytes covers int, unsigned and the float
// narrowed to single.
size_t valueSize(const ParamNode& p) {
  switch (p.kind) {
    case ERR_PARAM_STRING: return std::strlen(static_cast<const char*>(p.value)) + 1;
    case ERR_PARAM_DOUBLE: return sizeof(double);
    case ERR_PARAM_POINTER: return sizeof(void*);
    default: return 4;
  }
}

bool appendParams(Record* r, ULONG count, va_list& args) {
  for (ULONG i = 0; i < count; ++i) {
    ULONG kind = va_arg(args, ULONG);
    void* value = readValue(kind, args);
    if (!value) return false;
    auto* node = static_cast<ParamNode*>(allocate(sizeof(ParamNode)));
    if (!node) {
      i_free0(value);
      return false;
    }
    node->kind = kind;
    node->value = value;
    (r->last ? r->last->next : r->first) = node;
    r->last = node;
  }
  return true;
}

void link(ControlBlock* c, Record* r) {
  if (c->newest) c->newest->marker = 0;
  r->older = c->newest;
  r->marker = errstore::kNewestMarker;
  c->newest = r;
}

bool unlink(ControlBlock* c, Record* r) {
  if (c->newest == r) {
    c->newest = r->older;
    r->marker = 0;
    if (c->newest) c->newest->marker = errstore::kNewestMarker;
    return true;
  }
  for (Record* p = c->newest; p; p = p->older)
    if (p->older == r) {
      p->older = r->older;
      return true;
    }
  return false;
}

void halt(ControlBlock* c) {
  // Zeroed before the log is written, so Open() is already false for anything declared on this
  // thread meanwhile. The log must come before the loop below, which frees the records it reads.
  c->handleCount = 0;
  log_WriteUnwritten(c->newest);
  for (Record* r = c->newest; r;) {
    Record* older = r->older;
    freeRecord(r);
    r = older;
  }
  c->newest = nullptr;
  for (LateFree* e = c->lateFree; e;) {
    LateFree* next = e->next;
    i_free0(e->block);
    i_free0(e);
    e = next;
  }
  c->lateFree = nullptr;
  c->clearCount = 0;
}

bool anyHandleOpen(const ControlBlock* c) {
  for (ULONG w : c->handleBits)
    if (w) return true;
  return false;
}

// A copy for the caller, valid for at least the late-free delay.
template <typename T>
bool handOut(ControlBlock* c, const void* value, size_t bytes, T*& out) {
  void* copy = allocate(bytes);
  if (!copy) return false;
  std::memcpy(copy, value, bytes);
  lateFree(c, copy);
  out = static_cast<T*>(copy);
  return true;
}

// The record, when it is one of the store's; the caller holds the access.
Record* recordIn(const Access& a, void* record) {
  return record && a.Open() && inStore(a.Control(), record) ? static_cast<Record*>(record) : nullptr;
}

}  // namespace

ULONG err_StartErrorHandling() {
  Access a;
  ControlBlock* c = a.Control();
  if (!c) return 0;
  // Handles count up from 1 and are not reissued until a halt resets the count, so closing one
  // makes no room under kMaxHandles. Handle 33 is kept as bit 0 of word 1, from 32 / 32 and 32 %
  // 32.
  ULONG n = c->handleCount + 1;
  if (n > errstore::kMaxHandles) return 0;
  c->handleCount = n;
  c->handleBits[(n - 1) / 32] |= 1u << ((n - 1) % 32);
  return a.Release() ? n : 0;
}

void err_HaltErrorHandling(ULONG handle) {
  Access a;
  ControlBlock* c = a.Control();
  if (!c || handle == 0 || handle > c->handleCount || handle > errstore::kMaxHandles) return;
  ULONG& word = c->handleBits[(handle - 1) / 32];
  ULONG bit = 1u << ((handle - 1) % 32);
  if (!(word & bit)) return;
  word &= ~bit;
  if (!anyHandleOpen(c)) halt(c);
}

bool err_IsHalted() {
  Access a;
  return a.Control() && !a.Open();
}

void* err_Declare(const char* source, ULONG severity, ULONG messageNumber, ULONG parameterCount, ...) {
  if (!source) source = "No source supplied";
  if (severity > ERR_CRITICAL) severity = ERR_CRITICAL;
  Access a;
  if (!a.Open()) return nullptr;
  auto* r = static_cast<Record*>(allocate(sizeof(Record)));
  if (!r) return nullptr;
  r->source = copyText(source);
  if (!r->source) {
    i_free0(r);
    return nullptr;
  }
  // The top bit records whether the log has the entry. Left set by a caller, it would make
  // log_WriteUnwritten skip the record; 0x80000005 is stored as 5.
  r->number = messageNumber & ~errstore::kLoggedBit;
  r->severity = severity;
  // Linked before its parameters are read, so a declaration that breaks off part way still leaves
  // a record in the store.
  link(a.Control(), r);
  va_list args;
  va_start(args, parameterCount);
  bool complete = appendParams(r, parameterCount, args);
  va_end(args);
  if (!complete) return nullptr;  // kept with what it got; logged with the next declaration
  // Runs with the heap lock held; the log then takes its own settings lock, so the order is heap
  // first, settings second.
  log_WriteUnwritten(r);
  return a.Release() ? r : nullptr;
}

void* err_PostMessage(const char* text) { return text ? err_Declare(text, ERR_MESSAGE, 0, 0) : nullptr; }

bool err_BoostSeverity(void* record, ULONG severity) {
  if (!record) return false;
  Access a;
  Record* r = recordIn(a, record);
  if (!r || r->severity == ERR_MESSAGE) return false;
  if (severity > ERR_CRITICAL) severity = ERR_CRITICAL;
  ULONG old = r->severity;
  // A record not yet logged will be written with its new severity, so the extra message is for one
  // already in the log. Raising 1 to 9 stores 3 and reports 1 to 3; a lower or equal severity
  // changes nothing and still returns true.
  bool post = severity > old && (r->number & errstore::kLoggedBit);
  if (severity > old) r->severity = severity;
  a.Release();
  if (post) {
    char text[160];
    std::snprintf(text, sizeof text, "Previously logged error %s boosted from severity %u to severity %u.",
                  err_PointerText(record).c_str(), old, severity);
    err_PostMessage(text);
  }
  return true;
}

void* err_IsError() {
  Access a;
  return a.Open() ? errorFrom(a.Control()->newest) : nullptr;
}

void* err_NextError(void* record) {
  if (!record) return nullptr;
  Access a;
  if (!a.Control()) return nullptr;
  return errorFrom(static_cast<Record*>(record)->older);
}

bool err_Clear(void* record) {
  if (!record) return false;
  Access a;
  if (!a.Open()) return false;
  ControlBlock* c = a.Control();
  auto* r = static_cast<Record*>(record);
  if (!unlink(c, r)) return false;
  // lateFree queues and does not free, so the nodes can still be walked while the values, then the
  // nodes, are handed to it.
  for (ParamNode* p = r->first; p; p = p->next) lateFree(c, p->value);
  for (ParamNode* p = r->first; p; p = p->next) lateFree(c, p);
  lateFree(c, r->source);
  lateFree(c, r);
  if (++c->clearCount % errstore::kSweepEvery == 0) sweep(c);
  return a.Release();
}

// Removes the given record, or the first error older than it if it is a message, and the errors
// older still. Messages and newer records stay.
bool err_ClearAll(void* record) {
  if (!record) return false;
  Access a;
  if (!a.Open()) return false;
  for (Record* r = errorFrom(static_cast<Record*>(record)); r;) {
    Record* next = errorFrom(r->older);
    if (!err_Clear(r)) return false;
    r = next;
  }
  return true;
}

// Sets text on every path: without a record it gets the fall-back wording from err_MessageText,
// and when no copy can be made it points to the static string.
bool err_GetError(void* record, char*& text) {
  static char noRecord[] = "<No error recorded by error manager.>";
  Access a;
  Record* r = recordIn(a, record);
  std::string message;
  bool formatted = err_MessageText(r, message);
  if (!a.Control() || !handOut(a.Control(), message.c_str(), message.size() + 1, text)) text = noRecord;
  return formatted;
}

bool err_GetSource(void* record, char*& source) {
  Access a;
  Record* r = recordIn(a, record);
  return r && handOut(a.Control(), r->source, std::strlen(r->source) + 1, source);
}

bool err_GetSeverity(void* record, ULONG& severity) {
  Access a;
  Record* r = recordIn(a, record);
  severity = r ? r->severity : 0;
  return r != nullptr;
}

bool err_GetCode(void* record, ULONG& code) {
  Access a;
  Record* r = recordIn(a, record);
  // No stored code can equal this, because the logged bit is masked out and leaves 0x7FFFFFFF as
  // the highest.
  code = r ? (r->number & ~errstore::kLoggedBit) : 0xFFFFFFFFu;
  return r != nullptr;
}

bool err_GetNumParams(void* record, ULONG& count) {
  Access a;
  Record* r = recordIn(a, record);
  count = 0;
  for (ParamNode* p = r ? r->first : nullptr; p; p = p->next) ++count;
  return r != nullptr;
}

namespace {
ParamNode* paramAt(Record* r, ULONG index) {
  ParamNode* p = r ? r->first : nullptr;
  for (; p && index; --index) p = p->next;
  return p;
}
}  // namespace

bool err_GetParamType(void* record, ULONG index, ULONG& kind) {
  Access a;
  ParamNode* p = paramAt(recordIn(a, record), index);
  kind = p ? p->kind : 0;
  return p != nullptr;
}

bool err_GetParam(void* record, ULONG index, void*& value) {
  Access a;
  ParamNode* p = paramAt(recordIn(a, record), index);
  // The caller gets the stored form: a float is 4 bytes, not the double it was passed as, and a
  // string includes its terminator.
  return p && handOut(a.Control(), p->value, valueSize(*p), value);
}

// Returns literals, so the result never expires and no store has to be open.
const char* GetExceptionString(ULONG code) {
  switch (code) {
    case 0x80000002u: return "Datatype Misalignment Exception";
    case 0x80000003u: return "Breakpoint (Debug) Exception";
    case 0x80000004u: return "Single Step (Debug) Exception";
    case 0xC0000005u: return "Access Violation Exception";
    case 0xC0000006u: return "In Page Error Exception";
    case 0xC000008Cu: return "Array Bounds Exceeded Exception";
    case 0xC000008Du: return "Floating Point Denormalization Operand Exception";
    case 0xC000008Eu: return "Floating Point Divide By Zero Exception";
    case 0xC000008Fu: return "Floating Point Inexact Result Exception";
    case 0xC0000090u: return "Floating Point Invalid Operation Exception";
    case 0xC0000092u: return "Floating Point Stack Check Exception";
    case 0xC0000093u: return "Floating Point Underflow Exception";
    case 0xC0000094u: return "Integer Divide by Zero Exception";
    case 0xC0000095u: return "Integer Overflow Exception";
    case 0xC0000096u: return "Privileged Instruction Exception";
    default: return "C Exception: Unknown Type";
  }
}
