#pragma once
// The options of an MCR run: the assumed number of sources. MCR keeps no option preferences;
// the options start from their defaults each time the library starts.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/options.h"

class QEM_API CRESOptions : public Options {
 public:
  CRESOptions();
  ~CRESOptions() override;
  CRESOptions(const CRESOptions&) = delete;
  CRESOptions& operator=(const CRESOptions&) = delete;

  // Two sources.
  void Init();
  void Copy(const CRESOptions* other);
  // "%i sources", from i_malloc (free it with i_free).
  char* GetLogText() override;

  void SetComponents(ULONG n) { sources_ = n; }
  ULONG GetComponents() const { return sources_; }

 private:
  ULONG sources_;
};
