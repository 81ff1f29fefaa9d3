#pragma once
// A model the workspace holds. Reference counted: a queued prediction keeps one reference.
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class QEM_API MvModel : public RefClass {
 public:
  MvModel() = default;
  ~MvModel() override = default;
  MvModel(const MvModel&) = delete;
  MvModel& operator=(const MvModel&) = delete;
};
