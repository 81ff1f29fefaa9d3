#pragma once
// The Win32 names the system's code is written in, as fixed-width types: every layout that
// reaches a file or another module keeps its 32-bit words on a 64-bit build.
#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)

typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t COLORREF;
typedef int32_t HRESULT;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const void* LPCVOID;

// Handles are 32-bit ids from the platform's handle table, never pointers, so an archive that
// carries one keeps its size. 0 is no handle.
typedef uint32_t HANDLE;
typedef HANDLE HHEAP;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HPEN;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef HANDLE HBITMAP;
typedef HANDLE HRGN;
typedef HANDLE HMENU;
typedef HANDLE HMODULE;
typedef HANDLE HINSTANCE;
typedef HANDLE HCURSOR;
typedef HANDLE HICON;
typedef HANDLE HGLOBAL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr HANDLE INVALID_HANDLE_VALUE = 0xFFFFFFFFu;

#pragma GCC visibility pop
