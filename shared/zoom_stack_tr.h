#pragma once
// The zoom history of one plot kind: a stack of zoom states whose bottom is the base view.
#include "shared/stack_tr.h"
#include "shared/zoom_state_tr.h"

class VELMAR_API ZoomStackTR : public StackTR {
 public:
  ZoomStackTR();

  bool PushState(double x1, double y1, double z1, double x2, double y2, double z2);
  bool PushState(const double first[3], const double second[3]);
  // Clears the history and makes the given state the base.
  bool Reset(const double first[3], const double second[3]);
  // The bottom state; zeros when empty.
  void GetBase(double first[3], double second[3]) const;
  // The top state, or the base when empty.
  void GetCurrent(double first[3], double second[3]) const;
  bool IsAtBase() const { return Count() <= 1; }
  ULONG PopToBase();
  // Steps back one state and gives the state left behind; the base itself is never popped.
  void Undo(double first[3], double second[3]);

 private:
  static void GetState(TagRef* state, double first[3], double second[3]);
};
