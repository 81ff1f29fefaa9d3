/*
 * Keeps counted elements in a table of pointers and finds them by handle. A bit in valid_ tells
 * whether a slot holds an element; slots given back are chained through their own storage,
 * starting at freeHead_. Add takes the head of that chain, enlarging table and bitmap together
 * when it is empty, and Unlink returns a slot to it. Walks move current_ from one set bit to the
 * next, and Find and EnumElements borrow that same position, saving it on stack_ first and
 * restoring it afterwards.
 */
#include "velmar/data/set_manager.h"

#include <cstdint>
#include <cstring>

#include "velmar/errors/assertion.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr UINT kStackSize = 5;
constexpr UINT kStackGrowth = 1;

char* copyText(const char* text) {
  if (!text) return nullptr;
  ULONG size = static_cast<ULONG>(std::strlen(text)) + 1;
  char* copy = static_cast<char*>(i_malloc(size, 0));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace

Element::Element(const char* name, UINT handle) : name_(copyText(name)), handle_(static_cast<INT>(handle)) {}

Element::~Element() {
  if (name_) i_free(name_);
}

void Element::SetName(const char* name) {
  // An equal text, the element's own name pointer included, stops here; otherwise the copy is made
  // before the old text is freed, so name may point into it.
  if (name && name_ && std::strcmp(name, name_) == 0) return;
  char* copy = copyText(name);
  if (name_) i_free(name_);
  name_ = copy;
}

bool Element::AreYou(const char* name) const {
  bool none = !name || !*name, unnamed = !name_ || !*name_;
  if (none || unnamed) return none && unnamed;
  return std::strcmp(name, name_) == 0;
}

SetManager::SetManager(UINT size, UINT growth)
    : Buffer<Element*>(size, 0, growth),
      numElements_(0),
      current_(-1),
      stack_(nullptr),
      stackDepth_(0),
      freeHead_(-1),
      valid_(new DataBitmap(size, false, 0)) {
  valid_->AddRef();
  NewStack();
  FreeSlots(0, Size());
}

// ReleaseAll finds the elements through valid_, so the bitmap must be released after it.
SetManager::~SetManager() {
  ReleaseAll();
  stack_->Release();
  valid_->Release();
}

void SetManager::NewStack() {
  auto* stack = new Buffer<ULONG>(kStackSize, 0, kStackGrowth);
  // When there is no memory the former stack and its depth stay as they were.
  if (NoMemoryFor(stack, "SetManager::NewStack")) return;
  stack->AddRef();
  if (stack_) stack_->Release();
  stack_ = stack;
  stackDepth_ = 0;
}

void SetManager::Free(INT h) {
  // The slot itself stores the link: the old head, an integer, is widened and kept as a pointer
  // value that must not be followed.
  items_[h] = reinterpret_cast<Element*>(static_cast<intptr_t>(freeHead_));
  freeHead_ = h;
}

void SetManager::FreeSlots(UINT from, UINT to) {
  // For slots 0 to 2 the chain becomes 2, 1, 0, -1, so the next Add hands out handle 2.
  for (UINT h = from; h < to; ++h) Free(static_cast<INT>(h));
}

bool SetManager::IsValid(INT h) const {
  // The sign is tested before the cast, which would turn -1 into a huge position.
  return h >= 0 && static_cast<ULONG>(h) < Size() && valid_->IsBit(static_cast<ULONG>(h)) &&
         valid_->TestBit(static_cast<ULONG>(h));
}

INT SetManager::NextValid(INT from) const {
  for (INT h = from < 0 ? 0 : from; static_cast<ULONG>(h) < Size(); ++h)
    if (IsValid(h)) return h;
  return -1;
}

INT SetManager::Add(Element* element, const char* name) {
  if (!element) return -1;
  if (freeHead_ < 0) {
    UINT old = Size();
    // With 4 slots and a step of 2, slots 4 and 5 are added and 5 is handed out next. A step of 0
    // makes a full table refuse.
    if (growthStep_ == 0 || !Resize(old + growthStep_) || !valid_->Resize(Size(), false)) return -1;
    FreeSlots(old, Size());
  }
  element->AddRef();
  INT h = freeHead_;
  // The link must be read before the next line overwrites it with the element.
  freeHead_ = static_cast<INT>(reinterpret_cast<intptr_t>(items_[h]));
  items_[h] = element;
  ++numElements_;
  element->SetHandle(h);
  if (name) element->SetName(name);
  valid_->SetBit(static_cast<ULONG>(h), true);
  return h;
}

INT SetManager::Create(const char* name) {
  auto* element = new Element;
  return NoMemoryFor(element, "SetManager::Create") ? -1 : Add(element, name);
}

void SetManager::Unlink(INT h) {
  // The bit goes first so that the search below cannot choose h again. If handles 1, 3 and 4 are
  // in use and the current 4 is unlinked, the search wraps to 1; with none left it gives -1.
  valid_->SetBit(static_cast<ULONG>(h), false);
  if (current_ == h) {
    current_ = NextValid(h + 1);
    if (current_ < 0) current_ = NextValid(0);
  }
  Free(h);
  --numElements_;
}

Element* SetManager::RemoveElem(INT h) {
  Element* element = Get(h);
  if (!element) return nullptr;
  return element->Release() > 0 ? element : nullptr;
}

bool SetManager::RemoveHandle(INT h) {
  if (!IsValid(h)) return false;
  // Only the slot is given back; the reference Add took is not released here.
  Unlink(h);
  return true;
}

Element* SetManager::Remove(INT h) {
  // The pointer is fetched before Unlink, which replaces it in the slot with a free-chain link.
  Element* element = Get(h);
  if (!element) return nullptr;
  Unlink(h);
  return element->Release() > 0 ? element : nullptr;
}

void SetManager::ReleaseAll() {
  for (INT h = 0; static_cast<ULONG>(h) < Size(); ++h)
    if (Element* element = Get(h)) {
      // Bit and slot are cleared before the release, so the table no longer answers an element
      // that the release may destroy.
      valid_->SetBit(static_cast<ULONG>(h), false);
      items_[h] = nullptr;
      element->Release();
    }
}

void SetManager::Reset() {
  ReleaseAll();
  if (items_) std::memset(static_cast<void*>(items_), 0, Size() * sizeof(Element*));
  numElements_ = 0;
  current_ = -1;
  freeHead_ = -1;
  valid_->ClearAll();
  NewStack();
}

Element* SetManager::Begin(bool push) {
  if (push) Push(current_);
  current_ = NextValid(0);
  return Current();
}

Element* SetManager::Next() {
  if (current_ < 0) return nullptr;
  current_ = NextValid(current_ + 1);
  return Current();
}

Element* SetManager::Skip(UINT n) {
  Element* element = nullptr;
  // Skip(0) moves one element on and Skip(2) three. The 64-bit counter lets the loop end even for
  // the largest n.
  for (uint64_t k = 0; k <= n; ++k) element = Next();
  return element;
}

void SetManager::End() { current_ = Pop(); }

void SetManager::Push(INT h) {
  // A saved -1 (no current element) survives the cast to ULONG, since Pop casts it back.
  if (stackDepth_ >= stack_->Size() && !stack_->Resize(stackDepth_ + 1)) return;
  (*stack_)[static_cast<INT>(stackDepth_++)] = static_cast<ULONG>(h);
}

INT SetManager::Pop() {
  if (stackDepth_ == 0) return -1;
  return static_cast<INT>((*stack_)[static_cast<INT>(--stackDepth_)]);
}

Element* SetManager::SetCurrent(INT h) {
  current_ = h;
  return h >= 0 && static_cast<ULONG>(h) < Size() ? items_[h] : nullptr;
}

Element* SetManager::Find(const char* name) {
  Element* found = nullptr;
  // A null or empty name finds the first unnamed element, by the rule in AreYou.
  for (Element* element = Begin(true); element && !found; element = Next())
    if (element->AreYou(name)) found = element;
  End();
  return found;
}

MvNames* SetManager::EnumElements() {
  auto* names = new MvNames(numElements_, ULONG(0));
  if (NoMemoryFor(names, "SetManager::EnumElements")) return nullptr;
  names->AddRef();
  ULONG i = 0;
  for (Element* element = Begin(true); element; element = Next()) names->Set(i++, element->GetName());
  End();
  return names;
}

UINT SetManager::ReportRefCounts(const char* title) {
  _AppendProbe("\n\nSet RefCount Report: %s\n", title ? title : "");
  _AppendProbe(" Inx   Hdl           Name               Pntr   rc\n");
  _AppendProbe(" ---   ---  ------------------------- -------- ---\n");
  // Going by handle instead of Begin and Next leaves the current position and the stack untouched.
  for (INT h = 0; static_cast<ULONG>(h) < Size(); ++h)
    if (Element* element = Get(h)) {
      const char* name = element->GetName();
      _AppendProbe("%5d %5d %25s %p %3u\n", h, element->GetHandle(), name ? name : "",
                   static_cast<void*>(element), static_cast<unsigned>(element->GetRefCount()));
    }
  return Size();
}

bool SetManager::Restore(BoundedReader&) {
  err_Declare("SetManager::Restore", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
              "A table of elements cannot be read from a block.");
  return false;
}
