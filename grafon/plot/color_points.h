#pragma once
// Splits plotted points into colour groups, by a class vector or by point number, and answers
// the colour of a point. Colours repeat cyclically over the classes.
#include "grafon/grafon_api.h"
#include <vector>

#include "platform/kernel/types.h"

class ColorBuffer;
class MappedMatrix;
class Vector;

class GRAFON_API ColorPoints {
 public:
  ColorPoints(ColorBuffer* colours, UINT points);
  ColorPoints(ULONG colour, UINT points);
  ColorPoints(const ColorPoints&) = delete;
  ColorPoints& operator=(const ColorPoints&) = delete;
  ~ColorPoints();

  // points: [count, p1 ... pcount], 1-based point numbers.
  bool AssignPoints(const UINT* points, Vector* classes);
  bool AssignPoints(MappedMatrix* matrix, Vector* classes);
  ULONG GetPtColor(UINT ordinal) const;
  UINT GetGroupCount() const { return groupCount_; }
  // The colour of every point 1..n at out[point], in one pass over the groups; a point of no
  // group keeps the fallback.
  void FillColors(std::vector<ULONG>& out, UINT n, ULONG fallback) const;
  // The place of every point's group in the drawing order at out[point]; a point of no group
  // gets the group count.
  void FillGroups(std::vector<UINT>& out, UINT n) const;
  bool IsEmpty() const { return !groups_; }
  // Differs between objects and changes with every assignment: what a cache of colours keys on.
  unsigned long Serial() const { return serial_; }

 private:
  void Allocate(UINT points);
  void FreeGroups();
  bool Compact(UINT count);

  // Each group: [member count, members ..., colour index].
  UINT** groups_ = nullptr;
  UINT groupCount_ = 0;
  ColorBuffer* colours_ = nullptr;
  unsigned long serial_ = NextSerial();
  static unsigned long NextSerial();
};
