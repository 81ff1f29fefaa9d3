/*
 * Holds one reference on the name, when there is one, until the packet dies.
 */
#include "qem/workspace/exclude_info.h"

#include "velmar/data/mv_name.h"

ExcludeInfo::ExcludeInfo(ULONG handle, MvName* name) : InfoPacket(INFO_EXCLUDE), handle_(handle), name_(name) {
  if (name_) name_->AddRef();
}

ExcludeInfo::~ExcludeInfo() {
  if (name_) name_->Release();
}
