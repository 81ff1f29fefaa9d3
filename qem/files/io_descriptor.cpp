#include "qem/files/io_descriptor.h"

IoDescriptor::IoDescriptor(ULONG count)
    : count_(count < kIoMaxEntries ? count : kIoMaxEntries), subType_(0), loadFlag_(1), saveFlag_(0), thirdFlag_(0),
      reserved_(0) {}
