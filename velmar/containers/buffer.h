#pragma once
// The one growable array of the system: plain elements in a single zero-filled block, addressed
// through a base index, grown in whole steps, kept in a private heap of its own when large, and
// archived as one raw block (u32 count, i32 base index, u32 growth step, the element bytes).
// Elements are copied, zeroed and archived byte for byte; pointers are never followed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/kernel/types.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/data/data_type.h"
#include "velmar/velmar_api.h"

// A storage block above this many bytes gets an anonymous heap of its own.
constexpr ULONG kBufferPrivateHeapBytes = 200000;
constexpr ULONG kBufferArchiveHeaderBytes = 12;
constexpr ULONG kBufferErrNoMemory = 10151;
// Indices outside the buffer handed to an operation that does not check them itself.
constexpr ULONG kBufferErrIndex = 20870;
// An archive block shorter than its element count says.
constexpr ULONG kBufferErrBlock = 20871;
// The largest growth step a restored buffer keeps, in bytes.
constexpr ULONG kBufferMaxRestoredStepBytes = 1u << 20;

template <class T>
class VELMAR_API Buffer : public DataType {
  static_assert(std::is_trivially_copyable<T>::value, "Buffer elements are moved byte for byte");

 public:
  Buffer() { BufferInit(); }

  // The first block is sized before the growth step is set, so it holds exactly n slots.
  Buffer(UINT n, INT base, UINT step) {
    BufferInit();
    if (n && !BuffMalloc(n)) return;
    baseIndex_ = base;
    growthStep_ = step;
  }

  Buffer(const Buffer& other) : DataType() {
    BufferInit();
    if (other.count_ && !BuffMalloc(other.count_)) return;
    growthStep_ = other.growthStep_;
    baseIndex_ = other.baseIndex_;
    if (other.items_ && items_) std::memcpy(items_, other.items_, other.bytes(count_));
  }

  ~Buffer() override { Invalidate(); }

  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override {
    ULONG size;
    return Archive(size);
  }
  ULONG GetArchiveSize() override {
    uint64_t size = kBufferArchiveHeaderBytes + bytes(count_);
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(size);
  }
  // Refuses (declared error, false, reader unmoved) a block shorter than its counts.
  bool Restore(BoundedReader& in) override;
  void FreeArchive(unsigned char* block) override {
    if (block) i_free(block);
  }
  bool Validate() override { return isValid() ? true : BuffMalloc(count_); }
  bool Invalidate() override { return isValid() ? BuffFree() : false; }
  bool isValid() const override { return items_ != nullptr; }

  // A block of size bytes; the address just past what was read, or null when refused.
  unsigned char* Restore(unsigned char* block, ULONG size) {
    BoundedReader in(block, size);
    return Restore(in) ? const_cast<unsigned char*>(in.pos) : nullptr;
  }

  void BufferInit() {
    heap_ = 0;
    capacity_ = 0;
    items_ = nullptr;
    baseIndex_ = 0;
    count_ = 0;
    growthStep_ = 0;
  }

  // The next multiple of the step strictly above n; saturates where that does not fit.
  ULONG BuffCount(ULONG n) const {
    uint64_t c = capacityFor(n);
    return c > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(c);
  }

  bool BuffMalloc(ULONG n) {
    count_ = n;
    uint64_t capacity = capacityFor(n);
    capacity_ = BuffCount(n);
    if (!BuffFree()) return false;
    if (capacity == 0 || sizeof(T) == 0) return true;
    return place(capacity, items_, heap_);
  }

  bool BuffFree() {
    bool ok = true;
    if (heap_) {
      ok = i_destroy_heap(heap_);
      heap_ = 0;
    } else if (items_) {
      i_free(items_);
    }
    items_ = nullptr;
    return ok;
  }

  UINT SizeOf() const { return static_cast<UINT>(bytes(count_)); }
  UINT Size() const { return count_; }
  INT GetBaseIndex() const { return baseIndex_; }
  UINT GetGrowthStep() const { return growthStep_; }
  INT Begin() const { return baseIndex_; }
  INT End() const { return static_cast<INT>(int64_t(baseIndex_) + count_ - 1); }

  T& operator[](INT i);

  Buffer& operator=(const T& value) {
    if (items_)
      for (ULONG k = 0; k < count_; ++k) items_[k] = value;
    return *this;
  }
  Buffer& operator=(const Buffer& other) {
    Copy(other);
    return *this;
  }

  bool Resize(UINT n);
  void Append(const Buffer* other);
  void Copy(const Buffer& other);
  // Indices outside other (first > last, or past its ends) are refused.
  bool Subrange(const Buffer& other, UINT first, UINT last);
  // Refused unless first <= last lie inside the buffer and dest lies in Begin .. End + 1.
  bool Move(UINT first, UINT last, UINT dest);
  // Exchanges neighbours only where compare answers exactly 1, so equal elements keep their order.
  void Sort(int (*compare)(T*, T*));

  UINT GetNewMax(UINT current, UINT slot) const {
    if (current > slot) return current;
    if (growthStep_ == 0) return current;
    uint64_t steps = (uint64_t(slot) - current) / growthStep_ + 1;
    uint64_t grown = current + steps * growthStep_;
    return grown > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT>(grown);
  }

  bool CheckBounds(INT i) {
    int64_t k = slotOf(i);
    if (k < 0) return false;
    if (k < count_) return true;
    if (growthStep_ == 0) return false;
    return Resize(GetNewMax(count_, static_cast<UINT>(k))) && k < count_;
  }

  bool InBounds(INT i) const { return slotOf(i) >= 0 && slotOf(i) < count_; }

 protected:
  HANDLE heap_;
  ULONG capacity_;
  T* items_;
  INT baseIndex_;
  ULONG count_;
  ULONG growthStep_;

 private:
  static uint64_t bytes(uint64_t slots) { return slots * sizeof(T); }
  uint64_t capacityFor(ULONG n) const {
    return growthStep_ ? uint64_t(n) + growthStep_ - n % growthStep_ : n;
  }
  int64_t slotOf(INT i) const { return int64_t(i) - baseIndex_; }
  bool inside(int64_t i) const { return i >= baseIndex_ && i < int64_t(baseIndex_) + count_; }

  // Zero-filled storage for capacity slots, from a private heap when large.
  static bool place(uint64_t capacity, T*& items, HANDLE& heap) {
    uint64_t size = bytes(capacity);
    if (size > 0xFFFFFFFFu - 2 * kBlockHeaderBytes) return false;
    HANDLE own = 0;
    if (size > kBufferPrivateHeapBytes) {
      own = i_create_heap(kHeapAnonymous, true);
      if (!own) return false;
    }
    items = static_cast<T*>(i_malloc0(static_cast<ULONG>(size), own));
    if (!items) {
      if (own) i_destroy_heap(own);
      return false;
    }
    heap = own;
    return true;
  }

  static T& scratch() {
    static T element;
    std::memset(static_cast<void*>(&element), 0, sizeof(T));
    return element;
  }

  static void refuse(const char* source, ULONG code) { err_Declare(source, ERR_ERROR, code, 0); }
};

template <class T>
T& Buffer<T>::operator[](INT i) {
  int64_t k = slotOf(i);
  if (k < 0) {
    refuse("Buffer::operator[] (int)", kBufferErrIndex);
    return scratch();
  }
  if (k >= count_ || !items_) {
    UINT target = count_;
    if (k >= count_) {
      target = GetNewMax(count_, static_cast<UINT>(k));
      if (growthStep_ == 0) {
        char text[32];
        std::snprintf(text, sizeof text, "inx:%u ", static_cast<unsigned>(k));
        err_PostMessage(text);
        // Whole steps of nothing cannot reach the slot: grow to exactly it.
        target = static_cast<UINT>(k + 1 > 0xFFFFFFFFu ? 0xFFFFFFFFu : k + 1);
      }
    }
    if (!Resize(target) || !items_ || k >= count_) {
      refuse("Buffer::operator[] (int)", kBufferErrNoMemory);
      return scratch();
    }
  }
  return items_[k];
}

template <class T>
bool Buffer<T>::Resize(UINT n) {
  if (n == 0) {
    if (!BuffFree()) return false;
    capacity_ = 0;
    count_ = 0;
    return true;
  }
  if (!items_) {
    ULONG oldCount = count_, oldCapacity = capacity_;
    if (BuffMalloc(n) && items_) return true;
    count_ = oldCount;
    capacity_ = oldCapacity;
    return false;
  }
  if (n <= capacity_) {
    if (n < count_) std::memset(static_cast<void*>(items_ + n), 0, bytes(count_ - n));
    count_ = n;
    return true;
  }
  uint64_t capacity = capacityFor(n);
  T* grown = nullptr;
  HANDLE heap = 0;
  if (capacity > 0xFFFFFFFFu || !place(capacity, grown, heap)) return false;
  std::memcpy(static_cast<void*>(grown), items_, bytes(count_));
  BuffFree();
  items_ = grown;
  heap_ = heap;
  capacity_ = static_cast<ULONG>(capacity);
  count_ = n;
  return true;
}

template <class T>
void Buffer<T>::Append(const Buffer* other) {
  if (!other || other->count_ == 0) return;
  ULONG old = count_, more = other->count_;
  if (uint64_t(old) + more > 0xFFFFFFFFu || !Resize(old + more)) {
    refuse("Buffer::Append (Buffer *)", kBufferErrNoMemory);
    return;
  }
  // An invalid source contributes zero elements; read after Resize, so appending to itself works.
  if (other->items_) std::memcpy(static_cast<void*>(items_ + old), other->items_, bytes(more));
}

template <class T>
void Buffer<T>::Copy(const Buffer& other) {
  if (&other == this) return;
  if (!other.isValid()) {
    Invalidate();
    return;
  }
  if (!Resize(other.count_)) {
    refuse("Buffer::Copy (Buffer &)", kBufferErrNoMemory);
    return;
  }
  if (items_) std::memcpy(static_cast<void*>(items_), other.items_, bytes(count_));
}

template <class T>
bool Buffer<T>::Subrange(const Buffer& other, UINT first, UINT last) {
  if (!other.isValid()) {
    Invalidate();
    return true;
  }
  int64_t f = static_cast<INT>(first), l = static_cast<INT>(last);
  if (f > l || !other.inside(f) || !other.inside(l)) {
    refuse("Buffer::Subrange (Buffer &, unsigned, unsigned)", kBufferErrIndex);
    return false;
  }
  if (&other == this) {
    Buffer copy(other);
    return copy.isValid() && Subrange(copy, first, last);
  }
  if (!Resize(static_cast<UINT>(l - f + 1))) {
    refuse("Buffer::Subrange (Buffer &, unsigned, unsigned)", kBufferErrNoMemory);
    return false;
  }
  std::memcpy(static_cast<void*>(items_), other.items_ + (f - other.baseIndex_), bytes(count_));
  return true;
}

template <class T>
bool Buffer<T>::Move(UINT first, UINT last, UINT dest) {
  int64_t f = static_cast<INT>(first), l = static_cast<INT>(last), d = static_cast<INT>(dest);
  if (!items_ || f > l || !inside(f) || !inside(l) || !(inside(d) || d == int64_t(baseIndex_) + count_)) {
    refuse("Buffer::Move (unsigned, unsigned, unsigned)", kBufferErrIndex);
    return false;
  }
  if (d == l + 1 || (d >= f && d <= l)) return true;
  UINT n = static_cast<UINT>(l - f + 1);
  Buffer block(n, 0, 0);
  if (!block.items_) {
    refuse("Buffer::Move (unsigned, unsigned, unsigned)", kBufferErrNoMemory);
    return false;
  }
  T* at = items_ - baseIndex_;  // at[i] is element i
  std::memcpy(static_cast<void*>(block.items_), at + f, bytes(n));
  if (d < f) {
    std::memmove(static_cast<void*>(at + d + n), at + d, bytes(f - d));
    std::memcpy(static_cast<void*>(at + d), block.items_, bytes(n));
  } else {
    std::memmove(static_cast<void*>(at + f), at + l + 1, bytes(d - l - 1));
    std::memcpy(static_cast<void*>(at + d - n), block.items_, bytes(n));
  }
  return true;
}

template <class T>
void Buffer<T>::Sort(int (*compare)(T*, T*)) {
  if (!items_ || count_ < 2) return;
  for (ULONG p = count_ - 1; p >= 1; --p)
    for (ULONG j = 0; j < p; ++j)
      if (compare(&items_[j], &items_[j + 1]) == 1) {
        T held = items_[j];
        items_[j] = items_[j + 1];
        items_[j + 1] = held;
      }
}

template <class T>
unsigned char* Buffer<T>::Archive(ULONG& size) {
  size = GetArchiveSize();
  uint64_t own = kBufferArchiveHeaderBytes + bytes(count_);
  if (size < own) return nullptr;
  auto* block = static_cast<unsigned char*>(i_malloc(size, 0));
  if (!block) return nullptr;
  const ULONG words[3] = {count_, static_cast<ULONG>(baseIndex_), growthStep_};
  for (int w = 0; w < 3; ++w)
    for (int b = 0; b < 4; ++b) block[w * 4 + b] = static_cast<unsigned char>(words[w] >> (8 * b));
  // An invalid buffer still knows its count; its elements are what Validate would give, zeros.
  if (items_)
    std::memcpy(block + kBufferArchiveHeaderBytes, items_, bytes(count_));
  else
    std::memset(block + kBufferArchiveHeaderBytes, 0, bytes(count_));
  return block;
}

// The storage is placed before anything changes, so a refused block leaves the buffer as it was.
// The growth step is reserved with the first block, so it has a limit of its own.
template <class T>
bool Buffer<T>::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  ULONG count = 0, base = 0, step = 0;
  if (!in.ReadU32(count) || !in.ReadU32(base) || !in.ReadU32(step) || bytes(count) > in.Left() ||
      bytes(step) > kBufferMaxRestoredStepBytes) {
    in.pos = start;
    err_Declare("Buffer::Restore (BoundedReader &)", ERR_ERROR, kBufferErrBlock, 2,
                ERR_PARAM_UNSIGNED, static_cast<unsigned>(count), ERR_PARAM_UNSIGNED,
                static_cast<unsigned>(in.Left()));
    return false;
  }
  uint64_t capacity = count == 0 ? 0 : step ? uint64_t(count) + step - count % step : count;
  T* items = nullptr;
  HANDLE heap = 0;
  if (capacity && !place(capacity, items, heap)) {
    in.pos = start;
    refuse("Buffer::Restore (BoundedReader &)", kBufferErrNoMemory);
    return false;
  }
  BuffFree();
  items_ = items;
  heap_ = heap;
  capacity_ = static_cast<ULONG>(capacity);
  count_ = count;
  baseIndex_ = static_cast<INT>(base);
  growthStep_ = step;
  if (count) in.Read(items_, bytes(count));
  return true;
}

// Element types velmar instantiates and exports; other modules build their own.
class VELMAR_API SVector;
class VELMAR_API DataErrorBuffer;
class VELMAR_API Element;
class VELMAR_API EnumObj;
class VELMAR_API MappedVector;
class VELMAR_API NewMappedVector;
class VELMAR_API TextString;

// One message of a list of cell errors: a position (both 0 for a general message) and its text.
struct VELMAR_API DataErrorStruct {
  INT row;
  INT column;
  TextString* text;
};

extern template class Buffer<float>;
extern template class Buffer<float*>;
extern template class Buffer<void**>;
extern template class Buffer<SVector*>;
extern template class Buffer<ULONG>;  // also the unsigned int instance: both are 32-bit
extern template class Buffer<DataErrorBuffer*>;
extern template class Buffer<DataErrorStruct>;
extern template class Buffer<Element*>;
extern template class Buffer<EnumObj*>;
extern template class Buffer<MappedVector*>;
extern template class Buffer<NewMappedVector*>;
extern template class Buffer<char>;
