#pragma once
// A named file of typed objects: each saved object is a record of its type id, the size of its
// archive block, and the block. Reading makes the object again from its type id.
#include <cstdio>

#include "velmar/data/mv_name.h"
#include "velmar/data/set_manager.h"

class VELMAR_API MvhlFile : public Element {
 public:
  MvhlFile(const char* path, unsigned mode);
  MvhlFile(MvName* path, unsigned mode);  // keeps the name with a reference
  ~MvhlFile() override;                   // releases the name; the stream is closed by Close
  MvhlFile(const MvhlFile&) = delete;
  MvhlFile& operator=(const MvhlFile&) = delete;

  const char* GetName() override;
  void SetName(const char* path) override;
  virtual bool Open(bool readOnly = false);  // "rb" or "rb+"
  virtual bool Create();                     // "wb+"
  virtual bool Close();

  bool Save(const void* bytes, unsigned n);
  bool Load(void* bytes, unsigned n);
  bool Seek(ULONG offset);
  bool Save(DataType* object);
  // The next record's object with one reference, or null: an unknown type is left unread; a record
  // whose size runs past the end of the file, or whose block does not restore, is refused.
  DataType* Load();
  // The offset of the first occurrence of text from where the stream stands, or -1.
  LONG Find(const char* text);

  unsigned GetMode() const { return mode_; }
  ULONG GetPosition() const { return position_; }
  bool HasError() const { return error_ != 0; }

 private:
  bool Reopen(const char* mode);
  DataType* MakeEmpty(ULONG type);
  long BytesLeft();

  MvName* path_;
  unsigned mode_;
  std::FILE* stream_ = nullptr;
  ULONG position_ = 0;
  int error_ = 0;
};
