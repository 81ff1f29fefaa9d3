#pragma once
// The point symbols a plot frame may draw in place of its curves; the list holds a reference to
// each.
#include "grafon/grafon_api.h"
#include <vector>

#include "platform/kernel/types.h"

class MonoBitMap;

class GRAFON_API PointSeq {
 public:
  PointSeq() { symbols_.reserve(4); }
  PointSeq(const PointSeq&) = delete;
  PointSeq& operator=(const PointSeq&) = delete;
  ~PointSeq() { Clear(); }

  void Add(MonoBitMap* symbol);
  void Clear();
  UINT Count() const { return static_cast<UINT>(symbols_.size()); }
  MonoBitMap* At(UINT i) const { return i < symbols_.size() ? symbols_[i] : nullptr; }

 private:
  std::vector<MonoBitMap*> symbols_;
};
