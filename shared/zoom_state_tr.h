#pragma once
// One zoom state of a plot: two corners of three doubles each (x, y, z).
#include "shared/tag_ref.h"

class VELMAR_API ZoomStateTR : public TagRef {
 public:
  double m_dFirst[3];
  double m_dSecond[3];

  ZoomStateTR();

  void Set(double x1, double y1, double z1, double x2, double y2, double z2);
  void Set(const double first[3], const double second[3]);
  void Get(double first[3], double second[3]) const;
};
