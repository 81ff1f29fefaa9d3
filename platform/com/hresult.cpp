/*
 * Looks up fixed message texts for status codes and Win32 errors. FormatMessage gets a text from
 * textOf and copies as much as the buffer holds; failures return 0 and set the last error.
 */
#include "platform/com/hresult.h"

#include <cstring>

#include "platform/kernel/last_error.h"

namespace {

struct MessageText {
  DWORD id;
  const char* text;
};

// Win32 errors are also found under their facility-7 status codes.
constexpr MessageText kTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The file cannot be found."},
    {3, "The path cannot be found."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory is available for this operation."},
    {14, "Not enough memory is available to complete this operation."},
    {87, "A parameter is incorrect."},
    {259, "No more items are available."},
    {0x8000FFFFu, "An unexpected failure occurred."},
    {0x80004001u, "The operation is not implemented."},
    {0x80004002u, "The object does not offer the requested interface."},
    {0x80004003u, "An invalid pointer was passed."},
    {0x80004004u, "The operation was aborted."},
    {0x80004005u, "The operation failed for an unspecified reason."},
    {0x80040110u, "The class cannot be created as part of an aggregate."},
    {0x80040111u, "The class factory cannot supply the requested class."},
    {0x80040154u, "The class is not registered."},
    {0x800401F0u, "The component library has not been initialized."},
    {0x800401F8u, "The library of the component cannot be found or loaded."},
    {0x800401F9u, "The library of the component has no class-object entry point."},
    {0x80070057u, "One or more arguments are invalid."},
};

// An exact match wins, and only then is a facility-7 code reduced to its low word. 0x80070005 has
// no row and takes the text of 5, while 0x80070057 has its own row and does not fall back to 87.
const char* textOf(DWORD id) {
  for (const MessageText& m : kTexts)
    if (m.id == id) return m.text;
  if ((id & 0xFFFF0000u) == 0x80070000u) {
    for (const MessageText& m : kTexts)
      if (m.id == (id & 0xFFFFu)) return m.text;
  }
  return nullptr;
}

}  // namespace

DWORD FormatMessage(DWORD flags, LPCVOID, DWORD messageId, DWORD, char* buffer, DWORD size, va_list*) {
  const char* text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? textOf(messageId) : nullptr;
  // Checked before the missing-text case, which writes a terminator into the buffer.
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!text) {
    buffer[0] = 0;
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  DWORD n = static_cast<DWORD>(std::strlen(text));
  // size is at least 1 here, so size - 1 cannot wrap; with size 1 the result is an empty text and
  // a length of 0.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return n;
}
