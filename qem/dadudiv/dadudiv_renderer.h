#pragma once
// What the context block points to: the cloud and its rotation thread.
#include "qem/dadudiv/spin_cloud.h"
#include "qem/dadudiv/spin_thread.h"

struct DadudivContext;

struct DadudivRenderer {
  SpinCloud cloud;
  SpinThread thread{cloud};

  // The renderer whose address the context's first 8 bytes hold; null for none.
  static DadudivRenderer* Of(DadudivContext* context);
  static void Attach(DadudivContext* context, DadudivRenderer* renderer);
};
