/*
 * Pushes zoom states onto the inherited stack and copies their corners back out as plain arrays.
 * Item 0 is the top, the current view, and item -1 is the bottom, the base view. The getters and
 * Undo read through one helper that gives zeros for a null state.
 */
#include "shared/zoom_stack_tr.h"

#include "shared/type_id_registry.h"

ZoomStackTR::ZoomStackTR() {
  m_uType = kTypeZoomStackTR;
  m_uAcceptedType = kTypeZoomStateTR;
}

bool ZoomStackTR::PushState(double x1, double y1, double z1, double x2, double y2, double z2) {
  const double first[3] = {x1, y1, z1}, second[3] = {x2, y2, z2};
  return PushState(first, second);
}

bool ZoomStackTR::PushState(const double first[3], const double second[3]) {
  ZoomStateTR* state = new ZoomStateTR;
  if (!state) return false;
  state->Set(first, second);
  bool pushed = Push(state);
  state->ShakeTag();  // the stack's tag keeps it; a refused state goes at once
  return pushed;
}

bool ZoomStackTR::Reset(const double first[3], const double second[3]) {
  Clear();
  return PushState(first, second);
}

void ZoomStackTR::GetState(TagRef* state, double first[3], double second[3]) {
  if (state) {
    static_cast<ZoomStateTR*>(state)->Get(first, second);
    return;
  }
  for (int k = 0; k < 3; ++k) first[k] = second[k] = 0.0;
}

void ZoomStackTR::GetBase(double first[3], double second[3]) const { GetState(Count() ? Item(-1) : nullptr, first, second); }

void ZoomStackTR::GetCurrent(double first[3], double second[3]) const {
  if (Count())
    GetState(Item(0), first, second);
  else
    GetBase(first, second);
}

// Returns 1 once only the base is left, or 0 if the stack was already empty.
ULONG ZoomStackTR::PopToBase() {
  while (Count() > 1) Pop();
  return Count();
}

void ZoomStackTR::Undo(double first[3], double second[3]) {
  // With states A, B and C this pops C and gives its corners; with A alone it reads A and leaves
  // it in place.
  TagRef* state = Count() >= 2 ? Pop() : Item(0);
  // The temporary tag holds the state while its corners are copied and comes off afterwards.
  ULONG hold = state ? state->Tag() : 0;
  GetState(state, first, second);
  if (hold) state->UnTag(hold);
}
