#pragma once
// The framework's growable arrays: of object pointers (which the array does not own) and of
// unsigned words.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/mfc/object.h"

template <class T>
class CTypedArray : public CObject {
 public:
  int GetSize() const { return static_cast<int>(items_.size()); }
  int GetUpperBound() const { return GetSize() - 1; }
  // Grows with zeros or shrinks to n; a negative n empties the array.
  void SetSize(int n) { items_.resize(n > 0 ? static_cast<size_t>(n) : 0u, T()); }
  void RemoveAll() { items_.clear(); }
  // Index checked: outside the array reads a zero value and writes nothing.
  T GetAt(int i) const { return inside(i) ? items_[static_cast<size_t>(i)] : T(); }
  void SetAt(int i, T value) {
    if (inside(i)) items_[static_cast<size_t>(i)] = value;
  }
  // Sets the element, growing the array to hold it.
  void SetAtGrow(int i, T value) {
    if (i < 0) return;
    if (i >= GetSize()) SetSize(i + 1);
    items_[static_cast<size_t>(i)] = value;
  }
  int Add(T value) {
    items_.push_back(value);
    return GetUpperBound();
  }
  void RemoveAt(int i, int count = 1) {
    if (!inside(i) || count <= 0) return;
    size_t end = std::min(items_.size(), static_cast<size_t>(i) + static_cast<size_t>(count));
    items_.erase(items_.begin() + i, items_.begin() + static_cast<std::ptrdiff_t>(end));
  }
  void Copy(const CTypedArray& other) { items_ = other.items_; }
  T operator[](int i) const { return GetAt(i); }
  const T* GetData() const { return items_.data(); }

 private:
  bool inside(int i) const { return i >= 0 && i < GetSize(); }
  std::vector<T> items_;
};

class CObArray : public CTypedArray<CObject*> {};
class CUIntArray : public CTypedArray<UINT> {};
