#pragma once
// The payload of "exclusion set renamed": the set's handle and its new name.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/info_packet.h"

class MvName;

class QEM_API ExcludeInfo : public InfoPacket {
 public:
  ExcludeInfo(ULONG handle, MvName* name);
  ~ExcludeInfo() override;
  ExcludeInfo(const ExcludeInfo&) = delete;
  ExcludeInfo& operator=(const ExcludeInfo&) = delete;
  ULONG GetHandle() const { return handle_; }
  MvName* GetName() const { return name_; }

 private:
  ULONG handle_;
  MvName* name_;
};
