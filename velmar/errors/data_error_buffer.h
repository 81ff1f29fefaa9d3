#pragma once
// Error messages with a position (both 0 for a general message), collected per run to be shown
// with the data: a list of messages, and a list of such lists. A message list holds one reference
// on each message's text; the list of lists does not own the lists it names.
#include "platform/kernel/types.h"
#include "velmar/containers/buffer.h"
#include "velmar/velmar_api.h"

class TextString;

class VELMAR_API DataErrorBuffer : public Buffer<DataErrorStruct> {
 public:
  DataErrorBuffer() : DataErrorBuffer(0, 1, 1) {}
  DataErrorBuffer(int count, int baseIndex, int growth);
  // Releases each message's text once.
  ~DataErrorBuffer() override;
  DataErrorBuffer(const DataErrorBuffer&) = delete;
  DataErrorBuffer& operator=(const DataErrorBuffer&) = delete;

  // Appends a message holding text (one reference added); false when out of memory.
  bool AddError(int row, int column, TextString* text);
  // Appends a message with a new text of its own.
  bool AddError(int row, int column, const char* text);
  bool Empty() const { return Size() == 0; }

  // The message at index i of this list, or null outside it.
  DataErrorStruct* Entry(int i);

  // Messages hold pointers, which never come from outside: refused with a declared error.
  bool Restore(BoundedReader& in) override;
  using Buffer<DataErrorStruct>::Restore;
};

class VELMAR_API DataErrorBufferList : public Buffer<DataErrorBuffer*> {
 public:
  DataErrorBufferList() : DataErrorBufferList(0, 1, 1) {}
  DataErrorBufferList(int count, int baseIndex, int growth);
  ~DataErrorBufferList() override;
  DataErrorBufferList(const DataErrorBufferList&) = delete;
  DataErrorBufferList& operator=(const DataErrorBufferList&) = delete;

  // The text of message entry of the list at position list; the empty text when either is out of
  // range.
  const char* GetText(int list, int entry);
  // False when either position is out of range.
  bool SetText(int list, int entry, const char* text);
  // True when list is in range and the text of its first message (index 1) is empty.
  bool Empty(int list);

  bool Restore(BoundedReader& in) override;
  using Buffer<DataErrorBuffer*>::Restore;

 private:
  DataErrorBuffer* List(int list);
};
