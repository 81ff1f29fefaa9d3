#pragma once
// A small growable float array with a limited size below its full one: the row type of the
// triangular matrices. Base index 1.
#include "velmar/containers/buffer.h"

class VELMAR_API SVector : public Buffer<float> {
 public:
  SVector() : Buffer<float>(0, 1, 0), fullSize_(0) {}
  SVector(ULONG n, ULONG step) : Buffer<float>(n, 1, step), fullSize_(isValid() || n == 0 ? n : 0) {}
  ~SVector() override {}

  // Resizes from the full count; on success n is the full size.
  bool Resize(ULONG n);
  // Limits the count; a count past the full size is refused, so no read leaves the storage.
  bool LimitSize(ULONG n);
  void Copy(SVector& other);
  ULONG FullSize() const { return fullSize_; }

  ULONG GetArchiveSize() override;
  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override {
    ULONG size;
    return Archive(size);
  }
  bool Restore(BoundedReader& in) override;

 private:
  ULONG fullSize_;
};
