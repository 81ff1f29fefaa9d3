#pragma once
// A growable byte buffer of typed elements in a fixed little-endian encoding without tags: the
// reader asks for the elements in the order they were added. Texts and byte blocks carry a 32-bit
// length; matrices their column and row counts and then single-precision values column by column.
// A buffer file is the 32-bit length of the elements, then the elements.
#include "ondrel/ondrel_api.h"
#include "platform/kernel/types.h"

class Matrix;
class Vector;

namespace ondrel {

class ONDREL_API MemBuffer {
 public:
  static constexpr ULONG kDefaultSize = 5000;

  MemBuffer();
  // A growth step of 0 takes the default, so every growth makes room.
  MemBuffer(ULONG capacity, ULONG growthStep);
  virtual ~MemBuffer();
  // One owner for the block: a copy would free it twice.
  MemBuffer(const MemBuffer&) = delete;
  MemBuffer& operator=(const MemBuffer&) = delete;
  MemBuffer(MemBuffer&& other) noexcept;
  MemBuffer& operator=(MemBuffer&& other) noexcept;

  // Room for n more bytes after the cursor, growing by whole steps; false when the block cannot
  // be had (the buffer is then as it was).
  bool EnsureSpace(ULONG n);
  bool EnsureItemAvailable(ULONG n) const;

  bool Add(const char* text);
  bool AddBuffer(const unsigned char* data, ULONG n);
  bool Add(const Matrix& m);
  bool Add(const Vector& v);
  bool Add(unsigned char v);
  bool Add(bool v);
  bool Add(float v);
  bool Add(double v);
  bool Add(int v);
  bool Add(unsigned int v);
  bool Add(long v);
  bool Add(unsigned long v);

  // A failed read leaves the cursor where it was.
  bool GetString(char* destination, ULONG destinationSize);
  bool GetBuffer(unsigned char* destination, ULONG destinationSize);
  bool Get(Matrix& m);
  bool Get(Vector& v);
  bool Get(unsigned char& v);
  bool Get(bool& v);
  bool Get(float& v);
  bool Get(double& v);
  bool Get(int& v);
  bool Get(unsigned int& v);
  bool Get(long& v);
  bool Get(unsigned long& v);
  // The length prefix at the cursor when its whole element lies in the buffer, else 0.
  ULONG GetElementLength() const;

  bool WriteBufferToFile(const char* path) const;
  // Loads the file's elements and positions the buffer on the first. A file that cannot be
  // read or states more than it holds leaves the buffer as it was.
  bool ReadBufferFromFile(const char* path);

  ULONG GetCursor() const { return cursor_; }
  ULONG GetCapacity() const { return capacity_; }
  ULONG GetGrowthStep() const { return step_; }
  const unsigned char* GetData() const { return data_; }
  // Back to the first element, to read what was written.
  void Rewind() { cursor_ = 0; }

 private:
  bool fits(unsigned long long bytes) const;
  bool put(const void* bytes, ULONG n);
  bool putPrefixed(const void* bytes, ULONG n);
  bool take(void* bytes, ULONG n);
  // The length prefix at the cursor when the prefix and n more bytes of it fit the capacity.
  bool prefixedLength(ULONG* length) const;

  ULONG cursor_ = 0;
  ULONG capacity_ = 0;
  ULONG step_ = kDefaultSize;
  unsigned char* data_ = nullptr;
};

}  // namespace ondrel
