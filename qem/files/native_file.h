#pragma once
// The file object of the native project file: every operation goes to its SolvarineFile.
#include "qem/files/file.h"
#include "qem/files/solvarine_file.h"

class QEM_API NativeFile : public File {
 public:
  explicit NativeFile(IShareData* sv) : File(kFileTypeNative, sv) {}

  ULONG Load(const char* name, IoDescriptor* io) override;
  SlvData* LoadData(MvName* name, IoDescriptor* io) override;
  bool Save(const char* name, ULONG subType) override;
  bool SaveMatrix(const char* name, const char* title, Matrix* matrix, MvNames* columns, MvNames* rows,
                  ULONG subType) override;
  IoDescriptor* GenIoDescriptor() override { return adapter_.GetIoDescriptor(); }

  SolvarineFile& Adapter() { return adapter_; }

 private:
  SolvarineFile adapter_;
};
