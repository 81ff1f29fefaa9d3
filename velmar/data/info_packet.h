#pragma once
// The base of every payload the change broadcast carries; receivers read the kind to know the
// payload's class.
#include "velmar/data/ref_class.h"

enum InfoPacketKind : int {
  INFO_MAPPING = 0,
  INFO_EXCLUDE = 1,
  INFO_PLOT = 2,
  INFO_DATA = 3,
  INFO_MERGING = 4,
};

class VELMAR_API InfoPacket : public RefClass {
 public:
  explicit InfoPacket(int kind) : kind_(kind) {}
  ~InfoPacket() override;

  int GetKind() const { return kind_; }

 private:
  const int kind_;
};
