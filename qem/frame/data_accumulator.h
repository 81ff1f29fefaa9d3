#pragma once
// A paged store of pointers that never moves what it holds: pages of a fixed count of slots,
// each page made the first time one of its slots is touched.
#include <cstring>

#include "platform/owl/gadget.h"
#include "qem/frame/mv_button_gadget.h"
#include "velmar/containers/buffer.h"
#include "velmar/memory/heap_manager.h"

template <class T>
class TDataAccumulator {
 public:
  explicit TDataAccumulator(UINT pageSize) : pages_(0, 0, 1), pageSize_(pageSize ? pageSize : 1) {}
  // Frees the pages, not the objects.
  virtual ~TDataAccumulator() {
    for (UINT p = 0; p < pages_.Size(); ++p)
      if (pages_[static_cast<INT>(p)]) i_free(pages_[static_cast<INT>(p)]);
  }
  TDataAccumulator(const TDataAccumulator&) = delete;
  TDataAccumulator& operator=(const TDataAccumulator&) = delete;

  T& operator[](UINT n) {
    INT page = static_cast<INT>(n / pageSize_);
    T*& slots = pages_[page];
    if (!slots) slots = static_cast<T*>(i_malloc0(static_cast<ULONG>(pageSize_ * sizeof(T)), 0));
    static T none;
    if (!slots) {
      none = T();
      return none;
    }
    return slots[n % pageSize_];
  }
  // Slots in the pages made so far.
  UINT Size() {
    UINT made = 0;
    for (UINT p = 0; p < pages_.Size(); ++p)
      if (pages_[static_cast<INT>(p)]) ++made;
    return made * pageSize_;
  }
  UINT SizeOf() { return static_cast<UINT>(Size() * sizeof(T)) + pages_.SizeOf(); }
  UINT PageSize() const { return pageSize_; }

 protected:
  Buffer<T*> pages_;
  UINT pageSize_;
};

// Stores of the objects the ribbon makes; each deletes what it stores.
template <class T>
class TObjectAccumulator : public TDataAccumulator<T*> {
 public:
  explicit TObjectAccumulator(UINT pageSize) : TDataAccumulator<T*>(pageSize) {}
  ~TObjectAccumulator() override {
    for (UINT i = 0; i < count_; ++i) delete (*this)[i];
  }
  void Append(T* object) { (*this)[count_++] = object; }
  UINT GetCount() const { return count_; }

 private:
  UINT count_ = 0;
};

class BtnGadgetAccumulator : public TObjectAccumulator<MvButtonGadget> {
 public:
  using TObjectAccumulator::TObjectAccumulator;
};

class SepGadgetAccumulator : public TObjectAccumulator<TSeparatorGadget> {
 public:
  using TObjectAccumulator::TObjectAccumulator;
};
