// Plain metafile bytes: bytes the reader takes give back the same bytes and play without harm;
// bytes it refuses leave no handle and a declared error.
#include "fuzz/fuzz_support.h"
#include "platform/gdi/metafile.h"
#include "platform/kernel/last_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  SetLastError(0);
  HMETAFILE h = SetMetaFileBitsEx(static_cast<UINT>(size), data);
  if (!h) {
    fuzz::Require(GetLastError() == ERROR_INVALID_DATA, "a refusal is declared");
    return 0;
  }
  Bytes back(GetMetaFileBitsEx(h, 0, nullptr));
  GetMetaFileBitsEx(h, static_cast<UINT>(back.size()), back.data());
  fuzz::Require(back == Bytes(data, data + size), "the bytes taken are the bytes given back");
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateBitmap(64, 48, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  fuzz::Require(PlayMetaFile(dc, h), "a metafile taken plays");
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteMetaFile(h);
  return 0;
}
