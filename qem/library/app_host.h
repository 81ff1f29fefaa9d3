#pragma once
// The few operations of the host's MvApplication that the library state calls, kept behind a
// small table that the host bridge installs, so the library state does not depend on the bridge's
// class. With no table installed the calls do nothing.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class MvApplication;

class AppHost {
 public:
  virtual HINSTANCE GetInstance(MvApplication* app) = 0;
  // Sends the update topic: with an update record of the kind and no object, or with no record
  // when the kind is negative.
  virtual void Update(MvApplication* app, const char* topic, int kind) = 0;

 protected:
  ~AppHost() = default;
};

// Installs the table (null removes it) and answers the previous one.
QEM_API AppHost* qemSetAppHost(AppHost* host);
