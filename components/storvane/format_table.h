#pragma once
// The file formats the store knows, by file type: ids from 1, a language text with the dialog
// filter, the default extension, the sort code, the load, save and third flags, and the flags
// that select the format when a file is read or written. The walk's id after the last is
// kSvFormatEnd; a type without formats has none.
#include "platform/kernel/types.h"

constexpr ULONG kSvFormatEnd = 999;
constexpr ULONG kSvFormatStoreTree = 2, kSvFormatCsv = 3, kSvFormatTsv = 4, kSvFormatJcamp = 5, kSvFormatSpc = 6;

struct SvFormat {
  ULONG id;
  ULONG fileType;
  ULONG textNumber;
  const char* extension;
  ULONG code;
  BYTE load, save, third;
};

// The format of that id for the type, or null.
const SvFormat* FindSvFormat(ULONG fileType, ULONG id);
// The format of that id of any type, or null.
const SvFormat* FindSvFormat(ULONG id);
ULONG SvFormatCount(ULONG fileType);
// The first format's id of the type, or kSvFormatEnd.
ULONG FirstSvFormat(ULONG fileType);
// The id after id within the type, or kSvFormatEnd.
ULONG NextSvFormat(ULONG fileType, ULONG id);
ULONG SvFormatFlags(const SvFormat& format);
// The format that read or write flags select, or null when they select none.
const SvFormat* SvFormatOfFlags(ULONG flags);
