#pragma once
// The newest record of the error store: its code (0 when the store is empty), and on request its
// source and message text. Header-only, so tests that never reach velmar need not link it.
#include <string>
#include <vector>

#include "velmar/errors/error_manager.h"

namespace testkit {

// Reads the newest record and leaves it in the store.
inline ULONG NewestError(std::string* source = nullptr, std::string* text = nullptr) {
  void* e = err_IsError();
  if (!e) return 0;
  ULONG code = 0;
  err_GetCode(e, code);
  char* s = nullptr;
  if (source) *source = err_GetSource(e, s) && s ? s : "";
  if (text) *text = (err_GetError(e, s), s) ? s : "";
  return code;
}

// Reads the newest record and removes it; the older ones stay.
inline ULONG TakeError(std::string* source = nullptr, std::string* text = nullptr) {
  ULONG code = NewestError(source, text);
  if (void* e = err_IsError()) err_Clear(e);
  return code;
}

// The first parameter of the newest record read as text, as a record whose message is the text
// itself holds it; empty without a record or parameter. The record stays.
inline std::string NewestErrorParamText() {
  void* value = nullptr;
  return err_GetParam(err_IsError(), 0, value) && value ? static_cast<const char*>(value) : "";
}

// The newest record's message text, empty without a record; the record stays. For the message of
// a check that failed.
inline std::string NewestErrorText() {
  std::string text;
  NewestError(nullptr, &text);
  return text;
}

// NewestErrorParamText, and then every record cleared, so the test goes on from an empty store.
inline std::string TakeErrorParamText() {
  std::string text = NewestErrorParamText();
  if (void* e = err_IsError()) err_ClearAll(e);
  return text;
}

// The parameters of the newest record, each read as an unsigned number.
inline std::vector<unsigned> NewestErrorParams() {
  std::vector<unsigned> out;
  void* e = err_IsError();
  ULONG count = 0;
  if (!e || !err_GetNumParams(e, count)) return out;
  for (ULONG k = 0; k < count; ++k) {
    void* value = nullptr;
    err_GetParam(e, k, value);
    out.push_back(*static_cast<unsigned*>(value));
  }
  return out;
}

}  // namespace testkit
