/*
 * Times draws in milliseconds from MarkTime to RecordTime, adding them up only while benchmarking
 * is on.
 */
#include "grafon/plot/point_graph.h"

#include "platform/kernel/local_time.h"

void ImGraph::MarkTime() { markTime_ = GetTickCount(); }

void ImGraph::RecordTime() {
  if (!benchMarking_) return;
  ++timedDraws_;
  lastElapsed_ = GetTickCount() - markTime_;
  totalTime_ += lastElapsed_;
}
