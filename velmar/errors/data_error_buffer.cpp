/*
 * Keeps positioned messages in growing arrays and counts the references on their texts. AddError
 * adds one entry and takes a reference for it, SetText swaps that reference for one on a new text,
 * and the destructor drops those still held. The list of lists reaches a text through List and
 * then Entry, either of which gives null when out of range.
 */
#include "velmar/errors/data_error_buffer.h"

#include "velmar/errors/error_manager.h"
#include "velmar/data/text_string.h"
#include "velmar/errors/no_memory.h"

namespace {

bool refuseRestore(const char* source) {
  err_Declare(source, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING,
              "A list of error messages cannot be read from a block.");
  return false;
}

}  // namespace

DataErrorBuffer::DataErrorBuffer(int count, int baseIndex, int growth)
    : Buffer<DataErrorStruct>(static_cast<UINT>(count), baseIndex, static_cast<UINT>(growth)) {}

DataErrorBuffer::~DataErrorBuffer() {
  if (!items_) return;
  for (ULONG k = 0; k < count_; ++k)
    if (items_[k].text) items_[k].text->Release();
}

bool DataErrorBuffer::AddError(int row, int column, TextString* text) {
  // The old count is the raw index of the new slot: with 2 messages, items_[2] is filled.
  ULONG count = count_;
  if (!Resize(count + 1) || !items_) {
    err_Declare("DataErrorBuffer::AddError", ERR_ERROR, kBufferErrNoMemory, 0);
    return false;
  }
  // Taken only after the array has grown, so a failure leaves the text's count unchanged.
  if (text) text->AddRef();
  items_[count] = DataErrorStruct{row, column, text};
  return true;
}

bool DataErrorBuffer::AddError(int row, int column, const char* text) {
  auto* message = new TextString(text);
  if (NoMemoryFor(message, "DataErrorBuffer::AddError")) return false;
  if (AddError(row, column, message)) return true;
  // The failed call took no reference, so the text still belongs here and is deleted directly.
  delete message;
  return false;
}

DataErrorStruct* DataErrorBuffer::Entry(int i) { return InBounds(i) && items_ ? &items_[i - baseIndex_] : nullptr; }

bool DataErrorBuffer::Restore(BoundedReader&) { return refuseRestore("DataErrorBuffer::Restore"); }

DataErrorBufferList::DataErrorBufferList(int count, int baseIndex, int growth)
    : Buffer<DataErrorBuffer*>(static_cast<UINT>(count), baseIndex, static_cast<UINT>(growth)) {}

DataErrorBufferList::~DataErrorBufferList() {}

DataErrorBuffer* DataErrorBufferList::List(int list) {
  return InBounds(list) && items_ ? items_[list - baseIndex_] : nullptr;
}

const char* DataErrorBufferList::GetText(int list, int entry) {
  DataErrorBuffer* errors = List(list);
  DataErrorStruct* message = errors ? errors->Entry(entry) : nullptr;
  const char* text = message && message->text ? message->text->Text() : nullptr;
  return text ? text : "";
}

bool DataErrorBufferList::SetText(int list, int entry, const char* text) {
  DataErrorBuffer* errors = List(list);
  DataErrorStruct* message = errors ? errors->Entry(entry) : nullptr;
  if (!message) return false;
  // A new text of the entry's own: the old one may be held by other lists too.
  auto* replacement = new TextString(text);
  if (NoMemoryFor(replacement, "DataErrorBufferList::SetText")) return false;
  replacement->AddRef();
  // The old text goes only once its replacement exists, so running out of memory leaves the entry
  // as it was.
  if (message->text) message->text->Release();
  message->text = replacement;
  return true;
}

// A null list, or one without a message at index 1, also counts as empty.
bool DataErrorBufferList::Empty(int list) { return InBounds(list) && GetText(list, 1)[0] == '\0'; }

bool DataErrorBufferList::Restore(BoundedReader&) { return refuseRestore("DataErrorBufferList::Restore"); }
