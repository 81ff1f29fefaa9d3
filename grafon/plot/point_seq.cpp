/*
 * Keeps a list of symbols, taking one reference per Add and releasing them in Clear.
 */
#include "grafon/plot/point_seq.h"

#include "grafon/drawing/mono_bitmap.h"

void PointSeq::Add(MonoBitMap* symbol) {
  if (!symbol) return;
  symbol->AddRef();
  symbols_.push_back(symbol);
}

void PointSeq::Clear() {
  for (MonoBitMap* s : symbols_) s->Release();
  symbols_.clear();
}
