#pragma once
// What every typed member of NVector shares: its type id and element type, the typed element
// access, and the scans. A member adds its constructors and its Get and Set, which convert
// from and to the records of certain other types.
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "shared/n_vector.h"
#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"

// A refusal of another record type by a typed operation: declared with "<member><suffix>".
inline void RefuseRecordType(const char* member, const char* suffix) {
  err_Declare((std::string(member) + suffix).c_str(), ERR_ERROR, kMsgWrongRecordType, 0);
}

// Self is the member class: it names itself in kName and may replace GetIdx and SetIdx with
// its conversions.
template <class T, ULONG kType, class Self>
class NVectorOf : public NVector {
 public:
  typedef T Element;
  static constexpr ULONG kTypeId = kType;

  explicit NVectorOf(BYTE n) : NVector(n) { SetType(); }

  template <class... I>
  T Get(I... indices) {
    auto idx = MakeIndices(indices...);
    return static_cast<Self*>(this)->GetIdx(idx.v, idx.count);
  }
  template <class... I>
  bool Set(T value, I... indices) {
    auto idx = MakeIndices(indices...);
    return static_cast<Self*>(this)->SetIdx(value, idx.v, idx.count);
  }
  template <class... I>
  T* Ref(I... indices) {
    auto idx = MakeIndices(indices...);
    return RefIdx(idx.v, idx.count);
  }
  bool Copy(Self* other) { return Duplicate(other); }

  T GetIdx(const ULONG* indices, ULONG count) { return GetOwn(indices, count, "::Get (unsigned long uIndex0, ...)"); }
  bool SetIdx(T value, const ULONG* indices, ULONG count) { return SetOwn(value, indices, count, "::Set (...)"); }
  // The growing element reference; another type is refused.
  T* RefIdx(const ULONG* indices, ULONG count) {
    if (m_uType != kType) {
      RefuseRecordType(Self::kName, "::Ref (unsigned long uIndex0, ...)");
      return nullptr;
    }
    return IndexCountFits(count) ? static_cast<T*>(Reference(indices)) : nullptr;
  }

  void SetType() {
    m_uType = kType;
    m_uElementWidth = sizeof(T);
  }

  // Of the own data; float and double match within tolerance, the integers exactly.
  bool Contains(T value, T tolerance = T()) const { return MembersMatching(value, tolerance) > 0; }
  ULONG MembersMatching(T value, T tolerance = T()) const {
    if (m_uType != kType || !m_pData) return 0;
    const T* v = reinterpret_cast<const T*>(m_pData);
    ULONG count = 0;
    for (ULONG i = 0; i < NumElements(); ++i)
      if (Matches(v[i], value, tolerance)) ++count;
    return count;
  }
  bool Range(T& min, T& max) {
    if (m_uType != kType || !Begin()) return false;
    bool any = false;
    do {
      const T* p = RefTraversal();
      if (!p) continue;
      if (!any || *p < min) min = *p;
      if (!any || *p > max) max = *p;
      any = true;
    } while (Next());
    End();
    return any;
  }
  T* RefTraversal() { return m_uType == kType ? static_cast<T*>(ReferenceTraversal()) : nullptr; }

  static bool Matches(T a, T value, T tolerance) {
    if constexpr (std::is_floating_point<T>::value)
      return std::fabs(static_cast<double>(a) - value) <= tolerance;
    else
      return a == value;
  }

 protected:
  // Sizes given at construction; none leaves the record empty.
  template <class... S>
  void SizeAtBirth(S... sizes) {
    auto s = MakeIndices(sizes...);
    if (s.count) InitSizes(s.v, s.count);
  }
  // The own element, never growing: `outside` beyond the extent; another type declared, 0.
  T GetOwn(const ULONG* indices, ULONG count, const char* suffix, T outside = T()) {
    if (m_uType != kType) {
      RefuseRecordType(Self::kName, suffix);
      return T();
    }
    T v;
    return IndexCountFits(count) && ElementAs(indices, v) ? v : outside;
  }
  bool SetOwn(T value, const ULONG* indices, ULONG count, const char* suffix) {
    if (m_uType != kType) {
      RefuseRecordType(Self::kName, suffix);
      return false;
    }
    return IndexCountFits(count) && Assign(&value, indices);
  }
  // An element of a record of another numeric type, by that type; false outside its extent.
  template <class U>
  bool OtherElement(const ULONG* indices, ULONG count, U& out) {
    return IndexCountFits(count) && ElementAs(indices, out);
  }
  template <class U>
  bool AssignOther(U value, const ULONG* indices, ULONG count) {
    return IndexCountFits(count) && Assign(&value, indices);
  }
};

// Saturating truncation of a floating value to an integer type.
template <class I, class F>
I TruncateTo(F value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<F>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  if (value <= static_cast<F>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  return static_cast<I>(value);
}

// Clamped to the float range the numerics use as the missing value, then narrowed.
inline float ClampToFloat(double value) {
  if (value > 1e38) value = 1e38;
  if (value < -1e38) value = -1e38;
  return static_cast<float>(value);
}
