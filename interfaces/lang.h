#pragma once
// The language server: every user-interface text and message template of the system, by number.
// Callers create it by class id (in-process) and ask the interface below for texts.
#include "platform/com/unknown.h"

// {69C1CD0F-AA00-4582-AFEA-4BCDEB499529}
constexpr CLSID CLSID_LanguageServer = {0x69C1CD0F, 0xAA00, 0x4582, {0xAF, 0xEA, 0x4B, 0xCD, 0xEB, 0x49, 0x95, 0x29}};
// {E3AD11B3-B625-4AC1-B48E-86014CBB611E}
constexpr IID IID_ILanguageServer = {0xE3AD11B3, 0xB625, 0x4AC1, {0xB4, 0x8E, 0x86, 0x01, 0x4C, 0xBB, 0x61, 0x1E}};

struct ILanguageServer : IUnknown {
  // Slot 3: the text of the number, owned by the server for the life of the process (the caller
  // copies it and never frees it), or null when the number is unknown.
  virtual const char* GetStr(ULONG number) = 0;

 protected:
  ~ILanguageServer() = default;
};
