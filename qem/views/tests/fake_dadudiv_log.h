#pragma once
// What the test renderer library records and answers. The test owns the log and hands it to the
// library (FakeDadudivAttach) after loading it; every entry then appends its call.
#include <cstdint>
#include <string>
#include <vector>

#include "grafon/drawing/mv_rect.h"

struct FakeDadudivCall {
  std::string name;
  const void* context;
  std::vector<double> numbers;        // the integer and floating arguments, in order
  std::vector<const void*> pointers;  // the object arguments, in order
};

struct FakeDadudivLog {
  std::vector<FakeDadudivCall> calls;
  std::vector<std::string> axisNames;  // the three texts of the last "_SHWSetAxisNames"
  std::string broadcastName;           // the text of the last broadcast's name
  int32_t shown = 1, handled = 1, expanded = 0;
  int32_t axisLabelType = 1, scalingType = 0, scalingPoints = 0, excludeOK = 0, reload = 0;
  int32_t changedOut = -1;  // written back through the broadcast's changed flag; -1 leaves it
  uint32_t bestSize = 0;
  _IRC printRect{0, 0, 0, 0}, copyRect{0, 0, 0, 0};

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const FakeDadudivCall& c : calls) out.push_back(c.name);
    return out;
  }
  // The calls of one entry, in order.
  std::vector<FakeDadudivCall> of(const std::string& name) const {
    std::vector<FakeDadudivCall> out;
    for (const FakeDadudivCall& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
};

using FakeDadudivAttachFn = void (*)(FakeDadudivLog*);
