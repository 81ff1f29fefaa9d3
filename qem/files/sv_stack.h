#pragma once
// A last-in first-out list of data-store node handles.
#include "interfaces/storvane.h"
#include "qem/qem_api.h"

struct SvStackNode {
  STOR_VANE_ID handle;
  SvStackNode* next;
};

class QEM_API SvStack {
 public:
  SvStack() = default;
  ~SvStack();  // pops everything
  SvStack(const SvStack&) = delete;
  SvStack& operator=(const SvStack&) = delete;

  // False when there is no memory for the entry.
  bool Push(STOR_VANE_ID handle);
  // The newest handle, 0 when empty.
  STOR_VANE_ID Pop();
  bool Empty() const { return top_ == nullptr; }

 private:
  SvStackNode* top_ = nullptr;
};
