/*
 * Stores typed values as raw bytes at a cursor and reads them back from the same cursor. Writers
 * go through EnsureSpace and put, which grow the block; readers go through fits, take and
 * prefixedLength, which check against the capacity, and move the cursor only on success. The block
 * does not record where written data ends: after Rewind a read may run past the last element into
 * spare bytes, while a loaded buffer has a capacity equal to its data and stops exactly there.
 */
#include "ondrel/buffers/mem_buffer.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

// Values are copied with memcpy as they lie in memory, so the encoding is little-endian only on
// such a host.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the encoding is the host's byte order");

namespace ondrel {

namespace {

constexpr unsigned long long kMaxBlock = UINT32_MAX;
// A matrix without values carries no bytes that bound its other count, yet every column costs
// memory: such counts are held to this.
constexpr uint32_t kMaxEmptyMatrixCount = 65536;

unsigned char* newBlock(unsigned long long size) {
  if (size > kMaxBlock) return nullptr;
  // One byte for size 0 keeps null free to mean failure: a file with length 0 loads as an empty
  // buffer.
  return new (std::nothrow) unsigned char[size ? size : 1]();
}

}  // namespace

MemBuffer::MemBuffer() : MemBuffer(kDefaultSize, kDefaultSize) {}

MemBuffer::MemBuffer(ULONG capacity, ULONG growthStep)
    : step_(growthStep ? growthStep : kDefaultSize), data_(newBlock(capacity)) {
  if (data_) capacity_ = capacity;
}

MemBuffer::~MemBuffer() { delete[] data_; }

MemBuffer::MemBuffer(MemBuffer&& other) noexcept
    : cursor_(other.cursor_), capacity_(other.capacity_), step_(other.step_), data_(other.data_) {
  other.cursor_ = other.capacity_ = 0;
  other.data_ = nullptr;
}

MemBuffer& MemBuffer::operator=(MemBuffer&& other) noexcept {
  if (this != &other) {
    delete[] data_;
    cursor_ = std::exchange(other.cursor_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    // The source keeps its step, so it can grow again after losing its block.
    step_ = other.step_;
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

bool MemBuffer::EnsureSpace(ULONG n) {
  if (EnsureItemAvailable(n)) return true;
  // Not negative, since the check above failed; 0 when the bytes would end exactly at the
  // capacity, which already counts as full.
  const unsigned long long need = static_cast<unsigned long long>(cursor_) + n - capacity_;
  // Whole steps, and at least as many as the block already holds, so the copies of a long run
  // of appends add up to a constant per byte.
  const unsigned long long steps = std::max(need / step_ + 1, (capacity_ + step_ - 1ull) / step_);
  // Capacity 20, step 10, cursor 10, n 20: need is 10, both step counts are 2, and the block
  // becomes 40.
  unsigned long long grown = capacity_ + steps * step_;
  // Near the limit, doubling gives way to the fewest steps: 3000000000 bytes with step 5000 and 1
  // missing grow to 3000005000, not 6000000000.
  if (grown > kMaxBlock && need < kMaxBlock - capacity_) grown = capacity_ + (need / step_ + 1) * step_;
  unsigned char* block = grown > kMaxBlock ? nullptr : new (std::nothrow) unsigned char[grown];
  if (!block) return false;
  // Just the bytes before the cursor survive growth; after Rewind, elements ahead of it are
  // dropped. A moved-from buffer has no block to copy from.
  if (cursor_) std::memcpy(block, data_, cursor_);
  // Reads check against the capacity, so the bytes past the cursor are zero, never stale.
  std::memset(block + cursor_, 0, grown - cursor_);
  delete[] data_;
  data_ = block;
  capacity_ = static_cast<ULONG>(grown);
  return true;
}

bool MemBuffer::EnsureItemAvailable(ULONG n) const {
  return static_cast<unsigned long long>(cursor_) + n < capacity_;
}

// Reads may end exactly at the capacity, unlike appends, or the last element of a loaded file
// would be unreadable.
bool MemBuffer::fits(unsigned long long bytes) const { return cursor_ + bytes <= capacity_; }

bool MemBuffer::put(const void* bytes, ULONG n) {
  if (!EnsureSpace(n)) return false;
  if (n) std::memcpy(data_ + cursor_, bytes, n);
  cursor_ += n;
  return true;
}

bool MemBuffer::putPrefixed(const void* bytes, ULONG n) {
  // Room for prefix and body is taken in one request, so a failed allocation cannot leave a length
  // without its bytes.
  if (n > kMaxBlock - 4 || !EnsureSpace(n + 4)) return false;
  const uint32_t length = n;
  return put(&length, 4) && put(bytes, n);
}

bool MemBuffer::take(void* bytes, ULONG n) {
  if (!fits(n)) return false;
  std::memcpy(bytes, data_ + cursor_, n);
  cursor_ += n;
  return true;
}

bool MemBuffer::prefixedLength(ULONG* length) const {
  if (!fits(4)) return false;
  uint32_t n;
  std::memcpy(&n, data_ + cursor_, 4);
  if (!fits(4ull + n)) return false;
  *length = n;
  return true;
}

bool MemBuffer::Add(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  if (n > kMaxBlock - 4) return false;
  return putPrefixed(text, static_cast<ULONG>(n));
}

bool MemBuffer::AddBuffer(const unsigned char* data, ULONG n) {
  if (!data && n) return false;
  return putPrefixed(data, n);
}

bool MemBuffer::Add(const Matrix& m) {
  const uint32_t c = m.GetCols(), r = m.GetRows();
  const unsigned long long bytes = 8ull + 4ull * c * r;
  // All the room is reserved here, so the puts below cannot fail midway; 2 columns of 3 rows need
  // 8 + 24 = 32 bytes.
  if (bytes > kMaxBlock || !EnsureSpace(static_cast<ULONG>(bytes))) return false;
  put(&c, 4);
  put(&r, 4);
  for (ULONG col = 1; col <= c; ++col)
    for (ULONG row = 1; row <= r; ++row) {
      const float v = m.Get(col, row);
      put(&v, 4);
    }
  return true;
}

bool MemBuffer::Add(const Vector& v) {
  const uint32_t n = v.Size();
  const unsigned long long bytes = 4ull + 4ull * n;
  if (bytes > kMaxBlock || !EnsureSpace(static_cast<ULONG>(bytes))) return false;
  put(&n, 4);
  for (ULONG i = 1; i <= n; ++i) {
    const float x = v.Get(i);
    put(&x, 4);
  }
  return true;
}

bool MemBuffer::Add(unsigned char v) { return put(&v, 1); }
bool MemBuffer::Add(bool v) {
  const unsigned char b = v ? 1 : 0;
  return put(&b, 1);
}
bool MemBuffer::Add(float v) { return put(&v, 4); }
bool MemBuffer::Add(double v) { return put(&v, 8); }
bool MemBuffer::Add(int v) { return put(&v, 4); }
bool MemBuffer::Add(unsigned int v) { return put(&v, 4); }
// Stored in four bytes whatever the width of long: 0x100000005 becomes 5, and Get widens a stored
// -3 back with its sign.
bool MemBuffer::Add(long v) { return Add(static_cast<int>(v)); }
bool MemBuffer::Add(unsigned long v) { return Add(static_cast<unsigned int>(v)); }

bool MemBuffer::GetString(char* destination, ULONG destinationSize) {
  ULONG n;
  // A text needs n + 1 bytes of room for its terminator: abc is refused with 3 and read with 4.
  if (!destination || !prefixedLength(&n) || n >= destinationSize) return false;
  std::memcpy(destination, data_ + cursor_ + 4, n);
  destination[n] = '\0';
  cursor_ += 4 + n;
  return true;
}

bool MemBuffer::GetBuffer(unsigned char* destination, ULONG destinationSize) {
  ULONG n;
  if (!prefixedLength(&n) || n > destinationSize || (!destination && n)) return false;
  if (n) std::memcpy(destination, data_ + cursor_ + 4, n);
  cursor_ += 4 + n;
  return true;
}

bool MemBuffer::Get(Matrix& m) {
  if (!fits(8)) return false;
  uint32_t c, r;
  std::memcpy(&c, data_ + cursor_, 4);
  std::memcpy(&r, data_ + cursor_ + 4, 4);
  // In 64 bits, so counts read from a file cannot wrap past the check.
  if (!fits(8ull + 4ull * c * r)) return false;
  if ((c == 0 || r == 0) && (c > kMaxEmptyMatrixCount || r > kMaxEmptyMatrixCount)) return false;
  // The cursor moves after the values, so a refused Resize leaves it on the counts.
  if (!m.Resize(c, r)) return false;
  const unsigned char* values = data_ + cursor_ + 8;
  for (ULONG col = 1; col <= c; ++col)
    for (ULONG row = 1; row <= r; ++row, values += 4) {
      float v;
      std::memcpy(&v, values, 4);
      m.Set(col, row, v);
    }
  cursor_ += 8 + 4 * c * r;
  return true;
}

bool MemBuffer::Get(Vector& v) {
  if (!fits(4)) return false;
  uint32_t n;
  std::memcpy(&n, data_ + cursor_, 4);
  if (!fits(4ull + 4ull * n) || !v.Resize(n)) return false;
  const unsigned char* values = data_ + cursor_ + 4;
  for (ULONG i = 1; i <= n; ++i, values += 4) {
    float x;
    std::memcpy(&x, values, 4);
    v.Set(i, x);
  }
  cursor_ += 4 + 4 * n;
  return true;
}

bool MemBuffer::Get(unsigned char& v) { return take(&v, 1); }
bool MemBuffer::Get(bool& v) {
  unsigned char b;
  if (!take(&b, 1)) return false;
  v = b != 0;
  return true;
}
bool MemBuffer::Get(float& v) { return take(&v, 4); }
bool MemBuffer::Get(double& v) { return take(&v, 8); }
bool MemBuffer::Get(int& v) { return take(&v, 4); }
bool MemBuffer::Get(unsigned int& v) { return take(&v, 4); }
bool MemBuffer::Get(long& v) {
  int32_t x;
  if (!take(&x, 4)) return false;
  v = x;
  return true;
}
bool MemBuffer::Get(unsigned long& v) {
  uint32_t x;
  if (!take(&x, 4)) return false;
  v = x;
  return true;
}

ULONG MemBuffer::GetElementLength() const {
  ULONG n;
  return prefixedLength(&n) ? n : 0;
}

bool MemBuffer::WriteBufferToFile(const char* path) const {
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return false;
  // What lies before the cursor is written: after Rewind, or midway through reading, the file is
  // cut there.
  const uint32_t length = cursor_;
  bool ok = std::fwrite(&length, 4, 1, f) == 1;
  if (ok && length) ok = std::fwrite(data_, length, 1, f) == 1;
  // fclose flushes the last bytes, so its failure means the file may be incomplete.
  return std::fclose(f) == 0 && ok;
}

bool MemBuffer::ReadBufferFromFile(const char* path) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  struct stat st;
  uint32_t length = 0;
  bool ok = ::fstat(fileno(f), &st) == 0 && std::fread(&length, 4, 1, f) == 1;
  // The stated length may not exceed what the file holds after it.
  ok = ok && static_cast<unsigned long long>(length) + 4 <= static_cast<unsigned long long>(st.st_size);
  // The size check comes first, so a short file stating 4 GB is refused without an allocation.
  unsigned char* block = ok ? newBlock(length) : nullptr;
  ok = block && (length == 0 || std::fread(block, length, 1, f) == 1);
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    delete[] block;
    return false;
  }
  delete[] data_;
  data_ = block;
  // Capacity equals the data: reads stop at its end, and an append there grows first.
  capacity_ = length;
  cursor_ = 0;
  step_ = kDefaultSize;
  return true;
}

}  // namespace ondrel
