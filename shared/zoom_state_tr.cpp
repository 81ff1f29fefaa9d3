/*
 * Copies two corners in and out by value, so a state keeps no pointer into the caller's arrays.
 * The six-number Set packs its arguments into two arrays and passes them to the array form.
 */
#include "shared/zoom_state_tr.h"

#include <algorithm>

#include "shared/type_id_registry.h"

ZoomStateTR::ZoomStateTR() : m_dFirst{0, 0, 0}, m_dSecond{0, 0, 0} { m_uType = kTypeZoomStateTR; }

void ZoomStateTR::Set(double x1, double y1, double z1, double x2, double y2, double z2) {
  const double first[3] = {x1, y1, z1}, second[3] = {x2, y2, z2};
  Set(first, second);
}

void ZoomStateTR::Set(const double first[3], const double second[3]) {
  std::copy(first, first + 3, m_dFirst);
  std::copy(second, second + 3, m_dSecond);
}

void ZoomStateTR::Get(double first[3], double second[3]) const {
  std::copy(m_dFirst, m_dFirst + 3, first);
  std::copy(m_dSecond, m_dSecond + 3, second);
}
