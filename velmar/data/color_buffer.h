#pragma once
// An ordered list of COLORREF colours (0x00BBGGRR): the colour sequence of a plot, repeating when
// there are more classes or traces than colours. The buffer may hold more slots than colours.
#include "velmar/containers/buffer.h"

class VELMAR_API ColorBuffer : public Buffer<ULONG> {
 public:
  ColorBuffer(UINT n, INT base, UINT step, UINT value);
  ColorBuffer(ColorBuffer& other);
  // Reads "/NAME/NAME..." and leaves text at its end. A text that does not start with '/' is
  // refused (empty list, text unmoved): a bare text has no length to read an archive by.
  explicit ColorBuffer(const char*& text);
  // The buffer archive form, read from a block of known length; block advances past it.
  ColorBuffer(const unsigned char*& block, ULONG length);
  ~ColorBuffer() override;

  void Initialize();
  void Add(ULONG colour);
  void Add(UINT red, UINT green, UINT blue);
  void Insert(UINT i, ULONG colour);
  void Insert(UINT i, UINT red, UINT green, UINT blue);
  ULONG Set(UINT i, ULONG colour);
  ULONG Set(UINT i, UINT red, UINT green, UINT blue);
  // Position i modulo the number of colours. An empty list answers a scratch black slot.
  ULONG& operator[](UINT i);
  void Delete(UINT i);
  char* Report();  // new[] text; the caller deletes it as an array
  unsigned char* ArchiveMS(ULONG& size);  // from i_malloc; the caller frees it with i_free

  UINT GetTotal() const { return total_; }
  void SetTotal(UINT total) { total_ = total; }
  UINT GetUserValue() const { return userValue_; }

  static ULONG Pack(UINT red, UINT green, UINT blue) {
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
  }

 private:
  bool GrowIfFull();
  void ReadNames(const char*& text);

  UINT total_ = 0;
  UINT userValue_ = 0;
  ULONG scratch_ = 0;
};
