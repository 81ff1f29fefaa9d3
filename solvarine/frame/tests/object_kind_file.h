#pragma once
// A file kind that writes chart objects, first among the object filters: Save Object needs one,
// and a workspace without the data store's delimited text kinds has none.
#include "qem/files/file.h"
#include "qem/files/io_descriptor.h"

class ObjectKindFile : public File {
 public:
  ObjectKindFile() : File(static_cast<FILE_TYPE_TAG>(40), nullptr) {}
  IoDescriptor* GenIoDescriptor() override {
    auto* io = new IoDescriptor(1);
    io->SetThirdFlag(true);
    (*io)[0].filter.Set("Objects (*.obj)|*.obj|");
    (*io)[0].extension.Set("obj");
    (*io)[0].code = 1;
    (*io)[0].saveable = 1;
    return io;
  }
};
