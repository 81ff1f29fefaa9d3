#pragma once
// The root of the framework's classes: objects that arrays hold and that are deleted through it.
#include "platform/mfc/mfc_api.h"

class MFC_API CObject {
 public:
  CObject() {}
  virtual ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};
